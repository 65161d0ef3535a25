// The search commands 查找记录 and 字段查找.
#include "server/core/QueryCommands.h"

#include "server/core/CommandContext.h"
#include "server/core/CommandHandlers.h"
#include "server/store/RecordStore.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/protocol/ReplyBlocks.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace tavo {

namespace {

namespace arg = protocol::arg;

// The item's records lie after its first opening tag up to the first closing
// tag behind it (the end of the text when it has none). The cached text's tag
// index answers both searches when a record read has built it; else they scan,
// which for two lookups costs less than building it (the search walks the
// item's records anyway).
ItemRange CachedItemRange(const StoreText& text, const QString& item)
{
    if (item.isEmpty())
        return {true, 0, text.size()};
    const QString open = OpenTag(item);
    const qsizetype at = text.find(open, 0);
    if (at < 0)
        return {};
    const qsizetype begin = at + open.size();
    const qsizetype close = text.find(CloseTag(item), begin);
    return {true, begin, close >= 0 ? close : text.size()};
}

StoreScan ScanDatabase(RecordStore& store, const ResolvedPath& database, const QString& item, RecordTest& test,
                       const PieceSink& sink)
{
    if (!store.DatabaseExists(database))
        return {true, {}};
    // A file that cannot be read is searched as an empty text.
    const std::shared_ptr<const StoreText> text = store.ReadTextCached(database);
    if (!text)
        return {false, ScanRecords(QString(), FindItemRange(QString(), item), test, sink)};
    if (!text->holdsFrameMark())
        return {false, ScanRecords(text->text(), CachedItemRange(*text, item), test, sink)};
    // A text holding a reply's frame mark: the names it lists may hold one
    // ("<a<CmdID:1>" names a record "a<CmdID:1"), and so may the closing
    // message that names the last tag met. The list is made whole first and
    // handed on only without a mark.
    QStringList pieces;
    StoreScan scan{false, ScanRecords(text->text(), CachedItemRange(*text, item), test,
                                      [&pieces](const QString& piece) { pieces.append(piece); })};
    scan.refused = HoldsFrameMark(ScanClosingMessage(scan.outcome));
    for (const QString& piece : std::as_const(pieces))
        scan.refused = scan.refused || HoldsFrameMark(piece);
    if (!scan.refused) {
        for (const QString& piece : std::as_const(pieces))
            sink(piece);
    }
    return scan;
}

PieceSink SendTo(const CommandContext& ctx)
{
    return [&ctx](const QString& piece) { ctx.send(piece); };
}

}  // namespace

StoreScan RunFieldQuery(RecordStore& store, const ResolvedPath& database, const QString& item,
                        const QString& conditions, const PieceSink& sink)
{
    FieldQueryTest test(conditions);
    return ScanDatabase(store, database, item, test, sink);
}

StoreScan FindRecordsInItem(RecordStore& store, const ResolvedPath& database, const QString& item,
                            const QString& required, const QString& optional, const QString& excluded,
                            const PieceSink& sink)
{
    KeySetTest test(KeySets::read(required, optional, excluded));
    return ScanDatabase(store, database, item, test, sink);
}

// 查找记录: the engine's closing message goes out unchanged, errors included.
// A list that would hold a reply's frame mark is refused with the search's
// error, never sent.
void FindRecordsCommand(CommandContext& ctx)
{
    const QString database = ctx.name(arg::kDatabase);
    const StoreScan scan = FindRecordsInItem(ctx.store(), ctx.target(arg::kDatabase), ctx.name(arg::kItem), ctx.arg(arg::kRequired),
                                             ctx.arg(arg::kOptional), ctx.arg(arg::kExcluded), SendTo(ctx));
    if (scan.refused) {
        ctx.send(ErrorBlock(QStringLiteral("记录查找错误！")));
        ctx.logChannel(ctx.user() + QStringLiteral(":记录查找错误！"));
        return;
    }
    ctx.send(scan.databaseMissing ? DatabaseMissingBlock(database) : ScanClosingMessage(scan.outcome));
    if (scan.databaseMissing || ScanFailed(scan.outcome))
        ctx.logChannel(ctx.user() + QStringLiteral(":记录查找错误！"));
    else
        ctx.logChannel(ctx.user() + QStringLiteral(":查找记录") + ctx.arg(arg::kDatabase));
}

// 字段查找: any error of the engine is answered with the command's own error block.
void FieldQueryCommand(CommandContext& ctx)
{
    const StoreScan scan = RunFieldQuery(ctx.store(), ctx.target(arg::kDatabase), ctx.name(arg::kItem),
                                         ctx.arg(arg::kConditions), SendTo(ctx));
    if (scan.databaseMissing || scan.refused || ScanFailed(scan.outcome)) {
        ctx.send(ErrorBlock(QStringLiteral("记录查找错误！")));
        ctx.logChannel(ctx.user() + QStringLiteral(":记录查找错误！"));
        return;
    }
    ctx.send(ScanClosingMessage(scan.outcome));
    ctx.logChannel(ctx.user() + QStringLiteral(":字段查找记录") + ctx.arg(arg::kDatabase));
}

}  // namespace tavo
