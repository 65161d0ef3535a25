// Sorting a grid by a press on its caption row.
#pragma once

#include "client/widgets/FlexGrid.h"

namespace hostra {

// The sort cycle shared by every grid: the last sorted column and mode, both
// 0 at start.
struct GridSortCycle {
    int col = 0;
    int mode = 0;
};
GridSortCycle& LastGridSort();

// For a grid's mouse handlers: when the last press was on the caption row
// (MouseRow 0), sorts the rows 1.. by the pressed column. Pressing the column
// sorted last advances the mode (1..6, then 1 again); another column starts
// at mode 1. Anything else sorts nothing.
void SortGridByHeader(FlexGrid& grid);

}  // namespace hostra
