/*
 * Stands in for the server in client tests by keeping databases as tagged text and files as bytes,
 * both in memory. A public call goes through exchange(), which logs the request and takes the
 * reply from a script, from the interceptor or from the matching serve function, in that order.
 * The call then parses that reply text into its result and in most cases sets m_lastRead, so a
 * scripted error takes the same way as a served one. Calls that change data release m_buffer, the
 * last buffered reply, because it may no longer match the stored text. The list calls keep their
 * parsed entries, so a caller can walk them by number without a request for each.
 */
#include "tests/support/FakeRvlStore.h"

#include "client/core/ClockService.h"
#include "client/core/ReplyFrame.h"
#include "client/core/RequestBuilder.h"
#include "client/core/ServApi.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/protocol/ReplyBlocks.h"
#include "shared/query/RecordScan.h"
#include "shared/text/ElementWalker.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/text/WireCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <memory>

namespace hostra {

namespace {

namespace cmd = tavo::protocol::cmd;
namespace arg = tavo::protocol::arg;
namespace reply = tavo::protocol::reply;

const QString kCrLf = QStringLiteral("\r\n");

// The core's list limits, so the fake's lists end where the real ones do.
constexpr int kItemEntries = ServApi::kItemEntries;
constexpr int kRecordEntries = ServApi::kRecordEntries;
constexpr int kDatabaseEntries = ServApi::kDatabaseEntries;
// How far, in characters, a buffered read goes on past the start of the record's closing tag, so
// that one reply also brings the records behind it.
constexpr qsizetype kBufferedStretch = 4000;

using tavo::ErrorBlock;
using tavo::SuccessBlock;
using tavo::TaggedResult;

// Folds the reply into the two codes of the change calls. Setting, creating and deleting all come
// out as 0, so a caller can't tell from the code which of them happened.
int ChangeCode(const QString& reply)
{
    return VerdictOf(reply).success() ? 0 : 1;
}

using tavo::PrepareRecordValue;
using tavo::TrimSpaces;

// Puts the opening tag, the value and the closing tag on lines of their own: key K with value a
// becomes <K>, a, </K>, each ended by CR LF. A value that already ends in a line break gets no
// second one.
QString RecordLines(const QString& key, const QString& prepared)
{
    QString text = tavo::OpenTag(key) + kCrLf + prepared;
    if (!text.endsWith(kCrLf))
        text += kCrLf;
    return text + tavo::CloseTag(key) + kCrLf;
}

// The names of the top-level elements between begin and end.
QStringList TopLevelNames(const QString& text, qsizetype begin, qsizetype end)
{
    // Hops from an opening tag to behind its closing tag, so elements nested inside are not
    // listed. An element with no closing tag before end is still listed, and the walk then goes on
    // right behind its opening tag.
    QStringList names;
    qsizetype pos = begin;
    while (pos < end) {
        const qsizetype open = text.indexOf(QLatin1Char('<'), pos);
        if (open < 0 || open >= end)
            break;
        const qsizetype gt = text.indexOf(QLatin1Char('>'), open);
        if (gt < 0 || gt >= end)
            break;
        const QString name = text.mid(open + 1, gt - open - 1);
        pos = gt + 1;
        if (name.startsWith(QLatin1Char('/')))
            continue;
        const qsizetype close = text.indexOf(tavo::CloseTag(name), pos);
        // The 3 stands for the characters of the closing tag besides the name: for the name AB,
        // </AB> is 5 long.
        if (close >= 0 && close < end)
            pos = close + name.size() + 3;
        names.append(name);
    }
    return names;
}

QString ListReply(const QString& tag, const QStringList& names)
{
    QString reply = tavo::OpenTag(tag) + kCrLf;
    for (const QString& name : names)
        reply += name + kCrLf;
    return reply + tavo::CloseTag(tag) + kCrLf;
}


}  // namespace

// Gives the value of the first argument with that tag, or a null string when there is none.
// exchange() files the raw part under an empty tag, so an empty tag asks for that.
QString FakeRvlStore::Request::arg(const QString& tag) const
{
    for (const auto& [name, value] : args) {
        if (name == tag)
            return value;
    }
    return {};
}

FakeRvlStore::FakeRvlStore() = default;

QString FakeRvlStore::NameKey(const QString& database)
{
    QString key = tavo::TrimBlanks(database).toLower();
    key.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return key;
}

// The pointer leads to the text inside the map, so edits through it change the database itself. It
// is null for an unknown name and must not be kept past a removal of the entry.
QString* FakeRvlStore::find(const QString& database)
{
    const auto it = m_databases.find(NameKey(database));
    return it == m_databases.end() ? nullptr : &it->second;
}

const QString* FakeRvlStore::find(const QString& database) const
{
    const auto it = m_databases.find(NameKey(database));
    return it == m_databases.end() ? nullptr : &it->second;
}

// Replaces the whole text when the name is already there, along with the spelling that the
// database list shows.
void FakeRvlStore::setDatabase(const QString& database, const QString& text)
{
    m_databases.insert(NameKey(database), {tavo::TrimBlanks(database), text});
    m_buffer.held = false;
}

bool FakeRvlStore::hasDatabase(const QString& database) const
{
    return find(database) != nullptr;
}

QString FakeRvlStore::databaseText(const QString& database) const
{
    const QString* text = find(database);
    return text ? *text : QString();
}

void FakeRvlStore::removeDatabase(const QString& database)
{
    m_databases.remove(NameKey(database));
    m_buffer.held = false;
}

// Appends the item at the end without looking for one of the same name. With two of them,
// setRecord and the buffered read go by the first.
void FakeRvlStore::putItem(const QString& database, const QString& item,
                           const QList<QPair<QString, QString>>& records)
{
    // The database has to exist before find() below, whose result is used without a null test.
    if (!hasDatabase(database))
        setDatabase(database);
    QString* text = find(database);
    // Text set by a test may lack a final line break, and the item's tag should start a line.
    if (!text->isEmpty() && !text->endsWith(kCrLf))
        *text += kCrLf;
    *text += tavo::OpenTag(item) + kCrLf;
    for (const auto& [key, value] : records)
        *text += RecordLines(key, PrepareRecordValue(value));
    *text += tavo::CloseTag(item) + kCrLf;
    m_buffer.held = false;
}

// Asks serveRead directly and not through exchange(), so a test can look at the stored text
// without adding a request, using up a script or changing m_lastRead. A missing database, a
// missing item and an empty record all give nullopt.
std::optional<QString> FakeRvlStore::record(const QString& database, const QString& item, const QString& key) const
{
    QString value;
    if (RecordReplyOutcome(serveRead(database, item, key), key, &value) != ReadOutcome::Found)
        return std::nullopt;
    return value;
}

// Queues a reply for one command, and queued replies are used in the order they were added. A
// count of 0 adds nothing. A negative count is not counted down, so that reply stays and those
// queued behind it are not reached.
void FakeRvlStore::scriptReply(const QString& command, const QString& reply, int times)
{
    if (times == 0)
        return;
    m_scripts[command].append({reply, times});
}

// As scriptReply, except that the request is carried out first and its own reply dropped. This
// plays a server that made the change while its answer got lost.
void FakeRvlStore::scriptReplyAfterServing(const QString& command, const QString& reply, int times)
{
    if (times == 0)
        return;
    m_scripts[command].append({reply, times, true});
}

// The next request of this command is served but answered with a timeout, and the count requests
// after it time out without being served. With count 2, the first changes the data, the second and
// third do not, and the fourth is served again. This replaces an interceptor set earlier.
void FakeRvlStore::loseAndRefuseNext(const QString& command, int count)
{
    const QString timeout = QStringLiteral("<ERROR>命令响应超时</ERROR>");
    scriptReplyAfterServing(command, timeout);
    // Taken now, so that requests sent before the lost one are let through. The lost one raises
    // the count above this mark, and from then on a request of another command is refused as well.
    const int before = requestCount(command);
    // The count is shared because the lambda's captures are constant when it is called, and copies
    // of it must count down together.
    auto refused = std::make_shared<int>(count);
    interceptor = [this, command, before, refused, timeout](const Request&) -> std::optional<QString> {
        if (requestCount(command) > before && *refused > 0) {
            --*refused;
            return timeout;
        }
        return std::nullopt;
    };
}

int FakeRvlStore::requestCount(const QString& command) const
{
    int n = 0;
    for (const Request& request : m_requests) {
        if (request.command == command)
            ++n;
    }
    return n;
}

// The path of a request, in a fixed order: build, log, script, interceptor, serve. The serve
// function runs at most once, and not at all when a plain script or the interceptor answers.
QString FakeRvlStore::exchange(const QString& command, const Args& args, const std::function<QString()>& serve,
                               const QString& raw)
{
    RequestBuilder builder(command);
    for (const auto& [tag, value] : args)
        builder.arg(tag, value);
    Request request{command, args, {}};
    // Null means no raw part, while an empty string that is not null is still passed on and
    // logged.
    if (!raw.isNull()) {
        builder.raw(raw);
        request.args.append({QString(), raw});
    }
    // Returns before the request is logged, so a refused request does not show in requestCount()
    // and uses up no script.
    if (builder.refused())
        return kRefusedRequestReply;
    request.text = builder.text();
    m_requests.append(request);

    auto scripts = m_scripts.find(command);
    if (scripts != m_scripts.end() && !scripts->isEmpty()) {
        Script& script = scripts->first();
        // Copied out because removeFirst() below destroys the entry that script refers to.
        const QString reply = script.reply;
        if (script.serveFirst)
            serve();
        // A count of 2 becomes 1 and the entry stays; at the next request it becomes 0 and the
        // entry goes.
        if (script.times > 0 && --script.times == 0)
            scripts->removeFirst();
        return reply;
    }
    // Comes after the scripts, which loseAndRefuseNext relies on: its lost request is answered by
    // the script and does not use up a refusal.
    if (interceptor) {
        if (std::optional<QString> reply = interceptor(request))
            return *reply;
    }
    return serve();
}

// ---- The server's side ----

QString FakeRvlStore::serveRead(const QString& database, const QString& item, const QString& key) const
{
    // Three errors are kept apart: no such database, a database with empty text, and a record that
    // is absent or empty.
    const QString* text = find(database);
    if (!text || database.isEmpty())
        return ErrorBlock(QStringLiteral("数据库不存在"));
    if (text->isEmpty())
        return ErrorBlock(QStringLiteral("数据库操作错误"));
    const tavo::ItemRange range = tavo::FindItemRange(*text, item);
    if (range.found) {
        const QString open = tavo::OpenTag(key);
        const qsizetype at = text->indexOf(open, range.begin);
        // The search runs on to the end of the text, so a key found behind the item's end belongs
        // to another item and does not count.
        if (at >= 0 && at < range.end) {
            const qsizetype from = at + open.size();
            const qsizetype close = text->indexOf(tavo::CloseTag(key), from);
            // With close equal to from there is nothing between the tags, and such a record is
            // reported like a missing one.
            if (close >= 0 && close <= range.end && close > from)
                return open + text->mid(from, close - from) + tavo::CloseTag(key) + kCrLf;
        }
    }
    return ErrorBlock(QStringLiteral("没有找到记录或记录空"));
}

// Looks up one record as serveRead does, but sends back the text behind it as well. The caller
// keeps that text and answers later reads from it.
QString FakeRvlStore::serveBufferedRead(const QString& database, const QString& item, const QString& key) const
{
    const QString* text = find(database);
    if (!text || database.isEmpty())
        return ErrorBlock(QStringLiteral("数据库操作错误"));
    // With an empty item the whole text is searched.
    qsizetype begin = 0;
    qsizetype end = text->size();
    if (!item.isEmpty()) {
        const qsizetype open = text->indexOf(tavo::OpenTag(item));
        // A missing opening tag and a missing closing tag both leave end at -1, so one test covers
        // the two.
        end = open < 0 ? -1 : text->indexOf(tavo::CloseTag(item), open);
        if (end < 0)
            return ErrorBlock(QStringLiteral("没有找到记录"));
        begin = open;
    }
    const qsizetype at = text->indexOf(tavo::OpenTag(key), begin);
    if (at < 0 || at >= end)
        return ErrorBlock(QStringLiteral("没有找到记录"));
    const qsizetype close = text->indexOf(tavo::CloseTag(key), at + 1);
    if (close < 0 || close >= end)
        return ErrorBlock(QStringLiteral("没有找到记录"));
    // Starts at the record's opening tag and stops at the item's closing tag at the latest. With
    // the record at 100, its closing tag at 120 and the item's end at 9000, it takes 4020
    // characters, up to 4120. The cut can fall inside a later record.
    return text->mid(at, std::min(close + kBufferedStretch, end) - at);
}

// Does the work of all the write calls on the stored text. Returns 0 when a filled record was
// replaced or there was nothing to delete, 1 when a record was created or an empty one filled, 2
// when it was deleted, 3 for no database, 4 for a refused record and 5 when the item had to be
// added. previous is set only when the key was found.
int FakeRvlStore::setRecord(const QString& database, const QString& itemName, const QString& keyName,
                            const QString& rawValue, QString* previous)
{
    QString* text = find(database);
    if (!text)
        return 3;
    m_buffer.held = false;
    const QString item = TrimSpaces(itemName);
    const QString key = TrimSpaces(keyName);
    const QString value = PrepareRecordValue(rawValue);
    if (!tavo::IsWritableRecord(item, key, value))
        return 4;  // refused as the store's writer refuses it
    const QString open = tavo::OpenTag(key);
    const QString close = tavo::CloseTag(key);
    // An empty value asks for deletion: the replacement text is then empty and the replace further
    // down takes the record out.
    const QString record = value.isEmpty() ? QString() : RecordLines(key, value);

    qsizetype begin = 0;
    qsizetype end = text->size();
    if (!item.isEmpty()) {
        const QString itemOpen = tavo::OpenTag(item);
        const qsizetype itemAt = text->indexOf(itemOpen);
        // An unknown item is appended at the end with the record inside. An empty value adds the
        // item too, without a record, and also returns 5.
        if (itemAt < 0) {
            if (!text->isEmpty() && !text->endsWith(kCrLf))
                *text += kCrLf;
            *text += itemOpen + kCrLf + record + tavo::CloseTag(item) + kCrLf;
            return 5;
        }
        begin = itemAt + itemOpen.size();
        // Steps over the line break behind the item's tag, so that a new record starts on its own
        // line and not on the tag's.
        if (text->mid(begin, 2) == kCrLf)
            begin += 2;
        end = text->indexOf(tavo::CloseTag(item), begin);
        // An item that is not closed reaches to the end of the text.
        if (end < 0)
            end = text->size();
    }

    const qsizetype at = text->indexOf(open, begin);
    if (at < 0 || at >= end) {
        if (value.isEmpty())
            return 0;
        // New records go to the top, right behind the item's opening line, or to the start of the
        // text when there is no item. The latest one created is therefore listed first.
        text->insert(begin, record);
        return 1;
    }
    const qsizetype closeAt = text->indexOf(close, at + open.size());
    QString old;
    qsizetype after = at + open.size();  // a dangling opening tag is dropped
    if (closeAt >= 0 && closeAt < end) {
        // What stands between the tags, line breaks included. With <K> at 10 and </K> at 20, it is
        // the 7 characters from 13 on.
        old = text->mid(at + open.size(), closeAt - at - open.size());
        after = closeAt + close.size();
        // The line break goes with the old record, because RecordLines brings its own. Otherwise
        // each replacement would leave one more blank line.
        if (text->mid(after, 2) == kCrLf)
            after += 2;
    }
    text->replace(at, after - at, record);
    if (previous)
        *previous = old;
    if (value.isEmpty())
        return 2;
    // A record that stood there with nothing between its tags counts as created, not as replaced.
    return old.isEmpty() ? 1 : 0;
}

// The name is looked up by its key, so one that differs from an existing database only in case or
// slashes is refused as already there.
QString FakeRvlStore::serveCreateDatabase(const QString& database)
{
    if (tavo::TrimBlanks(database).isEmpty())
        return ErrorBlock(QStringLiteral("数据库文件名非法！"));
    if (hasDatabase(database))
        return ErrorBlock(QStringLiteral("数据库已经存在！"));
    setDatabase(database);
    return SuccessBlock(QStringLiteral("成功创建数据库！"));
}

QString FakeRvlStore::serveCreateItem(const QString& database, const QString& item, const QString& initialValue)
{
    QString* text = find(database);
    if (!text)
        return ErrorBlock(QStringLiteral("数据库不存在错误！"));
    // Looks for the tag anywhere in the text, so a record of that name inside another item blocks
    // the new item too. An empty name gets the same error.
    if (item.isEmpty() || text->contains(tavo::OpenTag(item)))
        return ErrorBlock(QStringLiteral("项目已存在错误！"));
    if (!tavo::IsWritableRecord(item, QString(), initialValue, true))
        return ErrorBlock(QStringLiteral("数据库写入错误！"));
    m_buffer.held = false;
    if (!text->isEmpty() && !text->endsWith(kCrLf))
        *text += kCrLf;
    *text += tavo::OpenTag(item) + kCrLf;
    // The initial value goes in as it was given, without the PrepareRecordValue step that
    // setRecord applies.
    if (!initialValue.isEmpty())
        *text += initialValue + kCrLf;
    *text += tavo::CloseTag(item) + kCrLf;
    return SuccessBlock(QStringLiteral("项目创建成功"));
}

QString FakeRvlStore::serveDeleteItem(const QString& database, const QString& item)
{
    QString* text = find(database);
    if (!text)
        return ErrorBlock(QStringLiteral("数据库不存在错误！"));
    if (!tavo::IsWritableTagName(item))
        return ErrorBlock(QStringLiteral("数据库读入错误！"));
    const qsizetype at = text->indexOf(tavo::OpenTag(item));
    const qsizetype close = at < 0 ? -1 : text->indexOf(tavo::CloseTag(item), at);
    if (close < 0)
        return ErrorBlock(QStringLiteral("项目不存在错误！"));
    m_buffer.held = false;
    // Removes from the opening tag through the closing tag. For item AB at 0 with its closing tag
    // at 20 that is 25 characters, and a line break behind it stays.
    text->remove(at, close + item.size() + 3 - at);
    return SuccessBlock(QStringLiteral("项目删除成功"));
}

QString FakeRvlStore::serveItemList(const QString& database) const
{
    const QString* text = find(database);
    // This message is the one databaseMissing() looks for before it asks whether the database
    // exists. An existing database with no items gives an empty list and no error.
    if (!text)
        return ErrorBlock(QStringLiteral("数据库操作错误"));
    return ListReply(reply::kItemList, TopLevelNames(*text, 0, text->size()));
}

QString FakeRvlStore::serveRecordList(const QString& database, const QString& item) const
{
    const QString* text = find(database);
    if (!text)
        return ErrorBlock(QStringLiteral("数据库操作错误"));
    const tavo::ItemRange range = tavo::FindItemRange(*text, item);
    // An unknown item and an item without records both send an empty list followed by an error, so
    // the reader gets no entries and still finds a verdict with the reason.
    if (!range.found)
        return ListReply(reply::kRecordList, {}) + ErrorBlock(QStringLiteral("指定的项目不存在"));
    const QStringList names = TopLevelNames(*text, range.begin, range.end);
    if (names.isEmpty())
        return ListReply(reply::kRecordList, {}) + ErrorBlock(QStringLiteral("项目没有记录"));
    return ListReply(reply::kRecordList, names);
}

QString FakeRvlStore::serveDatabaseList(const QString& folderName, const QString& pattern) const
{
    QString folder = NameKey(folderName);
    // Only folders below the store's root can be listed: a drive letter, a leading slash or a
    // leading .. is refused. NameKey has already turned forward slashes of the folder into
    // backslashes.
    if (pattern.isEmpty() || folder.contains(QLatin1Char(':')) || folder.startsWith(QLatin1Char('\\')) ||
        folder.startsWith(QStringLiteral("..")) || pattern.contains(QLatin1Char('\\')))
        return ErrorBlock(QStringLiteral("操作错误"));
    // A single dot means the root, whose names carry no folder part in their keys.
    if (folder == QStringLiteral("."))
        folder.clear();
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('\\');
    // A pattern without a dot asks for databases, so user* becomes user*.RVL.
    const QString full = pattern.contains(QLatin1Char('.')) ? pattern : pattern + QStringLiteral(".RVL");
    const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(full.toLower()),
                                   QRegularExpression::CaseInsensitiveOption);
    // The server lists every file of the folder: databases and stored files.
    QMap<QString, QString> stored;  // name key -> name as stored
    for (auto it = m_databases.begin(); it != m_databases.end(); ++it)
        stored.insert(it.key(), it->first);
    // Files come second, so where a file and a database share a key, the name is listed once, as
    // the file spells it. The map also puts the list in key order.
    for (auto it = m_files.begin(); it != m_files.end(); ++it)
        stored.insert(it.key(), it->first);
    QStringList names;
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (!it.key().startsWith(folder))
            continue;
        const QString rest = it.key().mid(folder.size());
        // A backslash in the rest means a subfolder, which is not listed.
        if (rest.contains(QLatin1Char('\\')) || !match.match(rest).hasMatch())
            continue;
        // Takes the file part from the stored name to keep its case. For Data/Users.RVL in folder
        // data the rest is users.rvl, 9 characters, and the last 9 of the stored name are
        // Users.RVL.
        names.append(it->mid(it->size() - rest.size()));
    }
    if (names.isEmpty())
        return ErrorBlock(QStringLiteral("操作错误"));
    return ListReply(reply::kFileList, names);
}

