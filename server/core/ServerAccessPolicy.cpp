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

#include <algorithm>
#include <chrono>

namespace tavo {

namespace {

namespace arg = protocol::arg;

const QString kRightsField = QStringLiteral("岗位码");
const QString kLogFolder = QStringLiteral("LOG.REC");

bool SamePath(const QString& a, const QString& b)
{
    // Letter case is compared code unit by code unit: texts of other lengths differ.
    return !a.isEmpty() && a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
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

// Nanoseconds since the epoch, as file times count them.
qint64 NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool SameFolderState(const FileStat& a, const FileStat& b)
{
    return a.isDir && b.isDir && a.device == b.device && a.inode == b.inode && a.mtimeNs == b.mtimeNs
        && a.ctimeNs == b.ctimeNs;
}

// A folder's times are stamped at the file system's granularity: the clock
// tick (at most 10 ms) where they carry fractions of a second, else whole
// seconds (two on FAT). A second change within the same stamp would go
// unseen, so a snapshot whose folders changed within this time of it is not
// kept.
qint64 StampMargin(const FileStat& st)
{
    constexpr qint64 kSecond = 1000000000;
    const bool wholeSeconds = st.mtimeNs % kSecond == 0 && st.ctimeNs % kSecond == 0;
    return wholeSeconds ? 2 * kSecond : kSecond / 10;
}

}  // namespace

// The protected paths, worked out once and kept while nothing they depend on
// changes. A name's resolution depends on the entries of the folders it
// looked into (the working folder and each existing folder on the way), and
// an entry added, removed or renamed in a folder changes the folder's
// modification and change times: one stat per such folder and request shows
// whether the paths still hold. A resolution that follows a symbolic link (or
// is refused because of one) depends on more than that and is worked out for
// every request. The configuration file's real path (the settings name it
// as an absolute path) is taken once, at the first request after start-up or
// after the settings name another file.
class ServerAccessPolicy::Guard {
public:
    explicit Guard(Clock clock) : m_clock(clock ? std::move(clock) : Clock(&NowNs)) {}

    const ProtectedPaths& paths(RecordStore& store, const ServerConfig& config)
    {
        const QString userSetting = config.userDatabase();
        if (&store != m_store || store.resolver().workDir() != m_workDir || userSetting != m_userSetting
            || config.cfgfile != m_cfgfile) {
            m_store = &store;
            m_workDir = store.resolver().workDir();
            m_userSetting = userSetting;
            m_cfgfile = config.cfgfile;
            m_cfgReal = ConfigFileRealPath(store.resolver(), config.cfgfile);
            m_kept = false;
            m_folders = {store.resolver().workDir()};
            m_stats.clear();
        }
        // Taken before the folders are looked at, so that a change made after
        // these stats carries a later time than any of them.
        const qint64 startedNs = m_clock();
        QList<FileStat> current;
        current.reserve(m_folders.size());
        for (const QString& folder : m_folders)
            current.append(store.fileSystem().stat(folder));
        if (m_kept && Unchanged(current))
            return m_paths;

        QStringList folders;
        bool keep = build(store.resolver(), folders);
        keep = keep && folders == m_folders;  // else the stats belong to other folders
        for (const FileStat& st : current)
            keep = keep && st.isDir && startedNs - std::max(st.mtimeNs, st.ctimeNs) >= StampMargin(st);
        m_kept = keep;
        m_folders = folders;
        m_stats = current;
        return m_paths;
    }

private:
    static QString ConfigFileRealPath(const PathResolver& resolver, const QString& cfgfile)
    {
        if (cfgfile.isEmpty() || !QDir::isAbsolutePath(cfgfile))
            return {};
        const QFileInfo info(cfgfile);
        const QString real = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(cfgfile);
        return resolver.isInside(real) ? real : QString();
    }

