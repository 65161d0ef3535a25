#include "client/core/ServApi.h"

#include "client/core/EventPump.h"
#include "client/core/LocalQueryApi.h"
#include "shared/auth/OperatorRecord.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra {

namespace {

namespace cmd = tavo::protocol::cmd;
namespace arg = tavo::protocol::arg;
namespace reply = tavo::protocol::reply;

const QString kCrLf = QStringLiteral("\r\n");

// Record keys lose blanks (U+0020) only.
using tavo::TrimSpaces;


}  // namespace

// The entries of a list reply: the lines after the first opening list tag,
// up to the line holding the closing tag, without empty lines; a last line
// without its CR LF is not taken.
void ReadList(const QString& reply, const QString& tag, int most, QStringList& entries)
{
    const QString open = tavo::OpenTag(tag);
    const QString close = tavo::CloseTag(tag);
    qsizetype pos = reply.indexOf(open);
    if (pos < 0)
        return;
    pos += open.size();
    for (;;) {
        const qsizetype end = reply.indexOf(kCrLf, pos);
        if (end < 0)
            return;
        const QStringView line = QStringView(reply).mid(pos, end - pos);
        pos = end + kCrLf.size();
        if (line.contains(close))
            return;
        if (line.isEmpty())
            continue;
        if (entries.size() >= most)
            return;
        entries.append(line.toString());
    }
}

ServApi::ServApi(CommandChannel& channel, const Timing& timing) : m_channel(channel), m_timing(timing)
{
    m_monotonic.start();
}

QString ServApi::Send(const RequestBuilder& request)
{
    if (request.refused())
        return kRefusedRequestReply;
    return m_channel.SendCommand(request.text());
}

int ServApi::change(const RequestBuilder& request)
{
    dropRecordBuffer();
    return Send(request).contains(tavo::protocol::kSuccessMark) ? 0 : 1;
}

int ServApi::CreateDatabase(const QString& database)
{
    return change(RequestBuilder(cmd::kCreateDatabase).arg(arg::kDatabase, database).arg(arg::kInitialValue, {}));
}

int ServApi::CreateItem(const QString& database, const QString& item, const QString& initialValue)
{
    return change(RequestBuilder(cmd::kCreateItem)
                      .arg(arg::kDatabase, tavo::TrimBlanks(database))
                      .arg(arg::kItem, tavo::TrimBlanks(item))
                      .arg(arg::kInitialValue, initialValue));
}

int ServApi::DeleteItem(const QString& database, const QString& item)
{
    return change(RequestBuilder(cmd::kDeleteItem)
                      .arg(arg::kDatabase, tavo::TrimBlanks(database))
                      .arg(arg::kItem, tavo::TrimBlanks(item)));
}

int ServApi::WriteRecord(const QString& database, const QString& item, const QString& key, const QString& value)
{
    if (key.isEmpty())
        return 2;
    return change(RequestBuilder(cmd::kSetRecord)
                      .arg(arg::kDatabase, tavo::TrimBlanks(database))
                      .arg(arg::kItem, tavo::TrimBlanks(item))
                      .arg(arg::kKey, TrimSpaces(key))
                      .arg(arg::kValue, value));
}

int ServApi::CreateRecord(const QString& database, const QString& item, const QString& key, const QString& value)
{
    return change(RequestBuilder(cmd::kCreateRecord)
                      .arg(arg::kDatabase, tavo::TrimBlanks(database))
                      .arg(arg::kItem, tavo::TrimBlanks(item))
                      .arg(arg::kKey, TrimSpaces(key))
                      .arg(arg::kValue, value));
}

int ServApi::DeleteRecord(const QString& database, const QString& item, const QString& key)
{
    return change(RequestBuilder(cmd::kDeleteRecord)
                      .arg(arg::kDatabase, tavo::TrimBlanks(database))
                      .arg(arg::kItem, tavo::TrimBlanks(item))
                      .arg(arg::kKey, TrimSpaces(key)));
}

ReplaceOutcome ServApi::ReplaceRecord(const QString& database, const QString& item, const QString& key,
                                      const QString& value)
{
    ReplaceOutcome result;
    if (key.isEmpty()) {
        result.code = 2;
        return result;
    }
    dropRecordBuffer();
    const QString name = TrimSpaces(key);
    const QString reply = Send(RequestBuilder(cmd::kReplaceRecord)
                                   .arg(arg::kDatabase, tavo::TrimBlanks(database))
                                   .arg(arg::kItem, tavo::TrimBlanks(item))
                                   .arg(arg::kKey, name)
                                   .arg(arg::kValue, value));
    result.code = reply.contains(tavo::protocol::kSuccessMark) ? 0 : 1;
    // The previous value comes first, in the record's tags, before the success block.
    const qsizetype block = reply.indexOf(tavo::protocol::kSuccessMark);
    if (result.code == 0 && block > 0)
        result.previous = tavo::GetTagValueUnlimited(reply.left(block), name);
    return result;
}

