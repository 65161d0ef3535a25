/*
 * Builds two income tables from charge journals stored day by day: one gains a column for each new
 * group, the other a row. Both builders clear the list of unread days, cut the table to its
 * captions, check the period and then walk the days, fetching each journal through ReadJournal.
 * The running figures live in the cells as text, so an addition reads a cell back as money and
 * writes the sum again. The total row comes last, after the day loop, so that no record is ever
 * added to it.
 */
#include "client/reports/rules/IncomeStatistics.h"

#include "client/common/rules/CmnGrdRules.h"
#include "client/common/rules/ReadChecked.h"
#include "client/folios/rules/FolioPaths.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/ElementWalker.h"
#include "shared/text/Money.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <optional>

namespace hostra::reports {

namespace {

using tavo::GetTagValue;
using tavo::Money;

// MakeTdFyTj's columns.
enum GroupCol { kNumberCol = 0, kGroupCol, kUnitCol, kCountCol, kSettledCol, kReceivedCol, kDueCol };

const QString kGroupTag = QStringLiteral("团队编号");
const QString kUnitTag = QStringLiteral("单位名称");
const QString kAmountTag = QStringLiteral("金额");

QString Day(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

QString ProgressTitle(const ReportKind& kind, const QDate& day)
{
    return kind.name + QStringLiteral("(处理") + Day(day) + QLatin1Char(')');
}

// A cell's text as money; 0 for a text without a leading number.
Money CellMoney(const QString& text)
{
    bool ok = true;
    const Money value = Money::Read(text, &ok);
    return ok ? value : Money();
}

// The cell plus the amount, "#0.00"; the cell stays as it is when the sum
// does not fit.
void AddToCell(QString& cell, Money amount)
{
    // An empty cell reads as 0, so the first amount goes into a fresh cell as itself: nothing plus
    // 12.50 gives 12.50.
    if (const std::optional<Money> sum = CellMoney(cell).plus(amount))
        cell = sum->toString();
}

// The sum of the record's amounts; std::nullopt when it does not fit.
std::optional<Money> RecordAmount(const QString& record, const QStringList& tags)
{
    QList<Money> amounts;
    for (const QString& tag : tags) {
        bool ok = true;
        const Money amount = Money::Read(GetTagValue(record, tag), &ok);
        // One unreadable amount drops the whole record, where CellMoney would count it as 0. With
        // two tags, a readable 100.00 beside an unreadable text adds nothing.
        if (!ok)
            return std::nullopt;
        amounts.append(amount);
    }
    return Money::Sum(amounts);
}

// Row 0 holds the captions. The builders call this before their checks, so a refused period leaves
// no rows of an earlier run behind.
void KeepCaptionsOnly(ReportRows& rows)
{
    if (rows.size() > 1)
        rows.resize(1);
}

}  // namespace

QList<JournalRecord> ReadJournal(ProtocolApi& api, const QString& database, const QString& item, bool* answered)
{
    QList<JournalRecord> records;
    // Set before the early return: an empty path sends no request and counts as answered, with no
    // records.
    if (answered)
        *answered = true;
    if (database.isEmpty())
        return records;
    // Judged by the reply's frame: the item's records may hold any text.
    const CheckedRead read = ReadChecked(api, database, QString(), item);
    if (answered)
        *answered = read.answered();
    if (!read.found())
        return records;
    const QString& text = read.value;
    tavo::ElementWalk walk;
    walk.trimNames = true;
    int seen = 0;
    tavo::ForEachElement(
        QStringView(text), {},
        [&](const tavo::Element& e) {
            // The limit counts the elements walked, blank ones included: 20000 elements with 5
            // blank ones give 19995 records.
            if (++seen > kMaxJournalRecords)
                return false;
            const QString value = text.mid(e.valueStart, e.valueEnd - e.valueStart);
            // Only the test trims; the value is stored with its blanks.
            if (!tavo::TrimBlanks(value).isEmpty())
                records.append({e.name.toString(), value});
            return true;
        },
        walk);
    return records;
}

// An invalid date is refused with the same message as a reversed span. Equal dates pass and make a
// period of one day. The day loops rely on this check for two valid, ordered ends.
bool CheckPeriod(const QDate& first, const QDate& last)
{
    if (first.isValid() && last.isValid() && first <= last)
        return true;
    tavo::ui::Messages().showMessage(kPeriodErrorText, kPeriodErrorTitle, tavo::ui::MsgButtons::Ok);
    return false;
}

QString PeriodTitle(const ReportKind& kind, const QDate& first, const QDate& last)
{
    return kind.name + QLatin1Char('(') + Day(first) + QStringLiteral("到") + Day(last) + QLatin1Char(')');
}

IncomeStatistics::IncomeStatistics(ProtocolApi& api, TitleSink title) : m_api(api), m_title(std::move(title)) {}

void IncomeStatistics::show(const QString& title) const
{
    if (m_title)
        m_title(title);
}

QList<JournalRecord> IncomeStatistics::journal(const ReportKind& kind, const QDate& day)
{
    bool answered = true;
    QList<JournalRecord> records = ReadJournal(m_api, folios::ChargeJournalDb(kind.item, day), kind.item, &answered);
    // A day without an answer yields an empty list, so the builder adds nothing for it. The entry
    // in m_unread is what tells it from a day without charges.
    if (!answered)
        m_unread.append(Day(day));
    return records;
}

bool IncomeStatistics::MakeFyTj(const ReportKind& kind, const QDate& first, const QDate& last, ReportRows& rows)
{
    m_unread.clear();
    KeepCaptionsOnly(rows);
    // Column 0 takes the day and column 1 its total, hence two captions at least. The size tests
    // come first, so a table without them is refused with no message.
    if (rows.isEmpty() || rows.first().size() < 2 || !CheckPeriod(first, last))
        return false;
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        show(ProgressTitle(kind, day));
        QStringList dayRow(rows.first().size());
        dayRow[0] = Day(day);
        rows.append(dayRow);
        // This reference holds for the whole day, because the loop below lengthens rows but
        // appends none.
        QStringList& row = rows.last();
        for (const JournalRecord& record : journal(kind, day)) {
            const QString group = GetTagValue(record.value, kind.groupTag);
            if (group.isEmpty())
                continue;
            const std::optional<Money> amount = RecordAmount(record.value, kind.amountTags);
            if (!amount)
                continue;
            // Column 1 is the day's total: a group is one of the columns after it.
            qsizetype col = rows.first().indexOf(group, 2);
            if (col < 0) {
                // A new group widens the whole table, caption row included, so one column index
                // fits each row. With only 日期 and 总计 present, the first group gets column 2, and
                // the days before it show an empty cell there.
                for (QStringList& each : rows)
                    each.append(QString());
                rows.first().last() = group;
                col = rows.first().size() - 1;
            }
            AddToCell(row[col], *amount);
        }
        // The day's total is added from the cells as they stand, so it agrees with the columns
        // shown: 120.00 and -20.00 give 100.00. Empty cells count as 0, and a sum that does not
        // fit leaves column 1 empty.
        QList<Money> groups;
        for (qsizetype c = 2; c < row.size(); ++c)
            groups.append(CellMoney(row.at(c)));
        if (const std::optional<Money> total = Money::Sum(groups))
            row[1] = total->toString();
        m_api.YieldEvents();
    }
    show(PeriodTitle(kind, first, last));
    // SetTotal takes the captions as one comma-separated text, built only now because the days may
    // have added columns. Groups A and B give "总计,A,B,".
    QString columns;
    for (qsizetype c = 1; c < rows.first().size(); ++c)
        columns += rows.first().at(c) + QLatin1Char(',');
    SetTotal(rows, columns, QStringLiteral("#0.00"));
    return true;
}

bool IncomeStatistics::MakeTdFyTj(const ReportKind& kind, const QDate& first, const QDate& last, ReportRows& rows)
{
    m_unread.clear();
    KeepCaptionsOnly(rows);
    // kDueCol is the highest column written, index 6, so the table needs at least 7 captions.
    if (rows.isEmpty() || rows.first().size() <= kDueCol || !CheckPeriod(first, last))
        return false;
    const qsizetype width = rows.first().size();
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        show(ProgressTitle(kind, day));
        for (const JournalRecord& record : journal(kind, day)) {
            const QString group = GetTagValue(record.value, kGroupTag);
            if (group.isEmpty())
                continue;
            // The search starts below the captions and r then serves as the new row's number. With
            // two groups present the table has 3 rows, so an unknown group ends at r = 3, is
            // numbered 3 and lands at index 3.
            qsizetype r = 1;
            while (r < rows.size() && rows.at(r).at(kGroupCol) != group)
                ++r;
            if (r == rows.size()) {
                QStringList added(width);
                added[kNumberCol] = QString::number(r);
                added[kGroupCol] = group;
                added[kUnitCol] = GetTagValue(record.value, kUnitTag);
                rows.append(added);
            }
            QStringList& row = rows[r];
            // An amount that is empty or no number counts as 0.00; the record
            // still counts as a settlement.
            const Money amount = CellMoney(GetTagValue(record.value, kAmountTag));
            // The sign picks the column: -80.00 adds 80.00 to the received amounts, while 0.00 and
            // above go to the settled ones.
            if (amount.isNegative()) {
                if (const std::optional<Money> received = amount.negated())
                    AddToCell(row[kReceivedCol], *received);
            } else {
                AddToCell(row[kSettledCol], amount);
            }
            // The count lives in its cell as text; a new group's empty cell reads as 0, so its
            // first record makes it 1.
            row[kCountCol] = QString::number(qint64(tavo::Val(row.at(kCountCol))) + 1);
            // Worked out afresh from the two cells after each record: 300.00 settled and 80.00
            // received leave 220.00 due. A difference that does not fit leaves the earlier figure.
            if (const std::optional<Money> due = CellMoney(row.at(kSettledCol)).minus(CellMoney(row.at(kReceivedCol))))
                row[kDueCol] = due->toString();
        }
        m_api.YieldEvents();
    }
    show(PeriodTitle(kind, first, last));
    // Two calls, because the count is shown without decimals and the amounts with two.
    SetTotal(rows, QStringLiteral("结算单数"), QStringLiteral("#0"));
    SetTotal(rows, QStringLiteral("结算金额,实收金额,应收金额"), QStringLiteral("#0.00"));
    return true;
}

}  // namespace hostra::reports
