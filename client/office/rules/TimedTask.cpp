/*
 * Works on timed tasks as plain lists of cells and keeps no state beyond constant lists. A clock
 * stamp becomes a task's key, and the key's leading digits pick the history database the task
 * belongs to. Rows are sorted by key before a list shows them, the due scan and the delete rule
 * then read them by position, and a completion works out the next state and date. Dates and times
 * stay zero-padded text, so text order is time order.
 */
#include "client/office/rules/TimedTask.h"

#include "client/core/ParameterSet.h"
#include "shared/text/CellOrder.h"

#include <QTime>
#include <algorithm>
#include <utility>

namespace hostra::office {

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kTimeFormat = QStringLiteral("HH:mm:ss");
constexpr int kGenericAscending = 1;

// Callers append names without a separator, so the parameter text must bring its own.
QString Folder() { return ParaTexts().Text(QStringLiteral("DsRwLj")); }

// A row shorter than the column gives an empty text instead of an index failure.
QString Cell(const QStringList& row, int col) { return row.value(col); }

}  // namespace

const QStringList& TaskCaptions()
{
    // The position of each caption must match TaskColumn.
    static const QStringList captions = {
        QStringLiteral("任务单号"), QStringLiteral("任务种类"), QStringLiteral("任务状态"), QStringLiteral("目标日期"),
        QStringLiteral("目标时间"), QStringLiteral("任务内容"), QStringLiteral("设定日期"), QStringLiteral("相关单位"),
        QStringLiteral("经办单位"), QStringLiteral("经手人"),   QStringLiteral("处理结果"), QStringLiteral("实施日期"),
        QStringLiteral("实施时间"), QStringLiteral("经办人")};
    return captions;
}

const QStringList& TaskStateChoices()
{
    static const QStringList states = {kStateDone,          kStateContinue,          kStateCancelled,
                                       QStringLiteral("暂停"), QStringLiteral("中止"), kStateEnded};
    return states;
}

QString TaskDatabase()
{
    return Folder() + ParaTexts().Text(QStringLiteral("DsRwDb"));
}

bool IsTaskKey(const QString& key)
{
    if (key.size() != 12)
        return false;
    // Compares with '0' to '9' because QChar::isDigit would also accept digits of other scripts.
    // Only the shape is checked, not whether the digits form a date.
    return std::all_of(key.begin(), key.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString TaskHistoryDatabase(const QString& key)
{
    if (!IsTaskKey(key))
        return QString();
    // Key 270309123000 gives "27\2703.RVL" behind the folder.
    return Folder() + key.left(2) + QLatin1Char('\\') + key.left(4) + QStringLiteral(".RVL");
}

QStringList TaskHistoryDatabases(const QDate& first, const QDate& last)
{
    QStringList names;
    if (!first.isValid() || !last.isValid())
        return names;
    // Both ends are set to day 1, so the days cannot drop a month: 2027-01-31 to 2027-03-01 gives
    // 2701, 2702 and 2703.
    const QDate end(last.year(), last.month(), 1);
    for (QDate month(first.year(), first.month(), 1); month <= end; month = month.addMonths(1))
        names << Folder() + month.toString(QStringLiteral("yy")) + QLatin1Char('\\') +
                     month.toString(QStringLiteral("yyMM")) + QStringLiteral(".rvl");
    return names;
}

QString TaskStamp(const ClockService& clock)
{
    // The stamp resolves to one second, so two calls within the same second give the same key.
    return clock.now().toString(QStringLiteral("yyMMddHHmmss"));
}

QList<QStringList> SortedByKey(QList<QStringList> rows)
{
    // Each sort key is built once and carries its row's index. An index occurs once, so the move
    // below takes every row exactly once.
    QList<std::pair<tavo::CellSortKey, qsizetype>> keys;
    keys.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        keys.append({tavo::MakeCellSortKey(Cell(rows.at(i), kTaskKey), kGenericAscending), i});
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
        return tavo::CompareCellSortKeys(a.first, b.first, kGenericAscending) < 0;
    });
    QList<QStringList> sorted;
    sorted.reserve(rows.size());
    for (const auto& key : keys)
        sorted.append(std::move(rows[key.second]));
    return sorted;
}

