#include "server/core/ServerAccessPolicy.h"

#include "server/core/CommandContext.h"
#include "server/core/LoginCommand.h"
#include "server/core/ServerConfig.h"
#include "server/store/RecordStore.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QList>

namespace tavo {

namespace {

const QString kDatabaseTag = QStringLiteral("库文件名");
const QString kItemTag = QStringLiteral("项目名");
const QString kKeyTag = QStringLiteral("记录");
const QString kValueTag = QStringLiteral("记录值");
const QString kRightsField = QStringLiteral("岗位码");
const QString kPasswordField = QStringLiteral("密码");

// Command numbers (proc_cmd<n>).
enum : int {
    kUserList = 1, kLogin = 2, kLogOff = 3, kCreateDatabase = 4, kDeleteDatabase = 5, kCreateItem = 6,
    kDeleteItem = 7, kListItems = 8, kCreateRecord = 9, kListRecords = 10, kReadRecord = 11, kSetRecord = 12,
    kDeleteRecord = 13, kFindRecords = 14, kCheckDatabase = 15, kFieldQuery = 16, kBufferedRead = 17,
    kListDatabases = 18, kTime = 19, kDate = 20, kDownload = 21, kUpload = 22, kPeerAddress = 23,
    kUserFileName = 24, kReplaceRecord = 25, kRenameFile = 26, kPrepare = 27, kCopyFile = 28,
};

// What an operator holding 用户管理 may do with the user database.
bool IsAdminCommand(int number)
{
    switch (number) {
    case kCreateItem: case kListItems: case kCreateRecord: case kListRecords: case kReadRecord:
    case kSetRecord: case kDeleteRecord: case kFindRecords: case kCheckDatabase: case kFieldQuery:
    case kBufferedRead: case kReplaceRecord: case kPrepare:
        return true;
    default:
        return false;
    }
}

// Arguments as the handlers may read them, also from a request beyond the
// lookup's length limit (an upload).
QString Arg(const CommandContext& ctx, const QString& tag)
{
    return GetTagValueUnlimited(ctx.request, tag);
}

using tavo::TrimSpaces;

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
        const ResolvedPath log = resolver.resolve(QStringLiteral("LOG.REC"));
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

// Every spelling a handler may make of the name: as sent, and without the
// blanks around it.
Kind Classify(const RecordStore& store, const ProtectedPaths& guarded, const QString& name, bool moves)
{
    QStringList spellings{name};
    for (const QString& s : {TrimSpaces(name), TrimBlanks(name)}) {
        if (!spellings.contains(s))
            spellings.append(s);
    }
    Kind kind = Kind::Open;
    for (const QString& spelling : spellings) {
        const ResolvedPath target = store.resolver().resolve(spelling);
        if (!target.ok)
            continue;
        if (guarded.closed(target.path) || (moves && guarded.holdsProtected(target.path)))
            return Kind::Closed;
        if (SamePath(target.path, guarded.userDatabase))
            kind = Kind::UserDatabase;
    }
    return kind;
}

// The command's own refusal: its error block and its failure log line.
bool Refuse(CommandContext& ctx, int number)
{
    QString reply;
    QString log;
    switch (number) {
    case kCreateDatabase:
        reply = QStringLiteral("数据库文件名非法！");
        log = QStringLiteral("数据库文件名非法，创建失败！");
        break;
    case kDeleteDatabase:
        reply = log = QStringLiteral("数据库无法删除！");
        break;
    case kCreateItem:
        reply = QStringLiteral("数据库不存在错误！");
        log = QStringLiteral("创建错误！");
        break;
    case kDeleteItem:
        reply = QStringLiteral("数据库不存在错误！");
        log = QStringLiteral("删除错误！");
        break;
    case kListItems:
        reply = QStringLiteral("数据库操作错误");
        log = QStringLiteral("数据库错误！");
        break;
    case kCreateRecord:
        reply = log = QStringLiteral("记录增加错误！");
        break;
    case kListRecords:
        reply = QStringLiteral("数据库操作错误");
        log = QStringLiteral("数据库记录错误！");
        break;
    case kReadRecord:
    case kBufferedRead:
        reply = QStringLiteral("数据库操作错误");
        log = QStringLiteral("记录读取错误！");
        break;
    case kSetRecord:
    case kReplaceRecord:
        reply = log = QStringLiteral("记录保存错误！");
        break;
    case kDeleteRecord:
        reply = log = QStringLiteral("记录设定错误！");
        break;
    case kFindRecords:
        reply = QStringLiteral("数据库") + Arg(ctx, kDatabaseTag) + QStringLiteral("不存在");
        log = QStringLiteral("记录查找错误！");
        break;
    case kCheckDatabase:
        reply = log = QStringLiteral("数据库访问异常错误！");
        break;
    case kFieldQuery:
        reply = log = QStringLiteral("记录查找错误！");
        break;
    case kListDatabases:
        reply = QStringLiteral("操作错误");
        log = QStringLiteral("路径或库名错误！");
        break;
    case kDownload:
        reply = QStringLiteral("访问错误");
        log = QStringLiteral("不能下载文件！");
        break;
    case kUpload:
        reply = QStringLiteral("文件名错误");
        log = QStringLiteral("文件上传失败！");
        break;
    case kRenameFile:
        reply = QStringLiteral("换名失败！");
        log = QStringLiteral("文件更名失败：") + Arg(ctx, QStringLiteral("源文件名")) + QStringLiteral("->") +
              Arg(ctx, QStringLiteral("目标文件名"));
        break;
    case kCopyFile:
        reply = QStringLiteral("复制失败！");
        log = QStringLiteral("文件复制失败：") + Arg(ctx, QStringLiteral("源文件名")) + QStringLiteral("->") +
              Arg(ctx, QStringLiteral("目标文件名"));
        break;
    default:  // 数据准备 has no failure text of its own: the buffered read's
        reply = log = QStringLiteral("数据库操作错误");
        break;
    }
    ctx.send(ErrorBlock(reply));
    ctx.stat_log(ctx.user() + QLatin1Char(':') + log);
    return false;
}

// The operator's own record of 操作员定义, as the request names it, when the
// store's lookup of that key reaches exactly that record.
bool OwnRecord(CommandContext& ctx, const QString& database, OperatorRecord& record)
{
    if (ctx.arg(kItemTag) != kOperatorItem || ctx.arg(kKeyTag) != ctx.user())
        return false;
    record = FindOperator(ctx.store(), database, ctx.user());
    return record.found && record.storeReachesIt;
}

bool PermitOnUserDatabase(CommandContext& ctx, int number)
{
    const OperatorRecord self = FindOperator(ctx.store(), ctx.config().userDatabase(), ctx.user());
    if (self.found && GetTagValue(self.value, kRightsField).contains(kUserAdminRight) && IsAdminCommand(number))
        return true;

    const QString database = ctx.arg(kDatabaseTag);
    OperatorRecord own;
    switch (number) {
    case kReadRecord:
        if (OwnRecord(ctx, database, own))
            return true;
        break;
    case kBufferedRead:
        // The record alone: what follows it belongs to other operators.
        if (OwnRecord(ctx, database, own)) {
            ctx.send(OpenTag(ctx.user()) + own.value + CloseTag(ctx.user()));
            return false;
        }
        break;
    case kCreateRecord:
    case kSetRecord:
    case kReplaceRecord:
        if (OwnRecord(ctx, database, own) && OnlyPasswordChanges(own.value, ctx.arg(kValueTag)))
            return true;
        break;
    default:
        break;
    }
    return Refuse(ctx, number);
}

bool IsLineSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// A record value as a list of its top-level elements (name, content) and of
// the other text between them (name empty), blanks and line breaks between
// them left out. Text from an opening tag that is never closed is taken as
// other text.
struct Piece {
    QString name;
    QString text;
    bool operator==(const Piece&) const = default;
};

QList<Piece> Pieces(const QString& value)
{
    QList<Piece> pieces;
    const qsizetype n = value.size();
    qsizetype p = 0;
    while (p < n) {
        while (p < n && IsLineSpace(value.at(p)))
            ++p;
        if (p >= n)
            break;
        if (value.at(p) == QLatin1Char('<')) {
            const qsizetype gt = value.indexOf(QLatin1Char('>'), p + 1);
            const QString name = gt < 0 ? QString() : value.mid(p + 1, gt - p - 1);
            const qsizetype ct = name.isEmpty() ? -1 : value.indexOf(CloseTag(name), gt + 1);
            if (ct >= 0) {
                pieces.append({name, value.mid(gt + 1, ct - gt - 1)});
                p = ct + name.size() + 3;
                continue;
            }
            pieces.append({QString(), value.mid(p).trimmed()});
            break;
        }
        qsizetype lt = value.indexOf(QLatin1Char('<'), p);
        if (lt < 0)
            lt = n;
        pieces.append({QString(), value.mid(p, lt - p).trimmed()});
        p = lt;
    }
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
        if (piece.name == kPasswordField
            && (piece.text.contains(QLatin1Char('<')) || piece.text.contains(QLatin1Char('>'))))
            return false;
    }
    const auto isPassword = [](const Piece& piece) { return piece.name == kPasswordField; };
    before.removeIf(isPassword);
    after.removeIf(isPassword);
    return before == after;
}

bool ServerAccessPolicy::permit(CommandContext& ctx, int number)
{
    QStringList names;
    bool moves = false;
    switch (number) {
    case kUserList:
    case kLogin:
    case kLogOff:
    case kTime:
    case kDate:
    case kPeerAddress:
    case kUserFileName:
        return true;
    case kListDatabases:
        names.append(Arg(ctx, QStringLiteral("路径名")));
        break;
    case kDownload:
        names.append(Arg(ctx, QStringLiteral("文件名")));
        break;
    case kUpload:
        names.append(Arg(ctx, QStringLiteral("文件名")));
        moves = true;
        break;
    case kRenameFile:
    case kCopyFile:
        names.append(Arg(ctx, QStringLiteral("源文件名")));
        names.append(Arg(ctx, QStringLiteral("目标文件名")));
        moves = true;
        break;
    case kDeleteDatabase:
        names.append(Arg(ctx, kDatabaseTag));
        moves = true;
        break;
    default:
        names.append(Arg(ctx, kDatabaseTag));
        break;
    }

    RecordStore& store = ctx.store();
    const ProtectedPaths guarded(store, ctx.config());
    bool userDatabase = false;
    for (const QString& name : names) {
        switch (Classify(store, guarded, name, moves)) {
        case Kind::Closed:
            return Refuse(ctx, number);
        case Kind::UserDatabase:
            userDatabase = true;
            break;
        case Kind::Open:
            break;
        }
    }
    if (!userDatabase)
        return true;
    if (moves || number == kDownload || number == kListDatabases)
        return Refuse(ctx, number);
    return PermitOnUserDatabase(ctx, number);
}

AccessPolicy& StandardAccessPolicy()
{
    static ServerAccessPolicy policy;
    return policy;
}

}  // namespace tavo
