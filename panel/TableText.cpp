/*
 * Describes a panel table as lines of Japanese text and works out what differs between two tables.
 * Pictures are compared first, as decoded images or directly on the bytes of two bitmap files, and
 * both ways give the indexes of the differing cells. The table comparison takes that result and
 * adds size, bitmap name, carried lines, cell words and learned codes. The publishing summary is
 * built from the joined result, so it does no comparing of its own.
 */
#include "TableText.h"

#include "BmpFile.h"
#include "CButtonInfo.h"
#include "CellWords.h"
#include "Cp932.h"
#include "PanelMap.h"
#include "PanelSet.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace kiki::panel {
namespace {

QString text(const std::string& cp932) {
    return withControlsEscaped(cp932::toUnicode(cp932));
}

// Also serves as the equality test for the four grid numbers when two tables are compared.
QString sizeText(const CPanelTable& t) {
    return QStringLiteral("%1,%2,%3,%4")
        .arg(t.ButtonWidth)
        .arg(t.ButtonHeight)
        .arg(t.Columns)
        .arg(t.Rows);
}

// The tooltip's lines on one line.
QString words(const CButtonInfo& cell) {
    // Line breaks are replaced before the escaping, which would otherwise meet them as control
    // characters.
    return withControlsEscaped(cellSummary(cell).replace(u'\n', QStringLiteral(" / ")));
}

// The learned codes of a cell in slot order, so that position 0 is slot 1 in the texts shown.
// Empty for a cell that is no learned remote. CodeCount is capped at TextSlots to keep the index
// inside Texts.
std::vector<LearnedCode> learnedCodes(const CButtonInfo& cell) {
    std::vector<LearnedCode> out;
    if (!cell.isLearnedRemote()) {
        return out;
    }
    for (int slot = 0; slot < std::min(cell.CodeCount, TextSlots); ++slot) {
        const std::string& t = cell.Texts[static_cast<size_t>(slot)];
        // The last tab divides memo from code, so a memo may hold tabs itself: "a, tab, b, tab, c"
        // gives a memo with a tab in it and the code "c". Splitting the bytes before decoding is
        // sound because a tab is never the trail byte of a CP932 character. Without a tab the
        // whole text is the code.
        const size_t tab = t.rfind('\t');
        if (tab == std::string::npos) {
            out.push_back({{}, text(t)});
        } else {
            out.push_back({text(t.substr(0, tab)), text(t.substr(tab + 1))});
        }
    }
    return out;
}

QString codeLine(const LearnedCode& c) {
    // Both values go into one arg call: with chained calls, a memo that contains "%2" would have
    // the code put into it.
    return QStringLiteral(u"メモ「%1」 %2").arg(c.memo, c.code);
}

// The cells of grid (row-major) in which sameRow(x0, x1, y) is false for one of their pixel
// rows, over a picture of the given size.
template <typename SameRow>
std::vector<int> differingCells(const CPanelTable& grid, QSize size, SameRow sameRow) {
    std::vector<int> differ;
    const int w = grid.ButtonWidth;
    const int h = grid.ButtonHeight;
    // A cell width or height of zero or less yields an empty list.
    for (int row = 0; w > 0 && h > 0 && row < grid.Rows; ++row) {
        for (int col = 0; col < grid.Columns; ++col) {
            const int x0 = col * w;
            const int y0 = row * h;
            // Cells at the edge are clipped to the picture. With cells 40 wide and a picture 100
            // wide, column 2 compares x 80 to 99, while column 3 starts at 120, has no pixels and
            // counts as the same.
            const int x1 = std::min(x0 + w, size.width());
            const int y1 = std::min(y0 + h, size.height());
            bool same = true;
            for (int y = y0; same && y < y1 && x0 < x1; ++y) {
                same = sameRow(x0, x1, y);
            }
            if (!same) {
                differ.push_back(row * grid.Columns + col);
            }
        }
    }
    return differ;
}

} // namespace

