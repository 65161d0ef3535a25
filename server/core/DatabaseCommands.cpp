#include "server/core/DatabaseCommands.h"

#include "server/core/CommandContext.h"
#include "server/core/CommandHandlers.h"
#include "server/store/PathResolver.h"
#include "server/store/RecordStore.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/protocol/ReplyBlocks.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/text/TimeStamp.h"

#include <QFile>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

namespace tavo {

namespace {

namespace arg = protocol::arg;
namespace reply = protocol::reply;

const QString kCrLf = QStringLiteral("\r\n");
const QString kInitialEnd = CloseTag(arg::kInitialValue);

void Answer(CommandContext& ctx, bool success, const QString& message, const QString& logLine)
{
    ctx.send(success ? SuccessBlock(message) : ErrorBlock(message));
    if (!logLine.isEmpty())
        ctx.logChannel(logLine);
}

// A pattern names files of one folder: no folder part, nothing a file name
// cannot hold.
bool IsPlainPattern(const QString& pattern)
{
    if (pattern.isEmpty())
        return false;
    for (const QChar c : pattern) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || u == u'\\' || u == u'/' || u == u':')
            return false;
    }
    return true;
}

// A regular file, or a symbolic link to one inside the working folder.
bool IsListedFile(const PathResolver& resolver, const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct ::stat sb;
    if (::lstat(native.constData(), &sb) != 0)
        return false;
    if (S_ISREG(sb.st_mode))
        return true;
    if (!S_ISLNK(sb.st_mode) || ::stat(native.constData(), &sb) != 0 || !S_ISREG(sb.st_mode))
        return false;
    char real[PATH_MAX];
    return ::realpath(native.constData(), real) && resolver.isInside(QFile::decodeName(real));
}

}  // namespace

// ---------------------------------------------------------------- lists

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

