// The timed tasks' pure rules: the re-arm of a completion, the due scan, the
// target-time check, the delete rule, the list order and the history names.
#include "client/office/rules/TimedTask.h"

#include <QTime>
#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::office;

namespace {

// A fixed day keeps the expected dates independent of the day the tests run.
const QDate kToday{2031, 5, 20};

// A list row with the columns the rules read.
QStringList Row(const QString& key, const QString& state, const QString& date, const QString& time)
{
    // The row gets its full number of columns as empty strings, so each column can be set by index
    // and those not set read as empty.
    QStringList row(kTaskColumns);
    row[kTaskKey] = key;
    row[kTaskState] = state;
    row[kTaskDate] = date;
    row[kTaskTime] = time;
    return row;
}

}  // namespace

TEST(TimedTaskTest, CompletionReArmsByKindFromTheRightDay)
{
    // Monthly keeps the day up to the 28th; from the 29th on it adds 30 days, so 2024-01-31 gives
    // 2024-03-01 and 2023-01-31 gives 2023-03-02. Weekly adds 7 days to the stored date, even if
    // the result is still past. Daily counts from today: 2031-05-17 gives 2031-05-21. Any field
    // other than 继续 is returned as the state with the date unchanged, and a date that cannot be
    // read stays as it is.
    struct Case {
        const char* kind;
        const char* field;
        const char* stored;
        const char* state;
        const char* date;
    } cases[] = {
        {"每月", "继续", "2024-01-01", "继续", "2024-02-01"}, {"每月", "继续", "2024-01-28", "继续", "2024-02-28"},
        {"每月", "继续", "2024-01-29", "继续", "2024-02-28"}, {"每月", "继续", "2024-01-30", "继续", "2024-02-29"},
        {"每月", "继续", "2024-01-31", "继续", "2024-03-01"}, {"每月", "继续", "2023-01-31", "继续", "2023-03-02"},
        {"每月", "继续", "2024-02-29", "继续", "2024-03-30"}, {"每月", "继续", "2024-12-31", "继续", "2025-01-30"},
        {"每月", "继续", "2024-12-15", "继续", "2025-01-15"}, {"每周", "继续", "2031-05-06", "继续", "2031-05-13"},
        {"每天", "继续", "2031-05-17", "继续", "2031-05-21"}, {"单次", "继续", "2031-05-17", "完成", "2031-05-17"},
        {"临时", "继续", "2031-05-17", "暂停", "2031-05-17"}, {"每周", "定时", "2031-05-17", "定时", "2031-05-17"},
        {"每天", "", "2031-05-17", "", "2031-05-17"},         {"每月", "取消", "2031-05-17", "取消", "2031-05-17"},
        {"每周", "继续", "不详", "继续", "不详"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.field + " " + c.stored);
        // The third argument is 暂停 for each row, so the rows expecting 定时, 取消 or an empty state
        // show that the field decides there.
        const Completion done = CompleteTask(QString::fromUtf8(c.kind), QString::fromUtf8(c.field),
                                             QStringLiteral("暂停"), QString::fromUtf8(c.stored), kToday);
        EXPECT_EQ(done.state, QString::fromUtf8(c.state));
        EXPECT_EQ(done.targetDate, QString::fromUtf8(c.date));
    }
}

TEST(TimedTaskTest, TheFirstDueRowInListOrder)
{
    const QString today = "2031-05-20";
    const QString now = "10:00:00";
    // The date decides before the time, so yesterday's 23:59:59 is due at 10:00:00. Times compare
    // as text, which only works with leading zeros: 9:30 sorts after 10:00:00 and is not due. In
    // the last case row 1 wins although row 2 is older, because list order counts. The result is a
    // zero-based index, -1 for none.
    struct Case {
        const char* what;
        QList<QStringList> rows;
        int due;
    } cases[] = {
        {"due at this second", {Row("1", "定时", today, "10:00:00")}, 0},
        {"a second later", {Row("1", "定时", today, "10:00:01")}, -1},
        {"yesterday whatever the time", {Row("1", "继续", "2031-05-19", "23:59:59")}, 0},
        {"empty state reminds", {Row("1", "", today, "09:00:00")}, 0},
        {"paused and stopped never", {Row("1", "暂停", "2030-01-01", ""), Row("2", "中止", "2030-01-01", "")}, -1},
        {"done never", {Row("1", "完成", "2030-01-01", "")}, -1},
        {"no key", {Row("", "定时", "2030-01-01", "")}, -1},
        {"a time of another form sorts after the clock", {Row("1", "定时", today, "9:30")}, -1},
        {"future", {Row("1", "定时", "2031-05-21", "00:00:00")}, -1},
        {"the first of two", {Row("1", "暂停", "2030-01-01", ""), Row("2", "定时", today, "08:00:00"),
                               Row("3", "定时", "2030-01-01", "")},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FirstDueRow(c.rows, today, now), c.due);
    }
}

