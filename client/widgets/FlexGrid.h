// FlexGrid: the client's grid control, a QTableView over a FlexGridModel,
// offering the classic flex-grid properties under their usual names.
//
// Coordinates are grid coordinates throughout: rows and columns from 0, fixed
// ones included. A new grid has 2 rows, 2 columns, 1 fixed row and 1 fixed
// column, like the control the windows were designed around (the record-grid
// fills rely on the two-row start).
//
//  - Fixed rows: with FixedRows >= 1, row 0 is shown as the frozen horizontal
//    header (it stays put while the rows scroll); further fixed rows are shown
//    as header-painted rows that scroll. FixedRows 0 hides the header.
//  - Fixed columns are painted as headers and are never selected or current
//    through the mouse or keyboard (code may still set Col to them). A press
//    on a fixed column's cell of a scrollable row makes that row current
//    instead, selected from the first scrollable column to the last.
//  - ColWidth is in twips, kept in the model and authoritative; the view shows
//    twips x logical DPI / 1440 pixels. Width 0 hides the column. The DPI is
//    the screen's unless set with SetLogicalDpi (tests).
//  - Row/Col is the current cell, RowSel/ColSel the far corner of the
//    selection. Setting Row also sets RowSel, setting Col also sets ColSel;
//    set RowSel/ColSel afterwards to select a range. Changing the current
//    cell, by code or by the operator, raises LeaveCell (before), then
//    EnterCell and RowColChange (after).
//  - MouseRow/MouseCol: the cell under the last mouse press or move, header
//    included (row 0 for a press on the header); -1 outside any cell.
//  - Click (left button, header included; not again for the release that
//    ends a double click), DblClick, and MouseUp with the position in the
//    grid's own pixel coordinates, raised after MouseRow/MouseCol are set, so
//    handlers can call SortGridByHeader.
//  - KeyPress delivers every typed character, one call per character with
//    its code: key events (Enter 13, Ctrl+Enter 10, Backspace 8, Esc 27,
//    Ctrl+letter 1..26, printable characters) and input-method commit
//    strings. The grid itself never edits cells; navigation keys (arrows,
//    pages, Tab) are left to the view.
//  - MousePointer 11 shows the wait cursor (the busy state), 0 the default.
#pragma once

#include "client/widgets/FlexGridModel.h"

#include <QTableView>
#include <optional>

namespace hostra {

class FlexGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int kWaitPointer = 11;

    explicit FlexGrid(QWidget* parent = nullptr);

    FlexGridModel& Matrix() { return *m_model; }
    const FlexGridModel& Matrix() const { return *m_model; }

    int Rows() const { return m_model->Rows(); }
    void SetRows(int rows);
    int Cols() const { return m_model->Cols(); }
    void SetCols(int cols);
    int FixedRows() const { return m_model->FixedRows(); }
    void SetFixedRows(int rows) { m_model->SetFixedRows(rows); }
    int FixedCols() const { return m_model->FixedCols(); }
    void SetFixedCols(int cols) { m_model->SetFixedCols(cols); }
    QString TextMatrix(int row, int col) const { return m_model->TextMatrix(row, col); }
    void SetTextMatrix(int row, int col, const QString& text) { m_model->SetTextMatrix(row, col, text); }
    void Clear() { m_model->Clear(); }
    QColor CellBackColor(int row, int col) const { return m_model->CellBackColor(row, col); }
    void SetCellBackColor(int row, int col, const QColor& colour) { m_model->SetCellBackColor(row, col, colour); }
    // The classic CellBackColor: read from the current cell, written to every
    // cell of the selection (Row/Col to RowSel/ColSel); an invalid colour
    // restores the grid's default.
    QColor CellBackColor() const { return CellBackColor(m_row, m_col); }
    void SetCellBackColor(const QColor& colour);
    QIcon CellPicture(int row, int col) const { return m_model->CellPicture(row, col); }
    void SetCellPicture(int row, int col, const QIcon& picture) { m_model->SetCellPicture(row, col, picture); }

    int ColWidth(int col) const { return m_model->ColWidth(col); }
    void SetColWidth(int col, int twips) { m_model->SetColWidth(col, twips); }
    int ColAlignment(int col) const { return m_model->ColAlignment(col); }
    void SetColAlignment(int col, int alignment) { m_model->SetColAlignment(col, alignment); }

    // The first visible scrollable row. Set while hidden, it is applied when
    // the grid is shown; past the last page the view clamps it.
    int TopRow() const;
    void SetTopRow(int row);
    // Rows that fit whole in the view.
    int VisibleRows() const;

    int Row() const { return m_row; }
    void SetRow(int row);
    int Col() const { return m_col; }
    void SetCol(int col);
    int RowSel() const { return m_rowSel; }
    void SetRowSel(int row);
    int ColSel() const { return m_colSel; }
    void SetColSel(int col);

    int MouseRow() const { return m_mouseRow; }
    int MouseCol() const { return m_mouseCol; }

    // Stable sort of the rows from Row to RowSel (fixed rows excluded) by
    // column Col; modes as in FlexGridModel::SortRows.
    void Sort(int mode);

    QString Tag() const { return m_tag; }
    void SetTag(const QString& tag) { m_tag = tag; }

    // Selected cells with a back colour of their own keep showing it, the
    // selection drawn as a frame around them (a grid of coloured blocks,
    // where the colour is the information). Off by default.
    void SetSelectionKeepsColours(bool keep);

    int MousePointer() const { return m_mousePointer; }
    void SetMousePointer(int pointer);
    bool Busy() const { return m_mousePointer == kWaitPointer; }
    void SetBusy(bool busy) { SetMousePointer(busy ? kWaitPointer : 0); }

    int LogicalDpi() const;
    void SetLogicalDpi(int dpi);  // 0 = the screen's
    int TwipsToPixels(int twips) const;
    // The one twips rule of the client: twips × DPI / 1440, rounded.
    static int TwipsToPixels(int twips, int dpi);
    int PixelsToTwips(int pixels) const;

signals:
    void Click();
    void DblClick();
    void EnterCell();
    void LeaveCell();
    void RowColChange();
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void KeyPress(int code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void showEvent(QShowEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;

private:
    void ChangeCurrent(int row, int col, int rowSel, int colSel);
    void ClampCells();
    void SyncSelection();
    void ApplyColWidth(int col);
    void ApplyAllColWidths();
    void ApplyFixed();
    void TrackMouse(int row, int col);
    void HandleRelease(QMouseEvent* event, QPoint gridPos);
    void EmitCharacters(const QString& text);

    FlexGridModel* m_model;
    int m_row = 0, m_col = 0, m_rowSel = 0, m_colSel = 0;
    int m_mouseRow = -1, m_mouseCol = -1;
    QString m_tag;
    int m_mousePointer = 0;
    int m_dpi = 0;
    std::optional<int> m_pendingTopRow;
    bool m_syncing = false;
    bool m_applyingWidth = false;
    mutable bool m_extending = false;
    bool m_afterDoubleClick = false;
};

}  // namespace hostra
