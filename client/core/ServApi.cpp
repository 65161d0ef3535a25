#include "client/core/ServApi.h"

#include "client/core/EventPump.h"
#include "client/core/LocalQueryApi.h"
#include "client/core/ReplyFrame.h"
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
bool ReadList(const QString& reply, const QString& tag, int most, QStringList& entries)
{
    const QString open = tavo::OpenTag(tag);
    const QString close = tavo::CloseTag(tag);
    qsizetype pos = reply.indexOf(open);
    if (pos < 0)
        return false;
    pos += open.size();
    for (;;) {
        const qsizetype end = reply.indexOf(kCrLf, pos);
        if (end < 0)
            return false;
        const QStringView line = QStringView(reply).mid(pos, end - pos);
        pos = end + kCrLf.size();
        if (line.contains(close))
            return false;
        if (line.isEmpty())
            continue;
        // A name past the last the list keeps: the list is cut.
        if (entries.size() >= most)
            return true;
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
    return VerdictOf(Send(request)).success() ? 0 : 1;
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
    const ReplyVerdict verdict = VerdictOf(reply);
    result.code = verdict.success() ? 0 : 1;
    // The previous value comes first, in the record's tags, before the success block.
    if (result.code == 0 && verdict.at > 0)
        LeadingElement(reply.left(verdict.at), name, &result.previous);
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
    QString value;
    m_lastRead = RecordReplyOutcome(reply, key, &value);
    return m_lastRead == ReadOutcome::Found ? value : reply;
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
        QString value;
        m_lastRead = RecordReplyOutcome(reply, key, &value);
        return value;
    }
    const bool sameItem = bufferFresh() && m_buffer.database == database && m_buffer.item == item;
    if (sameItem && m_buffer.key == key) {
        m_buffer.usedAtMs = m_monotonic.elapsed();
        m_lastRead = ReadOutcome::Found;
        return m_buffer.value;
    }
    if (sameItem) {
        m_buffer.usedAtMs = m_monotonic.elapsed();
        const QString value = tavo::GetTagValue(m_buffer.reply, name);
        if (!value.isEmpty()) {
            m_buffer.value = value;
            m_buffer.key = key;
            m_lastRead = ReadOutcome::Found;
            return value;
        }
    }
    const QString reply = Send(RequestBuilder(cmd::kBufferedRead)
                                   .arg(arg::kDatabase, tavo::TrimBlanks(database))
                                   .arg(arg::kItem, tavo::TrimBlanks(item))
                                   .arg(arg::kKey, name));
    QString value;
    m_lastRead = RecordReplyOutcome(reply, name, &value);
    // The server gives a missing database the text of a damaged one here:
    // the database's check tells the two apart.
    if (m_lastRead == ReadOutcome::Failed && DatabaseMissing(reply, database))
        m_lastRead = ReadOutcome::Missing;
    if (m_lastRead != ReadOutcome::Found) {
        dropRecordBuffer();
        return {};
    }
    m_buffer.database = database;
    m_buffer.item = item;
    m_buffer.key = key;
    m_buffer.reply = reply;
    m_buffer.value = value;
    m_buffer.usedAtMs = m_monotonic.elapsed();
    return m_buffer.value;
}

ReadOutcome ServApi::listOutcome(const QString& reply, const QString& listTag, const QString& database)
{
    const ReadOutcome outcome = ListReplyOutcome(reply, listTag);
    if (outcome == ReadOutcome::Failed && DatabaseMissing(reply, database))
        return ReadOutcome::Missing;
    return outcome;
}

