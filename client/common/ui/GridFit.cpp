/*
 * Sets column widths from the widest text in each column, measured by a TextMeasurer. The
 * one-argument AutoFitGrid only picks the measurer, the installed one or else one built from the
 * grid's style margins and resolution; the two-argument form does the fitting. The installed
 * pointer is static state shared by all grids and is not owned, so it must stay valid until it is
 * replaced or reset.
 */
#include "client/common/ui/GridFit.h"

#include "client/common/rules/CellText.h"

#include <QHeaderView>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace hostra {

namespace {

const TextMeasurer*& InstalledMeasurer()
{
    static const TextMeasurer* measurer = nullptr;
    return measurer;
}

}  // namespace

void SetGridTextMeasurer(const TextMeasurer* measurer)
{
    InstalledMeasurer() = measurer;
}

void AutoFitGrid(FlexGrid& grid)
{
    if (const TextMeasurer* installed = InstalledMeasurer()) {
        AutoFitGrid(grid, *installed);
        return;
    }
    // The 100 twips added to a fit are breathing room; the margins this style
    // draws around cell and caption texts belong to the measure itself.
    const QStyle* style = grid.style();
    const int cellPadding = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1) + 1;
    const int headerPadding = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grid.horizontalHeader());
    // The widest text may be a caption or a cell, so the larger padding serves both: 7 and 8
    // pixels give 8.
    AutoFitGrid(grid, FontTextMeasurer(grid.LogicalDpi(), std::max(cellPadding, headerPadding)));
}

void FitAtRowLimit(FlexGrid& grid)
{
    // Tests for equality, so a fill has to call this after each added row; one that jumps from
    // 1999 to 2001 rows is never fitted.
    if (grid.Rows() == kAutoFitMaxRows)
        AutoFitGrid(grid);
}

void AutoFitGrid(FlexGrid& grid, const TextMeasurer& measurer)
{
    const int rows = grid.Rows();
    if (rows > kAutoFitMaxRows)
        return;
    const int top = grid.TopRow();
    const FlexGridModel& matrix = grid.Matrix();
    for (int c = 0; c < grid.Cols(); ++c) {
        int widest = 0;
        QString text;
        for (int r = 0; r < rows; ++r) {
            const QString cell = matrix.TextMatrix(r, c);
            const int w = DisplayWidth(cell);
            if (w > widest) {
                widest = w;
                text = cell;
            }
        }
        const int width = widest == 0 ? 0 : int(std::nearbyint(measurer.TextTwips(text, grid.font()) + 100));
        // Against a current width of 1000, a fit of 1010 leaves the column alone and 1011 changes
        // it.
        if (std::abs(width - grid.ColWidth(c)) >= 11)
            grid.SetColWidth(c, width);
    }
    if (grid.TopRow() != top)
        grid.SetTopRow(top);
}

}  // namespace hostra
