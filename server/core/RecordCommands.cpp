// The record commands: create, list, read, write, delete and replace records,
// the buffered read and the preparation of the read cache.
#include "server/core/CommandContext.h"
#include "server/core/CommandHandlers.h"
#include "server/store/RecordStore.h"
#include "shared/text/TimeStamp.h"

namespace tavo {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kDatabaseTag = QStringLiteral("库文件名");
const QString kItemTag = QStringLiteral("项目名");
const QString kKeyTag = QStringLiteral("记录");
const QString kValueTag = QStringLiteral("记录值");
const QString kValueEnd = QStringLiteral("</记录值>");
const QString kErrorMark = QStringLiteral("<ERROR>");

constexpr qsizetype kBufferedReadTail = 4000;

struct RecordArgs {
    QString database;
    QString item;
    QString key;
    QString value;
};

RecordArgs ReadArgs(const CommandContext& ctx)
{
    return {ctx.arg(kDatabaseTag), ctx.arg(kItemTag), ctx.arg(kKeyTag), {}};
}

// Reads 记录值 of a writing command. False when the request cannot be trusted
// to hold it: its closing tag is missing, or the request is too long for the
// lookup, which would read the value as empty and delete the record.
bool ReadValue(CommandContext& ctx, RecordArgs& args)
{
    if (!ctx.WaitForTag(kValueEnd))
        return false;
    if (ctx.request.size() >= kMaxLookupLength)
        return false;
    args.value = ctx.arg(kValueTag);
    return true;
}

void AnswerError(CommandContext& ctx, const QString& message)
{
    ctx.send(ErrorBlock(message));
    ctx.stat_log(ctx.user() + QLatin1Char(':') + message);
}

// What a record-writing command answers for each store code; the log words
// are the same for every command, the reply texts differ.
struct WriteAnswers {
    QString replaced;
    QString created;
    QString deleted;
    QString itemCreated;  // empty: answered like a created record
    QString noDatabase;
    QString writeFailed;
};

void Succeed(CommandContext& ctx, const QString& reply, const QString& logWord, const QString& database)
{
    ctx.send(SuccessBlock(reply));
    ctx.stat_log(ctx.user() + QLatin1Char(':') + logWord + database);
}

// The reply and log line for a store code (nothing for a code without one).
void AnswerWrite(CommandContext& ctx, const QString& database, int code, const WriteAnswers& a)
{
    switch (code) {
    case SetRecordResult::Replaced:
        Succeed(ctx, a.replaced, QStringLiteral("记录设定"), database);
        break;
    case SetRecordResult::ItemCreated:
        if (!a.itemCreated.isEmpty()) {
            Succeed(ctx, a.itemCreated, QStringLiteral("项目记录创建"), database);
            break;
        }
        [[fallthrough]];
    case SetRecordResult::Created:
        Succeed(ctx, a.created, QStringLiteral("记录创建"), database);
        break;
    case SetRecordResult::Deleted:
        Succeed(ctx, a.deleted, QStringLiteral("记录删除"), database);
        break;
    case SetRecordResult::NoDatabase:
        AnswerError(ctx, a.noDatabase);
        break;
    case SetRecordResult::WriteFailed:
        AnswerError(ctx, a.writeFailed);
        break;
    default:
        break;
    }
}

// 修改记录 and 替换记录.
void AnswerSetRecord(CommandContext& ctx, const RecordArgs& args, int code)
{
    AnswerWrite(ctx, args.database, code,
                {QStringLiteral("记录设定成功"), QStringLiteral("记录创建成功"), QStringLiteral("记录删除成功"),
                 QStringLiteral("项目记录创建"), QStringLiteral("库不存在错误！"), QStringLiteral("记录保存错误！")});
}

}  // namespace

QString MakeDatabaseDescription(const QString& user, const QDateTime& now,
                                const std::optional<QString>& initialValue)
{
    QString text = QStringLiteral("<库说明>\r\n    <创建人>") + user + QStringLiteral("</创建人>\r\n    <创建日期>") +
                   now.toString(QStringLiteral("MM-dd-yyyy")) + QStringLiteral("</创建日期>\r\n    <创建时间>") +
                   now.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("</创建时间>\r\n");
    if (initialValue)
        text += *initialValue + kCrLf;
    text += QStringLiteral("</库说明>");
    return text;
}

// 创建记录: creates a missing database first, then the record.
void proc_cmd9(CommandContext& ctx)
{
    RecordArgs args = ReadArgs(ctx);
    if (!ReadValue(ctx, args)) {
        AnswerError(ctx, QStringLiteral("记录增加错误！"));
        return;
    }
    RecordStore& store = ctx.store();
    if (!store.DatabaseExists(args.database))
        store.CheckDatabasePath(args.database, MakeDatabaseDescription(ctx.user(), TimeStampNow()));
    const int code = store.CreateRecordInFile(args.database, args.item, args.key, args.value);
    AnswerWrite(ctx, args.database, code,
                {QStringLiteral("记录修改成功"), QStringLiteral("记录增加成功"), QStringLiteral("记录删除成功"), QString(),
                 QStringLiteral("记录增加错误！"), QStringLiteral("记录增加错误！")});
}

