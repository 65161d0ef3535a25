// The timed reminder tasks (TimedTask) without any window: the register's
// database and its monthly history databases, the fourteen columns of the
// task list (their captions are the record's tags, the key first), the
// order of the list, the due scan of the reminder timer, the re-arm of a
// completed task, the target-time check and the delete rule.
//
// Dates and times are texts "yyyy-MM-dd" and "HH:mm:ss" and are compared as
// texts; keys are the moment a task was proposed, "yyMMddHHmmss".
#pragma once

#include "client/core/ClockService.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace hostra::office {

// The columns of the task list, in table order.
enum TaskColumn {
    kTaskKey = 0,   // 任务单号
    kTaskKind,      // 任务种类
    kTaskState,     // 任务状态
    kTaskDate,      // 目标日期
    kTaskTime,      // 目标时间
    kTaskContent,   // 任务内容
    kTaskSetDate,   // 设定日期
    kTaskUnit,      // 相关单位
    kTaskDept,      // 经办单位
    kTaskSetBy,     // 经手人
    kTaskResult,    // 处理结果
    kTaskDoneDate,  // 实施日期
    kTaskDoneTime,  // 实施时间
    kTaskDoneBy,    // 经办人
    kTaskColumns
};

// The item of the register and of its history databases.
inline const QString kTaskItem = QStringLiteral("定时任务信息");

// The kinds with rules, and the states the program writes or tests.
inline const QString kKindOnce = QStringLiteral("单次");
inline const QString kKindDaily = QStringLiteral("每天");
inline const QString kKindWeekly = QStringLiteral("每周");
inline const QString kKindMonthly = QStringLiteral("每月");
inline const QString kStateTimed = QStringLiteral("定时");
inline const QString kStateContinue = QStringLiteral("继续");
inline const QString kStateDone = QStringLiteral("完成");
inline const QString kStateCancelled = QStringLiteral("取消");
inline const QString kStateEnded = QStringLiteral("结束");

// Whether a task in this state has ended and goes to the archive.
inline bool IsTaskToArchive(const QString& state)
{
    return state == kStateDone || state == kStateCancelled || state == kStateEnded;
}

// The days a weekly task moves on when it is completed with 继续.
inline constexpr int kWeeklyStepDays = 7;

// The fourteen captions in column order.
const QStringList& TaskCaptions();
// The states the state field offers, in list order.
const QStringList& TaskStateChoices();

// The register: DsRwLj & DsRwDb.
QString TaskDatabase();
// The history database of a task key: DsRwLj & yy & "\" & yyMM & ".RVL";
// "" for a key that is not twelve digits.
QString TaskHistoryDatabase(const QString& key);
// The history databases a query from first to last searches: DsRwLj & yy &
// "\" & yyMM & ".rvl" of every month from first's to last's, ascending, once
// each; none when first's month lies after last's.
QStringList TaskHistoryDatabases(const QDate& first, const QDate& last);

// A key from the client's clock.
QString TaskStamp(const ClockService& clock);
// A task key: twelve digits.
bool IsTaskKey(const QString& key);

// The rows ordered by 任务单号 ascending (numbers by value), stable.
QList<QStringList> SortedByKey(QList<QStringList> rows);

// The index (into rows, the list's data rows in their present order) of the
// first due task, or -1: a key, a state 定时, 继续 or empty, and a target
// date before today, or today with a target time not after now.
int FirstDueRow(const QList<QStringList>& rows, const QString& today, const QString& now);

// The state and target date a completion leaves.
struct Completion {
    QString state;
    QString targetDate;
};
// stateField other than 继续: that state, the date kept. With 继续: 单次
// becomes 完成; 每天 继续 with tomorrow; 每周 继续 with the stored date
// plus kWeeklyStepDays; 每月 继续 with the same day of the next month for a
// stored day 1 to 28, else the stored date plus 30 days; any other kind
// keeps its state and date. A stored date that is no date stays as it is.
Completion CompleteTask(const QString& kind, const QString& stateField, const QString& storedState,
                        const QString& storedDate, const QDate& today);

// The target time as typed, checked: "H:m" and "H:m:s" become "HH:mm:ss"; a
// text of that shape that is no time of day stays as typed; anything else
// becomes now.
QString CheckTargetTime(const QString& typed, const QTime& now);

// Whether the selected row may be deleted: only the last row, set today by
// the same operator and department.
enum class TaskDeleteVerdict {
    Ignore,    // the selected row is not the last one: nothing, no message
    NotToday,  // not set today, or no data row
    NotOwn,    // set by another operator or department
    Allow,
};
// rows: the data rows; selected: an index into rows.
TaskDeleteVerdict JudgeTaskDelete(const QList<QStringList>& rows, int selected, const QDate& today,
                                  const QString& userName, const QString& dept);

}  // namespace hostra::office