// Code 0 asks for the size and code 2 for the number of elements; another code is an error. A
// missing database is answered with -1, which keeps it apart from an empty one with 0.
QString FakeRvlStore::serveCheck(const QString& database, int functionCode) const
{
    if (functionCode != 0 && functionCode != 2)
        return ErrorBlock(QStringLiteral("数据库访问异常错误！"));
    const QString* text = find(database);
    if (!text)
        return TaggedResult(reply::kCheckResult, QStringLiteral("-1"));
    // The size is in bytes of the wire encoding, not in characters.
    if (functionCode == 0)
        return TaggedResult(reply::kCheckResult, QString::number(tavo::EncodeWireText(*text).size()));
    // The top-level elements (the items and the description), as the
    // server counts them in a file that puts each element's tags on lines
    // of their own.
    qint64 elements = 0;
    tavo::ForEachElement(*text, {}, [&elements](const tavo::Element&) {
        ++elements;
        return true;
    });
    return TaggedResult(reply::kCheckResult, QString::number(elements));
}

QString FakeRvlStore::serveFieldQuery(const QString& database, const QString& item, const QString& conditions) const
{
    const QString* text = find(database);
    if (!text)
        return tavo::FieldQueryReplyClosing(tavo::DatabaseMissingBlock(database));
    // The query hands over its matches piece by piece. They are gathered here so that the closing
    // part comes last in the reply.
    QString reply;
    const QString closing = tavo::RunFieldQueryOnText(*text, item, tavo::GetTagValue(conditions, arg::kConditions),
                                                      [&reply](const QString& piece) { reply += piece; });
    return reply + tavo::FieldQueryReplyClosing(closing);
}

