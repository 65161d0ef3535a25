// The row editor of a sub-table grid: the operator composes a row in entry
// fields and adds it at the end of the grid, a row click copies the current
// row back into the fields, and delete takes the current row back into the
// fields and removes it. Each sub-table gives its column → field map, which
// fields an add requires and which it empties, and its notices.
//
// Column 0 of the grid (序号) holds the row's position when it was added,
// "00"; it is not renumbered when a row is removed. Rows added never become
// the current row. Blanks count as filled.
#pragma once

#include "client/personnel/rules/EmployeeSubTable.h"
#include "client/personnel/ui/RowNotice.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <initializer_list>

class QWidget;

namespace hostra {

class FlexGrid;

struct SubTableColumn {
    // The entry field feeding the column (a text box, a combo box or a date
    // picker); nullptr for the entry clerk's column or a column no field
    // feeds.
    QWidget* field = nullptr;
    bool required = false;
    bool cleared = false;
    // Copied back by a row click and a delete.
    bool takenBack = true;
    // The entry clerk's column: the clerk's name at the time of the add.
    bool clerk = false;
};

// One entry field by its control name, for SubTableColumnsOf.
struct SubTableField {
    const char* name;
    bool required = false;
    bool cleared = false;
    bool takenBack = true;
};

// The columns fed by the named entry fields (grid columns 1, 2, …), the
// entry clerk's column last.
QList<SubTableColumn> SubTableColumnsOf(const QHash<QString, QWidget*>& controls,
                                        std::initializer_list<SubTableField> fields);

struct SubTableSettings {
    FlexGrid* grid = nullptr;
    // The window the notices are shown over.
    QWidget* owner = nullptr;
    // Grid columns 1, 2, …
    QList<SubTableColumn> columns;
    std::function<QString()> clerk;
    // Run before the required fields are tested; false refuses the add (it
    // shows its own notice).
    std::function<bool()> precheck;
    RowNotice missing;
    // Run once the add's tests have passed, before the row is written.
    std::function<void()> beforeAppend;
    // Shown by a delete while the grid holds no data row (none when empty).
    RowNotice cannotDelete;
    int rowLimit = kEmployeeRowLimit;
    RowNotice overLimit;
};

class SubTableRowEditor {
public:
    explicit SubTableRowEditor(SubTableSettings settings);

    const SubTableSettings& settings() const { return m_settings; }

    // The current row when it is a data row, else 0.
    int currentRow() const;

    // Adds a row from the fields; false (with the notice) when it is
    // refused.
    bool add();
    // Copies the current data row into the fields.
    void rowClick();
    // Takes the current data row back into the fields and removes it; false
    // when there was none.
    bool remove();
    // Rewrites the current data row from the fields (序号 stays, the clerk
    // becomes the current one); false when there is no current data row.
    bool rewriteCurrent();

    // The fields' texts as the cells take them: dates "yyyy-MM-dd".
    static QString FieldText(const QWidget* field);
    // Puts a cell's text into a field; a date that does not read leaves the
    // picker as it is.
    static void SetFieldText(QWidget* field, const QString& text);
    // Empties a field (a combo box without a chosen entry).
    static void ClearField(QWidget* field);

private:
    bool fieldsComplete() const;
    void writeRow(int row);
    void copyRow(int row);

    SubTableSettings m_settings;
};

}  // namespace hostra
