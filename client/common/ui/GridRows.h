// Rows and columns of a grid, for the windows: finding a column by its
// caption, removing a row, keeping the current row in view, and filling a
// text template from a row.
#pragma once

#include "client/widgets/FlexGrid.h"

#include <QString>

namespace hostra {

// The first column whose caption (row 0) equals the text exactly, or -1.
int FindGridCol(const FlexGrid& grid, const QString& caption);
// The same, under the name the partner windows use.
int FindHeaderCol(const FlexGrid& grid, const QString& caption);

// The row whose keyCol cell holds the key; else a row for it at the end:
// the last row when it is a data row with an empty key cell, otherwise one
// added. A key found stored after a save that could not be confirmed is
// listed there, as a save lists its entry.
int RowForKey(FlexGrid& grid, int keyCol, const QString& key);

// Removes one row: when FixedRows <= row < Rows, every cell below it moves up
// one row, except those of keptCol (a running number stays in sequence; a
// negative keptCol moves every column), and the grid loses its last row.
void DeleteGridRow(FlexGrid& grid, qint32 row, int keptCol);

// Scrolls so that the current row is in view: when it lies below the view it
// becomes the last visible row; when it is the first visible row or above,
// the view shows one row above it, unless that row is fixed.
void EnsureRowVisible(FlexGrid& grid);

// ExpandTemplate (client/common/rules/CellText.h) with the grid's captions
// and the cells of one of its rows.
QString ExpandTemplate(QString& tmpl, const FlexGrid& grid, int row);

}  // namespace hostra
