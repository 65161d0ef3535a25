// The record commands: create, list, read, write, delete and replace records,
// the buffered read and the preparation of the read cache.
#include "server/core/CommandContext.h"
#include "server/core/CommandHandlers.h"
#include "server/core/DatabaseCommands.h"
#include "server/store/RecordStore.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/protocol/ReplyBlocks.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TimeStamp.h"

#include <optional>

namespace tavo {

namespace {

namespace arg = protocol::arg;

const QString kCrLf = QStringLiteral("\r\n");
const QString kValueEnd = CloseTag(arg::kValue);

// The record's address as the command takes it, its database resolved once
// for the policy and the store.
struct RecordArgs {
    QString database;
    ResolvedPath target;
    QString item;
    QString key;
};

RecordArgs ReadArgs(const CommandContext& ctx)
{
    return {ctx.name(arg::kDatabase), ctx.target(arg::kDatabase), ctx.name(arg::kItem), ctx.name(arg::kKey)};
}

void AnswerError(CommandContext& ctx, const QString& message)
{
    ctx.send(ErrorBlock(message));
    ctx.logChannel(ctx.user() + QLatin1Char(':') + message);
}

// What a record-writing command answers for each outcome and failure; the log
// words are the same for every command, the reply texts differ.
struct WriteAnswers {
    QString replaced;
    QString created;
    QString deleted;
    QString itemCreated;  // empty: answered like a created record
    QString noDatabase;
    QString saveFailed;   // a refused name or value, or a failed write
};

const WriteAnswers kSetAnswers = {QStringLiteral("记录设定成功"), QStringLiteral("记录创建成功"),
                                  QStringLiteral("记录删除成功"), QStringLiteral("项目记录创建"),
                                  protocol::compare::kNoDatabase, QStringLiteral("记录保存错误！")};
const WriteAnswers kCreateAnswers = {QStringLiteral("记录修改成功"), QStringLiteral("记录增加成功"),
                                     QStringLiteral("记录删除成功"), QString(),
                                     QStringLiteral("记录增加错误！"), QStringLiteral("记录增加错误！")};
const WriteAnswers kDeleteAnswers = {QStringLiteral("记录设定成功"), QStringLiteral("记录创建成功"),
                                     QStringLiteral("记录删除成功"), QString(),
                                     QStringLiteral("记录设定错误！"), QStringLiteral("记录设定错误！")};

// 记录值 of a writing command, or nothing (its save error answered) when the
// request cannot be trusted to hold it: its closing tag is missing, or the
// request is too long for the lookup, which would read the value as empty
// and delete the record.
std::optional<QString> TakeValue(CommandContext& ctx, const WriteAnswers& answers)
{
    if (!ctx.WaitForTag(kValueEnd) || ctx.request.size() >= kMaxLookupLength) {
        AnswerError(ctx, answers.saveFailed);
        return std::nullopt;
    }
    return ctx.arg(arg::kValue);
}

void Succeed(CommandContext& ctx, const QString& reply, const QString& logWord)
{
    ctx.send(SuccessBlock(reply));
    ctx.logChannel(ctx.user() + QLatin1Char(':') + logWord + ctx.arg(arg::kDatabase));
}

// The reply and log line of a write.
void AnswerWrite(CommandContext& ctx, const RecordWrite& write, const WriteAnswers& a)
{
    if (write.error == StoreError::NoDatabase) {
        AnswerError(ctx, a.noDatabase);
        return;
    }
    if (!write.ok()) {
        AnswerError(ctx, a.saveFailed);
        return;
    }
    switch (write.outcome) {
    case RecordOutcome::Replaced:
        Succeed(ctx, a.replaced, QStringLiteral("记录设定"));
        break;
    case RecordOutcome::ItemCreated:
        if (!a.itemCreated.isEmpty()) {
            Succeed(ctx, a.itemCreated, QStringLiteral("项目记录创建"));
            break;
        }
        [[fallthrough]];
    case RecordOutcome::Created:
        Succeed(ctx, a.created, QStringLiteral("记录创建"));
        break;
    case RecordOutcome::Deleted:
        Succeed(ctx, a.deleted, QStringLiteral("记录删除"));
        break;
    }
}

}  // namespace

// 创建记录: creates a missing database first, then the record.
void CreateRecordCommand(CommandContext& ctx)
{
    const RecordArgs args = ReadArgs(ctx);
    const std::optional<QString> value = TakeValue(ctx, kCreateAnswers);
    if (!value)
        return;
    RecordStore& store = ctx.store();
    if (store.DatabaseExists(args.target)) {
        AnswerWrite(ctx, store.CreateRecordInFile(args.target, args.item, args.key, *value), kCreateAnswers);
        return;
    }
    // A record the store would refuse leaves no new database behind.
    if (CheckRecordEdit(args.item, args.key, *value, RecordEditMode::Create) != StoreError::None) {
        AnswerError(ctx, kCreateAnswers.saveFailed);
        return;
    }
    // The new file is resolved anew: the name reaches it only now.
    store.CheckDatabasePath(args.database, MakeDatabaseDescription(ctx.user(), TimeStampNow()));
    AnswerWrite(ctx, store.CreateRecordInFile(args.database, args.item, args.key, *value), kCreateAnswers);
}

// 记录清单
void ListRecordsCommand(CommandContext& ctx)
{
    const RecordArgs args = ReadArgs(ctx);
    if (SendRecordList(ctx, args.item, ctx.store().ListRecordsInFile(args.target, args.item)))
        ctx.logChannel(ctx.user() + QStringLiteral(":记录清单") + ctx.arg(arg::kDatabase));
    else
        ctx.logChannel(ctx.user() + QStringLiteral(":数据库记录错误！"));
}

// 读取记录: the record's whole element, tags included, or the store's error.
void ReadRecordCommand(CommandContext& ctx)
{
    const RecordArgs args = ReadArgs(ctx);
    const StoreResult<QString> read = ctx.store().ReadRecordInFile(args.target, args.item, args.key);
    switch (read.error) {
    case StoreError::None:
        ctx.send(read.data + kCrLf);
        ctx.logChannel(ctx.user() + QStringLiteral(":读取记录:") + ctx.arg(arg::kKey));
        return;
    case StoreError::NoDatabase:
        ctx.send(ErrorBlock(QStringLiteral("数据库不存在")));
        break;
    case StoreError::ReadFailed:
    case StoreError::Refused:  // the record holds a reply's frame mark: never sent
        ctx.send(ErrorBlock(QStringLiteral("数据库操作错误")));
        break;
    default:
        ctx.send(ErrorBlock(QStringLiteral("没有找到记录或记录空")));
        break;
    }
    ctx.logChannel(ctx.user() + QStringLiteral(":记录读取错误！"));
}

// 修改记录: never creates the database; a missing item is created.
void SetRecordCommand(CommandContext& ctx)
{
    const RecordArgs args = ReadArgs(ctx);
    if (const std::optional<QString> value = TakeValue(ctx, kSetAnswers))
        AnswerWrite(ctx, ctx.store().SetRecordInFile(args.target, args.item, args.key, *value), kSetAnswers);
}

// 删除记录
void DeleteRecordCommand(CommandContext& ctx)
{
    const RecordArgs args = ReadArgs(ctx);
    AnswerWrite(ctx, ctx.store().DeleteRecordInFile(args.target, args.item, args.key), kDeleteAnswers);
}

// 缓冲读取记录: a found record writes no log line.
void BufferedReadCommand(CommandContext& ctx)
{
    const RecordArgs args = ReadArgs(ctx);
    const StoreResult<QString> stretch = ctx.store().ReadRecordFromCache(args.target, args.item, args.key);
    if (stretch.ok()) {
        ctx.send(stretch.data);
        return;
    }
    // A stretch holding a reply's frame mark is refused as a database fault,
    // never told as a record that is not there.
    const bool fault = stretch.error == StoreError::NoDatabase || stretch.error == StoreError::Refused;
    ctx.send(ErrorBlock(fault ? QStringLiteral("数据库操作错误") : QStringLiteral("没有找到记录")));
    ctx.logChannel(ctx.user() + QStringLiteral(":记录读取错误！"));
}

// 原记录值 as an element of the request itself, never text inside 记录值: the
// value (found as its own argument is found) is left out of the search, so a
// value holding the condition's tags neither hides a condition in a plain
// write nor becomes one.
struct ExpectedValue {
    TagLookup::Element element = TagLookup::Element::Absent;
    QString value;
};

ExpectedValue ExpectedValueOf(const CommandContext& ctx)
{
    const QString& text = ctx.request;
    const QString open = OpenTag(arg::kValue);
    const QString close = CloseTag(arg::kValue);
    const qsizetype a = text.indexOf(open);
    const qsizetype b = a < 0 ? -1 : text.indexOf(close);
    const TagLookup outside(a >= 0 && b >= a + open.size() ? text.left(a) + text.mid(b + close.size()) : text);
    return {outside.element(arg::kExpectedValue), outside.value(arg::kExpectedValue, !ctx.spec.largeRequest)};
}

// 替换记录: 修改记录 that also answers what the record held before. With
// 原记录值 it is a compare-and-set: the record is written only while it holds
// that value, and the answer tells the compare apart (its own success text,
// or its own error with the value that stands). Without the element the
// command answers as it always has.
void ReplaceRecordCommand(CommandContext& ctx)
{
    const RecordArgs args = ReadArgs(ctx);
    const std::optional<QString> value = TakeValue(ctx, kSetAnswers);
    if (!value)
        return;
    const ExpectedValue expected = ExpectedValueOf(ctx);
    const TagLookup::Element condition = expected.element;
    if (condition == TagLookup::Element::Unclosed) {
        // A condition cut short must never become an unconditional write.
        AnswerError(ctx, kSetAnswers.saveFailed);
        return;
    }
    const bool compared = condition == TagLookup::Element::Closed;
    // Either answers the value that stood, so neither writes over a value
    // holding a reply's frame mark (refused: 修改记录 mends it).
    const RecordWrite write =
        compared ? ctx.store().SetRecordInFileIf(args.target, args.item, args.key, *value, expected.value)
                 : ctx.store().ReplaceRecordInFile(args.target, args.item, args.key, *value);
    const bool answered = write.ok() || write.error == StoreError::Changed;
    if (answered && !write.previous.isEmpty()) {
        const QString key = ctx.arg(arg::kKey);
        ctx.send(OpenTag(key) + write.previous + CloseTag(key));
    }
    if (write.error == StoreError::Changed) {
        AnswerError(ctx, protocol::compare::kChanged);
        return;
    }
    if (!compared) {
        AnswerWrite(ctx, write, kSetAnswers);
        return;
    }
    WriteAnswers answers = kSetAnswers;
    answers.replaced = answers.created = answers.deleted = answers.itemCreated = protocol::compare::kWritten;
    AnswerWrite(ctx, write, answers);
}

// 数据准备: answers at once, then loads the file into the read cache so the
// buffered reads that follow are served from memory.
void PrepareCommand(CommandContext& ctx)
{
    ctx.send(SuccessBlock(QStringLiteral("缓冲读取")));
    ctx.logChannel(ctx.user() + QStringLiteral(":缓冲读取：") + ctx.arg(arg::kDatabase));
    ctx.store().ReadTextCached(ctx.target(arg::kDatabase));
}

}  // namespace tavo
