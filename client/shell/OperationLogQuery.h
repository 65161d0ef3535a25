// The operation-log query of the main menu (操作记录): the operator states
// conditions and a range of days; the log database of each day is searched
// and the hits are listed in the common result grid.
#pragma once

#include <QDate>
#include <QStringList>

namespace hostra {

// The log databases of the days from first to last, in ascending order,
// under the SysLog folder; none when first lies after last.
QStringList LogDatabasesOfRange(const QString& folder, QDate first, QDate last);

// The click handler of the menu's 操作记录 button.
void Czjl_cmd_Click();

}  // namespace hostra
