// The records of a day's item read whole (the clock events of item 上班记录,
// the absences of 缺勤记录), and how many of them the day's lists show.
//
// A day is read whole, whatever its size: a large hotel's day of clock
// events is a text longer than a tagged-text lookup takes, and a walk that
// read it as empty would make every employee absent.
#pragma once

#include <QList>
#include <QString>

namespace hostra {

// The records of a day a list shows at most; the day's absences and
// statistics are drawn from all of them.
inline constexpr int kMaxListedDayRecords = 10000;

struct DayItemRecord {
    QString key;
    QString value;
};

// The records of the item's text in its order, each with its value as
// 读取记录 of its key in the item reads it (HeldItem.h).
QList<DayItemRecord> DayItemRecords(const QString& itemText);

}  // namespace hostra
