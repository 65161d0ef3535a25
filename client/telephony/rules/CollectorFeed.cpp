/*
 * Turns calls, from a CSV text or a fixed set of samples, into tagged records and stores them as
 * not yet priced. ReadCollectorCsv and BuiltInCalls both yield lists of tag and value pairs;
 * FeedCalls claims a record number for each call, and CollectorRecord builds the text around that
 * number. The form of dates, times and numbers is not checked on the way: an impossible date is
 * stored as given and left for the pricing to turn away.
 */
#include "client/telephony/rules/CollectorFeed.h"

#include "client/common/rules/RecordNumbering.h"
#include "client/telephony/rules/CallPricing.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra {

namespace {

// Splits one CSV line; nothing when a quote is left open.
std::optional<QStringList> SplitCsvLine(const QString& line)
{
    // Unquoted fields lose the spaces around them, quoted ones keep theirs, and a comma inside
    // quotes belongs to the field. A line ending in a comma yields an empty last field.
    QStringList fields;
    QString field;
    bool quoted = false;
    bool wasQuoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar ch = line.at(i);
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                // A doubled quote inside quotes stands for one quote character; the extra step
                // skips its second half, which would otherwise close the field.
                if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                    field += ch;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += ch;
            }
        } else if (ch == QLatin1Char('"') && field.isEmpty() && !wasQuoted) {
            // Only a quote that starts a field opens quoting; a later one, as in 12"3, stays as
            // text.
            quoted = wasQuoted = true;
        } else if (ch == QLatin1Char(',')) {
            fields << (wasQuoted ? field : field.trimmed());
            field.clear();
            wasQuoted = false;
        } else {
            field += ch;
        }
    }
    if (quoted)
        return std::nullopt;
    fields << (wasQuoted ? field : field.trimmed());
    return fields;
}

QString LineError(int line, const QString& text)
{
    return QStringLiteral("第%1行：").arg(line) + text;
}

}  // namespace

// The column names a file may use. 记录号 and 标志 are not among them, so a file cannot add a second
// copy of the fields CollectorRecord writes itself.
const QStringList& CollectorTags()
{
    static const QStringList tags = QString::fromUtf8("分机号 被叫号码 话始日期 话始时间 话终日期 话终时间 通话时长 中继号 "
                                                      "费用类别 所有者 使用者")
                                        .split(QLatin1Char(' '));
    return tags;
}

CollectorCsv ReadCollectorCsv(const QString& text)
{
    CollectorCsv result;
    // Lines are cut before quotes are looked at, so a quoted field cannot hold a line break: its
    // first line is reported as an unpaired quote.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // A byte order mark would otherwise become part of the first column name and make it unknown.
    if (!lines.isEmpty() && lines.first().startsWith(QChar(0xFEFF)))
        lines.first().remove(0, 1);
    int headerLine = 0;
    while (headerLine < lines.size() && lines.at(headerLine).trimmed().isEmpty())
        ++headerLine;
    if (headerLine == lines.size()) {
        result.errors << QStringLiteral("文件中没有标题行");
        return result;
    }
    // Without a sound header no value can be given its tag, so an error in it ends the reading
    // with no calls at all.
    const std::optional<QStringList> header = SplitCsvLine(lines.at(headerLine));
    if (!header) {
        result.errors << LineError(headerLine + 1, QStringLiteral("引号不成对"));
        return result;
    }
    for (const QString& tag : *header) {
        // The match is exact: the empty name after a trailing comma is refused too.
        if (!CollectorTags().contains(tag)) {
            result.errors << LineError(headerLine + 1, QStringLiteral("不认识的列名：") + tavo::SanitizeFieldText(tag));
            return result;
        }
        if (header->count(tag) > 1) {
            result.errors << LineError(headerLine + 1, QStringLiteral("列名重复：") + tag);
            return result;
        }
    }
    // From here on an error costs only its own line and the others are still read. Reported line
    // numbers count from 1 and include blank lines.
    for (int i = headerLine + 1; i < lines.size(); ++i) {
        if (lines.at(i).trimmed().isEmpty())
            continue;
        const std::optional<QStringList> fields = SplitCsvLine(lines.at(i));
        if (!fields) {
            result.errors << LineError(i + 1, QStringLiteral("引号不成对"));
            continue;
        }
        if (fields->size() != header->size()) {
            result.errors << LineError(i + 1, QStringLiteral("应有%1列，实有%2列").arg(header->size()).arg(fields->size()));
            continue;
        }
        CollectorCall call;
        for (int c = 0; c < header->size(); ++c)
            call.append({header->at(c), fields->at(c)});
        result.calls << call;
    }
    return result;
}

