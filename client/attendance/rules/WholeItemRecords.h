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

// The records of the item's text in its order (HeldItem.h), each with the
// value its own element holds between its tags.
QList<ItemRecord> WholeItemRecords(const QString& itemText);

// The order of an item's records by key: shorter keys first, keys of one
// length by text; with `numeric`, keys that are numbers before the rest, by
// value (as the absence rows are keyed).
bool KeyBefore(const ItemRecord& a, const ItemRecord& b, bool numeric = false);
// Every record of an item's text in that order.
QList<ItemRecord> RecordsInKeyOrder(const QString& itemText, bool numeric);

}  // namespace hostra
