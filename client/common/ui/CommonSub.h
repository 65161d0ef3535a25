// The small procedures the client's windows share: fitting and sorting grids,
// keeping the current row in view, finding a column by its caption, loading a
// fixed-width text file into a grid, filling a text template from a grid row,
// display widths, digit filtering, unique list entries, trimming, combo
// drop-down height, the opening animation, waiting and moving the focus on.
//
// Display widths follow the GBK code page: a character counts 2 when its GBK
// encoding has two bytes, else 1 (also when GBK cannot encode it).
#pragma once

#include "client/common/ui/TextMeasurer.h"
#include "client/widgets/FlexGrid.h"
#include "shared/text/TextUtil.h"

#include <QString>
#include <QStringView>

class QComboBox;
class QListWidget;
class QWidget;

namespace hostra {

// Fits every column to its widest text. Grids of more than 2,000 rows are
// left alone. Per column the cell with the greatest display width (caption
// and total row included; the upper one on a tie) is measured in the grid's
// font; the width becomes that measure + 100 twips, or 0 (hidden) when every
// cell is empty, and is changed only when it differs by 11 twips or more.
// The first visible row is kept. The owner window's font is not touched.
void AutoFitGrid(FlexGrid& grid);
void AutoFitGrid(FlexGrid& grid, const TextMeasurer& measurer);
// The measurer AutoFitGrid(grid) uses instead of the grid's font metrics
// (not owned; nullptr restores the font metrics). For tests of windows.
void SetGridTextMeasurer(const TextMeasurer* measurer);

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

// Scrolls so that the current row is in view: when it lies below the view it
// becomes the last visible row; when it is the first visible row or above,
// the view shows one row above it, unless that row is fixed.
void EnsureRowVisible(FlexGrid& grid);

// The first column whose caption (row 0) equals the text exactly, or -1.
int FindGridCol(const FlexGrid& grid, const QString& caption);

// Loads a fixed-width GBK text file: the first line's captions give the
// columns and their start positions, each further non-empty line a row cut at
// those positions (a double-byte character straddling a start stays on the
// left), cells trimmed of blanks, and ends with the notice "加载完毕，共：n行".
// A first caption that is a number of 11 or more digits means the file has no
// caption line: column 0 is captioned "手机" and the first line is data too.
// An empty path or one holding "*" or "?" does nothing; otherwise the grid is
// first cleared to 1 x 1. Failures (unreadable file, a line wider than 32,767
// columns, more than 100 captions, data reaching the 100th column) end the
// load silently with the rows read so far. Cell texts are kept as read (they
// are sanitised where they enter a record or a request). Pending events other
// than user input run every 100 rows.
void LoadTextGrid(const QString& path, FlexGrid& grid);

// Replaces "{caption}" by the row's cell, column by column from the left; the
// result is also left in tmpl. Text inserted for a column is searched for the
// placeholders of later columns, never for its own.
QString ExpandTemplate(QString& tmpl, const FlexGrid& grid, int row);

int DisplayWidth(QStringView text);
// The ASCII digits of the text, in order.
QString DigitsOnly(const QString& text);
// Adds the text, trimmed of blanks, unless it is empty or already an entry.
void AddListUnique(QListWidget* list, const QString& text);
void AddListUnique(QComboBox* combo, const QString& text);
// Blanks, CR, LF, TAB and U+3000 off both ends.
using tavo::TrimBlanks;

// Lets the combo box's drop-down list show 15 entries.
void SetComboDropHeight(QWidget* window, QComboBox* combo);

// Shows the window; with steps > 0 it grows from its centre to its full size
// in a short animation.
void ExplodeWindow(QWidget* window, int steps);

// Waits while pending events (other than user input) run, by the client's
// clock: until more than ms / 1000 seconds have passed, or at once when the
// time of day wraps past midnight.
void DelayMs(int ms);

// Moves the focus from the control to the next one in tab order.
void FocusNext(QWidget* control);

}  // namespace hostra
