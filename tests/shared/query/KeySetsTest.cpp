// Splitting the comma-separated word sets of 查找记录 and testing a text.
#include "shared/query/KeySets.h"

#include <gtest/gtest.h>

namespace tavo {
namespace {

TEST(KeySets, ReadingASetText)
{
    // A comma closes an element, and text after the last comma counts only if there is some. So
    // "a," has one element, a single comma gives one empty element and two commas give two, while
    // the empty text gives none. Spaces belong to the words and are not trimmed.
    struct Case {
        const char* text;
        QStringList elements;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a,b", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"a,b,", {"a", "b"}},
        {"a,", {"a"}},
        {",a", {"", "a"}},
        {",", {""}},
        {",,", {"", ""}},
        {" 张三 , 前厅", {" 张三 ", " 前厅"}},
        {"a，b", {"a，b"}},  // only the ASCII comma separates
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadKeySet(QString::fromUtf8(c.text)), c.elements) << c.text;
}

TEST(KeySets, AtMostOneHundredElements)
{
    QStringList words;
    for (int i = 0; i < 150; ++i)
        words.append(QStringLiteral("w%1").arg(i));
    const QStringList set = ReadKeySet(words.join(QLatin1Char(',')));
    ASSERT_EQ(set.size(), kMaxKeySetElements);
    EXPECT_EQ(set.last(), QStringLiteral("w99"));

    // Elements past the hundredth take no part: a record lacking only w120 still holds the set.
    const KeySets sets = KeySets::read(words.join(QLatin1Char(',')), QString(), QString());
    QStringList without120 = words;
    // The set stops at w99, so the missing w120 is not noticed. Removing w99 below does fail the
    // set, because no other word contains it; w9, for example, would still be found inside w90.
    without120.removeAt(120);
    EXPECT_TRUE(sets.holds(without120.join(QLatin1Char(' '))));
    QStringList without99 = words;
    without99.removeAt(99);
    EXPECT_FALSE(sets.holds(without99.join(QLatin1Char(' '))));
}

TEST(KeySets, EmptyElementsAreHeldByEveryText)
{
    // The first set needs all its words in the text, the second at least one, and the third none.
    // An empty element is found in any text, so it adds nothing to the first set, satisfies the
    // second by itself and makes the third fail. A set without elements sets no condition.
    const QString text = QStringLiteral("<001><姓名>张三</姓名></001>");
    EXPECT_TRUE(KeySets::read(QStringLiteral("张三,"), QString(), QString()).holds(text));
    EXPECT_TRUE(KeySets::read(QStringLiteral(",张三"), QString(), QString()).holds(text));
    EXPECT_TRUE(KeySets::read(QString(), QStringLiteral("李四,,王五"), QString()).holds(text));
    EXPECT_FALSE(KeySets::read(QString(), QStringLiteral("李四,王五"), QString()).holds(text));
    EXPECT_FALSE(KeySets::read(QString(), QString(), QStringLiteral("李四,,王五")).holds(text));
    EXPECT_TRUE(KeySets::read(QString(), QString(), QString()).holds(QString()));
}

TEST(KeySets, WordsAreSubstringsCaseSensitive)
{
    const QString text = QStringLiteral("<A12><Name>Zhang</Name></A12>");
    // The 1 is found in the record's own tag A12, and the next word runs from a tag into its
    // value. Words are looked for in the raw text, with no regard to elements.
    EXPECT_TRUE(KeySets::read(QStringLiteral("1"), QString(), QString()).holds(text));
    EXPECT_TRUE(KeySets::read(QStringLiteral("ame>Zh"), QString(), QString()).holds(text));
    EXPECT_FALSE(KeySets::read(QStringLiteral("zhang"), QString(), QString()).holds(text));
}

}  // namespace
}  // namespace tavo