int FirstDueRow(const QList<QStringList>& rows, const QString& today, const QString& now)
{
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList& row = rows.at(i);
        if (Cell(row, kTaskKey).isEmpty())
            continue;
        const QString state = Cell(row, kTaskState);
        if (state != kStateTimed && state != kStateContinue && !state.isEmpty())
            continue;
        const QString date = Cell(row, kTaskDate);
        const int order = date.compare(today);
        // The time counts only on the target day itself; an earlier date is due whatever its time.
        // An empty date sorts before today and is due at once.
        if (order < 0 || (order == 0 && Cell(row, kTaskTime).compare(now) <= 0))
            return i;
    }
    return -1;
}

Completion CompleteTask(const QString& kind, const QString& stateField, const QString& storedState,
                        const QString& storedDate, const QDate& today)
{
    if (stateField != kStateContinue)
        return {stateField, storedDate};
    if (kind == kKindOnce)
        return {kStateDone, storedDate};
    // Counts from today, not from the stored date, so an overdue daily task skips the days it
    // missed.
    if (kind == kKindDaily)
        return {kStateContinue, today.addDays(1).toString(kDateFormat)};
    if (kind != kKindWeekly && kind != kKindMonthly)
        return {storedState, storedDate};
    const QDate stored = QDate::fromString(storedDate, kDateFormat);
    if (!stored.isValid())
        return {kStateContinue, storedDate};
    QDate next;
    // Day 28 or less exists in every month; later days step 30 days, so 2027-01-31 becomes
    // 2027-03-02.
    if (kind == kKindWeekly)
        next = stored.addDays(kWeeklyStepDays);
    else
        next = stored.day() <= 28 ? stored.addMonths(1) : stored.addDays(30);
    return {kStateContinue, next.toString(kDateFormat)};
}

QString CheckTargetTime(const QString& typed, const QTime& now)
{
    // Positions from 1 as the check counts them; 0 when there is none.
    const qsizetype length = typed.size();
    const qsizetype p1 = typed.indexOf(u':') + 1;
    // p1 counts from 1, so as an index it already points just behind the first colon.
    const qsizetype p2 = p1 > 0 ? typed.indexOf(u':', p1) + 1 : 0;
    const qsizetype p3 = p2 > 0 ? typed.indexOf(u':', p2) + 1 : 0;
    // Needs text before, between and after two colons: "7:05:" and "7::5" fail both shapes and
    // give now.
    const bool full = p2 > p1 + 1 && p3 == 0 && p1 > 1 && p2 < length;
    const bool shortTime = p1 > 1 && p1 < length && p2 == 0;
    if (!full && !shortTime)
        return now.toString(kTimeFormat);
    const QStringList parts = typed.split(u':');
    bool ok = true;
    QList<int> numbers;
    for (const QString& part : parts) {
        const int n = part.trimmed().toInt(&ok);
        if (!ok)
            return typed;
        numbers << n;
    }
    // A missing seconds part reads as 0, so "7:5" becomes "07:05:00", while "25:00" is no valid
    // time and returns as typed.
    const QTime time(numbers.value(0), numbers.value(1), numbers.value(2));
    return time.isValid() ? time.toString(kTimeFormat) : typed;
}

TaskDeleteVerdict JudgeTaskDelete(const QList<QStringList>& rows, int selected, const QDate& today,
                                  const QString& userName, const QString& dept)
{
    if (!rows.isEmpty() && selected != rows.size() - 1)
        return TaskDeleteVerdict::Ignore;
    // The empty test must come first, since last() may not be called on an empty list.
    if (rows.isEmpty() || Cell(rows.last(), kTaskSetDate) != today.toString(kDateFormat))
        return TaskDeleteVerdict::NotToday;
    if (Cell(rows.last(), kTaskSetBy) != userName || Cell(rows.last(), kTaskDept) != dept)
        return TaskDeleteVerdict::NotOwn;
    return TaskDeleteVerdict::Allow;
}

}  // namespace hostra::office
