// Rows and columns of a grid: finding a column, deleting a row, keeping the
// current row in view and filling a template from a row.
#include "tests/support/GridTestSupport.h"

#include "client/common/ui/GridRows.h"

#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::test;

TEST(FindGridCol, MatchesCaptionsExactly)
{
    FlexGrid grid;
    FillGrid(grid, {{"房号", "Name", "姓名", "姓名"}});
    EXPECT_EQ(FindGridCol(grid, "姓名"), 2);
    EXPECT_EQ(FindGridCol(grid, "name"), -1);
    EXPECT_EQ(FindGridCol(grid, " 房号"), -1);
    EXPECT_EQ(FindGridCol(grid, "记录号"), -1);
}

TEST(DeleteGridRow, MovesTheRowsBelowUp)
{
    struct Case {
        int row;
        int kept;
        QList<QStringList> rows;  // the data rows afterwards
    };
    const QList<Case> cases = {
        {1, -1, {{"2", "b"}, {"3", "c"}}},
        {2, 0, {{"1", "a"}, {"2", "c"}}},  // the running number stays in sequence
        {3, 1, {{"1", "a"}, {"2", "b"}}},
        {0, -1, {{"1", "a"}, {"2", "b"}, {"3", "c"}}},  // the fixed caption row
        {4, -1, {{"1", "a"}, {"2", "b"}, {"3", "c"}}},  // beyond the last row
        {-1, -1, {{"1", "a"}, {"2", "b"}, {"3", "c"}}},
    };
    for (const Case& c : cases) {
        FlexGrid grid;
        FillGrid(grid, {{"号", "名"}, {"1", "a"}, {"2", "b"}, {"3", "c"}});
        DeleteGridRow(grid, c.row, c.kept);
        ASSERT_EQ(grid.Rows(), c.rows.size() + 1) << "row " << c.row;
        EXPECT_EQ(grid.TextMatrix(0, 0), "号");
        for (int r = 0; r < c.rows.size(); ++r) {
            EXPECT_EQ(grid.TextMatrix(r + 1, 0), c.rows[r][0]) << "row " << c.row;
            EXPECT_EQ(grid.TextMatrix(r + 1, 1), c.rows[r][1]) << "row " << c.row;
        }
    }
}

TEST(DeleteGridRow, DeletesTheLastDataRowOfAGridWithoutFixedRows)
{
    FlexGrid grid;
    FillGrid(grid, {{"x", "y"}});
    grid.SetFixedRows(0);
    DeleteGridRow(grid, 0, -1);
    EXPECT_EQ(grid.Rows(), 0);
}

TEST(EnsureRowVisible, ScrollsTheCurrentRowIntoView)
{
    FlexGrid grid;
    grid.resize(300, 200);
    grid.SetRows(100);
    grid.show();
    const int below = grid.VisibleRows() - 1;
    ASSERT_GT(below, 2);

    grid.SetTopRow(10);
    grid.SetRow(10);
    EnsureRowVisible(grid);
    EXPECT_EQ(grid.TopRow(), 9);  // one row above the current one stays in view

    grid.SetTopRow(1);
    grid.SetRow(1);
    EnsureRowVisible(grid);
    EXPECT_EQ(grid.TopRow(), 1);  // the row above is fixed

    grid.SetRow(60);
    EnsureRowVisible(grid);
    EXPECT_EQ(grid.TopRow(), 60 - below);

    grid.SetRow(62 - below);  // already in view
    EnsureRowVisible(grid);
    EXPECT_EQ(grid.TopRow(), 60 - below);
}

TEST(EnsureRowVisible, DoesNotUncoverAFixedRowAboveTheCurrentOne)
{
    FlexGrid grid;  // row 0 is the header, row 1 a fixed row that scrolls
    grid.resize(300, 200);
    grid.SetRows(100);
    grid.SetFixedRows(2);
    grid.show();
    grid.SetTopRow(2);
    grid.SetRow(2);
    EnsureRowVisible(grid);
    EXPECT_EQ(grid.TopRow(), 2);
    grid.SetTopRow(3);
    grid.SetRow(3);
    EnsureRowVisible(grid);
    EXPECT_EQ(grid.TopRow(), 2);
}

TEST(ExpandTemplate, TakesTheCaptionsAndTheCellsOfTheRow)
{
    FlexGrid grid;
    FillGrid(grid, {{"姓名", "房号"}, {"张三", "101"}, {"李四", "102"}});
    QString tmpl = "{姓名}住{房号}";
    EXPECT_EQ(ExpandTemplate(tmpl, grid, 2), "李四住102");
    QString outside = "{姓名}";
    EXPECT_EQ(ExpandTemplate(outside, grid, 9), "");
}
