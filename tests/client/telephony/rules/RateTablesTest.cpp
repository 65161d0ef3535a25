// The rate tables' editing rules: keys per column, the category cycle, the
// tidying of a cell left, and the rows a save would drop.
#include "client/telephony/rules/RateTables.h"

#include <gtest/gtest.h>

using namespace hostra;

namespace {

// The editing rules are plain functions of a column and a cell's text, and of a key while typing;
// they keep no state between calls. A key yields the new text, whether the key is accepted and
// whether the grid is marked as changed. Leaving a cell then tidies its text, and before a save
// the rows are cut at the first one without a prefix.
TEST(RateTables, KeysAreFilteredPerColumn)
{
    struct Case {
        int col;
        const char* cell;
        int key;
        bool accepted;
        const char* text;
    };
    // A refused key leaves the text as it was. Key 8 removes the last character and passes even in
    // an empty cell, 27 empties the cell, and 13 passes without changing it. The category takes no
    // typed letter but can still be shortened or emptied.
    const Case cases[] = {
        {kPrefixCol, "01", '0', true, "010"},
        {kPrefixCol, "01", 'a', false, "01"},
        {kPrefixCol, "01", '.', false, "01"},
        {kPrefixCol, "010", 8, true, "01"},
        {kPrefixCol, "010", 27, true, ""},
        {kPrefixCol, "010", 13, true, "010"},
        {kPrefixCol, "", 8, true, ""},
        {kCategoryCol, "国内", 'x', false, "国内"},
        {kCategoryCol, "国内", 8, true, "国"},
        {kCategoryCol, "国内", 27, true, ""},
        {kPrefixRateCol, "0", '.', true, "0."},
        {kPrefixRateCol, "0.", '5', true, "0.5"},
        {kPrefixRateCol, "0.5", 'e', false, "0.5"},
        {kPrefixRateCol, "0.5", '-', false, "0.5"},
        {kAreaCol, "北", 0x4EAC, true, "北京"},  // an input-method commit, character by character
        {kAreaCol, "北京", '<', true, "北京<"},  // typed as is; the save sanitises it
        {kAreaCol, "北京", 1, true, "北京"},     // Ctrl+A passes and types nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.col) + " " + c.cell + " " + std::to_string(c.key));
        const RateKeyResult result = ApplyRateListKey(c.col, QString::fromUtf8(c.cell), c.key);
        EXPECT_EQ(result.accepted, c.accepted);
        EXPECT_EQ(result.text, QString::fromUtf8(c.text));
        EXPECT_FALSE(result.marks);
    }
}

TEST(RateTables, SpaceCyclesTheCategoryAndMarksTheGrid)
{
    // Each entry must turn into its right neighbour. An empty cell enters the cycle at its first
    // category, and the repeated last entry checks the way back from the end to the start.
    const QStringList sequence = {"", "市话", "特服", "省内", "国内", "国际", "农话", "专网", "市话"};
    for (qsizetype i = 0; i + 1 < sequence.size(); ++i) {
        const RateKeyResult result = ApplyRateListKey(kCategoryCol, sequence.at(i), ' ');
        // The space is refused as a character, because the rule has already put the new category
        // in the cell.
        EXPECT_FALSE(result.accepted);
        EXPECT_TRUE(result.marks);
        EXPECT_EQ(result.text, sequence.at(i + 1));
    }
    // A category outside the cycle keeps its text, yet the grid is marked all the same.
    EXPECT_EQ(ApplyRateListKey(kCategoryCol, "长途", ' ').text, "长途");
    EXPECT_TRUE(ApplyRateListKey(kCategoryCol, "长途", ' ').marks);
    // Space is a character like any other elsewhere.
    EXPECT_FALSE(ApplyRateListKey(kPrefixCol, "01", ' ').accepted);
    EXPECT_EQ(ApplyRateListKey(kAreaCol, "北京", ' ').text, "北京 ");
}

TEST(RateTables, OnlyTheParameterValueIsEdited)
{
    EXPECT_EQ(ApplyRateParaKey(kParaValueCol, "0", '.').text, "0.");
    EXPECT_TRUE(ApplyRateParaKey(kParaValueCol, "1", '5').accepted);
    EXPECT_FALSE(ApplyRateParaKey(kParaValueCol, "1", 'a').accepted);
    EXPECT_FALSE(ApplyRateParaKey(kParaValueCol, "1", ' ').accepted);
    EXPECT_EQ(ApplyRateParaKey(kParaValueCol, "15", 27).text, "");
    // The digit is one the value column accepts, so it is the column that refuses it here.
    EXPECT_FALSE(ApplyRateParaKey(kParaKindCol, "市话附加费", '1').accepted);
    EXPECT_FALSE(ApplyRateParaKey(kParaHiddenCol, "0", '1').accepted);
}

TEST(RateTables, ALeftCellIsTidied)
{
    struct Case {
        int col;
        const char* text;
        const char* tidy;
    };
    // A rate always leaves with two decimals, and one without digits becomes 0.00. 0.125 is exact
    // in binary, so it is a true tie and shows the rounding up. An unknown category falls back to
    // the first one, while an empty one stays empty.
    const Case cases[] = {
        {kPrefixRateCol, "1.5", "1.50"},
        {kPrefixRateCol, ".", "0.00"},
        {kPrefixRateCol, "", "0.00"},
        {kPrefixRateCol, "0.125", "0.13"},  // half a cent up
        {kCategoryCol, " 国内 ", "国内"},
        {kCategoryCol, "市", "市"},    // inside the category string: kept
        {kCategoryCol, "", ""},
        {kCategoryCol, "长途", "市话"},
        {kPrefixCol, " 010 ", "010"},
        {kAreaCol, " 北京 ", "北京"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TidyRateListCell(c.col, QString::fromUtf8(c.text)), QString::fromUtf8(c.tidy)) << c.text;
    // A parameter is trimmed but not given decimals, so 6 does not become 6.00.
    EXPECT_EQ(TidyRateParaCell(kParaValueCol, " 6 "), "6");
    EXPECT_EQ(TidyRateParaCell(kParaKindCol, " 市话 "), " 市话 ");
}

TEST(RateTables, TheCutStartsAtTheFirstRowWithoutAPrefix)
{
    const QStringList captions = RateListCaptions();
    const QStringList row = {"010", "国内", "0.30", "北京"};
    const QStringList empty(4);
    // The caption row is not counted. Two rows come before the one without a prefix; that row and
    // the two after it are dropped, although those two have prefixes. The lost text is reported.
    RateRowsCut cut = CutAtFirstEmptyName({captions, row, row, {"", "", "0.50", ""}, row, row});
    EXPECT_EQ(cut.kept, 2);
    EXPECT_EQ(cut.dropped, 3);
    EXPECT_TRUE(cut.droppedHasText);
    // A wholly empty row still counts as dropped, but no text is lost with it.
    cut = CutAtFirstEmptyName({captions, row, empty});
    EXPECT_EQ(cut.kept, 1);
    EXPECT_EQ(cut.dropped, 1);
    EXPECT_FALSE(cut.droppedHasText);
    cut = CutAtFirstEmptyName({captions});
    EXPECT_EQ(cut.kept, 0);
    EXPECT_EQ(cut.dropped, 0);
}

}  // namespace
