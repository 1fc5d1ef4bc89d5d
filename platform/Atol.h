#pragma once
// Reading a number the way the C runtime's atol does, for texts that users and files have
// always written that way.
#include <cstdint>
#include <string_view>

namespace kiki {

// Leading blanks (space, \t to \r), an optional sign, then the leading decimal digits;
// anything else ends the number, and a text without digits gives 0. Instead of overflowing,
// the value stops growing once it is far beyond any 32-bit number.
inline int64_t atolSaturated(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        if (v < INT64_MAX / 10) {
            v = v * 10 + (s[i] - '0');
        }
    }
    return negative ? -v : v;
}

} // namespace kiki
