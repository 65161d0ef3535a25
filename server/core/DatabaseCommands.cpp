#include "server/core/DatabaseCommands.h"

#include "server/core/CommandContext.h"
#include "server/core/CommandHandlers.h"
#include "server/store/PathResolver.h"
#include "shared/text/TimeStamp.h"
#include "shared/text/TextUtil.h"

#include <QFile>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

namespace tavo {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kDatabaseTag = QStringLiteral("库文件名");
const QString kItemTag = QStringLiteral("项目名");
const QString kInitialTag = QStringLiteral("初始值");
const QString kInitialEnd = QStringLiteral("</初始值>");
const QString kErrorMark = QStringLiteral("<ERROR>");

using tavo::TrimSpaces;

void Answer(CommandContext& ctx, bool success, const QString& message, const QString& logLine)
{
    ctx.send(success ? SuccessBlock(message) : ErrorBlock(message));
    if (!logLine.isEmpty())
        ctx.stat_log(logLine);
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

QString ListItemsInFile(RecordStore& store, const QString& database, const PieceSink& sink)
{
    const QString failed = ErrorBlock(QStringLiteral("数据库操作错误"));
    if (database.isEmpty() || !store.DatabaseExists(database))
        return failed;
    const std::shared_ptr<const StoreText> st = store.ReadTextCached(database);
    if (!st)
        return failed;  // a file that cannot be read is no empty database
    const QString& text = st->text();

    QString list = QStringLiteral("<项目清单>\r\n");
    qsizetype p = 0;
    while (p < text.size()) {
        const qsizetype lt = text.indexOf(QLatin1Char('<'), p);
        if (lt < 0)
            break;
        const qsizetype gt = text.indexOf(QLatin1Char('>'), lt + 1);
        if (gt < 0)
            break;
        const QStringView name = QStringView(text).mid(lt + 1, gt - lt - 1);
        QString close = QStringLiteral("</");
        close += name;
        close += QLatin1Char('>');
        // Jumping to the item's closing tag skips its records.
        const qsizetype ct = st->indexOf(close, gt);
        if (ct < 0)
            break;
        list += name;
        list += kCrLf;
        p = ct + close.size();
        if (list.size() >= RecordStore::kListPieceLength) {
            sink(list);
            list.clear();
        }
    }
    list += QStringLiteral("</项目清单>\r\n");
    return list;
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

QString ListDatabaseFiles(const PathResolver& resolver, const QString& folderIn, const QString& pattern,
                          const PieceSink& sink)
{
    const QString refused = ErrorBlock(QStringLiteral("操作错误"));
    if (!IsPlainPattern(pattern))
        return refused;
    const QString folder = TrimSpaces(folderIn);
    QString path = resolver.workDir();
    if (!folder.isEmpty() && folder != QLatin1String(".") && folder != QLatin1String(".\\")
        && folder != QLatin1String("./")) {
        const ResolvedPath r = resolver.resolve(folder);
        if (!r.ok || !r.exists)
            return refused;
        path = r.path;
    }
    const QString wanted = pattern.contains(QLatin1Char('.')) ? pattern : pattern + QStringLiteral(".RVL");

    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir)
        return refused;
    QStringList names;
    while (const dirent* e = ::readdir(dir)) {
        const QString name = QFile::decodeName(e->d_name);
        if (name.startsWith(QLatin1Char('.')) || !MatchFilePattern(wanted, name))
            continue;
        if (IsListedFile(resolver, path + QLatin1Char('/') + name))
            names.append(name);
    }
    ::closedir(dir);
    if (names.isEmpty())
        return refused;
    // The directory's own order is a hash order on most Linux file systems;
    // clients show the names as listed, so give them in name order.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });

    QString list = QStringLiteral("<文件清单>\r\n");
    for (const QString& name : std::as_const(names)) {
        list += name;
        list += kCrLf;
        if (list.size() >= RecordStore::kListPieceLength) {
            sink(list);
            list.clear();
        }
    }
    list += QStringLiteral("</文件清单>\r\n");
    sink(list);
    return {};
}

// ---------------------------------------------------------------- handlers

// 创建数据库: the file holds only the description 库说明, with the initial
// value just before its closing tag.
void proc_cmd4(CommandContext& ctx)
{
    ctx.WaitForTag(kInitialEnd);  // a 初始值 that never ends reads as empty
    const QString database = ctx.arg(kDatabaseTag);
    const QString initial = ctx.arg(kInitialTag);
    const QString& l = ctx.user();
    const int code =
        ctx.store().CheckDatabasePath(database, MakeDatabaseDescription(l, TimeStampNow(), initial));
    switch (code) {
    case CheckPathResult::Created:
        Answer(ctx, true, QStringLiteral("成功创建数据库！"), l + QStringLiteral("创建成功！"));
        break;
    case CheckPathResult::Exists:
        Answer(ctx, false, QStringLiteral("数据库已经存在！"), l + QStringLiteral(":数据库已经存在，创建失败！"));
        break;
    case CheckPathResult::NotPresent:
        Answer(ctx, false, QStringLiteral("数据库无法生成！"), l + QStringLiteral(":数据库无法生成，创建失败！"));
        break;
    default:
        Answer(ctx, false, QStringLiteral("数据库文件名非法！"), l + QStringLiteral(":数据库文件名非法，创建失败！"));
        break;
    }
}

// 删除数据库: with 生成BAK the file becomes its .BAK (an older one is
// replaced); the outcome is judged only by whether the file is still there.
void proc_cmd5(CommandContext& ctx)
{
    const QString database = ctx.arg(kDatabaseTag);  // not trimmed: the name as sent
    RecordStore& store = ctx.store();
    FileSystem& fs = store.fileSystem();
    const QString& l = ctx.user();
    const ResolvedPath target = store.resolver().resolve(database);
    if (!target.ok) {
        Answer(ctx, false, QStringLiteral("数据库文件名非法！"), {});
        return;
    }
    if (!target.exists || !fs.stat(target.path).isFile) {
        Answer(ctx, false, QStringLiteral("数据库不存在！"), l + QStringLiteral(":数据库不存在，删除失败！"));
        return;
    }
    store.DropCached(database);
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
void proc_cmd6(CommandContext& ctx)
{
    ctx.WaitForTag(kInitialEnd);
    const QString database = ctx.arg(kDatabaseTag);
    const int code = ctx.store().AddItemToFile(database, ctx.arg(kItemTag), ctx.arg(kInitialTag));
    const QString failed = ctx.user() + QStringLiteral(":创建错误！");
    switch (code) {
    case AddItemResult::Added:
        Answer(ctx, true, QStringLiteral("项目创建成功"), ctx.user() + QStringLiteral(":创建项目") + database);
        break;
    case AddItemResult::NoDatabase:
        Answer(ctx, false, QStringLiteral("数据库不存在错误！"), failed);
        break;
    case AddItemResult::ItemExists:
        Answer(ctx, false, QStringLiteral("项目已存在错误！"), failed);
        break;
    case AddItemResult::WriteFailed:
        Answer(ctx, false, QStringLiteral("数据库写入错误！"), failed);
        break;
    case AddItemResult::ReadFailed:
        Answer(ctx, false, QStringLiteral("数据库读入错误！"), failed);
        break;
    default:
        break;  // an empty item name: clients see only the wrappers
    }
}

// 删除项目: an empty line stays where the item stood.
void proc_cmd7(CommandContext& ctx)
{
    const QString database = ctx.arg(kDatabaseTag);
    const int code = ctx.store().DeleteItemInFile(database, ctx.arg(kItemTag));
    const QString failed = ctx.user() + QStringLiteral(":删除错误！");
    switch (code) {
    case DeleteItemResult::Removed:
        Answer(ctx, true, QStringLiteral("项目删除成功"), ctx.user() + QStringLiteral(":删除项目") + database);
        break;
    case DeleteItemResult::NoDatabase:
        Answer(ctx, false, QStringLiteral("数据库不存在错误！"), failed);
        break;
    case DeleteItemResult::ItemNotFound:
        Answer(ctx, false, QStringLiteral("项目不存在错误！"), failed);
        break;
    default:
        Answer(ctx, false, QStringLiteral("数据库读入错误！"), failed);
        break;
    }
}

// 项目清单: long lists reach the channel in pieces while they are built.
void proc_cmd8(CommandContext& ctx)
{
    const QString database = ctx.arg(kDatabaseTag);
    const QString rest =
        ListItemsInFile(ctx.store(), database, [&ctx](const QString& piece) { ctx.send(piece); });
    ctx.send(rest);
    if (rest.contains(kErrorMark))
        ctx.stat_log(ctx.user() + QStringLiteral(":数据库错误！"));
    else
        ctx.stat_log(ctx.user() + QStringLiteral(":项目清单") + database);
}

// 检查数据库: one figure of the file; every error of the check reads alike.
void proc_cmd15(CommandContext& ctx)
{
    const QString database = ctx.arg(kDatabaseTag);
    const QString result = ctx.store().CheckDatabaseFile(database, ctx.arg(QStringLiteral("功能码")));
    if (result.contains(kErrorMark)) {
        Answer(ctx, false, QStringLiteral("数据库访问异常错误！"), ctx.user() + QStringLiteral(":数据库访问异常错误！"));
        return;
    }
    ctx.send(result + kCrLf);
    ctx.stat_log(ctx.user() + QStringLiteral(":检查数据库") + database);
}

// 数据库清单
void proc_cmd18(CommandContext& ctx)
{
    const QString pattern = ctx.arg(QStringLiteral("库文件说明"));
    const QString result = ListDatabaseFiles(ctx.store().resolver(), ctx.arg(QStringLiteral("路径名")), pattern,
                                             [&ctx](const QString& piece) { ctx.send(piece); });
    if (result.contains(kErrorMark)) {
        ctx.send(result);
        ctx.stat_log(ctx.user() + QStringLiteral(":路径或库名错误！"));
    } else {
        ctx.stat_log(ctx.user() + QStringLiteral(":库文件清单") + pattern);
    }
}

}  // namespace tavo
