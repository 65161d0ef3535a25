// The rules of category lists and of their editor.
#include "client/common/rules/CategoryRules.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeRvlStore.h"

#include <gtest/gtest.h>

using namespace hostra;

namespace {

const QString kDb = QStringLiteral("FLMC.RVL");

}  // namespace

TEST(CategoryRules, ParseCategoryStopsNowhereButAtTheEnd)
{
    // Record 03 is missing on purpose: the parser must step over the gap and still deliver record
    // 04 as the third row.
    const QString content = QStringLiteral(
        "<记录01>\r\n<编号>01</编号>\r\n<内容>甲</内容>\r\n</记录01>\r\n"
        "<记录02>\r\n<内容>乙</内容>\r\n<颜色>红</颜色>\r\n</记录02>\r\n"
        "<记录04>\r\n<内容>丁</内容>\r\n</记录04>\r\n");
    const CategoryTable table = ParseCategory(content);
    // Fields are gathered over all records in order of first appearance, without 编号. 颜色 first
    // turns up in the second record, so the first row is padded with an empty text to keep the
    // columns aligned.
    EXPECT_EQ(table.fields, QStringList({QStringLiteral("内容"), QStringLiteral("颜色")}));
    ASSERT_EQ(table.rows.size(), 3);
    EXPECT_EQ(table.rows.at(0), QStringList({QStringLiteral("甲"), QString()}));
    EXPECT_EQ(table.rows.at(2), QStringList({QStringLiteral("丁"), QString()}));
    EXPECT_FALSE(table.tooLarge);
}

TEST(CategoryRules, ListEntriesEndAtTheFirstGap)
{
    FakeRvlStore store;
    // Record 02 exists but lacks 内容, so it yields an empty entry and the list goes on. Record 03
    // does not exist, which ends the list before 丁 is reached.
    store.putItem(kDb, QStringLiteral("分类"),
                  {{QStringLiteral("记录01"), QStringLiteral("<内容>甲</内容>")},
                   {QStringLiteral("记录02"), QStringLiteral("<编号>02</编号>")},
                   {QStringLiteral("记录04"), QStringLiteral("<内容>丁</内容>")}});
    EXPECT_EQ(ParaListEntries(store, kDb, QStringLiteral("分类")), QStringList({QStringLiteral("甲"), QString()}));
    EXPECT_TRUE(ParaListEntries(store, kDb, QStringLiteral("无此分类")).isEmpty());
}

TEST(CategoryRules, ContentIsBuiltDownToTheFirstRowWithoutContent)
{
    // The first row holds the captions, which become the tag names. Row 03 is the first without
    // 内容, so it and everything below are dropped, even row 04 with its "X"; that "X" is what sets
    // droppedHasText.
    const QList<QStringList> rows = {{"编号", "内容", "快捷键"},
                                     {"01", "标准间", ""},
                                     {"02", "a<b>", "HH"},
                                     {"03", "", ""},
                                     {"04", "", "X"}};
    const CategoryContent built = BuildCategoryContent(rows);
    EXPECT_TRUE(built.valid);
    EXPECT_EQ(built.kept, 2);
    EXPECT_EQ(built.dropped, 2);
    EXPECT_TRUE(built.droppedHasText);
    const QString first = tavo::GetTagValue(built.content, CategoryEntryName(1));
    EXPECT_EQ(tavo::GetTagValue(first, QStringLiteral("内容")), QStringLiteral("标准间"));
    EXPECT_EQ(tavo::GetTagValue(first, QStringLiteral("快捷键")), QStringLiteral(" "));  // an empty field stays
    // Angle brackets in a value become full-width, so they cannot be read as tags.
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(built.content, CategoryEntryName(2)), QStringLiteral("内容")),
              QStringLiteral("a＜b＞"));
    EXPECT_TRUE(tavo::GetTagValue(built.content, CategoryEntryName(3)).isEmpty());

    QList<QStringList> blankTail = rows.mid(0, 3);
    // The number "03" does not count as lost text either.
    blankTail.append({"03", "", "  "});  // blanks are no text
    EXPECT_FALSE(BuildCategoryContent(blankTail).droppedHasText);

    // A caption cannot be a tag name if it carries markup, so the whole build is refused and no
    // partial content comes back.
    const CategoryContent forged = BuildCategoryContent({{"编号", "内容></内容><x"}, {"01", "甲"}});
    EXPECT_FALSE(forged.valid);
    EXPECT_TRUE(forged.content.isEmpty());
}

TEST(CategoryRules, KeysTypedIntoACell)
{
    // Every case starts from the cell text 甲. Letters are appended in upper case; the digit is
    // accepted in column 1 but refused in column 2. Key 13 is accepted and leaves the text
    // unchanged.
    const struct {
        int col;
        int key;
        bool accepted;
        const char16_t* text;
    } cases[] = {
        {1, 'a', true, u"甲A"}, {2, 'b', true, u"甲B"}, {2, '1', false, u""}, {1, '1', true, u"甲1"},
        {2, 27, true, u""},     {1, 8, true, u""},     {2, 13, true, u"甲"}, {1, 0x4E59, true, u"甲乙"},
    };
    for (const auto& c : cases) {
        const CellKeyResult result = ApplyCategoryKey(c.col, QStringLiteral("甲"), c.key);
        EXPECT_EQ(result.accepted, c.accepted) << c.col << " " << c.key;
        // The text is compared for accepted keys only, so the empty text in the refused case is
        // just a filler.
        if (c.accepted)
            EXPECT_EQ(result.text, QString::fromUtf16(c.text)) << c.col << " " << c.key;
    }
}
