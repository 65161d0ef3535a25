/*
 * Finds, adds, removes and scrolls to rows of a FlexGrid, working on the grid passed in and
 * keeping no state between calls.
 */
#include "client/common/ui/GridRows.h"

#include "client/common/rules/CellText.h"

#include <algorithm>

namespace hostra {

int FindGridCol(const FlexGrid& grid, const QString& caption)
{
    for (int c = 0; c < grid.Cols(); ++c)
        if (grid.TextMatrix(0, c) == caption)
            return c;
    return -1;
}

int FindHeaderCol(const FlexGrid& grid, const QString& caption)
{
    return FindGridCol(grid, caption);
}

// An empty key matches no row and goes straight to the end. With one fixed row and no data, row 0
// lies below FixedRows, so row 1 is added.
int RowForKey(FlexGrid& grid, int keyCol, const QString& key)
{
    for (int r = grid.FixedRows(); r < grid.Rows(); ++r) {
        if (!key.isEmpty() && grid.TextMatrix(r, keyCol) == key)
            return r;
    }
    int row = grid.Rows() - 1;
    if (row < grid.FixedRows() || !grid.TextMatrix(row, keyCol).isEmpty()) {
        grid.SetRows(grid.Rows() + 1);
        row = grid.Rows() - 1;
    }
    return row;
}

void DeleteGridRow(FlexGrid& grid, qint32 row, int keptCol)
{
    if (row < grid.FixedRows() || row >= grid.Rows())
        return;
    grid.Matrix().DeleteRowKeeping(row, keptCol);
}

void EnsureRowVisible(FlexGrid& grid)
{
    // The floor of 0 keeps the sums below valid when no row is visible. With 10 visible rows from
    // row 5, row 20 lies past 14, so the top becomes 11.
    const int below = std::max(grid.VisibleRows() - 1, 0);
    const int row = grid.Row();
    const int top = grid.TopRow();
    if (row > top + below)
        grid.SetTopRow(row - below);
    else if (row <= top && row - 1 >= grid.FixedRows())
        grid.SetTopRow(row - 1);
}

QString ExpandTemplate(QString& tmpl, const FlexGrid& grid, int row)
{
    return ExpandTemplate(tmpl, grid.Matrix().RowTexts(0), grid.Matrix().RowTexts(row));
}

}  // namespace hostra