// 记录清单: long lists reach the channel in pieces while they are built.
void proc_cmd10(CommandContext& ctx)
{
    const RecordArgs args = ReadArgs(ctx);
    const QString rest = ctx.store().ListRecordsInFile(args.database, args.item,
                                                       [&ctx](const QString& piece) { ctx.send(piece); });
    ctx.send(rest);
    if (rest.contains(kErrorMark))
        ctx.stat_log(ctx.user() + QStringLiteral(":数据库记录错误！"));
    else
        ctx.stat_log(ctx.user() + QStringLiteral(":记录清单") + args.database);
}

// 读取记录: the record's whole element, tags included, or the store's error block.
void proc_cmd11(CommandContext& ctx)
{
    const RecordArgs args = ReadArgs(ctx);
    const QString result = ctx.store().ReadRecordInFile(args.database, args.item, args.key);
    if (!result.isEmpty())
        ctx.send(result);
    if (result.contains(kErrorMark))
        ctx.stat_log(ctx.user() + QStringLiteral(":记录读取错误！"));
    else
        ctx.stat_log(ctx.user() + QStringLiteral(":读取记录:") + args.key);
}

// 修改记录: never creates the database; a missing item is created.
void proc_cmd12(CommandContext& ctx)
{
    RecordArgs args = ReadArgs(ctx);
    if (!ReadValue(ctx, args)) {
        AnswerError(ctx, QStringLiteral("记录保存错误！"));
        return;
    }
    const int code = ctx.store().SetRecordInFile(args.database, args.item, args.key, args.value);
    AnswerSetRecord(ctx, args, code);
}

// 删除记录
void proc_cmd13(CommandContext& ctx)
{
    const RecordArgs args = ReadArgs(ctx);
    const int code = ctx.store().SetRecordInFile(args.database, args.item, args.key, QString());
    AnswerWrite(ctx, args.database, code,
                {QStringLiteral("记录设定成功"), QStringLiteral("记录创建成功"), QStringLiteral("记录删除成功"), QString(),
                 QStringLiteral("记录设定错误！"), QStringLiteral("记录设定错误！")});
}

QString ReadRecordFromCache(CommandContext& ctx, const QString& database, const QString& item,
                            const QString& key)
{
    RecordStore& store = ctx.store();
    if (database.isEmpty() || !store.DatabaseExists(database))
        return ErrorBlock(QStringLiteral("数据库操作错误"));
    const std::shared_ptr<const StoreText> text = store.ReadTextCached(database);
    const QString notFound = ErrorBlock(QStringLiteral("没有找到记录"));
    if (!text)
        return notFound;

    // The search stays inside the item: from its opening tag to its closing tag.
    qsizetype boundStart = 0;
    qsizetype boundEnd = text->size();
    if (!item.isEmpty()) {
        boundStart = text->indexOf(OpenTag(item));
        if (boundStart < 0)
            return notFound;
        boundEnd = text->indexOf(CloseTag(item), boundStart + 1);
        if (boundEnd < 0)
            return notFound;
    }
    const qsizetype keyStart = text->indexOf(OpenTag(key), boundStart);
    if (keyStart < 0 || keyStart >= boundEnd)
        return notFound;
    const qsizetype keyEnd = text->indexOf(CloseTag(key), keyStart + 1);
    if (keyEnd < 0 || keyEnd >= boundEnd)
        return notFound;
    const qsizetype end = std::min(keyEnd + kBufferedReadTail, boundEnd);
    if (end <= keyStart)
        return notFound;
    ctx.send(text->text().mid(keyStart, end - keyStart));
    return {};
}

// 缓冲读取记录: a found record writes no log line.
void proc_cmd17(CommandContext& ctx)
{
    const RecordArgs args = ReadArgs(ctx);
    const QString error = ReadRecordFromCache(ctx, args.database, args.item, args.key);
    if (error.isEmpty())
        return;
    ctx.send(error);
    ctx.stat_log(ctx.user() + QStringLiteral(":记录读取错误！"));
}

// 替换记录: 修改记录 that also answers what the record held before.
void proc_cmd25(CommandContext& ctx)
{
    RecordArgs args = ReadArgs(ctx);
    if (!ReadValue(ctx, args)) {
        AnswerError(ctx, QStringLiteral("记录保存错误！"));
        return;
    }
    QString previous;
    const int code = ctx.store().SetRecordInFile(args.database, args.item, args.key, args.value, &previous);
    const bool success = code == SetRecordResult::Replaced || code == SetRecordResult::Created ||
                         code == SetRecordResult::Deleted || code == SetRecordResult::ItemCreated;
    if (success && !previous.isEmpty())
        ctx.send(OpenTag(args.key) + previous + CloseTag(args.key));
    AnswerSetRecord(ctx, args, code);
}

// 数据准备: answers at once, then loads the file into the read cache so the
// buffered reads that follow are served from memory.
void proc_cmd27(CommandContext& ctx)
{
    const QString database = ctx.arg(kDatabaseTag);
    ctx.send(SuccessBlock(QStringLiteral("缓冲读取")));
    ctx.stat_log(ctx.user() + QStringLiteral(":缓冲读取：") + database);
    ctx.store().ReadTextCached(database);
}

}  // namespace tavo
