/*
 * Picks the records of an item text that the clock list lacks, puts them in key order and turns
 * each into a list row.
 */
#include "client/attendance/rules/ClockListRows.h"

#include "client/attendance/rules/ClockRecord.h"
#include "client/attendance/rules/WholeItemRecords.h"

#include <algorithm>

namespace hostra {

QList<QStringList> NewClockListRows(const QString& itemText, const QSet<QString>& shown, int limit)
{
    QList<ItemRecord> records;
    QSet<QString> taken;
    int n = 0;
    // A day of many events is walked whatever its size.
    for (ItemRecord& e : WholeItemRecords(itemText)) {
        // The limit counts records walked, not rows returned: with limit 2 and both first records
        // already shown, nothing is listed.
        if (n++ >= limit)
            break;
        if (shown.contains(e.key) || taken.contains(e.key))
            continue;
        // Of records sharing a key, the first in the text wins.
        taken.insert(e.key);
        records.append(std::move(e));
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const ItemRecord& a, const ItemRecord& b) { return KeyBefore(a, b); });
    QList<QStringList> rows;
    rows.reserve(records.size());
    for (const ItemRecord& e : records)
        rows.append(ClockRecord::Parse(e.value).listRow(QString(), e.key));
    return rows;
}

}  // namespace hostra
