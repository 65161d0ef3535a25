/*
 * Shows a FlexGridModel as a grid whose current cell and selection end live in m_row, m_col,
 * m_rowSel and m_colSel, counted in grid rows that include the header rows. Setters and operator
 * input change these fields, and SyncSelection then copies them into Qt's selection model, with
 * m_syncing holding off the echo. Column widths are kept in twips by the model and turned into
 * pixels here, with m_applyingWidth doing the same for the header. Mouse and key events leave as
 * signals; handlers may destroy the grid, so a QPointer is checked before work that follows some
 * of them.
 */
#include "client/widgets/FlexGrid.h"

#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

namespace hostra {

namespace {

// Paints a selected cell that has its own back colour in that colour, with
// the selection as a frame in the highlight colour.
class ColourKeepingDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!(option.state & QStyle::State_Selected) || !index.data(Qt::BackgroundRole).isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem plain(option);
        plain.state &= ~QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, plain, index);
        painter->save();
        QPen pen(option.palette.color(QPalette::Active, QPalette::Highlight), kFrameWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // A 3-pixel pen reaches one pixel to either side of its line. In a cell 100 pixels wide
        // starting at 0 the lines run at 1 and 98, so the frame covers 0 to 2 and 97 to 99 and
        // stays inside the cell.
        const int inset = kFrameWidth / 2;
        painter->drawRect(option.rect.adjusted(inset, inset, -inset - 1, -inset - 1));
        painter->restore();
    }

private:
    static constexpr int kFrameWidth = 3;
};

}  // namespace

FlexGrid::FlexGrid(QWidget* parent) : QTableView(parent), m_model(new FlexGridModel(this))
{
    setModel(m_model);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(ExtendedSelection);
    setTabKeyNavigation(false);
    setVerticalScrollMode(ScrollPerItem);
    setWordWrap(false);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setMouseTracking(true);

    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(1);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->viewport()->setMouseTracking(true);
    header->viewport()->installEventFilter(this);

    connect(m_model, &FlexGridModel::ColWidthChanged, this, &FlexGrid::ApplyColWidth);
    connect(m_model, &QAbstractItemModel::columnsInserted, this, [this](const QModelIndex&, int first, int last) {
        for (int c = first; c <= last; ++c)
            ApplyColWidth(c);
    });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { ClampCells(); });
    connect(m_model, &QAbstractItemModel::columnsRemoved, this, [this] { ClampCells(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        ApplyFixed();
        ApplyAllColWidths();
        ClampCells();
    });
    // The operator resizing a column: the model keeps the width in twips.
    connect(header, &QHeaderView::sectionResized, this, [this](int col, int, int pixels) {
        // A width set by ApplyColWidth comes back through this signal. Converting it again would
        // spoil the stored value by rounding: at 96 dpi 100 twips become 7 pixels, which would
        // return as 105 twips.
        if (m_applyingWidth || pixels <= 0)
            return;
        m_applyingWidth = true;
        m_model->SetColWidth(col, PixelsToTwips(pixels));
        m_applyingWidth = false;
    });

    m_model->SetCols(2);
    m_model->SetRows(2);
    m_model->SetFixedRows(1);
    m_model->SetFixedCols(1);
    m_row = m_rowSel = 1;
    m_col = m_colSel = 1;
    SyncSelection();
}

void FlexGrid::SetRows(int rows)
{
    m_model->SetRows(rows);
}

void FlexGrid::SetCols(int cols)
{
    m_model->SetCols(cols);
}

int FlexGrid::TopRow() const
{
    if (m_pendingTopRow)
        return *m_pendingTopRow;
    return m_model->ToGridRow(verticalScrollBar()->value());
}

void FlexGrid::SetTopRow(int row)
{
    // A hidden grid may not have its scroll range laid out, and the bar would clamp the value, so
    // showEvent applies the row later. A second call before that replaces the first.
    if (!isVisible()) {
        m_pendingTopRow = row;
        return;
    }
    m_pendingTopRow.reset();
    updateGeometries();  // the scroll range must know rows added just now
    verticalScrollBar()->setValue(std::max(m_model->ToModelRow(row), 0));
}

int FlexGrid::VisibleRows() const
{
    // Takes every row at the default height and counts whole rows only: 200 pixels at 22 a row
    // give 9.
    const int rowHeight = std::max(verticalHeader()->defaultSectionSize(), 1);
    return viewport()->height() / rowHeight;
}

