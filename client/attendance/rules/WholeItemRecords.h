// The records of an item read whole (a day's clock events or absences, a
// department's staff), whatever its size: a lookup of tagged text reads a
// text of tavo::kMaxLookupLength characters or more as empty, and a large
// hotel's day or department is longer; walked by such a lookup, every
// employee of the day would be absent, or a department would have no staff.
#pragma once

#include <QList>
#include <QString>

namespace hostra {

struct ItemRecord {
    QString key;
    QString value;
};

// The records of the item's text in its order, each with its value as
// 读取记录 of its key in the item reads it (HeldItem.h).
QList<ItemRecord> WholeItemRecords(const QString& itemText);

}  // namespace hostra
