/*
 * Converts a clock event between its stored tagged text, the values held in memory and a
 * clock-list row, and makes the keys events are stored under. Parse and toText handle the stored
 * text, FromListRow and listRow the row. They all address values by position in Tags(), so that
 * one list fixes both the stored order and the columns.
 */
#include "client/attendance/rules/ClockRecord.h"

#include "client/personnel/rules/TopLevelElements.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra {

const QStringList& ClockRecord::Tags()
{
    using namespace clock_tag;
    // m_values holds fifteen entries indexed by this list, so the two sizes must change together.
    static const QStringList tags{kNumber, kName,      kDepartment, kTime, kStatus,   kShiftName, kMethod, kDirection,
                                  kMode,   kPhoto,     kDate,       kNote, kOperator, kJobTitle,  kPlace};
    return tags;
}

const QStringList& ClockRecord::ListHeaders()
{
    static const QStringList headers = QStringList{clock_tag::kRowNumber} + Tags() + QStringList{clock_tag::kKey};
    return headers;
}

ClockRecord ClockRecord::Parse(const QString& value)
{
    ClockRecord record;
    QList<bool> seen(Tags().size(), false);
    for (const TaggedElement& e : TopLevelElements(value)) {
        const qsizetype at = Tags().indexOf(e.name);
        // An empty first element still counts as seen, so a later one of the same name cannot
        // replace it.
        if (at < 0 || seen[at])
            continue;
        seen[at] = true;
        record.m_values[at] = e.value;
    }
    return record;
}

QString ClockRecord::value(const QString& tag) const
{
    const qsizetype at = Tags().indexOf(tag);
    return at < 0 ? QString() : m_values.at(at);
}

bool ClockRecord::set(const QString& tag, const QString& text)
{
    const qsizetype at = Tags().indexOf(tag);
    if (at < 0)
        return false;
    m_values[at] = tavo::SanitizeFieldText(text);
    return true;
}

QString ClockRecord::toText() const
{
    QString text;
    for (qsizetype i = 0; i < Tags().size(); ++i) {
        if (m_values.at(i).isEmpty())
            continue;
        if (!text.isEmpty())
            text += QStringLiteral("\r\n");
        text += tavo::OpenTag(Tags().at(i)) + m_values.at(i) + tavo::CloseTag(Tags().at(i));
    }
    return text;
}

QStringList ClockRecord::listRow(const QString& rowNumber, const QString& key) const
{
    return QStringList{rowNumber} + m_values + QStringList{key};
}

ClockRecord ClockRecord::FromListRow(const QStringList& row)
{
    ClockRecord record;
    const QStringList& headers = ListHeaders();
    // set refuses 序号 and 记录号, which are not in Tags(); a short row leaves the remaining values
    // empty.
    for (qsizetype i = 0; i < headers.size() && i < row.size(); ++i)
        record.set(headers.at(i), row.at(i));
    return record;
}

QString ClockRecordKey(const QDate& date, const QTime& time, int step)
{
    constexpr qint64 kDay = 86400;
    const qint64 seconds = time.msecsSinceStartOfDay() / 1000 + step;
    // Rounds down for negative seconds too: -1 gives day -1 and second 86399, the previous date's
    // 235959. At 23:59:59 with step 2, 86401 gives day 1 and second 1.
    const qint64 days = seconds >= 0 ? seconds / kDay : -((kDay - 1 - seconds) / kDay);
    const qint64 second = seconds - days * kDay;
    return date.addDays(days).toString(QStringLiteral("yyMMdd")) +
           QTime::fromMSecsSinceStartOfDay(int(second * 1000)).toString(QStringLiteral("HHmmss"));
}

int ClockKeysLeftInDay(const QTime& time)
{
    // Milliseconds are dropped first, so 23:59:59.900 still leaves one key.
    return 86400 - time.msecsSinceStartOfDay() / 1000;
}

}  // namespace hostra