QString FakeRvlStore::serveKeySearch(const QString& database, const QString& item, const QString& required,
                                     const QString& optional, const QString& excluded) const
{
    const QString* text = find(database);
    if (!text)
        return tavo::DatabaseMissingBlock(database);
    QString reply;
    // Works as in serveFieldQuery, but the closing text is appended as it comes.
    const QString closing = tavo::FindRecordsInItemText(*text, item, required, optional, excluded,
                                                        [&reply](const QString& piece) { reply += piece; });
    return reply + closing;
}

// ---- The procedures ----

QString FakeRvlStore::ReadRecord(const QString& database, const QString& item, const QString& key)
{
    const QString reply = exchange(cmd::kReadRecord, {{arg::kDatabase, database}, {arg::kItem, item}, {arg::kKey, key}},
                                   [&] { return serveRead(database, item, key); });
    QString value;
    m_lastRead = RecordReplyOutcome(reply, key, &value);
    // When nothing is found the whole reply is returned, error text included, so a caller needs
    // m_lastRead to tell it from a value. The names are sent untrimmed and the buffer is not
    // touched.
    return m_lastRead == ReadOutcome::Found ? value : reply;
}

// Answers from the last buffered reply when it can and asks the server otherwise. With records A
// and B in that order and close together, reading A and then B sends one request. Reading B first
// sends two, because the reply starts at B and does not hold A. A failure gives an empty string
// here, not the reply.
QString FakeRvlStore::ReadRecordBuffered(const QString& database, const QString& item, const QString& key)
{
    const QString name = TrimSpaces(key);
    // Without an item this is a plain read, which neither uses nor changes the buffer.
    if (item.isEmpty()) {
        const QString reply =
            exchange(cmd::kReadRecord, {{arg::kDatabase, database}, {arg::kItem, item}, {arg::kKey, key}},
                     [&] { return serveRead(database, item, key); });
        QString value;
        m_lastRead = RecordReplyOutcome(reply, key, &value);
        return value;
    }
    // Compares the names as the caller gave them, while the request further down carries them
    // trimmed. The same item written with extra blanks is therefore asked for again.
    const bool sameItem = m_buffer.held && m_buffer.database == database && m_buffer.item == item;
    if (sameItem && m_buffer.key == key) {
        m_lastRead = ReadOutcome::Found;
        return m_buffer.value;
    }
    if (sameItem) {
        const QString value = tavo::GetTagValue(m_buffer.reply, name);
        if (!value.isEmpty()) {
            // Remembers this key as the current one, so that reading it again is answered by the
            // test above without another search. The reply itself stays.
            m_buffer.value = value;
            m_buffer.key = key;
            m_lastRead = ReadOutcome::Found;
            return value;
        }
    }
    const QString db = tavo::TrimBlanks(database);
    const QString it = tavo::TrimBlanks(item);
    const QString reply = exchange(cmd::kBufferedRead, {{arg::kDatabase, db}, {arg::kItem, it}, {arg::kKey, name}},
                                   [&] { return serveBufferedRead(db, it, name); });
    QString value;
    m_lastRead = RecordReplyOutcome(reply, name, &value);
    // This may send a second request to learn whether the database exists, which a test that
    // counts requests will see.
    if (m_lastRead == ReadOutcome::Failed && databaseMissing(reply, database))
        m_lastRead = ReadOutcome::Missing;
    if (m_lastRead != ReadOutcome::Found) {
        m_buffer.held = false;
        return {};
    }
    m_buffer.database = database;
    m_buffer.item = item;
    m_buffer.key = key;
    m_buffer.reply = reply;
    m_buffer.value = value;
    m_buffer.held = true;
    return m_buffer.value;
}

