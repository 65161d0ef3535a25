// Fitting a grid's columns to their texts.
#include "tests/support/GridTestSupport.h"

#include "client/common/rules/CellText.h"
#include "client/common/ui/GridFit.h"

#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::test;

namespace {

// 100 twips per display column; remembers what it measured.
class FakeMeasurer : public TextMeasurer {
public:
    double TextTwips(const QString& text, const QFont&) const override
    {
        measured << text;
        return DisplayWidth(text) * 100.0;
    }
    mutable QStringList measured;
};

}  // namespace

TEST(AutoFitGrid, FitsTheWidestTextOfEachColumn)
{
    FlexGrid grid;
    FillGrid(grid, {{"营业收入金额", "", "abc", "abc", "abc"},
                    {"12", "", "", "", ""},
                    {"合计", "", "", "", ""},
                    {"3.5", "", "", "", ""}});
    grid.SetColWidth(1, 900);
    grid.SetColWidth(2, 390);  // 10 twips off the fit: kept
    grid.SetColWidth(3, 389);  // 11 twips off: refitted
    grid.SetColWidth(4, 411);
    FakeMeasurer measurer;
    AutoFitGrid(grid, measurer);
    EXPECT_EQ(grid.ColWidth(0), 1200 + 100);  // the caption, not "合计" or the numbers
    EXPECT_EQ(grid.ColWidth(1), 0);           // every cell empty, caption included
    EXPECT_EQ(grid.ColWidth(2), 390);
    EXPECT_EQ(grid.ColWidth(3), 400);
    EXPECT_EQ(grid.ColWidth(4), 400);
    EXPECT_EQ(measurer.measured, QStringList({"营业收入金额", "abc", "abc", "abc"}));  // one text per column
}

TEST(AutoFitGrid, OnEqualWidthsTheUpperCellIsMeasured)
{
    FlexGrid grid;
    FillGrid(grid, {{"", "x"}, {"ab", "y"}, {"cd", "z"}});
    FakeMeasurer measurer;
    AutoFitGrid(grid, measurer);
    EXPECT_EQ(measurer.measured.first(), "ab");
}

TEST(AutoFitGrid, KeepsTheFirstVisibleRowAndSkipsHugeGrids)
{
    FlexGrid grid;
    grid.resize(300, 200);
    grid.SetRows(300);
    for (int r = 0; r < grid.Rows(); ++r)
        grid.SetTextMatrix(r, 1, QString(r % 40 + 1, QLatin1Char('w')));
    grid.show();
    grid.SetTopRow(120);
    FakeMeasurer measurer;
    AutoFitGrid(grid, measurer);
    EXPECT_EQ(grid.ColWidth(1), 4000 + 100);
    EXPECT_EQ(grid.TopRow(), 120);

    FlexGrid huge;
    huge.SetRows(2001);
    huge.SetTextMatrix(5, 1, "long text here");
    const int before = huge.ColWidth(1);
    AutoFitGrid(huge, measurer);
    EXPECT_EQ(huge.ColWidth(1), before);
    huge.SetRows(2000);
    AutoFitGrid(huge, measurer);
    EXPECT_EQ(huge.ColWidth(1), 1500);
}

TEST(AutoFitGrid, RealFontMetricsGrowWithTheText)
{
    FlexGrid grid;
    FillGrid(grid, {{"i", "WWWWWWWWWW"}});
    AutoFitGrid(grid);
    EXPECT_GT(grid.ColWidth(0), 100);
    EXPECT_GT(grid.ColWidth(1), grid.ColWidth(0) * 3);

    FakeMeasurer measurer;  // the seam for windows' tests
    SetGridTextMeasurer(&measurer);
    AutoFitGrid(grid);
    SetGridTextMeasurer(nullptr);
    EXPECT_EQ(grid.ColWidth(1), 1100);
}

TEST(AutoFitGrid, AFillFittedAtTheEndIsFittedOnceMoreAtTheRowLimit)
{
    // Below the limit and past it nothing is fitted; at the limit it is, so a
    // longer fill keeps the widths of its first rows.
    struct Case {
        int rows;
        bool fitted;
    };
    for (const Case c : {Case{kAutoFitMaxRows - 1, false}, Case{kAutoFitMaxRows, true}, Case{kAutoFitMaxRows + 1, false}}) {
        SCOPED_TRACE(c.rows);
        FlexGrid grid;
        grid.SetRows(c.rows);
        grid.SetTextMatrix(c.rows - 1, 1, "long text here");
        const int before = grid.ColWidth(1);
        FakeMeasurer measurer;
        SetGridTextMeasurer(&measurer);
        FitAtRowLimit(grid);
        SetGridTextMeasurer(nullptr);
        EXPECT_EQ(grid.ColWidth(1), c.fitted ? 1500 : before);
    }
}
