// The department list of the whole client and the staff of a department,
// read from the staff summary database: the staff list window, the
// attendance and the work-plan windows list through it. Lists are bounded by
// the parameter set's MaxItemCount and MaxRecordCount, read at every call.
#pragma once

#include "client/common/rules/ReadChecked.h"
#include "client/core/ProtocolApi.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace hostra {

// The departments of a staff database: its item names up to position
// maxItems (库说明 uses one up and is left out), with what the read of the
// item list learned (Failed: the list could not be read, and is empty).
CheckedList StaffDepartmentsOf(ProtocolApi& api, const QString& database, int maxItems);

// How a walk over a department's staff ended.
enum class StaffWalk {
    Done,
    Stopped,     // the sink stopped it
    Unreadable,  // a list or a record could not be read: the walk ended there
};

class StaffDirectory {
public:
    // Takes a record text; false stops the walk (the window that shows the
    // rows is gone).
    using RecordSink = std::function<bool(const QString& number, const QString& record)>;

    explicit StaffDirectory(ProtocolApi& api);

    // The items of the summary database without 库说明, in the server's
    // order: positions 1 up to MaxItemCount (库说明 uses one up), down to the
    // first empty name.
    QStringList departments();
    // The same with what the read learned: a window that acts on the list
    // (lists everyone, searches every department) tells a list that could
    // not be read instead of taking it for no department.
    CheckedList departmentsChecked();

    // The distinct, non-empty 姓名 of the employees whose 所在部门, 兼职部门1
    // or 兼职部门2 is the department, searched in each item of
    // departmentItems in turn, in the order first met. Nothing for an empty
    // department.
    QStringList staffNames(const QString& department, const QStringList& departmentItems);

    // The department's own staff: each key of its summary item (up to
    // MaxRecordCount), with its detail record ("" when the server has none).
    // A record list or a record that cannot be read ends the walk
    // (Unreadable).
    StaffWalk forEachOwnEmployee(const QString& department, const RecordSink& sink);
    // The department's employees whose move into history this workstation
    // kept unconfirmed after their summary went, and not among `listed`:
    // each with the detail record still standing, so that the clerk can
    // delete him again and the move is finished.
    StaffWalk forEachUnfinishedMove(const QString& department, const QStringList& listed, const RecordSink& sink);
    // The part-timers of the department: each employee of the other items
    // whose 兼职部门1 or 兼职部门2 names it, with the summary record. The
    // department's own item is never searched. A search or a record that
    // cannot be read ends the walk (Unreadable).
    StaffWalk forEachPartTimer(const QString& department, const QStringList& departmentItems, const RecordSink& sink);

    // The field searches, row for row as the server takes them.
    static QString PartTimerCondition(const QString& department);
    static QString StaffCondition(const QString& department);

private:
    // Each hit of the search in the summary item, with its summary record.
    StaffWalk forEachHit(const QString& item, const QString& condition, const RecordSink& sink);
    // Each key (up to MaxRecordCount) with its record read through the
    // buffered read ("" when the server has none).
    StaffWalk walk(const QString& database, const QString& item, const QStringList& keys, const RecordSink& sink);

    ProtocolApi& m_api;
};

}  // namespace hostra
