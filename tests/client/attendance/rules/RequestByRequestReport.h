// The monthly report (and below, a record list) worked out request by request, as the report did before
// it read whole items: for every employee one 字段查找 per department until
// found and a 读取记录 of the record, and per counter and month one record
// count, one 字段查找 and, for the sums, one 读取记录 per match. The report's
// tests compare what it makes now with what this makes from the same server,
// so the figures the server's searches give are the reference.
#pragma once

#include "client/attendance/rules/AttendanceMonthDb.h"
#include "client/attendance/rules/MonthlyReport.h"
#include "client/attendance/rules/PeriodStatistics.h"
#include "client/common/rules/QueryCondition.h"
#include "client/core/ProtocolApi.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "shared/text/TaggedText.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace hostra::test {

// Rebuilds the attendance report by asking the server for one thing at a time. rows() finds the
// employees, either by slot or through the caller's conditions, and joins three staff columns to
// the seven cells of figures(). Those cells come from count(), absence() and overtime(), which
// hand their condition to forEachMatch() and tally what it visits. The object keeps no results
// between calls; it holds just a reference to the ProtocolApi, which must outlive it.
class RequestByRequestReport {
public:
    explicit RequestByRequestReport(ProtocolApi& api) : m_api(api) {}

    // The rows of the report, all staff without user rows, else those the
    // rows (numbered from 00) select.
    QList<QStringList> rows(const MonthRange& range, const QString& userRows)
    {
        QList<QStringList> rows;
        const QString database = StaffDatabases::Detail();
        const QStringList departments = StaffDepartments(m_api, database, 100);
        // The number of slots is what CheckDatabase gives less 3, so 10 makes 7 slots. An
        // unreadable answer counts as 0, and the floor of 0 turns the resulting -3 into no slots
        // at all.
        const int slotCount = std::max(0, WholeNumber(m_api.CheckDatabase(database, 3)).value_or(0) - 3);
        QStringList keys;
        for (const QString& department : departments) {
            for (int r = 1; r <= 500 && keys.size() < slotCount; ++r) {
                const QString key = m_api.GetRecordName(database, department, r);
                if (key.isEmpty())
                    break;
                keys.append(key);
            }
        }
        if (userRows.isEmpty()) {
            for (int j = 0; j < slotCount; ++j) {
                // value() gives an empty string past the end of the list, so when fewer keys than
                // slots were found the row is still made, with three blank columns and zero
                // figures.
                const QString key = keys.value(j);
                QStringList columns(3);
                if (!key.isEmpty()) {
                    int counter = 0;
                    const QString conditions = WrapConditions(AddSQL(QString(), counter, kAnd, kNumber, kEquals, key));
                    for (const QString& department : departments) {
                        // The search ends on a record that has a 编号, not on the first match: a
                        // match read without one leaves column 0 empty and the next n is tried.
                        for (int n = 1; columns.at(0).isEmpty(); ++n) {
                            const QString name = m_api.QueryRecords(database, department, conditions, n);
                            if (name.isEmpty())
                                break;
                            columns = Columns(m_api.ReadRecord(database, department, name));
                        }
                        if (!columns.at(0).isEmpty())
                            break;
                    }
                }
                // The figures go by the key, not by the 编号 read back, so a key whose record was
                // not found still gets its own counts beside blank columns.
                rows.append(columns + figures(range, key));
            }
            return rows;
        }
        const QString conditions = WrapConditions(userRows);
        for (const QString& department : departments) {
            QStringList names;
            for (int n = 1;; ++n) {
                const QString name = m_api.QueryRecords(database, department, conditions, n);
                if (name.isEmpty())
                    break;
                names.append(name);
            }
            for (const QString& name : names) {
                const QStringList columns = Columns(m_api.ReadRecord(database, department, name));
                // Here the number comes from the record itself. If it has none, forEachMatch
                // returns before sending anything and the row ends in zeros.
                rows.append(columns + figures(range, columns.at(0)));
            }
        }
        return rows;
    }

    // The seven cells of one employee.
    QStringList figures(const MonthRange& range, const QString& employee)
    {
        return {count(range, employee, kMonthClockInItem, QStringLiteral("迟到")),
                count(range, employee, kMonthClockOutItem, QStringLiteral("早退")),
                absence(range, employee, QStringLiteral("请假")),
                absence(range, employee, QStringLiteral("旷工")),
                absence(range, employee, QStringLiteral("因公出差")),
                absence(range, employee, QStringLiteral("休假")),
                overtime(range, employee)};
    }

private:
    inline static const QString kAnd = QStringLiteral("并且");
    inline static const QString kEquals = QStringLiteral("等于");
    inline static const QString kNumber = QStringLiteral("编号");

