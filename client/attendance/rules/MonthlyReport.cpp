#include "client/attendance/rules/MonthlyReport.h"

#include "client/attendance/rules/AttendanceMonthDb.h"
#include "client/attendance/rules/PeriodStatistics.h"
#include "client/common/rules/QueryCondition.h"
#include "client/common/rules/ReadChecked.h"
#include "client/core/ProtocolApi.h"
#include "client/core/ServApi.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/personnel/rules/StaffDirectory.h"
#include "shared/query/QueryConditions.h"
#include "shared/text/ElementWalker.h"
#include "shared/text/TaggedText.h"

#include <QSet>

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace hostra {

namespace {

constexpr int kMaxDepartments = 100;
constexpr int kMaxStaffPerDepartment = 500;
constexpr int kDescriptionRecords = 3;  // 创建人, 创建日期, 创建时间 of 库说明

const QString kAnd = QStringLiteral("并且");
const QString kEquals = QStringLiteral("等于");
const QString kNumberTag = QStringLiteral("编号");

// How a counter turns its records into a cell.
enum class Tally {
    Count,     // one per record: count & "次"
    Absence,   // 天数 as days, or as hours when it ends in "时": days & "天" & hours & "小时"
    Overtime,  // the whole hours of 备注: hours & "小时"
};

// One counter: the item it searches and the flag (field = value) a record
// of the employee must hold there.
struct Counter {
    QString item;
    QString field;
    QString value;
    Tally tally;
};

// The seven counters in the order of the report's columns 3 to 9:
// CountLate, CountEarly, SumLeave, SumTruancy, SumTrip, SumHoliday,
// SumOvertime.
const std::array<Counter, 7>& Counters()
{
    static const std::array<Counter, 7> counters = {{
        {kMonthClockInItem, QStringLiteral("迟到"), QStringLiteral("是"), Tally::Count},
        {kMonthClockOutItem, QStringLiteral("早退"), QStringLiteral("是"), Tally::Count},
        {kMonthAbsenceItem, QStringLiteral("缺勤事由"), QStringLiteral("请假"), Tally::Absence},
        {kMonthAbsenceItem, QStringLiteral("缺勤事由"), QStringLiteral("旷工"), Tally::Absence},
        {kMonthAbsenceItem, QStringLiteral("缺勤事由"), QStringLiteral("因公出差"), Tally::Absence},
        {kMonthAbsenceItem, QStringLiteral("缺勤事由"), QStringLiteral("休假"), Tally::Absence},
        {kMonthClockOutItem, QStringLiteral("早退"), QStringLiteral("否"), Tally::Overtime},
    }};
    return counters;
}

enum CounterIndex { kLate, kEarly, kLeave, kTruancy, kTrip, kHoliday, kOvertime };

// The server's evaluation of condition rows, as 字段查找 makes it for the
// condition text.
tavo::RecordEvaluator ServerEvaluator(const QString& conditions)
{
    return tavo::RecordEvaluator(tavo::ReadConditionRows(HeldItem::ConditionsAsSent(conditions)),
                                 tavo::ServerEvaluation());
}

// The search a counter makes for one employee: the date range, 编号 等于 the
// employee, the counter's flag.
QString CounterConditions(const MonthRange& range, const QString& employee, const Counter& counter)
{
    int number = 2;
    QString rows = AddSQL(range.dateRows, number, kAnd, kNumberTag, kEquals, employee);
    rows = AddSQL(rows, number, kAnd, counter.field, kEquals, counter.value);
    return WrapConditions(rows);
}

// The search for an employee's record in a department: 编号 等于 the number.
QString StaffConditions(const QString& employee)
{
    int number = 0;
    return WrapConditions(AddSQL(QString(), number, kAnd, kNumberTag, kEquals, employee));
}

// The values of 编号 a search tests in a record (its occurrences as the
// server's evaluation takes them: up to the first empty one after the first),
// each once. A record can match "编号 等于 E" only for these E.
QStringList NumberCandidates(const QString& element, tavo::TagCursor& cursor)
{
    static const tavo::EvaluationMode mode = tavo::ServerEvaluation();
    QStringList values;
    for (int n = 1; n <= mode.maxOccurrences; ++n) {
        QString value = mode.nthValue(element, kNumberTag, n, cursor);
        if (value.isEmpty()) {
            if (n > 1)
                break;
            continue;
        }
        if (!values.contains(value))
            values.append(std::move(value));
    }
    return values;
}

// One evaluator per employee (and counter), made when a record first names
// the employee.
template <typename MakeConditions>
class EvaluatorsByEmployee {
public:
    explicit EvaluatorsByEmployee(MakeConditions make) : m_make(std::move(make)) {}
    tavo::RecordEvaluator& of(const QString& employee)
    {
        auto it = m_evaluators.find(employee);
        if (it == m_evaluators.end())
            it = m_evaluators.emplace(employee, ServerEvaluator(m_make(employee))).first;
        return it->second;
    }

private:
    MakeConditions m_make;
    std::unordered_map<QString, tavo::RecordEvaluator> m_evaluators;
};

QStringList EmployeeColumns(const QString& record)
{
    return {tavo::GetTagValue(record, kNumberTag), tavo::GetTagValue(record, QStringLiteral("姓名")),
            tavo::GetTagValue(record, QStringLiteral("所在部门"))};
}

// The record names 记录清单 lists for an item: the same walk over the held text.
QStringList RecordNames(const HeldItem& item, qsizetype most)
{
    QStringList names;
    tavo::ForEachElement(QStringView(item.text()), {}, [&](const tavo::Element& e) {
        if (!e.name.isEmpty())
            names.append(e.name.toString());
        return names.size() < most;
    });
    return names;
}

QString Cell(const Counter& counter, const MonthTallies::Figure& figure)
{
    switch (counter.tally) {
    case Tally::Count: return QString::number(figure.count) + QStringLiteral("次");
    case Tally::Absence:
        return QString::number(figure.count) + QStringLiteral("天") + QString::number(figure.hours) +
               QStringLiteral("小时");
    case Tally::Overtime: return QString::number(figure.hours) + QStringLiteral("小时");
    }
    return {};
}

QString CellOf(const MonthTallies& tallies, const QString& employee, int counter)
{
    return Cell(Counters().at(size_t(counter)), tallies.of(employee).at(size_t(counter)));
}

QStringList FiguresOf(const MonthTallies& tallies, const QString& employee)
{
    QStringList cells;
    for (int c = 0; c < int(Counters().size()); ++c)
        cells.append(CellOf(tallies, employee, c));
    return cells;
}

}  // namespace

const QStringList& MonthlyReportHeaders()
{
    static const QStringList headers = {
        QStringLiteral("编号"),     QStringLiteral("姓名"),     QStringLiteral("所在部门"), QStringLiteral("迟到次数"),
        QStringLiteral("早退次数"), QStringLiteral("请假天数"), QStringLiteral("旷工天数"), QStringLiteral("出差天数"),
        QStringLiteral("休假天数"), QStringLiteral("加班时间")};
    return headers;
}

MonthRange MakeMonthRange(const QDate& first, const QDate& last)
{
    return {BuildMonthList(first, last), DateRangeRows(first, last)};
}

StaffKeys LoadStaffKeys(ProtocolApi& api)
{
    StaffKeys staff;
    const QString database = StaffDatabases::Detail();
    const CheckedRead count = CheckChecked(api, database, 3);
    staff.countRead = count.answered();
    staff.slotCount = std::max(0, WholeNumber(count.value).value_or(0) - kDescriptionRecords);
    const CheckedList departments = StaffDepartmentsOf(api, database, kMaxDepartments);
    staff.listRead = departments.answered();
    staff.departments = departments.entries;
    for (const QString& department : staff.departments) {
        const CheckedRead read = ReadChecked(api, database, QString(), department);
        if (read.outcome == ReadOutcome::Failed)
            staff.unreadable.append(department);
        staff.items.append(HeldItem(read.outcome == ReadOutcome::Found ? read.value : QString()));
        const qsizetype room = std::min<qsizetype>(kMaxStaffPerDepartment, staff.slotCount - staff.keys.size());
        if (room > 0)
            staff.keys.append(RecordNames(staff.items.last(), room));
    }
    return staff;
}

MonthTallies MonthTallies::Read(ProtocolApi& api, const MonthRange& range, const QStringList& employees,
                                const std::function<bool()>& stopRequested)
{
    MonthTallies tallies;
    QSet<QString> wanted;
    for (const QString& employee : employees) {
        if (!employee.isEmpty())
            wanted.insert(employee);
    }
    for (const QString& employee : wanted)
        tallies.m_figures.insert(employee, Figures());
    if (wanted.isEmpty())
        return tallies;

    // Each counter's search, per employee.
    std::vector<std::unique_ptr<EvaluatorsByEmployee<std::function<QString(const QString&)>>>> searches;
    for (const Counter& counter : Counters()) {
        searches.push_back(std::make_unique<EvaluatorsByEmployee<std::function<QString(const QString&)>>>(
            [&range, &counter](const QString& employee) { return CounterConditions(range, employee, counter); }));
    }

    const QStringList items = {kMonthClockInItem, kMonthClockOutItem, kMonthAbsenceItem};
    tavo::TagCursor cursor;
    for (const QString& month : range.months) {
        QList<HeldItem> held;
        bool failed = false;
        bool noDatabase = false;
        for (const QString& item : items) {
            const CheckedRead read = ReadChecked(api, month, QString(), item);
            failed = read.outcome == ReadOutcome::Failed;
            noDatabase = read.noDatabase;
            if (failed || read.noDatabase)
                break;  // a month without database: nothing more to ask there
            held.append(HeldItem(read.outcome == ReadOutcome::Found ? read.value : QString()));
        }
        if (failed) {
            // A month read in part would give figures that look complete.
            tallies.m_unreadable.append(month);
        } else {
            if (!noDatabase)
                ++tallies.m_read;
            for (qsizetype i = 0; i < held.size(); ++i) {
                const HeldItem& item = held.at(i);
                item.forEachRecord([&](const QString& key, const QString& element) {
                    if (key.isEmpty())
                        return;  // a search's list has no empty line
                    for (const QString& employee : NumberCandidates(element, cursor)) {
                        if (!wanted.contains(employee))
                            continue;
                        Figures& figures = tallies.m_figures[employee];
                        for (size_t c = 0; c < Counters().size(); ++c) {
                            const Counter& counter = Counters().at(c);
                            if (counter.item != items.at(i) || !searches[c]->of(employee).matches(key, element))
                                continue;
                            Figure& figure = figures[c];
                            switch (counter.tally) {
                            case Tally::Count: ++figure.count; break;
                            case Tally::Absence: {
                                const QString days =
                                    tavo::GetTagValue(item.recordValue(key), QStringLiteral("天数"));
                                if (!days.endsWith(QStringLiteral("时")))
                                    figure.count += WholeNumber(days).value_or(0);
                                else
                                    figure.hours = RoundHalfEven(figure.hours + LeadingNumber(days));
                                break;
                            }
                            case Tally::Overtime:
                                figure.hours += WholeNumber(tavo::GetTagValue(item.recordValue(key),
                                                                              QStringLiteral("备注")))
                                                    .value_or(0);
                                break;
                            }
                        }
                    }
                });
            }
        }
        if (stopRequested && stopRequested()) {
            tallies.m_stopped = true;
            break;
        }
    }
    return tallies;
}

QString CountLate(const MonthTallies& tallies, const QString& employee)
{
    return CellOf(tallies, employee, kLate);
}

QString CountEarly(const MonthTallies& tallies, const QString& employee)
{
    return CellOf(tallies, employee, kEarly);
}

QString SumLeave(const MonthTallies& tallies, const QString& employee)
{
    return CellOf(tallies, employee, kLeave);
}

QString SumTruancy(const MonthTallies& tallies, const QString& employee)
{
    return CellOf(tallies, employee, kTruancy);
}

QString SumTrip(const MonthTallies& tallies, const QString& employee)
{
    return CellOf(tallies, employee, kTrip);
}

QString SumHoliday(const MonthTallies& tallies, const QString& employee)
{
    return CellOf(tallies, employee, kHoliday);
}

QString SumOvertime(const MonthTallies& tallies, const QString& employee)
{
    return CellOf(tallies, employee, kOvertime);
}

MonthlyReportRun RunMonthlyReport(ProtocolApi& api, const MonthRange& range, const QString& userRows,
                                  const std::function<bool()>& stopRequested,
                                  const std::function<void(const QStringList&)>& sink)
{
    const auto stop = [&] { return stopRequested && stopRequested(); };
    MonthlyReportRun run;
    const StaffKeys staff = LoadStaffKeys(api);
    run.unreadableDepartments = staff.unreadable;
    // Rows of nobody, or no row at all, are no report: staff that could not
    // be read end the run before anything is counted.
    run.staffCountUnread = userRows.isEmpty() && !staff.countRead;
    run.departmentListUnread = !staff.listRead;
    run.notRun = run.staffCountUnread || run.departmentListUnread ||
                 (!staff.departments.isEmpty() && staff.unreadable.size() == staff.departments.size());
    if (run.notRun)
        return run;

    // The rows' employees first, so the months are read once for all of them.
    struct Row {
        QStringList columns;
        QString employee;  // whose figures the row shows
        int department = -1;
    };
    QList<Row> rows;
    if (userRows.isEmpty()) {
        // Where each staff key is found: the departments' records that the
        // search "编号 等于 key" lists, department by department.
        const QSet<QString> keys(staff.keys.cbegin(), staff.keys.cend());
        QHash<QString, QList<QPair<int, QString>>> found;
        EvaluatorsByEmployee<QString (*)(const QString&)> searches(&StaffConditions);
        tavo::TagCursor cursor;
        for (int d = 0; d < staff.items.size(); ++d) {
            staff.items.at(d).forEachRecord([&](const QString& name, const QString& element) {
                if (name.isEmpty())
                    return;
                for (const QString& key : NumberCandidates(element, cursor)) {
                    if (keys.contains(key) && searches.of(key).matches(name, element))
                        found[key].append({d, name});
                }
            });
        }
        for (int j = 0; j < staff.slotCount; ++j) {
            const QString key = staff.keys.value(j);
            QStringList columns(3);
            if (!key.isEmpty()) {
                for (const auto& [d, name] : found.value(key)) {
                    columns = EmployeeColumns(staff.items.at(d).recordValue(name));
                    if (!columns.at(0).isEmpty())
                        break;
                }
            }
            rows.append({columns, key, -1});
        }
    } else {
        const QString conditions = WrapConditions(userRows);
        for (int d = 0; d < staff.items.size(); ++d) {
            const HeldItem& item = staff.items.at(d);
            for (const QString& name : item.query(conditions, ServApi::kRecordEntries)) {
                const QStringList columns = EmployeeColumns(item.recordValue(name));
                rows.append({columns, columns.at(0), d});
            }
        }
    }

    QStringList employees;
    for (const Row& row : rows)
        employees.append(row.employee);
    const MonthTallies tallies = MonthTallies::Read(api, range, employees, stop);
    run.unreadableMonths = tallies.unreadableMonths();
    if (tallies.stopped())
        return run;
    // Figures of no month read would all read 0.
    if (!run.unreadableMonths.isEmpty() && tallies.monthsRead() == 0) {
        run.notRun = true;
        return run;
    }

    const auto addRow = [&](const Row& row) {
        ++run.rows;
        if (sink)
            sink(row.columns + FiguresOf(tallies, row.employee));
    };
    if (userRows.isEmpty()) {
        for (const Row& row : rows) {
            addRow(row);
            if (stop())
                break;
        }
        return run;
    }
    qsizetype next = 0;
    for (int d = 0; d < staff.items.size(); ++d) {
        for (; next < rows.size() && rows.at(next).department == d; ++next)
            addRow(rows.at(next));
        if (stop())
            break;
    }
    return run;
}

}  // namespace hostra