int FakeRvlStore::WriteRecord(const QString& database, const QString& item, const QString& key, const QString& value)
{
    // An empty key is turned down with 2 before anything is sent or the buffer is released.
    if (key.isEmpty())
        return 2;
    // Released before the exchange, so the buffer is gone even when a script answers and nothing
    // is written.
    m_buffer.held = false;
    const QString db = tavo::TrimBlanks(database);
    const QString it = tavo::TrimBlanks(item);
    const QString name = TrimSpaces(key);
    return ChangeCode(exchange(cmd::kSetRecord,
                               {{arg::kDatabase, db}, {arg::kItem, it}, {arg::kKey, name}, {arg::kValue, value}}, [&] {
                                   // The codes of setRecord become the server's messages.
                                   // ChangeCode looks only at success or failure, so 0, 1, 2 and 5
                                   // return 0 and the others 1.
                                   switch (setRecord(db, it, name, value, nullptr)) {
                                   case 0: return SuccessBlock(QStringLiteral("记录设定成功"));
                                   case 1: return SuccessBlock(QStringLiteral("记录创建成功"));
                                   case 2: return SuccessBlock(QStringLiteral("记录删除成功"));
                                   case 5: return SuccessBlock(QStringLiteral("项目记录创建"));
                                   case 4: return ErrorBlock(QStringLiteral("记录保存错误！"));
                                   default: return ErrorBlock(QStringLiteral("库不存在错误！"));
                                   }
                               }));
}

