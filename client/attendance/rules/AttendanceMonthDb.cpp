/*
 * Lists attendance records from month databases. BuildMonthList names the databases of a date
 * span, DateRangeRows and UserConditionRows make condition rows that WrapConditions encloses in
 * one tag, and FillRecordList searches each month with such a text. Every record found passes
 * through MonthListRow, which lays it out by the headers and tags of a MonthListKind, and goes to
 * the caller's sink. Months that could not be read, or whose search was cut, are reported beside
 * the rows.
 */
#include "client/attendance/rules/AttendanceMonthDb.h"

#include "client/common/rules/CalendarMonths.h"
#include "client/common/rules/NamedRecords.h"
#include "client/common/rules/QueryCondition.h"
#include "client/common/rules/ReadChecked.h"
#include "client/core/ParameterSet.h"
#include "client/core/ProtocolApi.h"
#include "shared/query/QueryConditions.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QRegularExpression>
#include <cmath>

namespace hostra {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr int kLastRowNumber = 99;

}  // namespace

std::optional<int> WholeNumber(const QString& text)
{
    bool ok = false;
    const double x = text.trimmed().toDouble(&ok);
    // The bound of 1e9 keeps the later conversion to int in range; "nan" and "inf" are refused
    // here as well.
    if (!ok || !std::isfinite(x) || std::fabs(x) > 1e9)
        return std::nullopt;
    return RoundHalfEven(x);
}

int RoundHalfEven(double x)
{
    // 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(x));  // the default rounding mode: halves to even
}

double LeadingNumber(const QString& text)
{
    // Takes the number the text starts with and ignores the rest: "12.5天" gives 12.5. Exponents
    // are not part of the pattern, so "1e3" gives 1.
    static const QRegularExpression kLead(QStringLiteral(R"(^\s*[-+]?(\d+\.?\d*|\.\d+))"));
    const QRegularExpressionMatch m = kLead.match(text);
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
}

QStringList BuildMonthList(const QDate& first, const QDate& last)
{
    QStringList months;
    // Read once before the loop, so that all names of one list share the same folder. Month
    // databases lie directly in it: March 2024 is "2403.rvl".
    const QString folder = ParaTexts().Text(QStringLiteral("KqxxPath"));
    for (const QDate& month : CalendarMonths(first, last))
        months.append(folder + month.toString(QStringLiteral("yyMM")) + QStringLiteral(".rvl"));
    return months;
}

// Bounds the record key by text built from the dates: for 2024-03-05 alone, above "240305000000"
// and up to "240305300000". The upper end lies past 235959, so every time of the last day falls
// within it.
QString DateRangeRows(const QDate& first, const QDate& last)
{
    QString rows;
    int counter = 0;
    const QString relation = QStringLiteral("并且");
    rows = AddSQL(rows, counter, relation, tavo::kRecordKeyField, QStringLiteral("大于"),
                  first.toString(QStringLiteral("yyMMdd")) + QStringLiteral("000000"));
    rows = AddSQL(rows, counter, relation, tavo::kRecordKeyField, QStringLiteral("不大于"),
                  last.toString(QStringLiteral("yyMMdd")) + QStringLiteral("300000"));
    return rows;
}

QString UserConditionRows(const QList<QStringList>& gridRows, int firstNumber, const QString& emptyRelation)
{
    QString rows;
    int counter = firstNumber;
    // Starts at 1 because grid row 0 is not a condition. The counter is not advanced in this loop
    // itself: the limit works through AddSQL, which is handed the counter.
    for (qsizetype r = 1; r < gridRows.size() && counter <= kLastRowNumber; ++r) {
        const QStringList& cells = gridRows.at(r);
        // The first row without a field name ends the conditions; rows filled in below it are
        // ignored.
        if (cells.value(1).isEmpty())
            break;
        // An empty relation cell takes the caller's default, so the caller decides how such a row
        // is joined.
        const QString relation = cells.value(0).isEmpty() ? emptyRelation : cells.value(0);
        rows = AddSQL(rows, counter, relation, cells.value(1), cells.value(2), cells.value(3));
    }
    return rows;
}

QString WrapConditions(const QString& rows)
{
    return tavo::OpenTag(kConditionTag) + kCrLf + rows + kCrLf + tavo::CloseTag(kConditionTag) + kCrLf;
}

const MonthListKind& ClockInListKind()
{
    static const QStringList headers = {QStringLiteral("编号"),     QStringLiteral("姓名"),     QStringLiteral("所在部门"),
                                        QStringLiteral("照片"),     QStringLiteral("日期"),     QStringLiteral("应到时间"),
                                        QStringLiteral("实到时间"), QStringLiteral("迟到"),     QStringLiteral("备注")};
    // The captions double as the tags read from the record. MonthListRow knows the kind by the
    // caption at index 7, so that column must keep its place and text.
    static const MonthListKind kind{kMonthClockInItem, headers, headers};
    return kind;
}

