/*
 * Moves rows between entry fields and a grid by one rule: entry i of the column list belongs to
 * grid column i + 1, since column 0 holds the row number. add and rewriteCurrent write through
 * writeRow, while rowClick and remove read back through copyRow. Row 0 holds the captions, so
 * currentRow can use 0 to mean that there is no data row. The editor keeps no rows itself; the
 * grid is the only store.
 */
#include "client/personnel/ui/SubTableRowEditor.h"

#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridRows.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/TypeOverValue.h"
#include "shared/text/TextUtil.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace hostra {

// The order of the fields decides their grid columns: three fields feed columns 1 to 3 and the
// clerk takes column 4. A name not found in controls gives a null field, which keeps its place so
// that later columns do not shift.
QList<SubTableColumn> SubTableColumnsOf(const QHash<QString, QWidget*>& controls,
                                        std::initializer_list<SubTableField> fields)
{
    QList<SubTableColumn> list;
    for (const SubTableField& f : fields)
        list.append({controls.value(QString::fromLatin1(f.name)), f.required, f.cleared, f.takenBack, false});
    list.append({nullptr, false, false, false, true});
    return list;
}

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

}  // namespace

SubTableRowEditor::SubTableRowEditor(SubTableSettings settings) : m_settings(std::move(settings))
{
    // What the fields propose and keep from the last row added is typed
    // over; a row copied back for correction is not.
    for (const SubTableColumn& c : m_settings.columns) {
        if (auto* combo = qobject_cast<QComboBox*>(c.field))
            TypeOverValue(*combo);
        else if (auto* line = qobject_cast<QLineEdit*>(c.field); line && !line->isReadOnly())
            TypeOverValue(*line);
    }
}

QString SubTableRowEditor::FieldText(const QWidget* field)
{
    if (const auto* date = qobject_cast<const QDateEdit*>(field))
        return date->date().toString(kDateFormat);
    if (const auto* combo = qobject_cast<const QComboBox*>(field))
        return combo->currentText();
    if (const auto* line = qobject_cast<const QLineEdit*>(field))
        return line->text();
    return QString();
}

// A fixed combo box can show only its own entries, so a text it lacks is added to it and the
// cell's value is not lost. An empty text without an entry selects nothing.
void SubTableRowEditor::SetFieldText(QWidget* field, const QString& text)
{
    if (auto* date = qobject_cast<QDateEdit*>(field)) {
        const QDate d = QDate::fromString(text, kDateFormat);
        if (d.isValid())
            date->setDate(d);
    } else if (auto* combo = qobject_cast<QComboBox*>(field)) {
        if (combo->isEditable()) {
            combo->setCurrentText(text);
        } else {
            int index = combo->findText(text);
            if (index < 0 && !text.isEmpty()) {
                combo->addItem(text);
                index = combo->count() - 1;
            }
            combo->setCurrentIndex(index);
        }
    } else if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->setText(text);
    }
}

// Date pickers keep their date. An editable combo box also needs its text emptied: typed text can
// stand there while the index is already -1, and setting -1 again would change nothing.
void SubTableRowEditor::ClearField(QWidget* field)
{
    if (auto* combo = qobject_cast<QComboBox*>(field)) {
        combo->setCurrentIndex(-1);
        if (combo->isEditable())
            combo->setEditText(QString());
    } else if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->clear();
    }
}

// Gives 0 for the caption row and for a row number beyond the end of the grid.
int SubTableRowEditor::currentRow() const
{
    const FlexGrid* g = m_settings.grid;
    const int row = g->Row();
    return row >= 1 && row < g->Rows() ? row : 0;
}

bool SubTableRowEditor::fieldsComplete() const
{
    for (const SubTableColumn& c : m_settings.columns) {
        if (c.required && c.field && FieldText(c.field).isEmpty())
            return false;
    }
    return true;
}

