// Typing straight into the cells of a record grid (the résumé and family
// grids of the table editor). Column 1 leads a row: a row exists for the
// record only while its column 1 is filled, so the cursor always falls back
// to the first of the rows with an empty column 1 above it, and Enter or Tab
// past the last cell appends a row only after a filled one.
//
// Keys: Esc empties the cell, Backspace removes its last character, Ctrl+C
// copies it to the clipboard, Ctrl+V replaces it by the clipboard's text,
// any character from code 32 up (an input method's commits included) is
// appended. A cell left loses its leading and trailing spaces; the cursor is
// kept out of column 0 (the row numbers).
#pragma once

#include "client/personnel/ui/RowNotice.h"

#include <QObject>

class QWidget;

namespace hostra {

class FlexGrid;

class GridCellTyping : public QObject {
public:
    // Character codes the grid delivers for the keys this editing knows.
    static constexpr int kCopy = 3;
    static constexpr int kBackspace = 8;
    static constexpr int kTab = 9;
    static constexpr int kEnter = 13;
    static constexpr int kPaste = 22;
    static constexpr int kEscape = 27;

    // Binds itself to the grid (as its child's filter); the grid must
    // outlive it. No more than rowLimit data rows are appended.
    GridCellTyping(FlexGrid* grid, QWidget* owner, int rowLimit, RowNotice overLimit);

    // One key with its character code at the current cell.
    void keyPress(int code);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keepOutOfColumn0();
    void trimLeftCell();
    bool leadFilled(int row) const;

    FlexGrid* m_grid;
    QWidget* m_owner;
    int m_rowLimit;
    RowNotice m_overLimit;
};

}  // namespace hostra