void FlexGrid::SetRow(int row)
{
    // A row out of range is ignored. The selection's row span collapses to the new row while its
    // column end stays, so SetRow followed by SetCol leaves a single cell selected.
    if (row >= 0 && row < Rows())
        ChangeCurrent(row, m_col, row, m_colSel);
}

void FlexGrid::SetCol(int col)
{
    if (col >= 0 && col < Cols())
        ChangeCurrent(m_row, col, m_rowSel, col);
}

void FlexGrid::SetRowSel(int row)
{
    if (row >= 0 && row < Rows()) {
        m_rowSel = row;
        SyncSelection();
    }
}

void FlexGrid::SetCellBackColor(const QColor& colour)
{
    // The selection end may lie above or left of the current cell: Row 5 with RowSel 2 colours
    // rows 2 to 5.
    const int top = std::min(m_row, m_rowSel), bottom = std::max(m_row, m_rowSel);
    const int left = std::min(m_col, m_colSel), right = std::max(m_col, m_colSel);
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            m_model->SetCellBackColor(r, c, colour);
}

void FlexGrid::SetSelectionKeepsColours(bool keep)
{
    QAbstractItemDelegate* old = itemDelegate();
    setItemDelegate(keep ? new ColourKeepingDelegate(this) : new QStyledItemDelegate(this));
    if (old && old->parent() == this)
        old->deleteLater();
    viewport()->update();
}

void FlexGrid::SetColSel(int col)
{
    if (col >= 0 && col < Cols()) {
        m_colSel = col;
        SyncSelection();
    }
}

void FlexGrid::Sort(int mode)
{
    // Fixed rows stay out of the sort, and the current column is the key. With one fixed row, a
    // selection from row 0 to 9 sorts rows 1 to 9.
    const int first = std::max(std::min(m_row, m_rowSel), FixedRows());
    const int last = std::max(m_row, m_rowSel);
    m_model->SortRows(first, last, m_col, mode);
}

void FlexGrid::SetMousePointer(int pointer)
{
    m_mousePointer = pointer;
    if (pointer == kWaitPointer) {
        setCursor(Qt::WaitCursor);
        viewport()->setCursor(Qt::WaitCursor);
    } else {
        unsetCursor();
        viewport()->unsetCursor();
    }
}

int FlexGrid::LogicalDpi() const
{
    return m_dpi > 0 ? m_dpi : logicalDpiX();
}

void FlexGrid::SetLogicalDpi(int dpi)
{
    m_dpi = std::max(dpi, 0);
    ApplyAllColWidths();
}

int FlexGrid::TwipsToPixels(int twips) const
{
    return TwipsToPixels(twips, LogicalDpi());
}

int FlexGrid::TwipsToPixels(int twips, int dpi)
{
    // An inch has 1440 twips: 1000 twips at 96 dpi are 66.67, rounded to 67 pixels.
    return int(std::lround(double(twips) * dpi / 1440.0));
}

int FlexGrid::PixelsToTwips(int pixels) const
{
    return int(std::lround(double(pixels) * 1440.0 / LogicalDpi()));
}

void FlexGrid::ChangeCurrent(int row, int col, int rowSel, int colSel)
{
    const bool moved = row != m_row || col != m_col;
    QPointer<FlexGrid> alive(this);
    // Emitted while the fields still name the old cell, so a handler reading Row and Col works on
    // the cell being left. If it moves the cell itself, the arguments below overrule it.
    if (moved)
        emit LeaveCell();
    if (!alive)
        return;
    m_row = row;
    m_col = col;
    m_rowSel = rowSel;
    m_colSel = colSel;
    SyncSelection();
    if (moved) {
        // Row and Col now name the new cell. A directly connected handler may call SetCol from
        // here; that nested move runs to its end before this RowColChange is emitted.
        emit EnterCell();
        if (alive)
            emit RowColChange();
    }
}

void FlexGrid::ClampCells()
{
    // Removed rows or columns can leave the fields past the end. An emptied grid clamps to 0, and
    // no cell signal is emitted, so handlers do not hear of this move.
    const int lastRow = std::max(Rows() - 1, 0);
    const int lastCol = std::max(Cols() - 1, 0);
    m_row = std::clamp(m_row, 0, lastRow);
    m_rowSel = std::clamp(m_rowSel, 0, lastRow);
    m_col = std::clamp(m_col, 0, lastCol);
    m_colSel = std::clamp(m_colSel, 0, lastCol);
    SyncSelection();
}

