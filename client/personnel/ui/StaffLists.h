// The department list and the staff names of a department for any window:
// a combo box or a list widget is filled through StaffDirectory.
#pragma once

#include "client/core/ProtocolApi.h"

#include <QString>

class QWidget;

namespace hostra {

// Appends every department (the summary database's items without 库说明, in
// the server's order) to the list, after the entries it holds already.
// Widgets other than a combo box or a list widget are left alone.
void LoadBmToList(ProtocolApi& api, QWidget* list);
void LoadBmToList(QWidget* list);

// Empties the name list and fills it with the distinct names of the
// department's staff and part-timers, searched in every department of the
// department list. An empty department leaves the name list as it was.
void LoadYglstByBm(ProtocolApi& api, const QString& department, QWidget* departmentList, QWidget* nameList);
void LoadYglstByBm(const QString& department, QWidget* departmentList, QWidget* nameList);

}  // namespace hostra
