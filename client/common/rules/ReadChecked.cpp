/*
 * Pairs what a read returned with what the protocol says it learned. Each function makes its
 * request first and asks LastRead straight after, an order to keep, since LastRead speaks for the
 * latest read. Single records pass through Judged and lists through WholeList, so both follow one
 * rule for failures; deleting is left to DeleteSettled.
 */
#include "client/common/rules/ReadChecked.h"

#include "client/common/rules/SettledWrite.h"
#include "client/core/ReplyFrame.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/ElementWalker.h"
#include "shared/text/TaggedText.h"

namespace hostra {

namespace {

const QString kNoDatabase = QStringLiteral("数据库不存在");

// Only a found record hands its text on; otherwise the value stays empty, so an error text cannot
// pass for a record. The answer is still needed when missing, because its message tells an absent
// database from an absent record.
CheckedRead Judged(ProtocolApi& api, const QString& answer)
{
    const ReadOutcome outcome = api.LastRead();
    if (outcome == ReadOutcome::Found)
        return {outcome, answer};
    return {outcome, {}, outcome == ReadOutcome::Missing && VerdictOf(answer).message == kNoDatabase};
}

// Walks a list by position: the first position fetches it and tells what the
// fetch learned; the others are served from the list held.
template <typename Entry>
CheckedList WholeList(ProtocolApi& api, Entry entry)
{
    // The outcome is taken after position 1 and not again. Found with an empty first name is a
    // list that was answered and has no entries.
    CheckedList list;
    QString name = entry(1);
    list.outcome = api.LastRead();
    if (list.outcome != ReadOutcome::Found)
        return list;
    // The first empty name ends the list: for two names, entry is called with 1, 2 and 3.
    for (int n = 2; !name.isEmpty(); ++n) {
        list.entries.append(name);
        name = entry(n);
    }
    return list;
}

}  // namespace

bool IsNotFoundReply(const QString& reply)
{
    const ReplyVerdict verdict = VerdictOf(reply);
    // The message counts only with an error verdict, and must match in full.
    return verdict.error() && (verdict.message == QStringLiteral("没有找到记录或记录空") || verdict.message == kNoDatabase);
}

CheckedRead ReadChecked(ProtocolApi& api, const QString& database, const QString& item, const QString& key)
{
    const QString answer = api.ReadRecord(database, item, key);
    return Judged(api, answer);
}

CheckedRead ReadBufferedChecked(ProtocolApi& api, const QString& database, const QString& item, const QString& key)
{
    const QString answer = api.ReadRecordBuffered(database, item, key);
    return Judged(api, answer);
}

CheckedRead ReadCachedChecked(ProtocolApi& api, const QString& database, const QString& key, int maxAgeSeconds)
{
    const QString answer = api.ReadRecordCached(database, key, maxAgeSeconds);
    return Judged(api, answer);
}

CheckedRead CheckChecked(ProtocolApi& api, const QString& database, int functionCode)
{
    const QString figure = api.CheckDatabase(database, functionCode);
    const ReadOutcome outcome = api.LastRead();
    // Unlike Judged, a missing database keeps its figure. The request names no item or record, so
    // Missing can only mean the database.
    return {outcome, outcome == ReadOutcome::Failed ? QString() : figure, outcome == ReadOutcome::Missing};
}

CheckedList RecordNamesChecked(ProtocolApi& api, const QString& database, const QString& item)
{
    return WholeList(api, [&](int n) { return api.GetRecordName(database, item, n); });
}

CheckedList ItemNamesChecked(ProtocolApi& api, const QString& database)
{
    return WholeList(api, [&](int n) { return api.GetItemName(database, n); });
}

CheckedList DatabaseNamesChecked(ProtocolApi& api, const QString& folder, const QString& pattern)
{
    return WholeList(api, [&](int n) { return api.GetDatabaseName(folder, pattern, n); });
}

CheckedList QueryChecked(ProtocolApi& api, const QString& database, const QString& item, const QString& conditions,
                         bool databaseKnown)
{
    // The same request must serve each position, so databaseKnown stays fixed for the whole walk.
    CheckedList list = WholeList(api, [&](int n) {
        return databaseKnown ? api.QueryKnownRecords(database, item, conditions, n)
                             : api.QueryRecords(database, item, conditions, n);
    });
    // Asked only once the list was answered, so a failed search is not marked as cut.
    list.cut = list.answered() && api.QueryCut();
    return list;
}

CheckedList FindChecked(ProtocolApi& api, const QString& database, const QString& item, const QString& required,
                        const QString& optional, const QString& excluded)
{
    return WholeList(api, [&](int n) { return api.FindRecords(database, item, required, optional, excluded, n); });
}

QList<QPair<QString, QString>> RecordsOf(const QString& itemText)
{
    QList<QPair<QString, QString>> records;
    tavo::ElementWalk walk;
    walk.trimNames = true;
    walk.passUnclosed = true;
    tavo::ForEachElement(
        QStringView(itemText), {},
        [&](const tavo::Element& e) {
            // Unclosed and nameless elements are left out. Name and value are copied, so the
            // result does not depend on itemText afterwards.
            if (e.closed() && !e.name.isEmpty())
                records.append({e.name.toString(), itemText.mid(e.valueStart, e.valueEnd - e.valueStart)});
            return true;
        },
        walk);
    return records;
}

bool DeleteChecked(ProtocolApi& api, const QString& database, const QString& item, const QString& key)
{
    // False also covers a delete that could not be settled, so it does not prove that the record
    // still stands.
    return DeleteSettled(api, database, item, key).written();
}

}  // namespace hostra