CompareWrite FakeRvlStore::ReplaceRecordIf(const QString& database, const QString& item, const QString& key,
                                           const QString& value, const QString& expected)
{
    // The expected value travels as one more element of the request. A value that holds that
    // element's own tags could be mistaken for it, so such a call returns a default result and
    // sends nothing.
    const QString condition = arg::kExpectedValue;
    if (key.isEmpty() || value.contains(tavo::OpenTag(condition)) || value.contains(tavo::CloseTag(condition)))
        return {};
    m_buffer.held = false;
    const QString db = tavo::TrimBlanks(database);
    const QString it = tavo::TrimBlanks(item);
    const QString name = TrimSpaces(key);
    const QString reply = exchange(
        cmd::kReplaceRecord,
        {{arg::kDatabase, db}, {arg::kItem, it}, {arg::kKey, name}, {arg::kValue, value}, {condition, expected}},
        [&] {
            QString* text = find(db);
            // setRecord writes before the old value is known, so the whole text is kept here to be
            // put back if the comparison fails.
            const QString before = text ? *text : QString();
            QString previous;
            const int code = setRecord(db, it, name, value, &previous);
            // The value found is sent ahead of the verdict in both outcomes, so the caller learns
            // what stood there even when nothing was written.
            const QString standing =
                previous.isEmpty() ? QString() : tavo::OpenTag(name) + previous + tavo::CloseTag(name);
            // Has to come before text is used below, because this is the case in which it is null.
            if (code == 3)
                return ErrorBlock(tavo::protocol::compare::kNoDatabase);
            if (code == 4)
                return ErrorBlock(QStringLiteral("记录保存错误！"));
            // A record that was not there is compared as an empty value.
            if (!tavo::SameRecordValue(previous, expected)) {
                *text = before;  // the compare comes first: nothing is written
                return standing + ErrorBlock(tavo::protocol::compare::kChanged);
            }
            return standing + SuccessBlock(tavo::protocol::compare::kWritten);
        });
    return ReadCompareReply(reply, name);
}

int FakeRvlStore::CreateRecord(const QString& database, const QString& item, const QString& key, const QString& value)
{
    // Unlike WriteRecord, an empty key is not turned down here. The request goes out and setRecord
    // decides on it.
    m_buffer.held = false;
    const QString db = tavo::TrimBlanks(database);
    const QString it = tavo::TrimBlanks(item);
    const QString name = TrimSpaces(key);
    // The server creates the record or replaces what it held.
    return ChangeCode(exchange(cmd::kCreateRecord,
                               {{arg::kDatabase, db}, {arg::kItem, it}, {arg::kKey, name}, {arg::kValue, value}}, [&] {
                                   switch (setRecord(db, it, name, value, nullptr)) {
                                   case 0: return SuccessBlock(QStringLiteral("记录设定成功"));
                                   case 1:
                                   case 5: return SuccessBlock(QStringLiteral("记录创建成功"));
                                   case 2: return SuccessBlock(QStringLiteral("记录删除成功"));
                                   case 4: return ErrorBlock(QStringLiteral("记录保存错误！"));
                                   default: return ErrorBlock(QStringLiteral("库不存在错误！"));
                                   }
                               }));
}

// Keeps values by database and key, with no item, and gives them back while they are younger than
// maxAgeSeconds. The write calls leave these entries alone, so a value read here can lag behind a
// write until its age runs out.
QString FakeRvlStore::ReadRecordCached(const QString& database, const QString& key, int maxAgeSeconds)
{
    const QDateTime now = Clock().now();
    for (qsizetype i = 0; i < m_cached.size(); ++i) {
        const CachedElement& e = m_cached.at(i);
        if (e.database != database || e.key != key)
            continue;
        const qint64 age = e.readAt.secsTo(now);
        // With a limit of 10, a value 9 seconds old is used and one of 10 is read again. A
        // negative age means the clock was set back, and the value is then read again too. A limit
        // of 0 reads each time.
        if (age >= 0 && age < maxAgeSeconds) {
            m_lastRead = ReadOutcome::Found;
            return e.value;
        }
        // The loop has to end here, since the indexes have shifted. Nothing is missed, because a
        // pair is added only when it has no entry left.
        m_cached.removeAt(i);
        break;
    }
    const QString reply = exchange(cmd::kReadRecord, {{arg::kDatabase, database}, {arg::kKey, key}},
                                   [&] { return serveRead(database, QString(), key); });
    QString value;
    m_lastRead = RecordReplyOutcome(reply, key, &value);
    // Failures are not kept, so the next call asks again. As in ReadRecord, the reply is what
    // comes back.
    if (m_lastRead != ReadOutcome::Found)
        return reply;
    // When the list is full, the entry read longest ago makes room, since a value read again is
    // appended at the end.
    if (m_cached.size() >= ServApi::kCachedRecords)
        m_cached.removeFirst();
    m_cached.append({database, key, value, now});
    return value;
}