bool MatchFilePattern(QStringView pattern, QStringView name)
{
    // Greedy match with one backtrack point: the last "*" seen.
    qsizetype p = 0, n = 0, star = -1, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size()
                   && (pattern[p] == u'?' || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

std::optional<QStringList> ListDatabaseFiles(const PathResolver& resolver, const QString& folder,
                                             const QString& pattern)
{
    if (!IsPlainPattern(pattern))
        return std::nullopt;
    QString path = resolver.workDir();
    if (!folder.isEmpty() && folder != QLatin1String(".") && folder != QLatin1String(".\\")
        && folder != QLatin1String("./")) {
        const ResolvedPath r = resolver.resolve(folder);
        if (!r.ok || !r.exists)
            return std::nullopt;
        path = r.path;
    }
    const QString wanted = pattern.contains(QLatin1Char('.')) ? pattern : pattern + QStringLiteral(".RVL");

    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir)
        return std::nullopt;
    QStringList names;
    while (const dirent* e = ::readdir(dir)) {
        const QString name = QFile::decodeName(e->d_name);
        if (name.startsWith(QLatin1Char('.')) || !MatchFilePattern(wanted, name))
            continue;
        if (IsListedFile(resolver, path + QLatin1Char('/') + name))
            names.append(name);
    }
    ::closedir(dir);
    // The directory's own order is a hash order on most Linux file systems;
    // clients show the names as listed, so give them in name order.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

// ---------------------------------------------------------------- handlers

// 创建数据库: the file holds only the description 库说明, with the initial
// value just before its closing tag.
void CreateDatabaseCommand(CommandContext& ctx)
{
    ctx.WaitForTag(kInitialEnd);  // a 初始值 that never ends reads as empty
    const QString database = ctx.name(arg::kDatabase);
    const QString initial = ctx.arg(arg::kInitialValue);
    const QString& l = ctx.user();
    switch (ctx.store().CheckDatabasePath(database, MakeDatabaseDescription(l, TimeStampNow(), initial))) {
    case StoreError::None:
        Answer(ctx, true, QStringLiteral("成功创建数据库！"), l + QStringLiteral("创建成功！"));
        break;
    case StoreError::Exists:
        Answer(ctx, false, QStringLiteral("数据库已经存在！"), l + QStringLiteral(":数据库已经存在，创建失败！"));
        break;
    case StoreError::NotPresent:
        Answer(ctx, false, QStringLiteral("数据库无法生成！"), l + QStringLiteral(":数据库无法生成，创建失败！"));
        break;
    default:
        Answer(ctx, false, QStringLiteral("数据库文件名非法！"), l + QStringLiteral(":数据库文件名非法，创建失败！"));
        break;
    }
}

// 删除数据库: with 生成BAK the file becomes its .BAK (an older one is
// replaced); the outcome is judged only by whether the file is still there.
void DeleteDatabaseCommand(CommandContext& ctx)
{
    const QString database = ctx.name(arg::kDatabase);
    RecordStore& store = ctx.store();
    FileSystem& fs = store.fileSystem();
    const QString& l = ctx.user();
    const ResolvedPath target = ctx.target(arg::kDatabase);
    if (!target.ok) {
        Answer(ctx, false, QStringLiteral("数据库文件名非法！"), {});
        return;
    }
    if (!target.exists || !fs.stat(target.path).isFile) {
        Answer(ctx, false, QStringLiteral("数据库不存在！"), l + QStringLiteral(":数据库不存在，删除失败！"));
        return;
    }
    store.DropCached(target);
    const QString folder = target.folder();
    if (store.settings().makeBak()) {
        const QString bak =
            store.resolver().resolveInFolder(folder, RecordStore::MakeBakName(target.fileName()));
        if (bak == target.path)
            fs.removeFile(target.path);  // a database named like its own backup
        else if (!bak.isEmpty())
            fs.renameFile(target.path, bak);  // replaces an older .BAK at once
    } else {
        fs.removeFile(target.path);
    }
    fs.syncDir(folder);
    if (fs.stat(target.path).exists)
        Answer(ctx, false, QStringLiteral("数据库无法删除！"), l + QStringLiteral(":数据库无法删除！"));
    else
        Answer(ctx, true, QStringLiteral("成功删除数据库！"), l + QStringLiteral("删除成功！"));
}

// 创建项目: the item goes at the end of the file.
void CreateItemCommand(CommandContext& ctx)
{
    ctx.WaitForTag(kInitialEnd);
    const StoreError error =
        ctx.store().AddItemToFile(ctx.target(arg::kDatabase), ctx.name(arg::kItem), ctx.arg(arg::kInitialValue));
    const QString failed = ctx.user() + QStringLiteral(":创建错误！");
    switch (error) {
    case StoreError::None:
        Answer(ctx, true, QStringLiteral("项目创建成功"), ctx.user() + QStringLiteral(":创建项目") + ctx.arg(arg::kDatabase));
        break;
    case StoreError::NoDatabase:
        Answer(ctx, false, QStringLiteral("数据库不存在错误！"), failed);
        break;
    case StoreError::Exists:
        Answer(ctx, false, QStringLiteral("项目已存在错误！"), failed);
        break;
    case StoreError::Refused:
    case StoreError::WriteFailed:
        Answer(ctx, false, QStringLiteral("数据库写入错误！"), failed);
        break;
    case StoreError::ReadFailed:
        Answer(ctx, false, QStringLiteral("数据库读入错误！"), failed);
        break;
    default:
        break;  // an empty item name: clients see only the wrappers
    }
}

// 删除项目: an empty line stays where the item stood.
void DeleteItemCommand(CommandContext& ctx)
{
    const StoreError error = ctx.store().DeleteItemInFile(ctx.target(arg::kDatabase), ctx.name(arg::kItem));
    const QString failed = ctx.user() + QStringLiteral(":删除错误！");
    switch (error) {
    case StoreError::None:
        Answer(ctx, true, QStringLiteral("项目删除成功"), ctx.user() + QStringLiteral(":删除项目") + ctx.arg(arg::kDatabase));
        break;
    case StoreError::NoDatabase:
        Answer(ctx, false, QStringLiteral("数据库不存在错误！"), failed);
        break;
    case StoreError::NotFound:
        Answer(ctx, false, QStringLiteral("项目不存在错误！"), failed);
        break;
    default:
        Answer(ctx, false, QStringLiteral("数据库读入错误！"), failed);
        break;
    }
}

// 项目清单: the file's top-level elements; long lists reach the channel in pieces.
void ListItemsCommand(CommandContext& ctx)
{
    const StoreResult<QStringList> items = ctx.store().ListRecordsInFile(ctx.target(arg::kDatabase), QString());
    if (!items.ok()) {
        ctx.send(ErrorBlock(QStringLiteral("数据库操作错误")));
        ctx.logChannel(ctx.user() + QStringLiteral(":数据库错误！"));
        return;
    }
    ctx.send(SendListPieces(ctx, reply::kItemList, items.data));
    ctx.logChannel(ctx.user() + QStringLiteral(":项目清单") + ctx.arg(arg::kDatabase));
}

// 检查数据库: one figure of the file; every error of the check reads alike.
void CheckDatabaseCommand(CommandContext& ctx)
{
    const StoreResult<QString> figure =
        ctx.store().CheckDatabaseFile(ctx.target(arg::kDatabase), ctx.arg(arg::kFunctionCode));
    if (!figure.ok()) {
        Answer(ctx, false, QStringLiteral("数据库访问异常错误！"), ctx.user() + QStringLiteral(":数据库访问异常错误！"));
        return;
    }
    ctx.send(TaggedResult(reply::kCheckResult, figure.data));
    ctx.logChannel(ctx.user() + QStringLiteral(":检查数据库") + ctx.arg(arg::kDatabase));
}

// 数据库清单: nothing matching is answered like a refused folder.
void ListDatabasesCommand(CommandContext& ctx)
{
    const QString pattern = ctx.arg(arg::kFilePattern);
    const std::optional<QStringList> names = ListDatabaseFiles(ctx.store().resolver(), ctx.name(arg::kFolder), pattern);
    // A file name placed by other means may hold a reply's frame mark: such
    // a list is refused, never sent.
    const auto marked = [](const QStringList& list) {
        return std::any_of(list.begin(), list.end(), [](const QString& name) { return HoldsFrameMark(name); });
    };
    if (!names || names->isEmpty() || marked(*names)) {
        ctx.send(ErrorBlock(QStringLiteral("操作错误")));
        ctx.logChannel(ctx.user() + QStringLiteral(":路径或库名错误！"));
        return;
    }
    ctx.send(SendListPieces(ctx, reply::kFileList, *names));
    ctx.logChannel(ctx.user() + QStringLiteral(":库文件清单") + pattern);
}

}  // namespace tavo