    bool Unchanged(const QList<FileStat>& current) const
    {
        if (current.size() != m_stats.size())
            return false;
        for (qsizetype i = 0; i < current.size(); ++i) {
            if (!SameFolderState(current.at(i), m_stats.at(i)))
                return false;
        }
        return true;
    }

    // Resolves the protected names into m_paths and lists the folders the
    // resolutions looked into; false when the result may not be kept.
    bool build(const PathResolver& resolver, QStringList& folders)
    {
        const QString& root = resolver.workDir();
        folders = {root};
        bool keep = true;
        const auto resolve = [&](const QString& name) {
            const ResolvedPath r = resolver.resolve(name);
            if (!r.ok) {
                // A name refused as written stays refused; one refused for
                // where a link leads may not be.
                keep = keep && PathResolver::SplitName(name).isEmpty();
                return r;
            }
            if (r.viaLink) {
                keep = false;
                return r;
            }
            // Each existing component was looked up in the folder before it;
            // the first missing one too.
            const QStringList parts = r.path.mid(root.size() + 1).split(QLatin1Char('/'));
            const qsizetype looked = std::min<qsizetype>(parts.size() - r.missing, parts.size() - 1);
            QString folder = root;
            for (qsizetype i = 0; i < looked; ++i) {
                folder += QLatin1Char('/') + parts.at(i);
                if (!folders.contains(folder))
                    folders.append(folder);
            }
            return r;
        };

        ProtectedPaths paths;
        const ResolvedPath user = resolve(TrimSpaces(m_userSetting));
        if (user.ok) {
            paths.userDatabase = user.path;
            paths.userBak = user.folder() + QLatin1Char('/') + RecordStore::MakeBakName(user.fileName());
        }
        if (const ResolvedPath cfg = resolve(ServerConfig::kDefaultFileName); cfg.ok)
            paths.settings.append(cfg.path);
        if (!m_cfgReal.isEmpty()) {
            paths.settings.append(m_cfgReal);
        } else if (!m_cfgfile.isEmpty() && !QDir::isAbsolutePath(m_cfgfile)) {
            if (const ResolvedPath named = resolve(m_cfgfile); named.ok)
                paths.settings.append(named.path);
        }
        if (const ResolvedPath log = resolve(kLogFolder); log.ok)
            paths.logFolder = log.path;
        m_paths = paths;
        return keep;
    }

    Clock m_clock;
    const RecordStore* m_store = nullptr;
    QString m_workDir;
    QString m_userSetting;  // as the settings hold it
    QString m_cfgfile;
    QString m_cfgReal;
    ProtectedPaths m_paths;
    QStringList m_folders;   // the folders the paths were resolved in
    QList<FileStat> m_stats; // their stats, taken just before
    bool m_kept = false;     // false: resolved again at the next request
};

namespace {

enum class Kind { Open, UserDatabase, Closed };

// What the name reaches: the resolver's real path decides.
Kind Classify(const ProtectedPaths& guarded, const ResolvedPath& target, bool moves)
{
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
        // The record alone: what follows it belongs to other operators. A
        // value holding a reply's frame mark (a file edited by other means)
        // is never sent.
        if (OwnRecord(ctx, database, own)) {
            if (HoldsFrameMark(own.value))
                ctx.send(ErrorBlock(QStringLiteral("数据库操作错误")));
            else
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

ServerAccessPolicy::ServerAccessPolicy(Clock clock) : m_guard(std::make_unique<Guard>(std::move(clock))) {}

ServerAccessPolicy::~ServerAccessPolicy() = default;

bool ServerAccessPolicy::permit(CommandContext& ctx, const CommandSpec& spec)
{
    if (spec.fileArguments.isEmpty())
        return true;
    const ProtectedPaths& guarded = m_guard->paths(ctx.store(), ctx.config());
    bool userDatabase = false;
    for (const QString& tag : spec.fileArguments) {
        switch (Classify(guarded, ctx.target(tag), spec.movesFiles)) {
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


}  // namespace tavo
