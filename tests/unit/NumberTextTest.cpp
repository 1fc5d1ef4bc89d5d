/*
 * Checks the reading of a typed number against an inclusive range and the wording of the message
 * that states such a range. Each row is parsed with its own limits and yields either the number or
 * an empty optional.
 */
#include "NumberText.h"

#include <gtest/gtest.h>

using namespace kiki;

TEST(NumberText, TypedTextsGiveTheirNumberOrNone) {
    struct Row {
        const char* typed;
        int min, max;
        std::optional<int> expected;
    };
    // Both limits matter: 31 passes in 0 to 31 while 32 and -1 give none, and twenty nines give
    // none even where the maximum is 2147483647.
    const Row rows[] = {
        {"3", 0, 31, 3},
        {"３", 0, 31, 3}, // full width, as typed with Japanese input on
        {"３１", 0, 31, 31},
        {" 12　", 0, 31, 12}, // ASCII and ideographic blanks around it
        {"007", 0, 31, 7},
        {"32", 0, 31, std::nullopt},
        {"-1", 0, 31, std::nullopt},
        {"－５", -10, 10, -5}, // full-width minus
        {"+5", 0, 31, 5},
        {"", 0, 31, std::nullopt},
        {"  ", 0, 31, std::nullopt},
        {"-", 0, 31, std::nullopt},
        {"ab", 0, 31, std::nullopt},
        {"3a", 0, 31, std::nullopt},
        {"1 2", 0, 31, std::nullopt},
        {"1.5", 0, 31, std::nullopt},
        {"٣", 0, 31, std::nullopt}, // other scripts' digits are not folded to ASCII
        {"99999999999999999999", 0, 2147483647, std::nullopt},
        {"2147483647", 0, 2147483647, 2147483647},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(parseNumberText(QString::fromUtf8(r.typed), r.min, r.max), r.expected)
            << "typed: " << r.typed;
    }
}

TEST(NumberText, MessageNamesTheFieldAndItsRange) {
    EXPECT_EQ(numberRangeMessage(QStringLiteral("リレー番号"), 0, 31),
              QStringLiteral("リレー番号は0～31の数字で入力してください"));
}
