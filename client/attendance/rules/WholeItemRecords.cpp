#include "client/attendance/rules/WholeItemRecords.h"

#include "client/common/rules/HeldItem.h"

namespace hostra {

QList<ItemRecord> WholeItemRecords(const QString& itemText)
{
    QList<ItemRecord> records;
    HeldItem(itemText).forEachRecord([&records](const QString& key, const QString& element) {
        // "<key>value</key>"
        const qsizetype open = key.size() + 2;
        records.append({key, element.mid(open, element.size() - open - (key.size() + 3))});
    });
    return records;
}

}  // namespace hostra
