#pragma once
// The comparison of two open files of one size, shared by the per-system file readers.
#include "FileRead.h"

#include <cstring>
#include <vector>

namespace kiki::files {

// readA and readB read up to n bytes into a buffer, fewer only at the end of the file, and
// give -1 on a read error. The files are read side by side in pieces that stay in the
// processor's cache between the read and the comparison, up to the first difference.
template <typename ReadA, typename ReadB> Compared comparePieces(ReadA readA, ReadB readB) {
    constexpr size_t Piece = 128 * 1024;
    std::vector<char> pa(Piece);
    std::vector<char> pb(Piece);
    for (;;) {
        const auto na = readA(pa.data(), Piece);
        const auto nb = readB(pb.data(), Piece);
        if (na < 0 || nb < 0) {
            return Compared::Unreadable;
        }
        if (na != nb || std::memcmp(pa.data(), pb.data(), static_cast<size_t>(na)) != 0) {
            return Compared::Different;
        }
        if (na == 0) {
            return Compared::Same;
        }
    }
}

// Reads a file of size bytes in pieces (read as for comparePieces) against first and second,
// as far as either may still match.
template <typename Read>
Holds holdsPieces(Read read, int64_t size, QByteArrayView first, QByteArrayView second) {
    Holds h;
    h.status = ReadStatus::Ok;
    h.first = size == first.size();
    h.second = size == second.size();
    constexpr size_t Piece = 128 * 1024;
    std::vector<char> piece(Piece);
    int64_t at = 0;
    while (h.first || h.second) {
        const auto n = read(piece.data(), Piece);
        if (n < 0) {
            return Holds{ReadStatus::Unreadable};
        }
        // A file that has grown or shrunk since its size was taken matches neither.
        const auto matches = [&](QByteArrayView bytes) {
            if (n == 0) {
                return at == bytes.size();
            }
            return at + n <= bytes.size() &&
                   std::memcmp(piece.data(), bytes.data() + at, static_cast<size_t>(n)) == 0;
        };
        h.first = h.first && matches(first);
        h.second = h.second && matches(second);
        if (n == 0) {
            break;
        }
        at += n;
    }
    return h;
}

} // namespace kiki::files
