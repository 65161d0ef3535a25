// The staff databases, each named by the parameter window's folder text
// followed directly by its file text, read afresh at every call (a folder
// text without a trailing "\" runs into the file name, as it always did).
#pragma once

#include <QString>

namespace hostra {

struct StaffDatabases {
    // YgxxPath + Ygxx: one item per department, each employee's full record.
    static QString Detail();
    // YgxxPath + YgJmxx: the same items, each employee's summary record.
    static QString Summary();
    // YgxxPath + YgxxLs and YgxxPath + YgJmxxLs: departed employees.
    static QString DetailHistory();
    static QString SummaryHistory();
};

// The item of each staff database that describes it; every other item is a
// department.
inline const QString kStaffNoteItem = QStringLiteral("库说明");

}  // namespace hostra
