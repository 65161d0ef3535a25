// The attendance month databases as the monthly report window reads them:
// KqxxPath + "yyMM.rvl", items 上班记录 (clock-ins), 下班记录 (clock-outs)
// and 缺勤记录 (absences), record names beginning with the day "yyMMdd".
// Nothing in the client writes them; they are only read.
//
// The inputs every query of the window shares live here too: the list of
// month databases of a date range, the two rows that select the range by
// record name, the user's condition rows, and the three record lists with
// their column rules.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace hostra {

class ProtocolApi;

inline const QString kMonthClockInItem = QStringLiteral("上班记录");
inline const QString kMonthClockOutItem = QStringLiteral("下班记录");
inline const QString kMonthAbsenceItem = QStringLiteral("缺勤记录");

// The text read as a number and taken to the nearest whole number, halves to
// the even one (2.5 gives 2, 1.5 gives 2); nothing for a text that is not a
// number as a whole (blanks around it allowed).
std::optional<int> WholeNumber(const QString& text);
// A number to the nearest whole number, halves to the even one.
int RoundHalfEven(double x);
// The number spelled by the leading characters of the text (4小时 gives 4);
// 0 when it does not begin with a number.
double LeadingNumber(const QString& text);

// The month databases of the calendar months from the first day's month to
// the last day's (CalendarMonths): December 2008 to January 2009 lists 0812
// and 0901, nothing between. Empty when the first month lies after the last.
QStringList BuildMonthList(const QDate& first, const QDate& last);

// Rows "00" and "01": the record name greater than the first day's "yyMMdd"
// + "000000" and not greater than the last day's "yyMMdd" + "300000". The
// rows only; WrapConditions makes the whole condition text.
QString DateRangeRows(const QDate& first, const QDate& last);

// The user's condition rows from the condition grid's rows (row 0 the
// captions; relation, object, operator, target), numbered from firstNumber up
// to 99: the first row whose object is empty ends them. A row without a
// relation gets emptyRelation (none when that is empty). Every cell goes
// through the shared condition writer, so a typed target cannot add or close
// a row.
QString UserConditionRows(const QList<QStringList>& gridRows, int firstNumber,
                          const QString& emptyRelation = QString());

// The relation a list's user row without one gets: the server or-s a row
// without relation with the first date-range row, which every listed record
// meets, so such a row would select nothing.
inline const QString kListRowRelation = QStringLiteral("并且");

// "<记录查询条件>", the rows, "</记录查询条件>".
QString WrapConditions(const QString& rows);

// One record list: the item it reads, its nine captions and the tag read for
// each column.
struct MonthListKind {
    QString item;
    QStringList headers;
    QStringList tags;
};
const MonthListKind& ClockInListKind();
const MonthListKind& ClockOutListKind();
const MonthListKind& AbsenceListKind();

// A list row from a record value by the header of column 7: 迟到 fills every
// column with its tag; 早退 the same, but column 8 reads "加班" + 备注 + "小时"
// when the row's 早退 is "否"; 批准人 the same as 迟到, but column 4 is 天数 +
// "天" unless 天数 ends in "时". Any other header fills nothing.
QStringList MonthListRow(const QStringList& headers, const QStringList& tags, const QString& value);

// Lists the records of the kind's item in every month database that match the
// condition text, month after month, each to the sink: per month the search
// (字段查找) names the records in its order, and they are read as 读取记录 of
// each name reads them (ReadNamedRecords, NamedRecords.h): each by itself
// while they are few against the month's size, else the item once, whole.
// One request for a month whose search finds nothing, two for one record;
// otherwise the month's length, then the records or the item. A month without
// database or without the item lists nothing. stopRequested is asked after
// every record and after every month. Returns the number listed. A month
// whose search or records could not be read is named in unreadable (when
// given) and lists nothing; a record gone since the search is not listed. A
// month whose search found more records than a list keeps (32,000) lists the
// first of them and is named in cut (when given).
int FillRecordList(ProtocolApi& api, const QStringList& months, const QString& conditions, const MonthListKind& kind,
                   const std::function<bool()>& stopRequested, const std::function<void(const QStringList&)>& sink,
                   QStringList* unreadable = nullptr, QStringList* cut = nullptr);

}  // namespace hostra
