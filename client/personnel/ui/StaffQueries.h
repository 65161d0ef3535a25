// The staff queries the card window offers: combined conditions over the
// current staff (every department item of the staff detail database, with
// conditions on one sub-table's rows) or over departed staff (the history
// item 删除资料), the hits listed modally in the common result window. They
// drive the common query windows only; no window of their own.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace hostra {

// The condition window's fields of each query, the key field 记录名 first.
const QStringList& StaffQueryFields();
const QStringList& StaffHistoryQueryFields();
// The result grid's 60 captions of each query.
const QStringList& StaffQueryCaptions();
const QStringList& StaffHistoryQueryCaptions();
// The sub-tables the sub-query window offers, in its order.
const QStringList& StaffQuerySubTables();

inline constexpr int kStaffQueryRowLimit = 5000;

// Current staff. The owner is the pop-up's owner.
void YgxxQuery(QWidget* owner = nullptr);
// Departed staff.
void YglsxxQuery(QWidget* owner = nullptr);

}  // namespace hostra
