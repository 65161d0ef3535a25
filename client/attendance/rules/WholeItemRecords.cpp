/*
 * Cuts an item's text into keys and values through HeldItem and sorts them with KeyBefore as the
 * ordering.
 */
#include "client/attendance/rules/WholeItemRecords.h"

#include "client/common/rules/HeldItem.h"

#include <algorithm>

namespace hostra {

QList<ItemRecord> WholeItemRecords(const QString& itemText)
{
    QList<ItemRecord> records;
    HeldItem(itemText).forEachRecord([&records](const QString& key, const QString& element) {
        // "<key>value</key>"
        const qsizetype open = key.size() + 2;
        // For key "01" and element "<01>ab</01>" the opening tag takes 4 and the closing tag 5 of
        // 11 characters, which leaves "ab".
        records.append({key, element.mid(open, element.size() - open - (key.size() + 3))});
    });
    return records;
}

bool KeyBefore(const ItemRecord& a, const ItemRecord& b, bool numeric)
{
    if (numeric) {
        bool okA = false, okB = false;
        const qlonglong na = a.key.toLongLong(&okA), nb = b.key.toLongLong(&okB);
        if (okA != okB)
            return okA;
        if (okA)
            return na < nb;
    }
    // Length first puts "9" before "10"; text order would reverse them.
    if (a.key.size() != b.key.size())
        return a.key.size() < b.key.size();
    return a.key < b.key;
}

QList<ItemRecord> RecordsInKeyOrder(const QString& itemText, bool numeric)
{
    QList<ItemRecord> records = WholeItemRecords(itemText);
    // Stable, so records with equal keys keep their order in the item.
    std::stable_sort(records.begin(), records.end(),
                     [numeric](const ItemRecord& a, const ItemRecord& b) { return KeyBefore(a, b, numeric); });
    return records;
}

}  // namespace hostra