QStringList tableTextLines(const CPanelTable& table) {
    QStringList lines;
    lines << QStringLiteral(u"ビットマップ: %1").arg(text(table.BitmapName));
    lines << QStringLiteral(u"グリッド: %1 (セル %2×%3 ピクセル、横 %4 × 縦 %5)")
                 .arg(sizeText(table))
                 .arg(table.ButtonWidth)
                 .arg(table.ButtonHeight)
                 .arg(table.Columns)
                 .arg(table.Rows);
    // Keeps the division and remainder below valid for a table whose column count is zero. Rows
    // and columns are shown counted from 0: with 5 columns, cell 7 is row 1, column 2.
    const int columns = std::max(1, table.Columns);
    for (const CButtonInfo& cell : table.Buttons) {
        lines << QStringLiteral(u"セル%1 (行%2 列%3): %4")
                     .arg(cell.Index)
                     .arg(cell.Index / columns)
                     .arg(cell.Index % columns)
                     .arg(words(cell));
        const auto codes = learnedCodes(cell);
        for (size_t i = 0; i < codes.size(); ++i) {
            lines << QStringLiteral(u"セル%1 学習コード%2: %3")
                         .arg(cell.Index)
                         .arg(i + 1)
                         .arg(codeLine(codes[i]));
        }
    }
    if (!table.OtherRemoconData.empty()) {
        std::string carried = table.OtherRemoconData;
        // The reader ends each carried line with a line break; left in place, the last one would
        // make split return an extra empty line.
        if (carried.back() == '\n') {
            carried.pop_back();
        }
        for (const QString& line : cp932::toUnicode(carried).split(u'\n')) {
            lines << QStringLiteral(u"引き継ぐ行: 「%1」").arg(withControlsEscaped(line));
        }
    }
    return lines;
}

// When cells is left unset, the pictures were not compared and note says why; an empty list means
// they were compared and no cell differs.
PixelDiff comparePictures(const CPanelTable& grid, const QImage& before, const QImage& after) {
    PixelDiff d;
    if (before.isNull() || after.isNull()) {
        d.note = QStringLiteral(u"ビットマップが読めないので絵は比べていません");
        return d;
    }
    // One size bounds the reads from both pictures below, so differing sizes must end here.
    if (before.size() != after.size()) {
        d.note = QStringLiteral(u"ビットマップの大きさが %1×%2 から %3×%4 に変わりました")
                     .arg(before.width())
                     .arg(before.height())
                     .arg(after.width())
                     .arg(after.height());
        return d;
    }
    // One QRgb per pixel on both sides, so pictures stored in different formats compare by colour.
    const QImage pb = before.convertToFormat(QImage::Format_RGB32);
    const QImage pa = after.convertToFormat(QImage::Format_RGB32);
    d.cells = differingCells(grid, pa.size(), [&](int x0, int x1, int y) {
        const auto* lb = reinterpret_cast<const QRgb*>(pb.constScanLine(y)) + x0;
        const auto* la = reinterpret_cast<const QRgb*>(pa.constScanLine(y)) + x0;
        return std::equal(lb, lb + (x1 - x0), la);
    });
    return d;
}

// Compares without decoding the pictures. Nothing is returned when the bytes cannot settle the
// question, including when the sizes differ; that is no statement that the cells differ.
std::optional<PixelDiff> compareBmpBytes(const CPanelTable& grid, QByteArrayView before,
                                         QByteArrayView after) {
    // Sound as decoding would judge them; for this kind the head decides.
    const auto sound = [](QByteArrayView bytes) {
        // The view is cut to its own length because first() must not be asked for more bytes than
        // there are.
        return checkBmpHead(bytes.first(std::min<qsizetype>(bytes.size(), BmpHeadBytes)),
                            bytes.size())
                   .verdict == BmpHeadCheck::Verdict::Sound;
    };
    const std::optional<BmpRows> rb = bmpRows(before);
    const std::optional<BmpRows> ra = bmpRows(after);
    if (!rb || !ra || rb->size != ra->size || !sound(before) || !sound(after)) {
        return std::nullopt;
    }
    const int height = ra->size.height();
    PixelDiff d;
    d.cells = differingCells(grid, ra->size, [&](int x0, int x1, int y) {
        // Rows are stored bottom up.
        const int64_t stored = height - 1 - y;
        // Three bytes a pixel: in a picture 240 high, row 0 is stored as row 239, and a cell at x
        // 40 begins 120 bytes into it. Each file goes by its own pixel offset and row length.
        // Bytes past the picture's width are not compared.
        const char* lb = before.data() + rb->pixelOffset + stored * rb->rowBytes + x0 * 3;
        const char* la = after.data() + ra->pixelOffset + stored * ra->rowBytes + x0 * 3;
        return std::memcmp(lb, la, static_cast<size_t>(x1 - x0) * 3) == 0;
    });
    return d;
}

TableDiff diffTables(const CPanelTable& before, const CPanelTable& after,
                     const QImage& beforePicture, const QImage& afterPicture) {
    // The grid of the later table decides which cell a differing pixel belongs to.
    return diffTables(before, after, comparePictures(after, beforePicture, afterPicture));
}