const MonthListKind& ClockOutListKind()
{
    static const QStringList headers = {QStringLiteral("编号"),     QStringLiteral("姓名"),     QStringLiteral("所在部门"),
                                        QStringLiteral("照片"),     QStringLiteral("日期"),     QStringLiteral("下班时间"),
                                        QStringLiteral("离开时间"), QStringLiteral("早退"),     QStringLiteral("备注")};
    static const MonthListKind kind{kMonthClockOutItem, headers, headers};
    return kind;
}

const MonthListKind& AbsenceListKind()
{
    static const QStringList headers = {QStringLiteral("编号"),     QStringLiteral("姓名"),     QStringLiteral("所在部门"),
                                        QStringLiteral("缺勤事由"), QStringLiteral("缺勤天数"), QStringLiteral("开始时间"),
                                        QStringLiteral("结束时间"), QStringLiteral("批准人"),   QStringLiteral("备注")};
    // Only index 4 differs: the column is headed 缺勤天数 but read from the tag 天数. The two lists must
    // stay equally long and in the same order, since cells are paired by index.
    static const MonthListKind kind{kMonthAbsenceItem, headers, [] {
                                        QStringList tags = headers;
                                        tags[4] = QStringLiteral("天数");
                                        return tags;
                                    }()};
    return kind;
}

QStringList MonthListRow(const QStringList& headers, const QStringList& tags, const QString& value)
{
    QStringList row(headers.size());
    const QString kindHeader = headers.value(7);
    const auto e = [&](int col) { return tavo::GetTagValue(value, tags.value(col)); };
    const bool late = kindHeader == QStringLiteral("迟到");
    const bool early = kindHeader == QStringLiteral("早退");
    const bool absence = kindHeader == QStringLiteral("批准人");
    // A kind not recognised by its caption at index 7 gives a row of empty cells, not an error.
    if (!late && !early && !absence)
        return row;
    for (int c = 0; c < row.size(); ++c) {
        // Relies on the columns being filled left to right: cell 7 must be set before cell 8 is
        // reached. With 否 in 早退, a note of "2" is shown as "加班2小时".
        if (early && c == 8 && row.value(7) == QStringLiteral("否")) {
            row[c] = QStringLiteral("加班") + e(c) + QStringLiteral("小时");
        } else if (absence && c == 4) {
            const QString days = e(c);
            // "3" becomes "3天", while a value already ending in 时, such as "4小时", keeps its own
            // unit.
            row[c] = days.endsWith(QStringLiteral("时")) ? days : days + QStringLiteral("天");
        } else {
            row[c] = e(c);
        }
    }
    return row;
}

int FillRecordList(ProtocolApi& api, const QStringList& months, const QString& conditions, const MonthListKind& kind,
                   const std::function<bool()>& stopRequested, const std::function<void(const QStringList&)>& sink,
                   QStringList* unreadable, QStringList* cut)
{
    // An empty stopRequested means the listing is never stopped from here.
    const auto stop = [&] { return stopRequested && stopRequested(); };
    const auto unread = [&](const QString& month) {
        // Each month is named once, however many of its reads fail.
        if (unreadable && !unreadable->contains(month))
            unreadable->append(month);
    };
    int listed = 0;
    for (const QString& month : months) {
        // The search names the records, in its order; each is read as
        // 读取记录 of its name reads it. The search is sent without asking
        // first whether the database is there: a field search fails alike
        // for a month without database or without the item and for one it
        // could not search, which the month's item list then tells apart.
        const CheckedList names = QueryChecked(api, month, kind.item, conditions, true);
        if (!names.answered()) {
            const CheckedList items = ItemNamesChecked(api, month);
            // A month whose item list was read and lacks the kind's item simply has no records and
            // is not reported. If the item is there, or the list cannot be read either, records
            // may be missing from the result and the month is named.
            if (!items.answered() || items.entries.contains(kind.item))
                unread(month);
        } else if (!names.entries.isEmpty()) {
            // A cut search still lists the names it returned; the month is noted so that the
            // caller can tell the list is incomplete.
            if (names.cut && cut && !cut->contains(month))
                cut->append(month);
            const NamedRecords records = ReadNamedRecords(api, month, kind.item, names.entries, stopRequested);
            // Reported without leaving the month: the values that did arrive are still listed
            // below.
            if (!records.answered())
                unread(month);
            for (const std::optional<QString>& value : records.values) {
                if (!value)
                    continue;  // gone since the search
                // Counted with or without a sink, so a caller can pass none just to count.
                ++listed;
                if (sink)
                    sink(MonthListRow(kind.headers, kind.tags, *value));
                if (stop())
                    return listed;
            }
        }
        // Asked again here for months that listed no row, which never reach the check inside the
        // loop. Rows already handed to the sink stay counted.
        if (stop())
            return listed;
    }
    return listed;
}

}  // namespace hostra
