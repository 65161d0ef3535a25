#include "client/attendance/rules/ClockListRows.h"

#include "client/attendance/rules/ClockRecord.h"
#include "client/personnel/rules/TopLevelElements.h"

#include <algorithm>

namespace hostra {

QList<QStringList> NewClockListRows(const QString& itemText, const QSet<QString>& shown, int limit)
{
    QList<TaggedElement> records;
    QSet<QString> taken;
    int n = 0;
    for (TaggedElement& e : TopLevelElements(itemText)) {
        if (n++ >= limit)
            break;
        if (shown.contains(e.name) || taken.contains(e.name))
            continue;
        taken.insert(e.name);
        records.append(std::move(e));
    }
    std::stable_sort(records.begin(), records.end(), [](const TaggedElement& a, const TaggedElement& b) {
        if (a.name.size() != b.name.size())
            return a.name.size() < b.name.size();
        return a.name < b.name;
    });
    QList<QStringList> rows;
    rows.reserve(records.size());
    for (const TaggedElement& e : records)
        rows.append(ClockRecord::Parse(e.value).listRow(QString(), e.name));
    return rows;
}

}  // namespace hostra
