// What a command handler works with: its channel, the request text, its row
// of the command table, and the server's store, configuration and log. The
// context is the command's edge: it reads the arguments and normalises the
// names the command is sent, once, for the policy and the handler alike.
// The request is scanned for its tags once (TagLookup, made by the
// dispatcher for the command word and serial); every argument is read from
// that scan.
#pragma once

#include "server/core/CommandTable.h"
#include "server/core/ServerChannel.h"
#include "server/core/ServerCore.h"
#include "server/store/PathResolver.h"
#include "server/store/StoreResult.h"
#include "shared/text/TaggedText.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace tavo {

class CommandContext {
public:
    // tags: the request's scan; it must outlive the context.
    CommandContext(ServerCore& server, int number, QString& request, const CommandSpec& spec,
                   const TagLookup& tags);

    ServerCore& server;
    ServerChannel& channel;
    QString& request;  // from "<命令>" to the end of the request, blanks trimmed
    const CommandSpec& spec;

    RecordStore& store() const { return server.store(); }
    ServerConfig& config() const { return server.config(); }
    ServerLog& log() const { return server.log(); }
    const QString& user() const { return channel.userName; }

    // An argument as sent; "" when its tag is missing.
    QString arg(const QString& tag) const;
    // Whether the request holds that argument's element (an optional one).
    TagLookup::Element element(const QString& tag) const { return tags().element(tag); }
    // A name argument (database, file, folder, item or key) as the command
    // takes it (its row's NameForm).
    QString name(const QString& tag) const;
    // The row's file arguments as sent, in order.
    QStringList fileArguments() const;
    // A name argument (as name() gives it) resolved by the store's resolver,
    // once per request: the access policy and the handler look at the same
    // real path, and the store is handed it instead of the name. It is the
    // file as the request began; a handler that creates or moves files
    // resolves what it names afterwards anew.
    ResolvedPath target(const QString& tag) const;

    void send(const QString& text) const { server.SendToChannel(channel.number, text); }
    void sendHex(const QString& block) const { server.SendHexBlock(channel.number, block); }
    // A line on the channel's status list.
    void logChannel(const QString& text) const;

    // Makes sure the request holds the closing tag of a long argument, taking
    // buffered text of the channel while there is some. Requests are taken
    // whole, so this ends at once; false when the tag is still missing.
    bool WaitForTag(const QString& closingTag);

private:
    // The scan of the request as it is now: the dispatcher's, or a new one
    // once WaitForTag has added text.
    const TagLookup& tags() const;

    const TagLookup& m_requestTags;
    mutable std::optional<TagLookup> m_grownTags;
    mutable QList<std::pair<QString, ResolvedPath>> m_targets;  // by tag
};

// A list reply in pieces: "<tag>" CRLF and the entries one per line; every
// time the text reaches kListPieceChars it is sent. Returns the rest, closed by
// "</tag>" CRLF, for the caller to send (with whatever follows it).
QString SendListPieces(const CommandContext& ctx, const QString& tag, const QStringList& entries);
inline constexpr qsizetype kListPieceChars = 16385;

// The reply of 记录清单 and 用户清单, sent: the keys as the list "<记录清单>",
// then the error block "项目没有记录" when nothing is listed in an existing
// item (or file), or "指定的项目不存在" after the empty list when the item is
// missing; only the error block "数据库操作错误" when the database is. A file
// that cannot be read lists as an empty one. False when the reply ends in an
// error.
bool SendRecordList(const CommandContext& ctx, const QString& item, const StoreResult<QStringList>& list);

}  // namespace tavo
