/*
 * Moves shift rows between the entry controls, the grid and a text clipboard. add() checks the
 * name and the row limit before it writes, and remove() loads the row back into the controls
 * before deleting it, so that a shift is changed by removing, editing and adding it again. copy()
 * and paste() pass whole rows through the shared clipboard text. The grid holds the rows
 * themselves; its row 0 is the heading, and column 1 holds the name that must stay unique.
 */
#include "client/personnel/ui/ShiftRows.h"

#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridRows.h"
#include "client/common/ui/RecordGridIo.h"
#include "client/widgets/FlexGrid.h"
#include "shared/text/TaggedText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimeEdit>

namespace hostra {

namespace {

const QString kTimeFormat = QStringLiteral("HH:mm:ss");

// The columns after 序号.
enum Column { Name = 1, Absence, Start, Early, End, Late, Mode, Weekdays };

}  // namespace

// The clipboard is kept by reference, so the string must outlive this object.
ShiftRows::ShiftRows(ShiftRowsSettings settings, QString& clipboard)
    : m_settings(std::move(settings)), m_clipboard(clipboard)
{
}

QString ShiftRows::weekdayMask() const
{
    QString mask;
    // One digit is written per box, in list order. With seven boxes, Monday ticked and Tuesday
    // greyed give 1200000, or 1000000 when greyed is not in use.
    for (const QCheckBox* box : m_settings.weekdays) {
        switch (box->checkState()) {
        case Qt::Checked: mask += QLatin1Char('1'); break;
        case Qt::PartiallyChecked: mask += QLatin1Char(m_settings.tristateWeekdays ? '2' : '0'); break;
        case Qt::Unchecked: mask += QLatin1Char('0'); break;
        }
    }
    return mask;
}

void ShiftRows::setWeekdayMask(const QString& mask)
{
    for (int k = 0; k < m_settings.weekdays.size(); ++k) {
        // A mask shorter than the list clears the boxes it does not reach: 11 ticks the first two
        // and clears the rest.
        const QChar c = k < mask.size() ? mask.at(k) : QChar();
        Qt::CheckState state = Qt::Unchecked;
        if (c == QLatin1Char('1'))
            state = Qt::Checked;
        else if (c == QLatin1Char('2') && m_settings.tristateWeekdays)
            state = Qt::PartiallyChecked;
        m_settings.weekdays.at(k)->setCheckState(state);
    }
}

QString ShiftRows::mode() const
{
    for (const QRadioButton* option : m_settings.modes) {
        if (option->isChecked())
            return option->text();
    }
    return QString();
}

bool ShiftRows::nameInGrid(const QString& name) const
{
    const FlexGrid& g = *m_settings.grid;
    for (int r = 1; r < g.Rows(); ++r) {
        if (g.TextMatrix(r, Name) == name)
            return true;
    }
    return false;
}

// The checks run before the grid is touched, so a refused add leaves it unchanged.
bool ShiftRows::add()
{
    const QString name = m_settings.name->currentText();
    if (name.isEmpty()) {
        ShowRowNotice(m_settings.owner, m_settings.emptyName);
        return false;
    }
    if (nameInGrid(name)) {
        ShowRowNotice(m_settings.owner, m_settings.duplicateName);
        return false;
    }
    FlexGrid& g = *m_settings.grid;
    if (g.Rows() - 1 >= m_settings.rowLimit) {
        ShowRowNotice(m_settings.owner, m_settings.overLimit);
        return false;
    }
    // The current row and selection are remembered because adding a row may move them; they are
    // put back below, the row first and then the end of the selection.
    const int current = g.Row();
    const int currentSel = g.RowSel();
    g.SetRows(g.Rows() + 1);
    const int row = g.Rows() - 1;
    g.SetTextMatrix(row, 0, EmployeeRowTag(row));
    g.SetTextMatrix(row, Name, name);
    g.SetTextMatrix(row, Absence, m_settings.absence->text());
    g.SetTextMatrix(row, Start, m_settings.start->time().toString(kTimeFormat));
    g.SetTextMatrix(row, Early, m_settings.early->text());
    g.SetTextMatrix(row, End, m_settings.end->time().toString(kTimeFormat));
    g.SetTextMatrix(row, Late, m_settings.late->text());
    g.SetTextMatrix(row, Mode, mode());
    g.SetTextMatrix(row, Weekdays, weekdayMask());
    if (g.Row() != current || g.RowSel() != currentSel) {
        g.SetRow(current);
        g.SetRowSel(currentSel);
    }
    AutoFitGrid(g);
    return true;
}

// A grid with nothing but its heading returns quietly, while a current row outside the data rows
// gives a notice.
bool ShiftRows::remove()
{
    FlexGrid& g = *m_settings.grid;
    if (g.Rows() <= 1)
        return false;
    const int row = g.Row();
    if (row < 1 || row >= g.Rows()) {
        ShowRowNotice(m_settings.owner, m_settings.notCurrent);
        return false;
    }
    m_settings.name->setCurrentText(g.TextMatrix(row, Name));
    m_settings.absence->setText(g.TextMatrix(row, Absence));
    // A cell that does not parse as HH:mm:ss leaves the time control at its present value; the
    // same holds for the end time.
    if (const QTime t = QTime::fromString(g.TextMatrix(row, Start), kTimeFormat); t.isValid())
        m_settings.start->setTime(t);
    m_settings.early->setText(g.TextMatrix(row, Early));
    if (const QTime t = QTime::fromString(g.TextMatrix(row, End), kTimeFormat); t.isValid())
        m_settings.end->setTime(t);
    m_settings.late->setText(g.TextMatrix(row, Late));
    const QString mode = g.TextMatrix(row, Mode);
    // A caption that matches no option leaves the choice as it was.
    for (QRadioButton* option : m_settings.modes) {
        if (option->text() == mode) {
            option->setChecked(true);
            break;
        }
    }
    setWeekdayMask(g.TextMatrix(row, Weekdays));
    // 序号 stays in sequence: the cells below move up around it.
    DeleteGridRow(g, row, 0);
    return true;
}

void ShiftRows::clear()
{
    m_settings.grid->SetRows(1);
}

// The text is built afresh and replaces the old clipboard. Copying a grid without rows therefore
// empties it, and a later paste does nothing.
void ShiftRows::copy()
{
    const FlexGrid& g = *m_settings.grid;
    QString clip;
    for (int r = 1; r < g.Rows(); ++r)
        clip = tavo::ClientTag::SetTagValue(clip, QString::number(r), GridRowToRecord(g, r));
    m_clipboard = clip;
}

void ShiftRows::paste()
{
    if (m_clipboard.isEmpty())
        return;
    FlexGrid& g = *m_settings.grid;
    // The heading text of column 1 is the tag under which each copied row keeps its name.
    const QString nameColumn = g.TextMatrix(0, Name);
    bool skipped = false;
    for (int n = 1; n <= kPasteLimit; ++n) {
        const QString row = tavo::GetTagValue(m_clipboard, QString::number(n));
        // Rows are numbered without gaps from 1, so the first missing number ends the paste.
        if (row.isEmpty())
            break;
        // A name already there would make attendance count its clock events
        // twice.
        if (nameInGrid(tavo::GetTagValue(row, nameColumn))) {
            // Rows pasted earlier in this loop are compared too. If the second of three rows
            // repeats a name, the first and third are added and one notice follows.
            skipped = true;
            continue;
        }
        if (g.Rows() - 1 >= m_settings.rowLimit) {
            ShowRowNotice(m_settings.owner, m_settings.overLimit);
            break;
        }
        if (m_settings.paste == ShiftRowsSettings::Paste::Append)
            AppendGridRow(row, g);
        else
            UpdateGridRow(row, g, QString(), -1);
        // The number is set for the row's place in this grid: a row copied from place 2 and pasted
        // after six others becomes row 7.
        g.SetTextMatrix(g.Rows() - 1, 0, EmployeeRowTag(g.Rows() - 1));
    }
    if (skipped)
        ShowRowNotice(m_settings.owner,
                      m_settings.pasteSkipped.isSet() ? m_settings.pasteSkipped : m_settings.duplicateName);
}

}  // namespace hostra
