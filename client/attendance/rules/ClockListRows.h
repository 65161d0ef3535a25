// The terminal's clock list filled from the day's item 上班记录 read whole:
// only the events the list does not show yet, in ascending key order, which
// is time order (the server puts a new record first in its item), so the
// list's last rows are the newest events.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace hostra {

// The records of the item text (at most the first `limit`) whose keys are
// not in `shown`, each as a clock-list row (ClockRecord::ListHeaders(): 序号
// left empty, 记录号 the key), sorted by key: shorter keys first, then by
// their text.
QList<QStringList> NewClockListRows(const QString& itemText, const QSet<QString>& shown, int limit = 10000);

}  // namespace hostra
