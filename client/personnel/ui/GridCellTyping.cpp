/*
 * Edits the text of a grid's current cell directly from character codes, without a separate
 * editor. Codes reach keyPress through the grid's KeyPress signal, except Tab, which the event
 * filter catches first. keyPress changes the text, picks the next cell, then moves and scrolls
 * there, while the grid's cell signals trim the cell left and correct the column. The grid is the
 * sole store of the text, and its column 1 decides where the cursor may rest.
 */
#include "client/personnel/ui/GridCellTyping.h"

#include "client/common/ui/GridFit.h"
#include "client/personnel/rules/EmployeeSubTable.h"
#include "client/widgets/FlexGrid.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>

namespace hostra {

namespace {

// Spaces only: other blanks typed into a cell stay.
QString CutSpaces(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text.at(from) == QLatin1Char(' '))
        ++from;
    while (to > from && text.at(to - 1) == QLatin1Char(' '))
        --to;
    return text.mid(from, to - from);
}

}  // namespace

// The grid is the parent as well as the watched object, so this filter is deleted along with it.
GridCellTyping::GridCellTyping(FlexGrid* grid, QWidget* owner, int rowLimit, RowNotice overLimit)
    : QObject(grid), m_grid(grid), m_owner(owner), m_rowLimit(rowLimit), m_overLimit(std::move(overLimit))
{
    grid->installEventFilter(this);
    connect(grid, &FlexGrid::KeyPress, this, &GridCellTyping::keyPress);
    connect(grid, &FlexGrid::EnterCell, this, &GridCellTyping::keepOutOfColumn0);
    connect(grid, &FlexGrid::RowColChange, this, &GridCellTyping::keepOutOfColumn0);
    connect(grid, &FlexGrid::LeaveCell, this, &GridCellTyping::trimLeftCell);
}

bool GridCellTyping::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid) {
        if (event->type() == QEvent::KeyPress) {
            // The grid leaves Tab to the view; here it moves on like Enter.
            const auto* key = static_cast<QKeyEvent*>(event);
            // Returning true consumes the key, so Qt does not move the focus to another widget.
            // Shift+Tab arrives as Key_Backtab and is left alone, as are Tabs with Ctrl or Alt.
            if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                keyPress(kTab);
                return true;
            }
        } else if (event->type() == QEvent::FocusIn) {
            keepOutOfColumn0();
        }
    }
    return QObject::eventFilter(watched, event);
}

bool GridCellTyping::leadFilled(int row) const
{
    return !m_grid->TextMatrix(row, 1).isEmpty();
}

void GridCellTyping::keepOutOfColumn0()
{
    if (m_grid->Col() == 0 && m_grid->Cols() > 1)
        m_grid->SetCol(1);
}

// Relies on Row and Col still naming the cell being left. The heading row and the row numbers are
// not touched.
void GridCellTyping::trimLeftCell()
{
    const int r = m_grid->Row();
    const int c = m_grid->Col();
    if (r < 1 || r >= m_grid->Rows() || c < 1 || c >= m_grid->Cols())
        return;
    const QString text = m_grid->TextMatrix(r, c);
    const QString cut = CutSpaces(text);
    if (cut != text)
        m_grid->SetTextMatrix(r, c, cut);
    AutoFitGrid(*m_grid);
}

void GridCellTyping::keyPress(int code)
{
    if (code == 0)
        return;
    FlexGrid& g = *m_grid;
    int r = g.Row();
    int c = g.Col();
    if (r < 1 || r >= g.Rows() || g.Cols() < 2)
        return;
    if (c < 1)
        c = 1;
    const QString cell = g.TextMatrix(r, c);
    QString s = cell;
    switch (code) {
    case kEscape:
        s.clear();
        break;
    case kBackspace:
        s.chop(1);
        break;
    case kCopy:
        QGuiApplication::clipboard()->clear();
        QGuiApplication::clipboard()->setText(s);
        break;
    case kPaste:
        s = QGuiApplication::clipboard()->text();
        break;
    default:
        // The code is taken as a whole Unicode code point, so a character beyond 16 bits is
        // appended as its surrogate pair. Other control codes change nothing.
        if (code >= 32) {
            const char32_t ch = char32_t(code);
            s += QString::fromUcs4(&ch, 1);
        }
        break;
    }
    if (s != cell)
        g.SetTextMatrix(r, c, s);

    // With four columns, Enter in column 3 of row 2 goes to column 1 of row 3; elsewhere in the
    // row it goes one column right.
    if (code == kEnter || code == kTab) {
        if (c + 1 < g.Cols()) {
            ++c;
        } else if (r + 1 < g.Rows()) {
            ++r;
            c = 1;
        } else {
            const int last = g.Rows() - 1;
            // The heading row is left out of the limit: with a limit of 20, a grid of 21 rows gets
            // the notice instead of a row.
            if (leadFilled(last) && g.Rows() - 1 < m_rowLimit) {
                g.SetRows(g.Rows() + 1);
                r = g.Rows() - 1;
                g.SetTextMatrix(r, 0, EmployeeRowTag(r));
            } else {
                if (leadFilled(last)) {
                    // No more rows than the record keeps.
                    ShowRowNotice(m_owner, m_overLimit);
                }
                r = last;
            }
            c = 1;
        }
    }
    // Up to the first of the rows with an empty column 1 that end here.
    for (int row = r; row >= 1 && !leadFilled(row); --row) {
        // This runs after every key, not just Enter. If rows 3 and 4 both lack column 1, landing
        // on row 4 ends in row 3, and a character typed further right in such a row sends the
        // cursor back to column 1.
        r = row;
        c = 1;
    }
    // Moving the cell can run handlers that destroy the grid, and this object with it.
    const QPointer<FlexGrid> alive(m_grid);
    g.SetRow(r);
    if (!alive)
        return;
    g.SetCol(c);
    if (!alive)
        return;
    // Five rows stay in view above the current one: row 9 puts row 4 at the top.
    if (r > 5)
        g.SetTopRow(r - 5);
    QScrollBar* h = g.horizontalScrollBar();
    // The scroll bar counts columns in this mode and pixels in the other.
    if (g.horizontalScrollMode() == QAbstractItemView::ScrollPerItem)
        h->setValue(g.horizontalHeader()->visualIndex(c));
    else
        h->setValue(g.horizontalHeader()->sectionPosition(c));
    AutoFitGrid(g);
}

}  // namespace hostra
