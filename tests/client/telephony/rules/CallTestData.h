// Tables and calls shared by the pricing and query tests: three registered
// extensions, a few number prefixes, and a parameter table that charges per
// 6-second step with a service fee, a surcharge, a floating fee, a trunk fee
// and a construction fee, so that every part of a priced call is non-zero.
#pragma once

#include "client/telephony/rules/CallPricing.h"
#include "client/telephony/rules/ExtensionRules.h"
#include "client/telephony/rules/RateTables.h"
#include "shared/text/TaggedText.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace hostra::test {

inline QList<QStringList> SampleUserList()
{
    QList<QStringList> rows{ExtensionCaptions()};
    const auto row = [](const char* number, const char* owner, const char* user) {
        QStringList cells(ExtensionCaptions().size());
        cells[kExtNumberCol] = QString::fromUtf8(number);
        cells[kExtOwnerCol] = QString::fromUtf8(owner);
        cells[kExtUserCol] = QString::fromUtf8(user);
        return cells;
    };
    rows << row("8001", "前台", "张三") << row("8002", "客房部", "李四") << row("8003", "客房部", "王五");
    return rows;
}

inline QList<QStringList> SampleFeeList()
{
    return {RateListCaptions(),
            {"0", "国内", "0.60", "国内长途"},
            {"010", "国内", "0.30", "北京"},
            {"021", "国内", "0.30", "上海"},
            {"00", "国际", "8.00", "国际"},
            {"139", "市话", "0.20", "移动"}};
}

// Every category: mode 2 (per minute of 6-second steps), a start charge of
// 0.20, a rate of 0.11 without a prefix, surcharge 0.03 and trunk fee 0.02 a
// unit, service fee 0.05, floating 10 %, construction 5 %.
inline QList<QStringList> SampleFeePara()
{
    QList<QStringList> rows{RateParaCaptions()};
    for (int r = 1; r <= 91; ++r)
        rows << QStringList{QString::number(r), QString(), QStringLiteral("0"), QStringLiteral("0")};
    const auto set = [&rows](int kind, const char* value) {
        for (int c = 1; c <= 7; ++c)
            rows[7 * kind + c][kParaValueCol] = QString::fromUtf8(value);
    };
    set(0, "0.03");   // surcharge per unit
    set(1, "0.05");   // service fee
    set(3, "10");     // floating percentage
    set(4, "2");      // mode
    set(6, "0.11");   // rate per unit without a prefix
    set(7, "0.02");   // trunk fee per unit
    set(8, "5");      // construction percentage
    set(11, "0.20");  // start charge
    set(12, "6");     // billing step
    return rows;
}

inline PricingTables SampleTables()
{
    return {SampleUserList(), SampleFeeList(), SampleFeePara()};
}

// A grid's rows as the records of an item: column 0 the name.
inline QList<QPair<QString, QString>> GridRecords(const QList<QStringList>& rows)
{
    QList<QPair<QString, QString>> records;
    for (int r = 1; r < rows.size(); ++r) {
        QString value;
        for (int c = 1; c < rows.at(r).size(); ++c) {
            if (!rows.at(r).at(c).isEmpty())
                value += tavo::OpenTag(rows.at(0).at(c)) + rows.at(r).at(c) + tavo::CloseTag(rows.at(0).at(c)) +
                         QStringLiteral("\r\n");
        }
        records.append({rows.at(r).at(0), value});
    }
    return records;
}

// A call as the collector stores it.
inline QString CollectedCall(const QString& extension, const QString& called, const QString& date,
                             const QString& start, const QString& duration)
{
    const auto element = [](const char* tag, const QString& value) {
        const QString name = QString::fromUtf8(tag);
        return tavo::OpenTag(name) + value + tavo::CloseTag(name) + QStringLiteral("\r\n");
    };
    return element("分机号", extension) + element("被叫号码", called) + element("话始日期", date) +
           element("话始时间", start) + element("通话时长", duration) + QStringLiteral("<标志></标志>");
}

inline QString Tag(const QString& record, const char* tag)
{
    return tavo::GetTagValue(record, QString::fromUtf8(tag));
}

}  // namespace hostra::test