bool ServApi::DatabaseMissing(const QString& reply, const QString& database)
{
    if (VerdictOf(reply).message != QStringLiteral("数据库操作错误"))
        return false;
    const QString check = CheckReply(database, 0);
    return !IsClientFailureReply(check) && tavo::GetTagValue(check, reply::kCheckResult) == QStringLiteral("-1");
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
    m_lastRead = value.isEmpty() ? ReadOutcome::Failed
                 : value == QStringLiteral("-1") ? ReadOutcome::Missing
                                                 : ReadOutcome::Found;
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
    if (m_items.answers(n, key)) {
        m_lastRead = m_items.outcome;
        return m_items.entry(n);
    }
    m_items.startFor(key);
    const QString reply = Send(RequestBuilder(cmd::kListItems).arg(arg::kDatabase, database));
    m_items.cut = ReadList(reply, reply::kItemList, kItemEntries, m_items.entries);
    m_items.outcome = listOutcome(reply, reply::kItemList, database);
    m_lastRead = m_items.outcome;
    return m_items.entry(n);
}

QString ServApi::GetRecordName(const QString& database, const QString& item, int n)
{
    const QStringList key{database, item};
    if (m_records.answers(n, key)) {
        m_lastRead = m_records.outcome;
        return m_records.entry(n);
    }
    m_records.startFor(key);
    const QString reply =
        Send(RequestBuilder(cmd::kListRecords).arg(arg::kDatabase, database).arg(arg::kItem, item));
    m_records.cut = ReadList(reply, reply::kRecordList, kRecordEntries, m_records.entries);
    m_records.outcome = listOutcome(reply, reply::kRecordList, database);
    m_lastRead = m_records.outcome;
    return m_records.entry(n);
}

QString ServApi::FindRecords(const QString& database, const QString& item, const QString& required,
                             const QString& optional, const QString& excluded, int n)
{
    if (n >= 2 && !m_found.entries.isEmpty()) {
        m_lastRead = m_found.outcome;
        return m_found.entry(n);
    }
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
    const QString reply = Send(request);
    m_found.cut = ReadList(reply, reply::kRecordList, kRecordEntries, m_found.entries);
    m_found.outcome = ListReplyOutcome(reply, reply::kRecordList);
    m_lastRead = m_found.outcome;
    return m_found.entry(n);
}

QString ServApi::GetDatabaseName(const QString& folder, const QString& description, int n)
{
    const QStringList key{folder, description};
    if (m_databases.answers(n, key)) {
        m_lastRead = m_databases.outcome;
        return m_databases.entry(n);
    }
    m_databases.startFor(key);
    const QString reply = Send(
        RequestBuilder(cmd::kListDatabases).arg(arg::kFolder, folder).arg(arg::kFilePattern, description));
    m_databases.cut = ReadList(reply, reply::kFileList, kDatabaseEntries, m_databases.entries);
    m_databases.outcome = ListReplyOutcome(reply, reply::kFileList);
    m_lastRead = m_databases.outcome;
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
    if (m_queried.answers(n, key)) {
        m_lastRead = m_queried.outcome;
        return m_queried.entry(n);
    }
    m_queried.clear();
    const auto settle = [this](ReadOutcome outcome) {
        m_queried.outcome = outcome;
        m_lastRead = outcome;
        m_queryAnswered = Answered(outcome);
    };
    // An empty or missing file has nothing to search.
    if (checkFirst) {
        const QString length = tavo::GetTagValue(CheckReply(database, 0), reply::kCheckResult);
        if (length.isEmpty()) {
            settle(ReadOutcome::Failed);
            return {};
        }
        if (tavo::Val(length) <= 0) {
            settle(tavo::Val(length) < 0 ? ReadOutcome::Missing : ReadOutcome::Found);
            return {};
        }
    }
    RequestBuilder request(cmd::kFieldQuery);
    request.arg(arg::kDatabase, tavo::TrimBlanks(database));
    if (!item.isEmpty())
        request.arg(arg::kItem, tavo::TrimBlanks(item));
    request.raw(conditions);
    const QString reply = Send(request);
    m_queried.cut = ReadList(reply, reply::kRecordList, kRecordEntries, m_queried.entries);
    settle(ListReplyOutcome(reply, reply::kRecordList));
    if (m_queried.outcome == ReadOutcome::Found) {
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
