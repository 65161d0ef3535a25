// Fitting a grid's columns to their texts.
#pragma once

#include "client/common/ui/TextMeasurer.h"
#include "client/widgets/FlexGrid.h"

namespace hostra {

// Fits every column to its widest text. Grids of more than 2,000 rows are
// left alone. Per column the cell with the greatest display width (caption
// and total row included; the upper one on a tie) is measured in the grid's
// font; the width becomes that measure + 100 twips, or 0 (hidden) when every
// cell is empty, and is changed only when it differs by 11 twips or more.
// The first visible row is kept. The owner window's font is not touched.
void AutoFitGrid(FlexGrid& grid);
void AutoFitGrid(FlexGrid& grid, const TextMeasurer& measurer);
// Rows of the largest grid AutoFitGrid still fits.
inline constexpr int kAutoFitMaxRows = 2000;
// For a grid filled row by row and fitted once when the rows are in: fits it
// as it reaches kAutoFitMaxRows rows, so a longer fill keeps the widths of
// its first rows (the fit at the end then leaves it alone).
void FitAtRowLimit(FlexGrid& grid);
// The measurer AutoFitGrid(grid) uses instead of the grid's font metrics
// (not owned; nullptr restores the font metrics). For tests of windows.
void SetGridTextMeasurer(const TextMeasurer* measurer);

}  // namespace hostra
