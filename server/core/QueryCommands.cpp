// The search commands 查找记录 and 字段查找.
#include "server/core/QueryCommands.h"

#include "server/core/CommandContext.h"
#include "server/core/CommandHandlers.h"
#include "server/store/RecordStore.h"

namespace tavo {

namespace {

const QString kDatabaseTag = QStringLiteral("库文件名");
const QString kItemTag = QStringLiteral("项目名");
const QString kErrorMark = QStringLiteral("<ERROR>");

// The item's records lie after its first opening tag up to the first closing
// tag behind it (the end of the text when it has none). The cached text's tag
// index answers both searches without walking the file.
ItemRange IndexedItemRange(const StoreText& text, const QString& item)
{
    if (item.isEmpty())
        return {true, 0, text.size()};
    const QString open = OpenTag(item);
    const qsizetype at = text.indexOf(open);
    if (at < 0)
        return {};
    const qsizetype begin = at + open.size();
    const qsizetype close = text.indexOf(CloseTag(item), begin);
    return {true, begin, close >= 0 ? close : text.size()};
}

QString ScanDatabase(RecordStore& store, const QString& database, const QString& item, RecordTest& test,
                     const PieceSink& sink)
{
    if (database.isEmpty() || !store.DatabaseExists(database))
        return DatabaseMissingBlock(database);
    // A file that cannot be read is searched as an empty text.
    const std::shared_ptr<const StoreText> text = store.ReadTextCached(database);
    if (!text)
        return ScanClosingMessage(ScanRecords(QString(), FindItemRange(QString(), item), test, sink));
    return ScanClosingMessage(ScanRecords(text->text(), IndexedItemRange(*text, item), test, sink));
}

}  // namespace

QString RunFieldQuery(RecordStore& store, const QString& database, const QString& item, const QString& conditions,
                      const PieceSink& sink)
{
    FieldQueryTest test(conditions);
    return ScanDatabase(store, database, item, test, sink);
}

QString FindRecordsInItem(RecordStore& store, const QString& database, const QString& item, const QString& required,
                          const QString& optional, const QString& excluded, const PieceSink& sink)
{
    KeySetTest test(KeySets::read(required, optional, excluded));
    return ScanDatabase(store, database, item, test, sink);
}

// 查找记录: the engine's closing message goes out unchanged, errors included.
void proc_cmd14(CommandContext& ctx)
{
    const QString database = ctx.arg(kDatabaseTag);
    const QString result =
        FindRecordsInItem(ctx.store(), database, ctx.arg(kItemTag), ctx.arg(QStringLiteral("记录必选项")),
                          ctx.arg(QStringLiteral("记录任选项")), ctx.arg(QStringLiteral("记录排除项")),
                          [&ctx](const QString& piece) { ctx.send(piece); });
    ctx.send(result);
    if (result.contains(kErrorMark))
        ctx.stat_log(ctx.user() + QStringLiteral(":记录查找错误！"));
    else
        ctx.stat_log(ctx.user() + QStringLiteral(":查找记录") + database);
}

// 字段查找: any error of the engine is answered with the command's own error block.
void proc_cmd16(CommandContext& ctx)
{
    const QString database = ctx.arg(kDatabaseTag);
    const QString result =
        RunFieldQuery(ctx.store(), database, ctx.arg(kItemTag), ctx.arg(QStringLiteral("记录查询条件")),
                      [&ctx](const QString& piece) { ctx.send(piece); });
    ctx.send(FieldQueryReplyClosing(result));
    if (result.contains(kErrorMark))
        ctx.stat_log(ctx.user() + QStringLiteral(":记录查找错误！"));
    else
        ctx.stat_log(ctx.user() + QStringLiteral(":字段查找记录") + database);
}

}  // namespace tavo