// The view's selection always mirrors the rectangle Row/Col .. RowSel/ColSel.
void FlexGrid::SyncSelection()
{
    QItemSelectionModel* selection = selectionModel();
    if (!selection)
        return;
    // Keeps currentChanged from taking the changes below for the operator's.
    m_syncing = true;
    const int h = m_model->HeaderRows();
    // Header rows lie outside the model's rows, so the range starts below them; a selection wholly
    // inside the header yields an empty range, which clears the view's selection.
    const int top = std::max(std::min(m_row, m_rowSel), h);
    const int bottom = std::min(std::max(m_row, m_rowSel), Rows() - 1);
    const int left = std::max(std::min(m_col, m_colSel), 0);
    const int right = std::min(std::max(m_col, m_colSel), Cols() - 1);
    QItemSelection range;
    if (top <= bottom && left <= right)
        range.select(m_model->index(m_model->ToModelRow(top), left),
                     m_model->index(m_model->ToModelRow(bottom), right));
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    // A direct select bypasses the view's selection behaviour, so whole rows or columns must be
    // asked for here.
    if (selectionBehavior() == SelectRows)
        flags |= QItemSelectionModel::Rows;
    else if (selectionBehavior() == SelectColumns)
        flags |= QItemSelectionModel::Columns;
    selection->select(range, flags);
    const QModelIndex current = m_row >= h && m_row < Rows() && m_col < Cols()
                                    ? m_model->index(m_model->ToModelRow(m_row), m_col)
                                    : QModelIndex();
    // NoUpdate moves the current index alone; a selecting flag would replace the rectangle just
    // set.
    selection->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    m_syncing = false;
}

void FlexGrid::ApplyColWidth(int col)
{
    if (col < 0 || col >= Cols() || m_applyingWidth)
        return;
    m_applyingWidth = true;
    const int twips = m_model->ColWidth(col);
    // Zero twips hides the column, while any other small width keeps at least one pixel: 5 twips
    // at 96 dpi round to 0 and are raised to 1.
    if (twips == 0) {
        setColumnHidden(col, true);
    } else {
        setColumnHidden(col, false);
        setColumnWidth(col, std::max(TwipsToPixels(twips), 1));
    }
    m_applyingWidth = false;
}

void FlexGrid::ApplyAllColWidths()
{
    for (int c = 0; c < Cols(); ++c)
        ApplyColWidth(c);
}

void FlexGrid::ApplyFixed()
{
    horizontalHeader()->setVisible(FixedRows() > 0);
}

void FlexGrid::TrackMouse(int row, int col)
{
    m_mouseRow = row;
    m_mouseCol = col;
}

void FlexGrid::HandleRelease(QMouseEvent* event, QPoint gridPos)
{
    // The release that ends a double click gives MouseUp but no Click, so the order is MouseUp,
    // Click, DblClick, MouseUp. The flag is cleared before the signals, so a handler finds it
    // already spent.
    const bool click = event->button() == Qt::LeftButton && !m_afterDoubleClick;
    m_afterDoubleClick = false;
    QPointer<FlexGrid> alive(this);
    emit MouseUp(event->button(), event->modifiers(), gridPos);
    if (alive && click)
        emit Click();
}

bool FlexGrid::eventFilter(QObject* watched, QEvent* event)
{
    QHeaderView* header = horizontalHeader();
    if (watched == header->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove: {
            const auto* me = static_cast<QMouseEvent*>(event);
            TrackMouse(0, header->logicalIndexAt(me->position().toPoint()));
            if (event->type() == QEvent::MouseButtonPress)
                m_afterDoubleClick = false;
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(event);
            HandleRelease(me, header->viewport()->mapTo(this, me->position().toPoint()));
            break;
        }
        case QEvent::MouseButtonDblClick: {
            const auto* me = static_cast<QMouseEvent*>(event);
            TrackMouse(0, header->logicalIndexAt(me->position().toPoint()));
            if (me->button() == Qt::LeftButton) {
                m_afterDoubleClick = true;
                emit DblClick();
            }
            break;
        }
        default:
            break;
        }
    }
    return QTableView::eventFilter(watched, event);
}