// Writes like WriteRecord and also brings back the value that was replaced, which the reply
// carries in front of its verdict.
ReplaceOutcome FakeRvlStore::ReplaceRecord(const QString& database, const QString& item, const QString& key,
                                           const QString& value)
{
    ReplaceOutcome outcome;
    if (key.isEmpty()) {
        outcome.code = 2;
        return outcome;
    }
    m_buffer.held = false;
    const QString db = tavo::TrimBlanks(database);
    const QString it = tavo::TrimBlanks(item);
    const QString name = TrimSpaces(key);
    const QString reply = exchange(
        cmd::kReplaceRecord, {{arg::kDatabase, db}, {arg::kItem, it}, {arg::kKey, name}, {arg::kValue, value}}, [&] {
            QString previous;
            const int code = setRecord(db, it, name, value, &previous);
            if (code == 3)
                return ErrorBlock(QStringLiteral("库不存在错误！"));
            if (code == 4)
                return ErrorBlock(QStringLiteral("记录保存错误！"));
            const QString before =
                previous.isEmpty() ? QString() : tavo::OpenTag(name) + previous + tavo::CloseTag(name);
            switch (code) {
            case 0: return before + SuccessBlock(QStringLiteral("记录设定成功"));
            case 1: return before + SuccessBlock(QStringLiteral("记录创建成功"));
            case 2: return before + SuccessBlock(QStringLiteral("记录删除成功"));
            default: return before + SuccessBlock(QStringLiteral("项目记录创建"));
            }
        });
    const ReplyVerdict verdict = VerdictOf(reply);
    outcome.code = verdict.success() ? 0 : 1;
    // Text in front of the verdict is the old record. For <K>old</K> followed by the success block
    // the verdict is at 10, so the first 10 characters are searched for the element. At 0 there
    // was no old value, and previous stays as it is by default.
    if (outcome.code == 0 && verdict.at > 0)
        LeadingElement(reply.left(verdict.at), name, &outcome.previous);
    return outcome;
}

int FakeRvlStore::DeleteRecord(const QString& database, const QString& item, const QString& key)
{
    m_buffer.held = false;
    const QString db = tavo::TrimBlanks(database);
    const QString it = tavo::TrimBlanks(item);
    const QString name = TrimSpaces(key);
    return ChangeCode(exchange(cmd::kDeleteRecord, {{arg::kDatabase, db}, {arg::kItem, it}, {arg::kKey, name}}, [&] {
        // Deletion is a write of an empty value. Code 0 means the key was not there, and that
        // counts as success too, so deleting twice returns 0 both times.
        switch (setRecord(db, it, name, QString(), nullptr)) {
        case 0: return SuccessBlock(QStringLiteral("记录设定成功"));
        case 1:
        case 5: return SuccessBlock(QStringLiteral("记录创建成功"));
        case 2: return SuccessBlock(QStringLiteral("记录删除成功"));
        default: return ErrorBlock(QStringLiteral("记录设定错误！"));
        }
    }));
}

int FakeRvlStore::CreateDatabase(const QString& database)
{
    m_buffer.held = false;
    // The name is sent untrimmed and with an empty initial value. A name that already exists gives
    // 1.
    return ChangeCode(exchange(cmd::kCreateDatabase, {{arg::kDatabase, database}, {arg::kInitialValue, {}}},
                               [&] { return serveCreateDatabase(database); }));
}

int FakeRvlStore::CreateItem(const QString& database, const QString& item, const QString& initialValue)
{
    m_buffer.held = false;
    const QString db = tavo::TrimBlanks(database);
    const QString it = tavo::TrimBlanks(item);
    // The item and database names are trimmed, but the initial value is sent and stored as given.
    return ChangeCode(exchange(cmd::kCreateItem,
                               {{arg::kDatabase, db}, {arg::kItem, it}, {arg::kInitialValue, initialValue}},
                               [&] { return serveCreateItem(db, it, initialValue); }));
}

int FakeRvlStore::DeleteItem(const QString& database, const QString& item)
{
    m_buffer.held = false;
    const QString db = tavo::TrimBlanks(database);
    const QString it = tavo::TrimBlanks(item);
    return ChangeCode(exchange(cmd::kDeleteItem, {{arg::kDatabase, db}, {arg::kItem, it}},
                               [&] { return serveDeleteItem(db, it); }));
}

// Entry n of the item list. While the held list answers for this database and n, nothing is sent
// and the outcome of the first reply is reported again; otherwise the list is fetched anew.
QString FakeRvlStore::GetItemName(const QString& database, int n)
{
    const QStringList key{database};
    if (m_items.answers(n, key)) {
        m_lastRead = m_items.outcome;
        return m_items.entry(n);
    }
    m_items.startFor(key);
    const QString reply =
        exchange(cmd::kListItems, {{arg::kDatabase, database}}, [&] { return serveItemList(database); });
    // Takes in at most kItemEntries names. The outcome is worked out from the reply by itself, so
    // it does not depend on how many were kept.
    ReadList(reply, reply::kItemList, kItemEntries, m_items.entries);
    m_items.outcome = listOutcome(reply, reply::kItemList, database);
    m_lastRead = m_items.outcome;
    return m_items.entry(n);
}

QString FakeRvlStore::GetRecordName(const QString& database, const QString& item, int n)
{
    // Both names form the key, so a walk through another item of the same database starts a new
    // list.
    const QStringList key{database, item};
    if (m_records.answers(n, key)) {
        m_lastRead = m_records.outcome;
        return m_records.entry(n);
    }
    m_records.startFor(key);
    const QString reply = exchange(cmd::kListRecords, {{arg::kDatabase, database}, {arg::kItem, item}},
                                   [&] { return serveRecordList(database, item); });
    ReadList(reply, reply::kRecordList, kRecordEntries, m_records.entries);
    m_records.outcome = listOutcome(reply, reply::kRecordList, database);
    m_lastRead = m_records.outcome;
    return m_records.entry(n);
}