TableDiff diffTables(const CPanelTable& before, const CPanelTable& after, PixelDiff pixels) {
    TableDiff d;
    if (sizeText(before) != sizeText(after)) {
        d.size = {sizeText(before), sizeText(after)};
    }
    if (before.BitmapName != after.BitmapName) {
        d.bitmap = {text(before.BitmapName), text(after.BitmapName)};
    }
    if (before.OtherRemoconData != after.OtherRemoconData) {
        d.carried = {text(before.OtherRemoconData), text(after.OtherRemoconData)};
    }
    // Stands in for cells that one table has and the other lacks. Cells are paired by index, not
    // by place: going from 4 columns to 5, index 4 moves from row 1, column 0 to row 0, column 4.
    const CButtonInfo none;
    const size_t count = std::max(before.Buttons.size(), after.Buttons.size());
    for (size_t i = 0; i < count; ++i) {
        const CButtonInfo& b = i < before.Buttons.size() ? before.Buttons[i] : none;
        const CButtonInfo& a = i < after.Buttons.size() ? after.Buttons[i] : none;
        const int index = static_cast<int>(i);
        const QString wb = words(b);
        const QString wa = words(a);
        // Cells are compared by their words, so a difference that the summary does not express is
        // not listed here.
        if (wb != wa) {
            d.cells.push_back({index, wb, wa, cellShortWords(b), cellShortWords(a)});
        }
        const auto cb = learnedCodes(b);
        const auto ca = learnedCodes(a);
        // Codes are paired by slot. Taking the first of two different codes away therefore reports
        // slot 1 as changed and slot 2 as removed.
        for (size_t s = 0; s < std::max(cb.size(), ca.size()); ++s) {
            CodeChange c;
            c.cell = index;
            c.slot = static_cast<int>(s) + 1;
            if (s < cb.size()) {
                c.before = cb[s];
            }
            if (s < ca.size()) {
                c.after = ca[s];
            }
            if (c.before && c.after) {
                if (c.before->memo == c.after->memo && c.before->code == c.after->code) {
                    continue;
                }
                c.change = QStringLiteral("changed");
            } else {
                c.change = c.after ? QStringLiteral("added") : QStringLiteral("removed");
            }
            d.codes.push_back(std::move(c));
        }
    }
    d.pixels = std::move(pixels.cells);
    d.pixelsNote = std::move(pixels.note);
    return d;
}

// A null published table means that the panel has not been published yet. pictureMissing is
// reported on its own line and rules out the "same" answer even when the tables agree.
QString publishDetails(const CPanelTable* published, const CPanelTable& now,
                       const PixelDiff& pixels, bool pictureMissing) {
    if (!published) {
        return QStringLiteral(u"新しいパネル");
    }
    // Pictures are compared only when both are there: a missing published bitmap is a
    // change of its own.
    const TableDiff d = diffTables(*published, now, pixels);
    if (d.same() && !pictureMissing) {
        return QStringLiteral(u"反映先と同じです");
    }
    QStringList lines;
    if (d.size) {
        lines << QStringLiteral(u"グリッド：%1 → %2").arg(d.size->first, d.size->second);
    }
    if (d.bitmap) {
        lines << QStringLiteral(u"ビットマップ：%1 → %2").arg(d.bitmap->first, d.bitmap->second);
    }
    if (pictureMissing) {
        lines << QStringLiteral(u"反映先にビットマップがありません");
    }
    // What each differing cell changes, in cell order: the command first, else its codes,
    // else its picture.
    std::map<int, QString> cells;
    if (d.pixels) {
        for (const int cell : *d.pixels) {
            cells[cell] = QStringLiteral(u"絵");
        }
    }
    // The order of these three loops sets the precedence, since a later one overwrites the entry
    // of an earlier one. Several changed codes in one cell leave a single entry.
    for (const CodeChange& c : d.codes) {
        cells[c.cell] = QStringLiteral(u"学習コード");
    }
    for (const CellChange& c : d.cells) {
        cells[c.cell] = QStringLiteral(u"%1 → %2").arg(c.beforeShort, c.afterShort);
    }
    constexpr int Named = 5;
    if (!cells.empty()) {
        lines << QStringLiteral(u"反映先と違うセル：%1 個").arg(cells.size());
    }
    int named = 0;
    for (const auto& [cell, what] : cells) {
        // With 7 differing cells, five are named and the sixth pass writes that 2 more follow;
        // with exactly 5 the loop ends without that line.
        if (named++ == Named) {
            lines << QStringLiteral(u"…ほか %1 個").arg(cells.size() - Named);
            break;
        }
        lines << QStringLiteral(u"セル%1：%2").arg(cell).arg(what);
    }
    if (d.carried) {
        lines << QStringLiteral(u"引き継ぐ行が変わります");
    }
    return lines.join(u'\n');
}

} // namespace kiki::panel
