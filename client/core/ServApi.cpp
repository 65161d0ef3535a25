#include "client/core/ServApi.h"

#include "client/core/EventPump.h"
#include "client/core/LocalQueryApi.h"
#include "shared/auth/OperatorRecord.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kSuccess = QStringLiteral("<SUCCESS>");
const QString kDbTag = QStringLiteral("库文件名");
const QString kItemTag = QStringLiteral("项目名");
const QString kKeyTag = QStringLiteral("记录");
const QString kValueTag = QStringLiteral("记录值");
const QString kRecordList = QStringLiteral("记录清单");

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
    return Send(request).contains(kSuccess) ? 0 : 1;
}

int ServApi::CreateDatabase(const QString& database)
{
    return change(RequestBuilder(QStringLiteral("创建数据库")).arg(kDbTag, database).arg(QStringLiteral("初始值"), {}));
}

int ServApi::CreateItem(const QString& database, const QString& item, const QString& initialValue)
{
    return change(RequestBuilder(QStringLiteral("创建项目"))
                      .arg(kDbTag, tavo::TrimBlanks(database))
                      .arg(kItemTag, tavo::TrimBlanks(item))
                      .arg(QStringLiteral("初始值"), initialValue));
}

int ServApi::DeleteItem(const QString& database, const QString& item)
{
    return change(RequestBuilder(QStringLiteral("删除项目"))
                      .arg(kDbTag, tavo::TrimBlanks(database))
                      .arg(kItemTag, tavo::TrimBlanks(item)));
}

int ServApi::WriteRecord(const QString& database, const QString& item, const QString& key, const QString& value)
{
    if (key.isEmpty())
        return 2;
    return change(RequestBuilder(QStringLiteral("修改记录"))
                      .arg(kDbTag, tavo::TrimBlanks(database))
                      .arg(kItemTag, tavo::TrimBlanks(item))
                      .arg(kKeyTag, TrimSpaces(key))
                      .arg(kValueTag, value));
}

int ServApi::CreateRecord(const QString& database, const QString& item, const QString& key, const QString& value)
{
    return change(RequestBuilder(QStringLiteral("创建记录"))
                      .arg(kDbTag, tavo::TrimBlanks(database))
                      .arg(kItemTag, tavo::TrimBlanks(item))
                      .arg(kKeyTag, TrimSpaces(key))
                      .arg(kValueTag, value));
}

int ServApi::DeleteRecord(const QString& database, const QString& item, const QString& key)
{
    return change(RequestBuilder(QStringLiteral("删除记录"))
                      .arg(kDbTag, tavo::TrimBlanks(database))
                      .arg(kItemTag, tavo::TrimBlanks(item))
                      .arg(kKeyTag, TrimSpaces(key)));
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
    const QString reply = Send(RequestBuilder(QStringLiteral("替换记录"))
                                   .arg(kDbTag, tavo::TrimBlanks(database))
                                   .arg(kItemTag, tavo::TrimBlanks(item))
                                   .arg(kKeyTag, name)
                                   .arg(kValueTag, value));
    result.code = reply.contains(kSuccess) ? 0 : 1;
    // The previous value comes first, in the record's tags, before the success block.
    const qsizetype block = reply.indexOf(kSuccess);
    if (result.code == 0 && block > 0)
        result.previous = tavo::GetTagValueUnlimited(reply.left(block), name);
    return result;
}

QString ServApi::ReadRecord(const QString& database, const QString& item, const QString& key)
{
    const QString reply = Send(RequestBuilder(QStringLiteral("读取记录"))
                                   .arg(kDbTag, database)
                                   .arg(kItemTag, item)
                                   .arg(kKeyTag, key));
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
        const QString reply = Send(RequestBuilder(QStringLiteral("读取记录"))
                                       .arg(kDbTag, database)
                                       .arg(kItemTag, item)
                                       .arg(kKeyTag, key));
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
    const QString reply = Send(RequestBuilder(QStringLiteral("缓冲读取记录"))
                                   .arg(kDbTag, tavo::TrimBlanks(database))
                                   .arg(kItemTag, tavo::TrimBlanks(item))
                                   .arg(kKeyTag, name));
    m_buffer.database = database;
    m_buffer.item = item;
    m_buffer.key = key;
    m_buffer.reply = reply;
    m_buffer.value = tavo::GetTagValue(reply, name);
    m_buffer.usedAtMs = m_monotonic.elapsed();
    return m_buffer.value;
}