QString FakeRvlStore::GetDatabaseName(const QString& folder, const QString& pattern, int n)
{
    const QStringList key{folder, pattern};
    if (m_databaseNames.answers(n, key)) {
        m_lastRead = m_databaseNames.outcome;
        return m_databaseNames.entry(n);
    }
    m_databaseNames.startFor(key);
    const QString reply = exchange(cmd::kListDatabases, {{arg::kFolder, folder}, {arg::kFilePattern, pattern}},
                                   [&] { return serveDatabaseList(folder, pattern); });
    ReadList(reply, reply::kFileList, kDatabaseEntries, m_databaseNames.entries);
    // Goes straight to ListReplyOutcome, because a folder listing has no single database whose
    // absence could be checked.
    m_databaseNames.outcome = ListReplyOutcome(reply, reply::kFileList);
    m_lastRead = m_databaseNames.outcome;
    return m_databaseNames.entry(n);
}

QString FakeRvlStore::CheckDatabase(const QString& database, int functionCode)
{
    const QString reply =
        exchange(cmd::kCheckDatabase, {{arg::kDatabase, database}, {arg::kFunctionCode, QString::number(functionCode)}},
                 [&] { return serveCheck(database, functionCode); });
    const QString value = tavo::GetTagValue(reply, reply::kCheckResult);
    // A reply without a result returns -1 just like a missing database. Only m_lastRead tells the
    // two apart, as Failed and Missing.
    m_lastRead = value.isEmpty() ? ReadOutcome::Failed
                 : value == QStringLiteral("-1") ? ReadOutcome::Missing
                                                 : ReadOutcome::Found;
    return value.isEmpty() ? QStringLiteral("-1") : value;
}

// Turns a failed list into Missing when the database turns out not to exist. For that it may send
// a check request of its own.
ReadOutcome FakeRvlStore::listOutcome(const QString& reply, const QString& listTag, const QString& database)
{
    const ReadOutcome outcome = ListReplyOutcome(reply, listTag);
    if (outcome == ReadOutcome::Failed && databaseMissing(reply, database))
        return ReadOutcome::Missing;
    return outcome;
}

// The server gives this general message for several troubles, so only then is a size check sent to
// find the cause. If the check itself fails on the client's side, the answer is no and the outcome
// stays Failed.
bool FakeRvlStore::databaseMissing(const QString& reply, const QString& database)
{
    if (VerdictOf(reply).message != QStringLiteral("数据库操作错误"))
        return false;
    const QString check =
        exchange(cmd::kCheckDatabase, {{arg::kDatabase, database}, {arg::kFunctionCode, QStringLiteral("0")}},
                 [&] { return serveCheck(database, 0); });
    return !IsClientFailureReply(check) && tavo::GetTagValue(check, reply::kCheckResult) == QStringLiteral("-1");
}

QString FakeRvlStore::FindRecords(const QString& database, const QString& item, const QString& required,
                                  const QString& optional, const QString& excluded, int n)
{
    // From entry 2 on, the list held is used without comparing the arguments, so a walk has to
    // start with n at 1 to begin a new search. If the last search found nothing, a higher n sends
    // the request again.
    if (n >= 2 && !m_found.entries.isEmpty()) {
        m_lastRead = m_found.outcome;
        return m_found.entry(n);
    }
    m_found.clear();
    Args args{{arg::kDatabase, database}};
    // Empty parts are left out of the request and not sent as empty elements.
    if (!item.isEmpty())
        args.append({arg::kItem, item});
    if (!required.isEmpty())
        args.append({arg::kRequired, required});
    if (!optional.isEmpty())
        args.append({arg::kOptional, optional});
    if (!excluded.isEmpty())
        args.append({arg::kExcluded, excluded});
    const QString reply =
        exchange(cmd::kFindRecords, args, [&] { return serveKeySearch(database, item, required, optional, excluded); });
    ReadList(reply, reply::kRecordList, kRecordEntries, m_found.entries);
    m_found.outcome = ListReplyOutcome(reply, reply::kRecordList);
    m_lastRead = m_found.outcome;
    return m_found.entry(n);
}

QString FakeRvlStore::QueryRecords(const QString& database, const QString& item, const QString& conditions, int n)
{
    // Checks the database first, which costs one more request when no held list answers.
    return queryRecords(database, item, conditions, n, true);
}

QString FakeRvlStore::QueryKnownRecords(const QString& database, const QString& item, const QString& conditions,
                                        int n)
{
    // For a caller that knows the database is there: the query goes out without the size check.
    return queryRecords(database, item, conditions, n, false);
}

QString FakeRvlStore::queryRecords(const QString& database, const QString& item, const QString& conditions, int n,
                                   bool checkFirst)
{
    const QStringList key{database, item, conditions};
    if (m_queried.answers(n, key)) {
        m_lastRead = m_queried.outcome;
        return m_queried.entry(n);
    }
    m_queried.clear();
    // Sets both outcomes together, so that later entries of this list can report the same one.
    const auto settle = [this](ReadOutcome outcome) {
        m_queried.outcome = outcome;
        m_lastRead = outcome;
    };
    if (checkFirst) {
        const QString length = CheckDatabase(database, 0);
        // Only a size above 0 leads on to the query. Size 0 is an empty database, settled as Found
        // with no entries; -1 is Missing, and a failed check stays Failed.
        if (m_lastRead == ReadOutcome::Failed || tavo::Val(length) <= 0) {
            settle(m_lastRead == ReadOutcome::Failed ? ReadOutcome::Failed
                   : tavo::Val(length) < 0           ? ReadOutcome::Missing
                                                     : ReadOutcome::Found);
            return {};
        }
    }
    const QString db = tavo::TrimBlanks(database);
    const QString it = tavo::TrimBlanks(item);
    Args args{{arg::kDatabase, db}};
    if (!item.isEmpty())
        args.append({arg::kItem, it});
    // Null conditions are passed as an empty string, because exchange() takes a null raw part as
    // none at all. The logged request then still has one.
    const QString reply = exchange(cmd::kFieldQuery, args,
                                   [&] { return serveFieldQuery(db, it, conditions); }, conditions.isNull() ? QStringLiteral("") : conditions);
    m_queried.cut = ReadList(reply, reply::kRecordList, kRecordEntries, m_queried.entries);
    settle(ListReplyOutcome(reply, reply::kRecordList));
    // The key is kept only for a good reply, so after a failure the same call asks the server
    // again and does not repeat the failure from memory.
    if (m_queried.outcome == ReadOutcome::Found) {
        m_queried.key = key;
        m_queried.hasKey = true;
    }
    return m_queried.entry(n);
}

QString FakeRvlStore::FindRecordsInText(const QString& text, const QString& query, int n)
{
    // Searches the given text locally: no request is logged and m_lastRead stays as it was.
    return m_localQuery.find(text, query, n);
}

// ---- The file store and the server's clock ----