    static QStringList Columns(const QString& record)
    {
        return {tavo::GetTagValue(record, kNumber), tavo::GetTagValue(record, QStringLiteral("姓名")),
                tavo::GetTagValue(record, QStringLiteral("所在部门"))};
    }

    // Calls visit with the month and the record name for the records of the item that meet the
    // date rows, the employee and field = value. An empty employee visits nothing.
    void forEachMatch(const MonthRange& range, const QString& employee, const QString& item, const QString& field,
                      const QString& value, const std::function<void(const QString&, const QString&)>& visit)
    {
        if (employee.isEmpty())
            return;
        // The numbering goes on after range.dateRows, hence 2 and not the 0 used for a fresh text;
        // both added rows share the one counter.
        int counter = 2;
        QString rows = AddSQL(range.dateRows, counter, kAnd, kNumber, kEquals, employee);
        rows = AddSQL(rows, counter, kAnd, field, kEquals, value);
        const QString conditions = WrapConditions(rows);
        for (const QString& month : range.months) {
            // An unreadable count becomes -1 and the month is passed over, as with 0. Otherwise
            // the count is the upper bound on searches, even if no empty name comes back.
            const int records = WholeNumber(m_api.CheckDatabase(month, 3)).value_or(-1);
            QStringList names;
            for (int n = 1; n <= records; ++n) {
                const QString name = m_api.QueryRecords(month, item, conditions, n);
                if (name.isEmpty())
                    break;
                names.append(name);
            }
            for (const QString& name : names)
                visit(month, name);
        }
    }

    QString count(const MonthRange& range, const QString& employee, const QString& item, const QString& field)
    {
        int n = 0;
        forEachMatch(range, employee, item, field, QStringLiteral("是"), [&](const QString&, const QString&) { ++n; });
        return QString::number(n) + QStringLiteral("次");
    }

    QString absence(const MonthRange& range, const QString& employee, const QString& reason)
    {
        // Days and hours are totalled apart and not carried over, so 30 hours stay 0天30小时.
        int days = 0;
        int hours = 0;
        forEachMatch(range, employee, kMonthAbsenceItem, QStringLiteral("缺勤事由"), reason,
                     [&](const QString& month, const QString& name) {
                         const QString v = tavo::GetTagValue(m_api.ReadRecord(month, kMonthAbsenceItem, name),
                                                             QStringLiteral("天数"));
                         // A value ending in 时 goes to the hours and anything else to the days,
                         // where text that is no whole number adds 0. Hours are rounded at every
                         // step, not at the end: 1.5 and 1.5 make 2, then 3.5, which rounds to 4.
                         if (!v.endsWith(QStringLiteral("时")))
                             days += WholeNumber(v).value_or(0);
                         else
                             hours = RoundHalfEven(hours + LeadingNumber(v));
                     });
        return QString::number(days) + QStringLiteral("天") + QString::number(hours) + QStringLiteral("小时");
    }

    QString overtime(const MonthRange& range, const QString& employee)
    {
        int hours = 0;
        // Overtime is read from the 备注 of clock-outs whose 早退 is 否; a clock-out marked 是 is not
        // matched, and a note that is no whole number adds nothing.
        forEachMatch(range, employee, kMonthClockOutItem, QStringLiteral("早退"), QStringLiteral("否"),
                     [&](const QString& month, const QString& name) {
                         hours += WholeNumber(tavo::GetTagValue(m_api.ReadRecord(month, kMonthClockOutItem, name),
                                                                QStringLiteral("备注")))
                                      .value_or(0);
                     });
        return QString::number(hours) + QStringLiteral("小时");
    }

    ProtocolApi& m_api;
};

// A record list worked out as it was before it read whole items: per month
// one record count, one 字段查找 and one 读取记录 per record named; a record
// no longer there is left out.
inline QList<QStringList> RecordByRecordList(ProtocolApi& api, const QStringList& months, const QString& conditions,
                                             const MonthListKind& kind)
{
    QList<QStringList> rows;
    for (const QString& month : months) {
        const int records = WholeNumber(api.CheckDatabase(month, 3)).value_or(-1);
        QStringList names;
        for (int n = 1; n <= records; ++n) {
            const QString name = api.QueryRecords(month, kind.item, conditions, n);
            if (name.isEmpty())
                break;
            names.append(name);
        }
        for (const QString& name : names) {
            const QString value = api.ReadRecord(month, kind.item, name);
            // LastRead speaks of the read just made, so it has to be asked before the next
            // request. A record deleted after its name was found gives no row here, not a blank
            // one.
            if (api.LastRead() == ReadOutcome::Found)
                rows.append(MonthListRow(kind.headers, kind.tags, value));
        }
    }
    return rows;
}

}  // namespace hostra::test
