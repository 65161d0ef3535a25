// Small text rules of cells: display widths, digits, trimming around a
// replaced text and templates filled from a row.
#include "client/common/rules/CellText.h"

#include <gtest/gtest.h>

using namespace hostra;

TEST(CellText, Tables)
{
    EXPECT_EQ(DisplayWidth(u"１a"), 3);
    EXPECT_EQ(DisplayWidth(u"ab张"), 4);
    EXPECT_EQ(DisplayWidth(u"\u0e01"), 1);  // GBK cannot encode it
    EXPECT_EQ(DisplayWidth(u""), 0);

    EXPECT_EQ(DigitsOnly("１2３4"), "24");
    EXPECT_EQ(DigitsOnly("a-12 3"), "123");

    EXPECT_EQ(tavo::TrimSpaces(" \u3000x "), "\u3000x");
    EXPECT_EQ(tavo::TrimSpaces("\t x\r\n"), "\t x\r\n");
    EXPECT_EQ(TrimBlanks("\u3000张\r\n"), "张");
    EXPECT_EQ(TrimBlanks(" \t "), "");
}

TEST(ReplaceTrim, ReplacesAndTrimsBlanksAroundEachOccurrence)
{
    struct Case {
        QString text, search, replacement, result;
    };
    const QList<Case> cases = {
        {"a  \r\n\r\nb", "\r\n", " ", "a b"},
        {"a\t\r\n b", "\r\n", " ", "a\t b"},  // only blanks are trimmed
        {"x\r\ny", "\r\n", "\r\n\r\n", "x\r\n\r\ny"},  // the replacement is never searched
        {" a ,  b , c ", ",", ";", "a;b;c"},
        {"abc", "", "x", ""},
        {"", "a", "x", ""},
        {"abc", "z", "x", "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceTrim(c.text, c.search, c.replacement), c.result) << c.text.toStdString();
}

TEST(ExpandTemplate, ReplacesPlaceholdersColumnByColumn)
{
    QString tmpl = "{姓名}/{姓名}:{备注};{}{未知}";
    const QString result = ExpandTemplate(tmpl, {"姓名", "备注", ""}, {"张三", "见{备注}与{姓名}", "X"});
    EXPECT_EQ(result, "张三/张三:见{备注}与{姓名};X{未知}");
    EXPECT_EQ(tmpl, result);

    // A row shorter than the captions fills the rest with empty text.
    QString shortRow = "{姓名}-{备注}";
    EXPECT_EQ(ExpandTemplate(shortRow, {"姓名", "备注"}, {"李四"}), "李四-");
}
