#include "server/core/ServerAccessPolicy.h"

#include "server/core/CommandContext.h"
#include "server/core/LoginCommand.h"
#include "server/core/ServerConfig.h"
#include "server/store/RecordStore.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/protocol/ReplyBlocks.h"
#include "shared/text/ElementWalker.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QList>

namespace tavo {

namespace {

namespace arg = protocol::arg;

const QString kRightsField = QStringLiteral("岗位码");
const QString kLogFolder = QStringLiteral("LOG.REC");

bool SamePath(const QString& a, const QString& b)
{
    return !a.isEmpty() && !b.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// The path lies inside the folder (not the folder itself).
bool Under(const QString& path, const QString& folder)
{
    return !folder.isEmpty() && path.size() > folder.size() && path.at(folder.size()) == QLatin1Char('/')
        && path.startsWith(folder, Qt::CaseInsensitive);
}

// The protected files' real paths ("" where a name does not resolve).
struct ProtectedPaths {
    QString userDatabase;
    QString userBak;
    QStringList settings;  // TAVO.CFG and the file the settings came from
    QString logFolder;     // LOG.REC

    ProtectedPaths(const RecordStore& store, const ServerConfig& config)
    {
        const PathResolver& resolver = store.resolver();
        const ResolvedPath user = resolver.resolve(TrimSpaces(config.userDatabase()));
        if (user.ok) {
            userDatabase = user.path;
            userBak = user.folder() + QLatin1Char('/') + RecordStore::MakeBakName(user.fileName());
        }
        const ResolvedPath cfg = resolver.resolve(ServerConfig::kDefaultFileName);
        if (cfg.ok)
            settings.append(cfg.path);
        if (!config.cfgfile.isEmpty()) {
            if (QDir::isAbsolutePath(config.cfgfile)) {
                const QFileInfo info(config.cfgfile);
                const QString real = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(config.cfgfile);
                if (resolver.isInside(real))
                    settings.append(real);
            } else if (const ResolvedPath named = resolver.resolve(config.cfgfile); named.ok) {
                settings.append(named.path);
            }
        }
        const ResolvedPath log = resolver.resolve(kLogFolder);
        if (log.ok)
            logFolder = log.path;
    }

    bool closed(const QString& path) const
    {
        if (SamePath(path, userBak) || SamePath(path, logFolder) || Under(path, logFolder))
            return true;
        for (const QString& s : settings) {
            if (SamePath(path, s))
                return true;
        }
        return false;
    }

    // A folder whose move or removal would take a protected file with it.
    bool holdsProtected(const QString& path) const
    {
        if (Under(userDatabase, path) || Under(userBak, path) || Under(logFolder, path))
            return true;
        for (const QString& s : settings) {
            if (Under(s, path))
                return true;
        }
        return false;
    }
};

enum class Kind { Open, UserDatabase, Closed };

// What the name reaches: the resolver's real path decides.
Kind Classify(const RecordStore& store, const ProtectedPaths& guarded, const QString& name, bool moves)
{
    const ResolvedPath target = store.resolver().resolve(name);
    if (!target.ok)
        return Kind::Open;
    if (guarded.closed(target.path) || (moves && guarded.holdsProtected(target.path)))
        return Kind::Closed;
    return SamePath(target.path, guarded.userDatabase) ? Kind::UserDatabase : Kind::Open;
}

// "%1", "%2" of the pattern replaced by the names, in one pass (a name that
// holds "%2" stays as it is).
QString Filled(const QString& pattern, const QStringList& names)
{
    QString out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern.at(i) == QLatin1Char('%') && i + 1 < pattern.size()) {
            const int n = pattern.at(i + 1).digitValue();
            if (n >= 1 && n <= names.size()) {
                out += names.at(n - 1);
                ++i;
                continue;
            }
        }
        out += pattern.at(i);
    }
    return out;
}

// The command's own refusal: its error block and its failure log line.
bool Refuse(CommandContext& ctx)
{
    const QStringList names = ctx.fileArguments();
    ctx.send(ErrorBlock(Filled(ctx.spec.refusal, names)));
    ctx.logChannel(ctx.user() + QLatin1Char(':') + Filled(ctx.spec.refusalLog, names));
    return false;
}

// The operator's own record of 操作员定义, as the request names it, when the
// store's lookup of that key reaches exactly that record.
bool OwnRecord(CommandContext& ctx, const QString& database, OperatorRecord& record)
{
    if (ctx.name(arg::kItem) != kOperatorItem || ctx.name(arg::kKey) != ctx.user())
        return false;
    record = FindOperator(ctx.store(), database, ctx.user());
    return record.found && record.storeReachesIt;
}

bool PermitOnUserDatabase(CommandContext& ctx, const CommandSpec& spec)
{
    const OperatorRecord self = FindOperator(ctx.store(), ctx.config().userDatabase(), ctx.user());
    if (self.found && GetTagValue(self.value, kRightsField).contains(kUserAdminRight))
        return true;

    const QString database = ctx.name(arg::kDatabase);
    OperatorRecord own;
    switch (spec.userDatabase) {
    case UserDatabaseRule::OwnRecordRead:
        if (OwnRecord(ctx, database, own))
            return true;
        break;
    case UserDatabaseRule::OwnRecordStretch:
        // The record alone: what follows it belongs to other operators.
        if (OwnRecord(ctx, database, own)) {
            ctx.send(OpenTag(ctx.user()) + own.value + CloseTag(ctx.user()));
            return false;
        }
        break;
    case UserDatabaseRule::OwnPasswordWrite:
        if (OwnRecord(ctx, database, own) && OnlyPasswordChanges(own.value, ctx.arg(arg::kValue)))
            return true;
        break;
    default:
        break;
    }
    return Refuse(ctx);
}

bool IsLineSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// A record value as a list of its top-level elements (name, content) and of
// the other text between them (name empty), blanks and line breaks between
// them left out. Text from an element that is never closed (or has no name)
// on is taken as other text.
struct Piece {
    QString name;
    QString text;
    bool operator==(const Piece&) const = default;
};

QList<Piece> Pieces(const QString& value)
{
    QList<Piece> pieces;
    const auto addText = [&](qsizetype from, qsizetype to) {
        while (from < to && IsLineSpace(value.at(from)))
            ++from;
        if (from < to)
            pieces.append({QString(), value.mid(from, to - from).trimmed()});
    };
    qsizetype last = 0;
    const qsizetype stop = ForEachElement(value, {}, [&](const Element& e) {
        if (e.name.isEmpty())
            return false;
        addText(last, e.start);
        pieces.append({e.name.toString(), value.mid(e.valueStart, e.valueEnd - e.valueStart)});
        last = e.end;
        return true;
    });
    addText(last, stop);
    addText(stop, value.size());
    return pieces;
}

}  // namespace

