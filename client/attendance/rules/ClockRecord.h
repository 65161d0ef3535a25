// One clock event as the terminal stores it in item 上班记录 of the day
// database, and the terminal's clock list that shows such events.
//
// The record's value holds fifteen elements in a fixed order, empty ones left
// out, separated by CR LF with none after the last. Its key is the event's
// date "yyMMdd" and time "HHmmss", twelve digits.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

namespace hostra {

namespace clock_tag {
inline const QString kNumber = QStringLiteral("编号");
inline const QString kName = QStringLiteral("姓名");
inline const QString kDepartment = QStringLiteral("所在部门");
inline const QString kTime = QStringLiteral("实到时间");
inline const QString kStatus = QStringLiteral("状态");
inline const QString kShiftName = QStringLiteral("班次名称");
inline const QString kMethod = QStringLiteral("考勤方式");
inline const QString kDirection = QStringLiteral("考勤功能");
inline const QString kMode = QStringLiteral("模式");
inline const QString kPhoto = QStringLiteral("照片");
inline const QString kDate = QStringLiteral("日期");
inline const QString kNote = QStringLiteral("考勤说明");
inline const QString kOperator = QStringLiteral("操作员");
inline const QString kJobTitle = QStringLiteral("职务");
inline const QString kPlace = QStringLiteral("地点");
// Columns of the clock list that are never stored as elements.
inline const QString kRowNumber = QStringLiteral("序号");
inline const QString kKey = QStringLiteral("记录号");
}  // namespace clock_tag

// What the list's 记录号 cell shows for an event that could not be stored.
inline const QString kNotStored = QStringLiteral("未保存");

class ClockRecord {
public:
    // The fifteen element names in stored order.
    static const QStringList& Tags();
    // The clock list's seventeen column captions: 序号, the fifteen tags, 记录号.
    static const QStringList& ListHeaders();

    // A stored value read back: the first element of each known name at the
    // value's own level; other elements are not kept.
    static ClockRecord Parse(const QString& value);

    // "" for an empty element and for a name that is not one of the tags.
    QString value(const QString& tag) const;
    // Sets an element; the text passes SanitizeFieldText, so typed text can
    // never open or close an element. False (nothing changes) for a name that
    // is not one of the tags.
    bool set(const QString& tag, const QString& text);

    // The stored value: non-empty elements in tag order, CR LF between them.
    QString toText() const;

    // A list row for this record: 序号 and 记录号 as given, the tags between.
    QStringList listRow(const QString& rowNumber, const QString& key) const;
    // The record of a list row (cells by ListHeaders()); 序号 and 记录号 are
    // left out.
    static ClockRecord FromListRow(const QStringList& row);

private:
    QStringList m_values = QStringList(15);
};

// The key of an event at that date and time moved on by `step` seconds: a
// time pushed past 23:59:59 goes on from 000000 of the next date, so keys
// keep the order of time and never wrap into the day's early keys.
QString ClockRecordKey(const QDate& date, const QTime& time, int step = 0);

// The keys from the time up to the day's last second, 23:59:59 (86,400 at
// midnight, 1 at 23:59:59).
int ClockKeysLeftInDay(const QTime& time);

}  // namespace hostra