TEST(TimedTaskTest, TargetTimeCheck)
{
    const QTime now(11, 22, 33);
    // Two or three filled parts are padded, with missing seconds as 00. No colon, an empty part or
    // a fourth part gives the current time. Filled parts that make no valid time, such as 25:70,
    // come back as typed, so a caller can still receive an invalid time.
    const QList<QPair<QString, QString>> cases = {
        {"14:30", "14:30:00"}, {"9:5", "09:05:00"}, {"1:2:3", "01:02:03"}, {":30", "11:22:33"},
        {"1430", "11:22:33"},  {"", "11:22:33"},    {"25:70", "25:70"},    {"14:", "11:22:33"},
        {"1::3", "11:22:33"},  {"1:2:3:4", "11:22:33"}, {"ab:cd", "ab:cd"},
    };
    for (const auto& [typed, result] : cases)
        EXPECT_EQ(CheckTargetTime(typed, now), result) << typed.toStdString();
}

TEST(TimedTaskTest, OnlyTheLastRowSetTodayByTheSameOperatorGoes)
{
    // This row meets every condition; each variant below changes one column, so a verdict points
    // to one rule.
    QStringList mine(kTaskColumns);
    mine[kTaskSetDate] = "2031-05-20";
    mine[kTaskSetBy] = "张三";
    mine[kTaskDept] = "前厅部";
    QStringList old = mine;
    old[kTaskSetDate] = "2031-05-19";
    QStringList other = mine;
    other[kTaskDept] = "客房部";
    const QString user = "张三";
    const QString dept = "前厅部";
    EXPECT_EQ(JudgeTaskDelete({old, mine}, 1, kToday, user, dept), TaskDeleteVerdict::Allow);
    // Both rows could go by date and owner, so only the position, not being last, makes this
    // Ignore.
    EXPECT_EQ(JudgeTaskDelete({mine, mine}, 0, kToday, user, dept), TaskDeleteVerdict::Ignore);
    EXPECT_EQ(JudgeTaskDelete({mine, old}, 1, kToday, user, dept), TaskDeleteVerdict::NotToday);
    // In an empty list, row -1 equals the size minus one, so it must be handled before any row is
    // read.
    EXPECT_EQ(JudgeTaskDelete({}, -1, kToday, user, dept), TaskDeleteVerdict::NotToday);
    // A blank row fails on the date and on the owner; the date is reported.
    EXPECT_EQ(JudgeTaskDelete({QStringList(kTaskColumns)}, 0, kToday, user, dept), TaskDeleteVerdict::NotToday);
    // The operator's name matches here, but the department must match too.
    EXPECT_EQ(JudgeTaskDelete({other}, 0, kToday, user, dept), TaskDeleteVerdict::NotOwn);
}

TEST(TimedTaskTest, KeysOrderTheListAndNameTheMonths)
{
    // Keys begin with year, month and day in two digits each and have a fixed length, so text
    // order is also time order.
    const QList<QStringList> sorted =
        SortedByKey({Row("311215090000", "", "", ""), Row("310101090000", "", "", ""), Row("311215080000", "", "", "")});
    EXPECT_EQ(sorted[0][kTaskKey], "310101090000");
    EXPECT_EQ(sorted[1][kTaskKey], "311215080000");
    EXPECT_EQ(sorted[2][kTaskKey], "311215090000");

    EXPECT_EQ(TaskDatabase(), "dsrwzl\\dsrwzl.RVL");
    // The first two digits name the folder and the first four the file: 31 and 3112.
    EXPECT_EQ(TaskHistoryDatabase("311215093000"), "dsrwzl\\31\\3112.RVL");
    // A key that is not twelve digits gives an empty name, so none of its text gets into a path.
    EXPECT_EQ(TaskHistoryDatabase("..\\x"), "");
    EXPECT_EQ(TaskHistoryDatabase("3112150930"), "");
    EXPECT_EQ(TaskHistoryDatabases(QDate(2031, 12, 20), QDate(2032, 1, 10)),
              QStringList({"dsrwzl\\31\\3112.rvl", "dsrwzl\\32\\3201.rvl"}));
    EXPECT_EQ(TaskHistoryDatabases(QDate(2024, 1, 15), QDate(2024, 3, 10)).size(), 3);
    // Whole months are compared, not days: February to January gives none, while 31 January back
    // to 1 January still gives that one month.
    EXPECT_TRUE(TaskHistoryDatabases(QDate(2032, 2, 1), QDate(2032, 1, 31)).isEmpty());
    EXPECT_EQ(TaskHistoryDatabases(QDate(2032, 1, 31), QDate(2032, 1, 1)).size(), 1);
}
