/*
 * Turns a press on a caption into a sort of the data rows, with the mode taken from one cycle that
 * all grids share.
 */
#include "client/common/ui/GridSort.h"

namespace hostra {

GridSortCycle& LastGridSort()
{
    static GridSortCycle cycle;
    return cycle;
}

void SortGridByHeader(FlexGrid& grid)
{
    const int col = grid.MouseCol();
    if (grid.MouseRow() != 0 || col < 0 || col >= grid.Cols())
        return;
    GridSortCycle& cycle = LastGridSort();
    if (col == cycle.col) {
        // Mode 6 wraps to 1, and the starting 0 also gives 1. The cycle advances even when the
        // grid has no rows to sort.
        cycle.mode = cycle.mode % 6 + 1;
    } else {
        cycle.col = col;
        cycle.mode = 1;
    }
    if (grid.Rows() < 2)
        return;
    grid.SetRow(1);
    grid.SetRowSel(grid.Rows() - 1);
    grid.SetCol(col);
    grid.Sort(cycle.mode);
}

}  // namespace hostra