bool OnlyPasswordChanges(const QString& oldValue, const QString& newValue)
{
    QList<Piece> before = Pieces(oldValue);
    QList<Piece> after = Pieces(newValue);
    if (after.isEmpty())
        return false;
    for (const Piece& piece : after) {
        if (piece.name == arg::kPassword
            && (piece.text.contains(QLatin1Char('<')) || piece.text.contains(QLatin1Char('>'))))
            return false;
    }
    const auto isPassword = [](const Piece& piece) { return piece.name == arg::kPassword; };
    before.removeIf(isPassword);
    after.removeIf(isPassword);
    return before == after;
}

bool ServerAccessPolicy::permit(CommandContext& ctx, const CommandSpec& spec)
{
    if (spec.fileArguments.isEmpty())
        return true;
    RecordStore& store = ctx.store();
    const ProtectedPaths guarded(store, ctx.config());
    bool userDatabase = false;
    for (const QString& tag : spec.fileArguments) {
        switch (Classify(store, guarded, ctx.name(tag), spec.movesFiles)) {
        case Kind::Closed:
            return Refuse(ctx);
        case Kind::UserDatabase:
            userDatabase = true;
            break;
        case Kind::Open:
            break;
        }
    }
    if (!userDatabase)
        return true;
    if (spec.userDatabase == UserDatabaseRule::Closed)
        return Refuse(ctx);
    return PermitOnUserDatabase(ctx, spec);
}

AccessPolicy& StandardAccessPolicy()
{
    static ServerAccessPolicy policy;
    return policy;
}

}  // namespace tavo
