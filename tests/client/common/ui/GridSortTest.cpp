// Sorting a grid by a press on its caption row.
#include "tests/support/GridTestSupport.h"

#include "client/common/ui/GridSort.h"

#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::test;

namespace {

// Presses caption cells and checks the row order, column and mode that SortGridByHeader leaves
// behind. Each press takes two steps: ClickHeader presses the caption, then SortGridByHeader sorts
// by it. LastGridSort() outlives any one grid, so SetUp resets it; otherwise a test's first press
// would carry on from the mode the test before it reached.
class SortByHeader : public ::testing::Test {
protected:
    void SetUp() override
    {
        LastGridSort() = GridSortCycle();
        grid.SetLogicalDpi(96);
        grid.resize(600, 300);
        FillGrid(grid, {{"号", "名", "值", "备注"},
                        {"1", "b", "10", "x"},
                        {"2", "a", "9", "y"},
                        {"3", "C", "1.5", "z"},
                        {"合计", "", "20.5", ""}});
        grid.show();
    }
    FlexGrid grid;
};

}  // namespace

TEST_F(SortByHeader, PressesOnTheSameCaptionCycleTheModes)
{
    const QList<QStringList> expected = {
        {"1.5", "9", "10", "20.5"}, {"20.5", "10", "9", "1.5"}, {"1.5", "9", "10", "20.5"},
        {"20.5", "10", "9", "1.5"}, {"1.5", "10", "20.5", "9"}, {"9", "20.5", "10", "1.5"},
        {"1.5", "9", "10", "20.5"},
    };
    for (int i = 0; i < 7; ++i) {
        ClickHeader(grid, 2);
        SortGridByHeader(grid);
        // Six modes, then round again: the seventh press, i = 6, gives 6 % 6 + 1 = 1. Modes 5 and
        // 6 compare as text, so 10 sorts before 9.
        EXPECT_EQ(LastGridSort().mode, i % 6 + 1);
        EXPECT_EQ(Column(grid, 2), expected[i]) << "press " << i + 1;
    }
    EXPECT_EQ(grid.TextMatrix(0, 2), "值");
    // The total row sorts with the data; every row moved whole.
    EXPECT_EQ(grid.TextMatrix(4, 0), "合计");

    ClickHeader(grid, 1);
    SortGridByHeader(grid);
    EXPECT_EQ(LastGridSort().col, 1);
    EXPECT_EQ(LastGridSort().mode, 1);
    // Empty text comes first, and capitals come before small letters.
    EXPECT_EQ(Column(grid, 1), QStringList({"", "C", "a", "b"}));
}

TEST_F(SortByHeader, TheCycleIsSharedByEveryGrid)
{
    FlexGrid other;
    FillGrid(other, {{"a", "b", "c"}, {"2", "2", "2"}, {"1", "1", "1"}});
    other.show();
    ClickHeader(other, 2);
    SortGridByHeader(other);
    ClickHeader(grid, 2);
    SortGridByHeader(grid);
    // The other grid's press on its column 2 was mode 1, so this one continues at 2.
    EXPECT_EQ(LastGridSort().mode, 2);
    EXPECT_EQ(Column(grid, 2), QStringList({"20.5", "10", "9", "1.5"}));
}

TEST_F(SortByHeader, APressOnADataRowSortsNothing)
{
    ClickHeader(grid, 2);
    SortGridByHeader(grid);
    const QStringList before = Column(grid, 2);
    ClickCell(grid, 2, 3);
    SortGridByHeader(grid);
    EXPECT_EQ(Column(grid, 2), before);
    EXPECT_EQ(LastGridSort().mode, 1);
}
