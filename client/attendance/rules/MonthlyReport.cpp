#include "client/attendance/rules/MonthlyReport.h"

#include "client/attendance/rules/AttendanceMonthDb.h"
#include "client/attendance/rules/PeriodStatistics.h"
#include "client/common/rules/QueryCondition.h"
#include "client/core/ProtocolApi.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "shared/text/TaggedText.h"

#include <algorithm>

namespace hostra {

namespace {

constexpr int kMaxDepartments = 100;
constexpr int kMaxStaffPerDepartment = 500;
constexpr int kDescriptionRecords = 3;  // 创建人, 创建日期, 创建时间 of 库说明

const QString kAnd = QStringLiteral("并且");
const QString kEquals = QStringLiteral("等于");
const QString kNumberTag = QStringLiteral("编号");

// Every record of the item, in every month of the range, whose 编号 is the
// employee and whose field holds the value, each to the visitor by name.
void ForEachMatch(ProtocolApi& api, const MonthRange& range, const QString& employee, const QString& item,
                  const QString& field, const QString& value,
                  const std::function<void(const QString& month, const QString& name)>& visit)
{
    if (employee.isEmpty())
        return;
    int counter = 2;
    QString rows = AddSQL(range.dateRows, counter, kAnd, kNumberTag, kEquals, employee);
    rows = AddSQL(rows, counter, kAnd, field, kEquals, value);
    const QString conditions = WrapConditions(rows);
    for (const QString& month : range.months) {
        const int records = WholeNumber(api.CheckDatabase(month, 3)).value_or(-1);
        QStringList names;
        for (int n = 1; n <= records; ++n) {
            const QString name = api.QueryRecords(month, item, conditions, n);
            if (name.isEmpty())
                break;
            names.append(name);
        }
        for (const QString& name : names)
            visit(month, name);
    }
}

QString Count(ProtocolApi& api, const MonthRange& range, const QString& employee, const QString& item,
              const QString& field)
{
    int count = 0;
    ForEachMatch(api, range, employee, item, field, QStringLiteral("是"),
                 [&](const QString&, const QString&) { ++count; });
    return QString::number(count) + QStringLiteral("次");
}

// Whole days from values in days, whole hours from values ending in "时".
QString SumAbsence(ProtocolApi& api, const MonthRange& range, const QString& employee, const QString& reason)
{
    int days = 0;
    int hours = 0;
    ForEachMatch(api, range, employee, kMonthAbsenceItem, QStringLiteral("缺勤事由"), reason,
                 [&](const QString& month, const QString& name) {
                     const QString v =
                         tavo::GetTagValue(api.ReadRecord(month, kMonthAbsenceItem, name), QStringLiteral("天数"));
                     if (!v.endsWith(QStringLiteral("时")))
                         days += WholeNumber(v).value_or(0);
                     else
                         hours = RoundHalfEven(hours + LeadingNumber(v));
                 });
    return QString::number(days) + QStringLiteral("天") + QString::number(hours) + QStringLiteral("小时");
}

QStringList Figures(ProtocolApi& api, const MonthRange& range, const QString& employee)
{
    return {CountLate(api, range, employee),  CountEarly(api, range, employee), SumLeave(api, range, employee),
            SumTruancy(api, range, employee), SumTrip(api, range, employee),    SumHoliday(api, range, employee),
            SumOvertime(api, range, employee)};
}

QStringList EmployeeColumns(const QString& record)
{
    return {tavo::GetTagValue(record, kNumberTag), tavo::GetTagValue(record, QStringLiteral("姓名")),
            tavo::GetTagValue(record, QStringLiteral("所在部门"))};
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
    staff.slotCount = std::max(0, WholeNumber(api.CheckDatabase(database, 3)).value_or(0) - kDescriptionRecords);
    staff.departments = StaffDepartments(api, database, kMaxDepartments);
    for (const QString& department : staff.departments) {
        for (int r = 1; r <= kMaxStaffPerDepartment && staff.keys.size() < staff.slotCount; ++r) {
            const QString key = api.GetRecordName(database, department, r);
            if (key.isEmpty())
                break;
            staff.keys.append(key);
        }
    }
    return staff;
}

QString CountLate(ProtocolApi& api, const MonthRange& range, const QString& employee)
{
    return Count(api, range, employee, kMonthClockInItem, QStringLiteral("迟到"));
}

QString CountEarly(ProtocolApi& api, const MonthRange& range, const QString& employee)
{
    return Count(api, range, employee, kMonthClockOutItem, QStringLiteral("早退"));
}

QString SumLeave(ProtocolApi& api, const MonthRange& range, const QString& employee)
{
    return SumAbsence(api, range, employee, QStringLiteral("请假"));
}

QString SumTruancy(ProtocolApi& api, const MonthRange& range, const QString& employee)
{
    return SumAbsence(api, range, employee, QStringLiteral("旷工"));
}

QString SumTrip(ProtocolApi& api, const MonthRange& range, const QString& employee)
{
    return SumAbsence(api, range, employee, QStringLiteral("因公出差"));
}

QString SumHoliday(ProtocolApi& api, const MonthRange& range, const QString& employee)
{
    return SumAbsence(api, range, employee, QStringLiteral("休假"));
}

QString SumOvertime(ProtocolApi& api, const MonthRange& range, const QString& employee)
{
    int hours = 0;
    ForEachMatch(api, range, employee, kMonthClockOutItem, QStringLiteral("早退"), QStringLiteral("否"),
                 [&](const QString& month, const QString& name) {
                     const QString remark =
                         tavo::GetTagValue(api.ReadRecord(month, kMonthClockOutItem, name), QStringLiteral("备注"));
                     hours += WholeNumber(remark).value_or(0);
                 });
    return QString::number(hours) + QStringLiteral("小时");
}

int RunMonthlyReport(ProtocolApi& api, const MonthRange& range, const QString& userRows,
                     const std::function<bool()>& stopRequested, const std::function<void(const QStringList&)>& sink)
{
    const auto stop = [&] { return stopRequested && stopRequested(); };
    const QString database = StaffDatabases::Detail();
    const StaffKeys staff = LoadStaffKeys(api);
    int rows = 0;
    const auto addRow = [&](const QStringList& columns, const QString& employee) {
        ++rows;
        if (sink)
            sink(columns + Figures(api, range, employee));
    };

    if (userRows.isEmpty()) {
        for (int j = 0; j < staff.slotCount; ++j) {
            const QString key = staff.keys.value(j);
            QStringList columns(3);
            if (!key.isEmpty()) {
                int counter = 0;
                const QString conditions = WrapConditions(AddSQL(QString(), counter, kAnd, kNumberTag, kEquals, key));
                for (const QString& department : staff.departments) {
                    for (int n = 1; columns.at(0).isEmpty(); ++n) {
                        const QString name = api.QueryRecords(database, department, conditions, n);
                        if (name.isEmpty())
                            break;
                        columns = EmployeeColumns(api.ReadRecord(database, department, name));
                    }
                    if (!columns.at(0).isEmpty())
                        break;
                }
            }
            addRow(columns, key);
            if (stop())
                break;
        }
        return rows;
    }

    const QString conditions = WrapConditions(userRows);
    for (const QString& department : staff.departments) {
        QStringList names;
        for (int n = 1;; ++n) {
            const QString name = api.QueryRecords(database, department, conditions, n);
            if (name.isEmpty())
                break;
            names.append(name);
        }
        for (const QString& name : names) {
            const QStringList columns = EmployeeColumns(api.ReadRecord(database, department, name));
            addRow(columns, columns.at(0));
        }
        if (stop())
            break;
    }
    return rows;
}

}  // namespace hostra