namespace {

QString SumText(qint64 sum)
{
    // Upper case matters, since DownloadFile compares the sums as text: 255 is FF.
    return QString::number(sum, 16).toUpper();
}

qint64 ByteSum(const QByteArray& bytes)
{
    qint64 sum = 0;
    // The cast is needed because char may be signed and 0xFF would then count as -1. The bytes 01
    // and FF add up to 256, which SumText writes as 100.
    for (const char c : bytes)
        sum += quint8(c);
    return sum;
}

// What the server's resolver refuses as a file name.
bool RefusedFileName(const QString& name)
{
    if (name.trimmed().isEmpty() || name.startsWith(QLatin1Char('\\')) || name.startsWith(QLatin1Char('/')) ||
        name.contains(QLatin1Char(':')))
        return true;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    static const QRegularExpression kSeparator(QStringLiteral(R"([\\/])"));
    for (const QString& part : name.split(kSeparator)) {
        // Only a whole part made of two dots is refused: x\..\y is turned down while a..b passes.
        if (part.trimmed() == QStringLiteral(".."))
            return true;
    }
    return false;
}

}  // namespace

void FakeRvlStore::putFile(const QString& name, const QByteArray& bytes)
{
    // Files share the key rule of the databases but live in a map of their own, so a file and a
    // database may have the same name. An older file of that name is replaced.
    m_files.insert(NameKey(name), {tavo::TrimBlanks(name), bytes});
}

std::optional<QByteArray> FakeRvlStore::file(const QString& name) const
{
    const auto it = m_files.find(NameKey(name));
    if (it == m_files.end())
        return std::nullopt;
    return it->second;
}

QStringList FakeRvlStore::fileNames() const
{
    QStringList names;
    // The names come in the order of their keys, each spelled as it was stored.
    for (const auto& entry : m_files)
        names.append(entry.first);
    return names;
}

QString FakeRvlStore::serveDownload(const QString& name) const
{
    if (RefusedFileName(name))
        return ErrorBlock(QStringLiteral("文件名错误"));
    const std::optional<QByteArray> bytes = file(name);
    if (!bytes)
        return ErrorBlock(QStringLiteral("文件不存在"));
    // The bytes 01 and FF are sent as 01FF, with length 2 and sum 100.
    return TaggedResult(arg::kFileContent, QString::fromLatin1(bytes->toHex().toUpper())) +
           TaggedResult(arg::kFileLength, QString::number(bytes->size())) +
           TaggedResult(arg::kFileSum, SumText(ByteSum(*bytes)));
}

QString FakeRvlStore::serveUpload(const QString& name, const QByteArray& bytes)
{
    if (RefusedFileName(name))
        return ErrorBlock(QStringLiteral("文件名错误"));
    putFile(name, bytes);
    return SuccessBlock(QStringLiteral("文件上传成功"));
}

int FakeRvlStore::DownloadFile(const QString& serverName, const QString& localName)
{
    const QString reply =
        exchange(cmd::kDownload, {{arg::kFileName, serverName}}, [&] { return serveDownload(serverName); });
    // Read as the core reads a server's reply: the content must match its
    // length and checksum before anything is written.
    const QString content = tavo::GetTagValueUnlimited(reply, arg::kFileContent);
    const QString length = tavo::GetTagValueUnlimited(reply, arg::kFileLength);
    const QString checksum = tavo::GetTagValueUnlimited(reply, arg::kFileSum);
    // The test for the tag sets an empty file apart from an error reply, since both give empty
    // content. Two digits make a byte, so an odd number of them can't be right.
    if (!reply.contains(tavo::OpenTag(arg::kFileContent)) || content.size() % 2 != 0)
        return -1;
    const QByteArray bytes = QByteArray::fromHex(content.toLatin1());
    // fromHex skips characters that are not hex digits, so 01ZZ gives 1 byte and the first test
    // finds 2 against 4.
    if (bytes.size() * 2 != content.size() || qint64(tavo::Val(length)) != bytes.size() ||
        checksum != SumText(ByteSum(bytes)))
        return -1;
    // QSaveFile puts its data in place only on commit, so a failure before that leaves an existing
    // local file as it was.
    QSaveFile out(localName);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return -1;
    return 0;
}

// Returns 1 when the local file does not exist or is not a file, and -1 when it can't be opened or
// the reply has no success mark. In the first two cases nothing is sent.
int FakeRvlStore::UploadFile(const QString& localName, const QString& serverName)
{
    const QFileInfo info(localName);
    if (!info.exists() || !info.isFile())
        return 1;
    QFile in(localName);
    if (!in.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = in.readAll();
    const QString reply = exchange(cmd::kUpload,
                                   {{arg::kFileName, serverName},
                                    {arg::kFileContent, QString::fromLatin1(bytes.toHex().toUpper())},
                                    {arg::kFileLength, QString::number(bytes.size())},
                                    {arg::kFileSum, SumText(ByteSum(bytes))}},
                                   [&] { return serveUpload(serverName, bytes); });
    m_buffer.held = false;
    return reply.contains(tavo::protocol::kSuccessMark) ? 0 : -1;
}

QDateTime FakeRvlStore::serverClock() const
{
    // A test fixes the clock by setting serverNow; until then the computer's own time is given.
    return serverNow.isValid() ? serverNow : QDateTime::currentDateTime();
}

QString FakeRvlStore::GetServerDate()
{
    const QString date = tavo::GetTagValue(exchange(cmd::kReadDate, {}, [&] {
                                               return TaggedResult(reply::kCurrentDate,
                                                                   serverClock().toString(QStringLiteral("yyyy-MM-dd")));
                                           }),
                                           reply::kCurrentDate);
    // A fixed clock moves on after each date or time request, even one answered by a script. With
    // 23:59:59 and a step of 1000, a date read followed by a time read gives the old day with
    // 00:00:00.
    if (serverNow.isValid())
        serverNow = serverNow.addMSecs(serverStepMs);
    return date;
}

QString FakeRvlStore::GetServerTime()
{
    const QString time = tavo::GetTagValue(exchange(cmd::kReadTime, {}, [&] {
                                               return TaggedResult(reply::kCurrentTime,
                                                                   serverClock().toString(QStringLiteral("HH:mm:ss")));
                                           }),
                                           reply::kCurrentTime);
    if (serverNow.isValid())
        serverNow = serverNow.addMSecs(serverStepMs);
    return time;
}

void FakeRvlStore::YieldEvents()
{
    // Runs no event loop. It counts the call and gives the test a place to act in the middle of a
    // longer operation.
    ++m_yields;
    if (onYield)
        onYield();
}

}  // namespace hostra
