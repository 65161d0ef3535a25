/*
 * Runs one search per calendar day over that day's database and hands the hits to the caller's
 * sink as they come. All searches read through a single failure watch, so one unanswered read
 * marks the whole query as incomplete. The stop check doubles as the place where that mark is
 * passed on, and days with too many hits are collected separately.
 */
#include "client/attendance/rules/ClockRecordQuery.h"

#include "client/core/ReadFailureWatch.h"

#include "client/attendance/rules/AttendanceDayDb.h"

#include <limits>

namespace hostra {

const QStringList& ClockQueryHeaders()
{
    static const QStringList headers = {
        QStringLiteral("序号"),     QStringLiteral("标记"),     QStringLiteral("编号"),     QStringLiteral("姓名"),
        QStringLiteral("所在部门"), QStringLiteral("职务"),     QStringLiteral("实到时间"), QStringLiteral("状态"),
        QStringLiteral("班次名称"), QStringLiteral("考勤方式"), QStringLiteral("考勤功能"), QStringLiteral("模式"),
        QStringLiteral("照片"),     QStringLiteral("日期"),     QStringLiteral("考勤说明"), QStringLiteral("操作员"),
        QStringLiteral("修订人"),   QStringLiteral("修订日期"), QStringLiteral("地点"),     QStringLiteral("记录号")};
    return headers;
}

int ClockQueryKeyCol()
{
    return int(ClockQueryHeaders().size()) - 1;
}

QStringList ClockQueryFields()
{
    // Leaves out the first and last captions: with twenty of them the key column is 19, and mid(1,
    // 18) takes columns 1 to 18.
    return QStringList{QStringLiteral("记录名")} + ClockQueryHeaders().mid(1, ClockQueryKeyCol() - 1);
}

bool QueryClockDays(ProtocolApi& api, DayDbNamer& namer, const QString& conditions, const QDate& first,
                    const QDate& last, const std::function<bool()>& stopRequested, const SearchRowSink& sink,
                    bool* unread, QStringList* cut)
{
    // The searches judge no read themselves: the watch tells whether one got
    // no answer.
    ReadFailureWatch watch(api);
    const auto stop = [&] {
        // Written before the caller is asked, so the flag is current inside stopRequested and also
        // when a stop returns early, past the assignment at the end.
        if (unread)
            *unread = watch.failed();
        return stopRequested && stopRequested();
    };
    // An invalid first day or an empty range runs no search and returns false.
    for (QDate day = first; day.isValid() && day <= last; day = day.addDays(1)) {
        GridSearch search;
        search.database = namer.CreateRVL(day.toString(QStringLiteral("yyyy-MM-dd")));
        search.item = kClockItem;
        search.conditions = conditions;
        search.captions = ClockQueryHeaders();
        search.keyCol = ClockQueryKeyCol();
        search.rowLimit = std::numeric_limits<int>::max();
        // Starts at zero for each day, so rows from earlier days do not count against a later one.
        search.rowsHeld = 0;
        search.stopRequested = stop;
        int hits = 0;
        RunGridSearch(watch, search, [&](const QStringList& cells) {
            // Counted here because the check for a cut day below needs the number of rows this day
            // delivered.
            ++hits;
            QStringList row = cells;
            row.first().clear();  // numbered by the caller
            sink(row);
        });
        // The search lists a day's first hits only: one more in the list it
        // holds (no request) tells that the day held more.
        if (cut && hits >= kMaxSearchHits && !NthSearchHit(watch, search, kMaxSearchHits + 1).isEmpty())
            cut->append(day.toString(QStringLiteral("yyyy-MM-dd")));
        // Asked here as well so that a day without hits can still end the query.
        if (stop())
            return true;
    }
    // Sets the flag even when the loop never ran and stop was not called.
    if (unread)
        *unread = watch.failed();
    return false;
}

}  // namespace hostra