QString ServApi::CheckDatabase(const QString& database, int functionCode)
{
    const QString reply = Send(RequestBuilder(QStringLiteral("检查数据库"))
                                   .arg(kDbTag, database)
                                   .arg(QStringLiteral("功能码"), QString::number(functionCode)));
    const QString value = tavo::GetTagValue(reply, QStringLiteral("检查结果"));
    return value.isEmpty() ? QStringLiteral("-1") : value;
}

QString ServApi::GetServerDate()
{
    return tavo::GetTagValue(Send(RequestBuilder(QStringLiteral("读取日期"))), QStringLiteral("当前日期"));
}

QString ServApi::GetServerTime()
{
    return tavo::GetTagValue(Send(RequestBuilder(QStringLiteral("读取时间"))), QStringLiteral("当前时间"));
}

QString ServApi::GetUserFileName()
{
    return tavo::GetTagValue(Send(RequestBuilder(QStringLiteral("获取用户文件名"))), QStringLiteral("用户文件名"));
}

QString ServApi::GetUserName(int n)
{
    if (n >= 2 && !m_users.entries.isEmpty())
        return m_users.entry(n);
    m_users.clear();
    const QString list = tavo::GetTagValue(Send(RequestBuilder(QStringLiteral("用户清单"))), kRecordList);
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
    m_items.clear();
    m_items.key = key;
    m_items.hasKey = true;
    ReadList(Send(RequestBuilder(QStringLiteral("项目清单")).arg(kDbTag, database)), QStringLiteral("项目清单"),
             kItemEntries, m_items.entries);
    return m_items.entry(n);
}

QString ServApi::GetRecordName(const QString& database, const QString& item, int n)
{
    const QStringList key{database, item};
    if (m_records.answers(n, key))
        return m_records.entry(n);
    m_records.clear();
    m_records.key = key;
    m_records.hasKey = true;
    ReadList(Send(RequestBuilder(QStringLiteral("记录清单")).arg(kDbTag, database).arg(kItemTag, item)), kRecordList,
             kRecordEntries, m_records.entries);
    return m_records.entry(n);
}

QString ServApi::FindRecords(const QString& database, const QString& item, const QString& required,
                             const QString& optional, const QString& excluded, int n)
{
    if (n >= 2 && !m_found.entries.isEmpty())
        return m_found.entry(n);
    m_found.clear();
    RequestBuilder request(QStringLiteral("查找记录"));
    request.arg(kDbTag, database);
    if (!item.isEmpty())
        request.arg(kItemTag, item);
    if (!required.isEmpty())
        request.arg(QStringLiteral("记录必选项"), required);
    if (!optional.isEmpty())
        request.arg(QStringLiteral("记录任选项"), optional);
    if (!excluded.isEmpty())
        request.arg(QStringLiteral("记录排除项"), excluded);
    ReadList(Send(request), kRecordList, kRecordEntries, m_found.entries);
    return m_found.entry(n);
}

QString ServApi::GetDatabaseName(const QString& folder, const QString& description, int n)
{
    const QStringList key{folder, description};
    if (m_databases.answers(n, key))
        return m_databases.entry(n);
    m_databases.clear();
    m_databases.key = key;
    m_databases.hasKey = true;
    ReadList(Send(RequestBuilder(QStringLiteral("数据库清单"))
                      .arg(QStringLiteral("路径名"), folder)
                      .arg(QStringLiteral("库文件说明"), description)),
             QStringLiteral("文件清单"), kDatabaseEntries, m_databases.entries);
    return m_databases.entry(n);
}

QString ServApi::QueryRecords(const QString& database, const QString& item, const QString& conditions, int n)
{
    const QStringList key{database, item, conditions};
    if (m_queried.answers(n, key))
        return m_queried.entry(n);
    m_queried.clear();
    // An empty or missing file has nothing to search.
    if (tavo::Val(CheckDatabase(database, 0)) <= 0)
        return {};
    RequestBuilder request(QStringLiteral("字段查找"));
    request.arg(kDbTag, tavo::TrimBlanks(database));
    if (!item.isEmpty())
        request.arg(kItemTag, tavo::TrimBlanks(item));
    request.raw(conditions);
    const QString reply = Send(request);
    ReadList(reply, kRecordList, kRecordEntries, m_queried.entries);
    if (reply.contains(tavo::OpenTag(kRecordList))) {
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
