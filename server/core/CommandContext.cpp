/*
 * Gives a command handler its view of one request: tag values are read from the request text by
 * the rules in the command's spec, and file names are resolved through the store. The list senders
 * below build on the context's send and share one piecewise format.
 */
#include "server/core/CommandContext.h"

#include "server/core/ServerLog.h"
#include "server/store/RecordStore.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/protocol/ReplyBlocks.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace tavo {

CommandContext::CommandContext(ServerCore& server, int number, QString& request, const CommandSpec& spec)
    : server(server), channel(server.channel(number)), request(request), spec(spec)
{
}

QString CommandContext::arg(const QString& tag) const
{
    return spec.largeRequest ? GetTagValueUnlimited(request, tag) : GetTagValue(request, tag);
}

QString CommandContext::name(const QString& tag) const
{
    QString value = arg(tag);
    return spec.names == NameForm::Trimmed ? TrimSpaces(value) : value;
}

QStringList CommandContext::fileArguments() const
{
    QStringList names;
    for (const QString& tag : spec.fileArguments)
        names.append(arg(tag));
    return names;
}

// Resolves each tag once and keeps the result, so later calls return the same path even if the
// request text has grown since. Call WaitForTag first when the tag may still be arriving.
ResolvedPath CommandContext::target(const QString& tag) const
{
    for (const auto& [known, resolved] : m_targets) {
        if (known == tag)
            return resolved;
    }
    m_targets.append({tag, store().resolve(name(tag))});
    return m_targets.last().second;
}

void CommandContext::logChannel(const QString& text) const
{
    server.log().logChannel(channel.number, text);
}

// Appends to the caller's own request text, so on false the pieces taken so far stay in it.
bool CommandContext::WaitForTag(const QString& closingTag)
{
    while (!request.contains(closingTag)) {
        const QString piece = server.TakeChannelText(channel.number);
        if (piece.isEmpty())
            return false;
        request += piece;
    }
    return true;
}

// Returns the last piece unsent, so the caller can join more text to it. The size is checked after
// a whole entry, so entries are never split and a piece may exceed the limit.
QString SendListPieces(const CommandContext& ctx, const QString& tag, const QStringList& entries)
{
    QString piece = ListOpening(tag);
    for (const QString& entry : entries) {
        piece += entry;
        piece += QLatin1String("\r\n");
        if (piece.size() >= kListPieceChars) {
            ctx.send(piece);
            piece.clear();
        }
    }
    piece += ListClosing(tag);
    return piece;
}

bool SendRecordList(const CommandContext& ctx, const QString& item, const StoreResult<QStringList>& list)
{
    const QString& tag = protocol::reply::kRecordList;
    switch (list.error) {
    case StoreError::None:
        if (list.data.isEmpty())
            break;
        ctx.send(SendListPieces(ctx, tag, list.data));
        return true;
    case StoreError::ReadFailed:
        // Without an item name, a failed read is answered as a list without records, not as a
        // missing item.
        if (item.isEmpty())
            break;
        [[fallthrough]];
    case StoreError::ItemNotFound:
        ctx.send(SendListPieces(ctx, tag, {}) + ErrorBlock(QStringLiteral("指定的项目不存在")));
        return false;
    default:
        ctx.send(ErrorBlock(QStringLiteral("数据库操作错误")));
        return false;
    }
    ctx.send(SendListPieces(ctx, tag, {}) + ErrorBlock(QStringLiteral("项目没有记录")));
    return false;
}

}  // namespace tavo