// Sample calls around the given day, each a different case for the pricing. By their durations,
// the first ends at 09:17:15, the second began at 10:27:20, and the third ends at 00:00:30 on the
// given day.
QList<CollectorCall> BuiltInCalls(const QDate& day)
{
    const QString date = day.toString(QStringLiteral("yyyy-MM-dd"));
    const QString yesterday = day.addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    const auto call = [](std::initializer_list<std::pair<const char*, QString>> fields) {
        CollectorCall result;
        for (const auto& [tag, value] : fields)
            result.append({QString::fromUtf8(tag), value});
        return result;
    };
    return {
        // The switch reports the duration in seconds.
        call({{"分机号", "8001"}, {"被叫号码", "88881234"}, {"话始日期", date}, {"话始时间", "09:15:00"},
              {"通话时长", "135"}, {"中继号", "01"}}),
        // Only the end is known.
        call({{"分机号", "8002"}, {"被叫号码", "01062345678"}, {"话始日期", ""}, {"话始时间", ""},
              {"话终日期", date}, {"话终时间", "10:30:30"}, {"通话时长", "00:03:10"}, {"中继号", "02"}}),
        // Started yesterday, ended today.
        call({{"分机号", "8003"}, {"被叫号码", "02187654321"}, {"话始日期", yesterday}, {"话始时间", "23:59:30"},
              {"通话时长", "00:01:00"}, {"中继号", "01"}}),
        // A date no calendar holds.
        call({{"分机号", "8001"}, {"被叫号码", "88880000"}, {"话始日期", QString::number(day.year()) + "-02-30"},
              {"话始时间", "11:00:00"}, {"通话时长", "00:00:20"}, {"中继号", "01"}}),
        // An extension the register does not know.
        call({{"分机号", "8009"}, {"被叫号码", "13912345678"}, {"话始日期", date}, {"话始时间", "14:00:00"},
              {"通话时长", "00:00:45"}, {"中继号", "02"}}),
    };
}

QString CollectorRecord(const CollectorCall& call, const QString& key)
{
    QString record;
    for (const auto& [tag, value] : call)
        record += tavo::OpenTag(tag) + tavo::SanitizeFieldText(value) + tavo::CloseTag(tag) + QStringLiteral("\r\n");
    const QString numberTag = QStringLiteral("记录号");
    const QString markTag = QStringLiteral("标志");
    record += tavo::OpenTag(numberTag) + key + tavo::CloseTag(numberTag) + QStringLiteral("\r\n");
    // The empty 标志 is what makes the call count as not priced yet.
    record += tavo::OpenTag(markTag) + tavo::CloseTag(markTag);
    return record;
}

FeedResult FeedCalls(ProtocolApi& api, LoginState& login, const QString& database, const QList<CollectorCall>& calls)
{
    FeedResult result;
    for (const CollectorCall& call : calls) {
        // The record is built only when a number is at hand, because it carries its own key in
        // 记录号.
        const NumberClaim claim = ClaimNextRecordNo(
            api, login, database, kCallItem, [&call](const QString& number) { return CollectorRecord(call, number); });
        if (claim.claimed()) {
            result.keys << claim.key;
            continue;
        }
        // A failed call does not stop the rest. The count includes claims of unknown outcome;
        // their keys are listed as well, since those calls may have been stored and feeding them
        // again could double them.
        ++result.failed;
        if (claim.result == ClaimResult::Unknown)
            result.unconfirmed << claim.key;
    }
    return result;
}

}  // namespace hostra
