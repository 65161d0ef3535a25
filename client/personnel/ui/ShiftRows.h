// The shift rows of an employee (考勤时段): add a shift from the entry
// controls, take the current one back and delete it, clear the grid, copy
// every row into a shift clipboard and paste the clipboard's rows. The
// clipboard is a tagged text ("1", "2", … each a row as GridRowToRecord
// gives it) owned by the window, so it outlives one employee.
//
// A shift name is unique within one employee (attendance matches clock
// events by it): an add refuses a name already in the grid, and a paste
// skips such rows.
#pragma once

#include "client/personnel/rules/EmployeeSubTable.h"
#include "client/personnel/ui/RowNotice.h"

#include <QList>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTimeEdit;
class QWidget;

namespace hostra {

class FlexGrid;

struct ShiftRowsSettings {
    FlexGrid* grid = nullptr;
    QWidget* owner = nullptr;
    QComboBox* name = nullptr;      // 班次名称
    QLineEdit* absence = nullptr;   // 缺勤折算
    QTimeEdit* start = nullptr;     // 开始时间
    QLineEdit* early = nullptr;     // 可提前
    QTimeEdit* end = nullptr;       // 结束时间
    QLineEdit* late = nullptr;      // 可延迟
    QList<QRadioButton*> modes;     // 考勤方式: the checked option's caption
    QList<QCheckBox*> weekdays;     // 星期设定: Monday first
    // Weekday digits: "1" ticked, "2" greyed, "0" cleared; two-state boxes
    // write "1" and "0" only.
    bool tristateWeekdays = true;
    RowNotice emptyName;
    RowNotice duplicateName;
    // Shown once by a paste that skipped rows (the duplicate notice when
    // unset).
    RowNotice pasteSkipped;
    RowNotice notCurrent;
    int rowLimit = kEmployeeRowLimit;
    RowNotice overLimit;
    // Appended rows become the current row; updated rows do not.
    enum class Paste { Append, Update };
    Paste paste = Paste::Append;
};

class ShiftRows {
public:
    // At most this many rows are pasted at a time.
    static constexpr int kPasteLimit = 100;

    ShiftRows(ShiftRowsSettings settings, QString& clipboard);

    bool add();
    // False when no row was removed.
    bool remove();
    void clear();
    void copy();
    void paste();

    // The weekday digits of the boxes, and the boxes set from digits ("1"
    // ticks, "2" greys, anything else clears).
    QString weekdayMask() const;
    void setWeekdayMask(const QString& mask);
    // The checked option's caption ("" when none is checked).
    QString mode() const;

private:
    bool nameInGrid(const QString& name) const;

    ShiftRowsSettings m_settings;
    QString& m_clipboard;
};

}  // namespace hostra