// Adds a row only after the precheck, the required fields and the row limit have passed, in that
// order; a refusal leaves grid and fields unchanged by this method.
bool SubTableRowEditor::add()
{
    if (m_settings.precheck && !m_settings.precheck())
        return false;
    if (!fieldsComplete()) {
        ShowRowNotice(m_settings.owner, m_settings.missing);
        return false;
    }
    FlexGrid& g = *m_settings.grid;
    // The caption row is not counted: with a limit of 10, a grid of 11 rows is full.
    if (g.Rows() - 1 >= m_settings.rowLimit) {
        ShowRowNotice(m_settings.owner, m_settings.overLimit);
        return false;
    }
    if (m_settings.beforeAppend)
        m_settings.beforeAppend();
    // The current row stays where it is; the new row is not selected.
    const int current = g.Row();
    const int currentSel = g.RowSel();
    g.SetRows(g.Rows() + 1);
    const int row = g.Rows() - 1;
    // The number is the row's position now, so numbers can repeat. After row 2 of five is removed,
    // the next add is row 5 again while the earlier row 5 keeps its number; column 0 is no key.
    g.SetTextMatrix(row, 0, EmployeeRowTag(row));
    writeRow(row);
    if (g.Row() != current || g.RowSel() != currentSel) {
        g.SetRow(current);
        g.SetRowSel(currentSel);
    }
    AutoFitGrid(g);
    // Done after the row is written, since clearing earlier would empty its cells. Fields that are
    // not cleared keep their text as a proposal for the next row.
    for (const SubTableColumn& c : m_settings.columns) {
        if (!c.field)
            continue;
        if (c.cleared)
            ClearField(c.field);
        else
            TakeAsProposal(*c.field);
    }
    return true;
}

// Stops at the shorter of the column list and the grid. A column with neither field nor clerk is
// skipped, so a rewrite leaves its cell as it was. The caption in row 0 decides whether a cell is
// written as a number.
void SubTableRowEditor::writeRow(int row)
{
    FlexGrid& g = *m_settings.grid;
    for (int i = 0; i < m_settings.columns.size() && i + 1 < g.Cols(); ++i) {
        const SubTableColumn& c = m_settings.columns.at(i);
        if (c.clerk)
            g.SetTextMatrix(row, i + 1, m_settings.clerk ? m_settings.clerk() : QString());
        else if (c.field)
            // The grid shows an amount or a count as it will be stored.
            g.SetTextMatrix(row, i + 1,
                            IsEmployeeNumberCell(g.TextMatrix(0, i + 1)) ? tavo::AsciiNumberText(FieldText(c.field))
                                                                         : FieldText(c.field));
    }
}

// Skips the clerk's column and fields not marked takenBack; those fields keep what they hold.
void SubTableRowEditor::copyRow(int row)
{
    const FlexGrid& g = *m_settings.grid;
    for (int i = 0; i < m_settings.columns.size() && i + 1 < g.Cols(); ++i) {
        const SubTableColumn& c = m_settings.columns.at(i);
        if (c.field && c.takenBack && !c.clerk) {
            SetFieldText(c.field, g.TextMatrix(row, i + 1));
            TakeAsRecordField(*c.field);
        }
    }
}

void SubTableRowEditor::rowClick()
{
    if (const int row = currentRow())
        copyRow(row);
}

bool SubTableRowEditor::remove()
{
    FlexGrid& g = *m_settings.grid;
    if (g.Rows() <= 1) {
        ShowRowNotice(m_settings.owner, m_settings.cannotDelete);
        return false;
    }
    const int row = currentRow();
    if (row == 0)
        return false;
    // Copied before the deletion, while the row still exists, so the operator can correct it and
    // add it again.
    copyRow(row);
    // The numbers move with their rows: nothing is renumbered.
    DeleteGridRow(g, row, -1);
    return true;
}

// Runs none of the tests of add, so an empty required field is written as an empty cell. Fields
// that copyRow does not take back also overwrite their cells with what they hold now.
bool SubTableRowEditor::rewriteCurrent()
{
    const int row = currentRow();
    if (row == 0)
        return false;
    writeRow(row);
    return true;
}

}  // namespace hostra
