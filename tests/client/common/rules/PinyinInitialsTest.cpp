// Pinyin initials of names and the table behind them.
#include "client/common/rules/PinyinInitials.h"

#include <gtest/gtest.h>

using namespace hostra;

// Checks that names turn into one letter per Chinese character with ASCII kept as typed, then
// checks the lookup table directly at its row ends, run borders and tail.
TEST(PinyinInitials, NamesAndCodesOutsideTheTable)
{
    EXPECT_EQ(GetPinyinInitials(QStringLiteral("李四")), QStringLiteral("LS"));
    EXPECT_EQ(GetPinyinInitials(QStringLiteral("刘房101")), QStringLiteral("LF101"));
    // A character outside the table gives Z; it is not dropped.
    EXPECT_EQ(GetPinyinInitials(QStringLiteral("〇")), QStringLiteral("Z"));
    EXPECT_EQ(GetPinyinInitials(QStringLiteral("，")), QStringLiteral("Z"));
    EXPECT_EQ(GetPinyinInitials(QStringLiteral("abc张")), QStringLiteral("abcZ"));
}

TEST(PinyinInitials, TableShape)
{
    const QString& table = GetPinyinTable();
    ASSERT_EQ(table.size(), 6910);
    // p counts from 1. A row is 94 cells and two blanks; the last row, 6817 to 6910, ends without
    // blanks.
    for (int p = 95; p <= 6910; p += 96) {
        EXPECT_EQ(table.at(p - 1), u' ') << p;
        if (p + 1 <= 6910)
            EXPECT_EQ(table.at(p), u' ') << p + 1;
    }
    const struct {
        char letter;
        int code;
    } runs[] = {{'A', 0xB0A1}, {'B', 0xB0C5}, {'C', 0xB2C1}, {'D', 0xB4EE}, {'E', 0xB6EA}, {'F', 0xB7A2},
                {'G', 0xB8C1}, {'H', 0xB9FE}, {'J', 0xBBF7}, {'K', 0xBFA6}, {'L', 0xC0AC}, {'M', 0xC2E8},
                {'N', 0xC4C3}, {'O', 0xC5B6}, {'P', 0xC5BE}, {'Q', 0xC6DA}, {'R', 0xC8BB}, {'S', 0xC8F6},
                {'T', 0xCBFA}, {'W', 0xCDDA}, {'X', 0xCEF4}, {'Y', 0xD1B9}, {'Z', 0xD4D1}};
    // The lead byte picks the row, the trail byte the cell: 0xB0C5 is index 36.
    auto at = [&](int code) { return table.at(((code >> 8) - 0xB0) * 96 + (code & 0xFF) - 0xA1); };
    char previous = 0;
    for (const auto& run : runs) {
        EXPECT_EQ(at(run.code), QChar(run.letter)) << std::hex << run.code;
        // The code before each run start belongs to the previous run (or is a
        // row-end blank).
        const int before = (run.code & 0xFF) == 0xA1 ? run.code - 0x100 + 0x5D : run.code - 1;
        // The A run has nothing before it: its code before would be 0xAFFE, index -3, outside the
        // table.
        if (previous)
            EXPECT_EQ(at(before), QChar(previous)) << std::hex << run.code;
        previous = run.letter;
    }
    EXPECT_EQ(at(0xD7F9), u'Z');
    EXPECT_EQ(at(0xD7FA), u' ');
    // From 0xD8 on the letters no longer run alphabetically, so this row is compared literally,
    // from index 3840.
    const QString rowD8 = QStringLiteral("CJWGNSPGCGNE Y BTYYZDXYKYGT JNNJQMBSGZSCYJSYY PGKBZGY YWYKGK");
    EXPECT_EQ(table.mid((0xD8 - 0xB0) * 96, rowD8.size()), rowD8);
    EXPECT_TRUE(table.endsWith(QStringLiteral("CAFYWYXQHZ")));
}
