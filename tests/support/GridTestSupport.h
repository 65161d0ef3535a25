// Shared helpers of the grid tests: building grids and sending the mouse and
// key events an operator would.
#pragma once

#include "client/widgets/FlexGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStringList>

namespace hostra::test {

// Fills the grid from rows of texts (row 0 = captions) and sizes it to them.
inline void FillGrid(FlexGrid& grid, const QList<QStringList>& rows)
{
    grid.SetCols(rows.isEmpty() ? 0 : int(rows.first().size()));
    grid.SetRows(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            grid.SetTextMatrix(r, c, rows[r][c]);
}

inline QStringList Column(const FlexGrid& grid, int col, int firstRow = 1)
{
    QStringList texts;
    for (int r = firstRow; r < grid.Rows(); ++r)
        texts << grid.TextMatrix(r, col);
    return texts;
}

inline void SendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(pos), target->mapToGlobal(QPointF(pos)), button, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

inline void ClickAt(QWidget* target, QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    SendMouse(target, QEvent::MouseButtonPress, pos, Qt::LeftButton, modifiers);
    SendMouse(target, QEvent::MouseButtonRelease, pos, Qt::LeftButton, modifiers);
}

// A click on the caption of a column (the frozen header row).
inline void ClickHeader(FlexGrid& grid, int col)
{
    QHeaderView* header = grid.horizontalHeader();
    ClickAt(header->viewport(), QPoint(header->sectionViewportPosition(col) + 3, header->height() / 2));
}

// A click on a scrolling cell, in grid coordinates.
inline void ClickCell(FlexGrid& grid, int row, int col, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QModelIndex index = grid.Matrix().index(grid.Matrix().ToModelRow(row), col);
    ClickAt(grid.viewport(), grid.visualRect(index).center(), modifiers);
}

// A double click on a scrolling cell, as the window system sends it: press,
// release, press, double click, release.
inline void DoubleClickCell(FlexGrid& grid, int row, int col)
{
    const QModelIndex index = grid.Matrix().index(grid.Matrix().ToModelRow(row), col);
    grid.scrollTo(index);
    const QPoint p = grid.visualRect(index).center();
    ClickAt(grid.viewport(), p);
    SendMouse(grid.viewport(), QEvent::MouseButtonPress, p);
    SendMouse(grid.viewport(), QEvent::MouseButtonDblClick, p);
    SendMouse(grid.viewport(), QEvent::MouseButtonRelease, p);
}

}  // namespace hostra::test