CompareWrite ServApi::ReplaceRecordIf(const QString& database, const QString& item, const QString& key,
                                      const QString& value, const QString& expected)
{
    const QString condition = arg::kExpectedValue;
    // The condition is found by its tag: a value holding it would be read as
    // the condition.
    if (key.isEmpty() || value.contains(tavo::OpenTag(condition)) || value.contains(tavo::CloseTag(condition)))
        return {};
    dropRecordBuffer();
    const QString name = TrimSpaces(key);
    const QString reply = Send(RequestBuilder(cmd::kReplaceRecord)
                                   .arg(arg::kDatabase, tavo::TrimBlanks(database))
                                   .arg(arg::kItem, tavo::TrimBlanks(item))
                                   .arg(arg::kKey, name)
                                   .arg(arg::kValue, value)
                                   .arg(condition, expected));
    return ReadCompareReply(reply, name);
}

QString ServApi::ReadRecord(const QString& database, const QString& item, const QString& key)
{
    const QString reply = Send(RequestBuilder(cmd::kReadRecord)
                                   .arg(arg::kDatabase, database)
                                   .arg(arg::kItem, item)
                                   .arg(arg::kKey, key));
    const QString value = tavo::GetTagValue(reply, key);
    return value.isEmpty() ? reply : value;
}

QString ServApi::ReadUserRecord(const QString& userName)
{
    return ReadRecord(GetUserFileName(), tavo::auth::OperatorRecord::kItem, userName);
}

bool ServApi::bufferFresh() const
{
    return m_buffer.usedAtMs >= 0 && m_monotonic.elapsed() - m_buffer.usedAtMs < m_timing.bufferedReadMs;
}

QString ServApi::ReadRecordBuffered(const QString& database, const QString& item, const QString& key)
{
    const QString name = TrimSpaces(key);
    if (item.isEmpty()) {
        // A whole-file lookup is not buffered; a failure gives "" like every buffered read.
        const QString reply = Send(RequestBuilder(cmd::kReadRecord)
                                       .arg(arg::kDatabase, database)
                                       .arg(arg::kItem, item)
                                       .arg(arg::kKey, key));
        return tavo::GetTagValue(reply, key);
    }
    const bool sameItem = bufferFresh() && m_buffer.database == database && m_buffer.item == item;
    if (sameItem && m_buffer.key == key) {
        m_buffer.usedAtMs = m_monotonic.elapsed();
        return m_buffer.value;
    }
    if (sameItem) {
        m_buffer.usedAtMs = m_monotonic.elapsed();
        const QString value = tavo::GetTagValue(m_buffer.reply, name);
        if (!value.isEmpty()) {
            m_buffer.value = value;
            m_buffer.key = key;
            return value;
        }
    }
    const QString reply = Send(RequestBuilder(cmd::kBufferedRead)
                                   .arg(arg::kDatabase, tavo::TrimBlanks(database))
                                   .arg(arg::kItem, tavo::TrimBlanks(item))
                                   .arg(arg::kKey, name));
    m_buffer.database = database;
    m_buffer.item = item;
    m_buffer.key = key;
    m_buffer.reply = reply;
    m_buffer.value = tavo::GetTagValue(reply, name);
    m_buffer.usedAtMs = m_monotonic.elapsed();
    return m_buffer.value;
}

QString ServApi::CheckReply(const QString& database, int functionCode)
{
    return Send(RequestBuilder(cmd::kCheckDatabase)
                    .arg(arg::kDatabase, database)
                    .arg(arg::kFunctionCode, QString::number(functionCode)));
}

QString ServApi::CheckDatabase(const QString& database, int functionCode)
{
    const QString value = tavo::GetTagValue(CheckReply(database, functionCode), reply::kCheckResult);
    return value.isEmpty() ? QStringLiteral("-1") : value;
}

QString ServApi::GetServerDate()
{
    return tavo::GetTagValue(Send(RequestBuilder(cmd::kReadDate)), reply::kCurrentDate);
}

QString ServApi::GetServerTime()
{
    return tavo::GetTagValue(Send(RequestBuilder(cmd::kReadTime)), reply::kCurrentTime);
}

QString ServApi::GetUserFileName()
{
    return tavo::GetTagValue(Send(RequestBuilder(cmd::kUserFileName)), reply::kUserFileName);
}

