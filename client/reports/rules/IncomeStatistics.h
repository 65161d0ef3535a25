// The income statistics of a span of days, added up from the daily charge
// journals: MakeFyTj (one row per day, one column per charge name, deposit
// kind, service or group, the day's total in column 1 and a 合计 row) and
// MakeTdFyTj (one row per group account with its settlements). Every amount
// counts with its sign, summed exactly as money, so a reversal copy lowers
// the figures its negated amounts stand in.
#pragma once

#include "client/core/ProtocolApi.h"
#include "client/reports/rules/ReportKind.h"

#include <QDate>
#include <QString>
#include <functional>

namespace hostra::reports {

// Records of one day's journal looked at, at most.
inline constexpr int kMaxJournalRecords = 20000;

// The message of a span whose first day lies after its last.
inline const QString kPeriodErrorText = QStringLiteral("统计报表起始日期不能大于终止日期");
inline const QString kPeriodErrorTitle = QStringLiteral("时段错误");

// A record of a journal: its key and value.
struct JournalRecord {
    QString key;
    QString value;
};

// The records of the item, in stored order (at most kMaxJournalRecords), read
// in one request, whatever text they hold; records that are empty are left
// out, and a database or item that is not there, or a failed read, gives
// none. answered, when given, is false after a read that got no answer: the
// journal is then unknown, not empty.
QList<JournalRecord> ReadJournal(ProtocolApi& api, const QString& database, const QString& item,
                                 bool* answered = nullptr);

// False, after the message "时段错误", when first lies after last.
bool CheckPeriod(const QDate& first, const QDate& last);

// kind & "(" & first & "到" & last & ")", days "yyyy-MM-dd".
QString PeriodTitle(const ReportKind& kind, const QDate& first, const QDate& last);

class IncomeStatistics {
public:
    // Shown as each day is read (kind & "(处理" & day & ")"), and at the end.
    using TitleSink = std::function<void(const QString& title)>;

    explicit IncomeStatistics(ProtocolApi& api, TitleSink title = {});

    // Rows 1.. of rows are replaced; the columns already captioned beyond
    // "日期" and "总计" (groups of an earlier run) are kept, in their order,
    // and new groups are added at the right. A group is looked for from
    // column 2, so a charge named "总计" gets a column of its own. False
    // (nothing made) when the span is reversed.
    bool MakeFyTj(const ReportKind& kind, const QDate& first, const QDate& last, ReportRows& rows);
    // One row per 团队编号: 单位名称 of its first record, the number of
    // records (each counts, whatever its 金额), the positive and zero amounts
    // as 结算金额, the negative ones without sign as 实收金额, and 应收金额
    // their difference; an 金额 that is empty or no number counts 0.00.
    bool MakeTdFyTj(const ReportKind& kind, const QDate& first, const QDate& last, ReportRows& rows);

    // The days ("yyyy-MM-dd") of the last report whose journal could not be
    // read: the report counts nothing of them and must say so.
    const QStringList& unread() const { return m_unread; }

private:
    void show(const QString& title) const;
    // The day's journal of the kind; a day that could not be read is noted.
    QList<JournalRecord> journal(const ReportKind& kind, const QDate& day);

    ProtocolApi& m_api;
    TitleSink m_title;
    QStringList m_unread;
};

}  // namespace hostra::reports