void FlexGrid::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const int viewRow = rowAt(p.y());
    // Noted before the base class runs, since its handling can emit cell signals whose handlers
    // may ask for the mouse cell. Below the last row it is -1.
    TrackMouse(viewRow >= 0 ? m_model->ToGridRow(viewRow) : -1, columnAt(p.x()));
    m_afterDoubleClick = false;
    QTableView::mousePressEvent(event);
    // A fixed column's cell stands for its row, as on the classic grid: the
    // row becomes current, selected over the other columns, so a click or a
    // double click there acts on that row and not on the one current before.
    const int row = m_mouseRow;
    // With one fixed column of five, a click on row 3 in column 0 gives Row 3, Col 1 and ColSel 4.
    if (event->button() == Qt::LeftButton && row >= FixedRows() && row < Rows() && m_mouseCol >= 0 &&
        m_mouseCol < FixedCols() && FixedCols() < Cols())
        ChangeCurrent(row, FixedCols(), row, Cols() - 1);
}

void FlexGrid::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const int viewRow = rowAt(p.y());
    TrackMouse(viewRow >= 0 ? m_model->ToGridRow(viewRow) : -1, columnAt(p.x()));
    QTableView::mouseMoveEvent(event);
}

void FlexGrid::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    HandleRelease(event, viewport()->mapTo(this, event->position().toPoint()));
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_afterDoubleClick = true;
        emit DblClick();
    }
}

void FlexGrid::keyPressEvent(QKeyEvent* event)
{
    int code = -1;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        code = event->modifiers() & Qt::ControlModifier ? 10 : 13;
        break;
    case Qt::Key_Backspace:
        code = 8;
        break;
    case Qt::Key_Escape:
        code = 27;
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        // Tab and Delete carry control characters as text and would otherwise go out as KeyPress.
        QTableView::keyPressEvent(event);
        return;
    default:
        break;
    }
    if (code >= 0) {
        event->accept();
        emit KeyPress(code);
        return;
    }
    const QString text = event->text();
    if (text.isEmpty() || text == QStringLiteral("\x7f")) {
        QTableView::keyPressEvent(event);  // navigation keys
        return;
    }
    event->accept();
    EmitCharacters(text);
}

void FlexGrid::inputMethodEvent(QInputMethodEvent* event)
{
    event->accept();
    // Only committed text counts: a phrase composed through an input method arrives as one
    // KeyPress for each character, and the unfinished composition is ignored.
    EmitCharacters(event->commitString());
}

QVariant FlexGrid::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImEnabled)
        return true;
    return QTableView::inputMethodQuery(query);
}

void FlexGrid::EmitCharacters(const QString& text)
{
    QPointer<FlexGrid> alive(this);
    // UCS-4 keeps a character beyond U+FFFF as one code rather than two surrogates. The grid is
    // checked each time, as the handler of the previous character may have destroyed it.
    for (const char32_t c : text.toUcs4()) {
        if (!alive)
            return;
        emit KeyPress(int(c));
    }
}

void FlexGrid::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    if (m_pendingTopRow) {
        const int row = *m_pendingTopRow;
        m_pendingTopRow.reset();
        updateGeometries();
        verticalScrollBar()->setValue(std::max(m_model->ToModelRow(row), 0));
    }
}

QItemSelectionModel::SelectionFlags FlexGrid::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    // Whether the operator extends the selection (RowSel/ColSel move) or moves
    // the current cell (Row/Col move): drag, Shift+click, Shift+arrow.
    m_extending = false;
    // Qt asks for the command before it moves the current index, so currentChanged finds the
    // answer in m_extending. A call without an event counts as a plain move.
    if (event) {
        switch (event->type()) {
        case QEvent::MouseMove:
            m_extending = true;
            break;
        case QEvent::MouseButtonPress:
            m_extending = static_cast<const QMouseEvent*>(event)->modifiers() & Qt::ShiftModifier;
            break;
        case QEvent::KeyPress:
            m_extending = static_cast<const QKeyEvent*>(event)->modifiers() & Qt::ShiftModifier;
            break;
        default:
            break;
        }
    }
    return QTableView::selectionCommand(index, event);
}

void FlexGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (m_syncing || !current.isValid() || !(m_model->flags(current) & Qt::ItemIsSelectable))
        return;
    const int row = m_model->ToGridRow(current.row());
    const int col = current.column();
    if (m_extending) {
        m_rowSel = row;
        m_colSel = col;
        SyncSelection();
    } else {
        ChangeCurrent(row, col, row, col);
    }
}

void FlexGrid::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    // Qt's own rectangle is dropped: the selection comes from the four fields, so a drag cannot
    // select anything they do not say.
    Q_UNUSED(rect);
    Q_UNUSED(command);
    SyncSelection();
}

}  // namespace hostra