QString ServApi::GetUserName(int n)
{
    if (n >= 2 && !m_users.entries.isEmpty())
        return m_users.entry(n);
    m_users.clear();
    const QString list = tavo::GetTagValue(Send(RequestBuilder(cmd::kUserList)), reply::kRecordList);
    qsizetype pos = 0;
    for (int examined = 0; examined < kUserLines; ++examined) {
        const qsizetype end = list.indexOf(kCrLf, pos);
        if (end < 0)
            break;
        if (end > pos)
            m_users.entries.append(list.mid(pos, end - pos));
        pos = end + kCrLf.size();
    }
    return m_users.entry(n);
}

QString ServApi::GetItemName(const QString& database, int n)
{
    const QStringList key{database};
    if (m_items.answers(n, key))
        return m_items.entry(n);
    m_items.startFor(key);
    ReadList(Send(RequestBuilder(cmd::kListItems).arg(arg::kDatabase, database)), reply::kItemList,
             kItemEntries, m_items.entries);
    return m_items.entry(n);
}

QString ServApi::GetRecordName(const QString& database, const QString& item, int n)
{
    const QStringList key{database, item};
    if (m_records.answers(n, key))
        return m_records.entry(n);
    m_records.startFor(key);
    ReadList(Send(RequestBuilder(cmd::kListRecords).arg(arg::kDatabase, database).arg(arg::kItem, item)), reply::kRecordList,
             kRecordEntries, m_records.entries);
    return m_records.entry(n);
}

QString ServApi::FindRecords(const QString& database, const QString& item, const QString& required,
                             const QString& optional, const QString& excluded, int n)
{
    if (n >= 2 && !m_found.entries.isEmpty())
        return m_found.entry(n);
    m_found.clear();
    RequestBuilder request(cmd::kFindRecords);
    request.arg(arg::kDatabase, database);
    if (!item.isEmpty())
        request.arg(arg::kItem, item);
    if (!required.isEmpty())
        request.arg(arg::kRequired, required);
    if (!optional.isEmpty())
        request.arg(arg::kOptional, optional);
    if (!excluded.isEmpty())
        request.arg(arg::kExcluded, excluded);
    ReadList(Send(request), reply::kRecordList, kRecordEntries, m_found.entries);
    return m_found.entry(n);
}

QString ServApi::GetDatabaseName(const QString& folder, const QString& description, int n)
{
    const QStringList key{folder, description};
    if (m_databases.answers(n, key))
        return m_databases.entry(n);
    m_databases.startFor(key);
    ReadList(Send(RequestBuilder(cmd::kListDatabases)
                      .arg(arg::kFolder, folder)
                      .arg(arg::kFilePattern, description)),
             reply::kFileList, kDatabaseEntries, m_databases.entries);
    return m_databases.entry(n);
}

QString ServApi::QueryRecords(const QString& database, const QString& item, const QString& conditions, int n)
{
    return queryRecords(database, item, conditions, n, true);
}

QString ServApi::QueryKnownRecords(const QString& database, const QString& item, const QString& conditions, int n)
{
    return queryRecords(database, item, conditions, n, false);
}

QString ServApi::queryRecords(const QString& database, const QString& item, const QString& conditions, int n,
                              bool checkFirst)
{
    const QStringList key{database, item, conditions};
    if (m_queried.answers(n, key))
        return m_queried.entry(n);
    m_queried.clear();
    // The client's own failure replies: the server never saw or never
    // answered the request.
    const auto unanswered = [](const QString& reply) {
        return reply == kNoConnectionReply || reply == kTimeoutReply || reply == kRefusedRequestReply;
    };
    // An empty or missing file has nothing to search.
    if (checkFirst) {
        const QString check = CheckReply(database, 0);
        m_queryAnswered = !unanswered(check);
        const QString length = tavo::GetTagValue(check, reply::kCheckResult);
        if (length.isEmpty() || tavo::Val(length) <= 0)
            return {};
    }
    RequestBuilder request(cmd::kFieldQuery);
    request.arg(arg::kDatabase, tavo::TrimBlanks(database));
    if (!item.isEmpty())
        request.arg(arg::kItem, tavo::TrimBlanks(item));
    request.raw(conditions);
    const QString reply = Send(request);
    m_queryAnswered = !unanswered(reply);
    ReadList(reply, reply::kRecordList, kRecordEntries, m_queried.entries);
    if (reply.contains(tavo::OpenTag(reply::kRecordList))) {
        m_queried.key = key;
        m_queried.hasKey = true;
    }
    return m_queried.entry(n);
}

QString ServApi::FindRecordsInText(const QString& text, const QString& query, int n)
{
    return hostra::FindRecordsInText(text, query, n);
}

void ServApi::YieldEvents()
{
    hostra::YieldEvents();
}

}  // namespace hostra
