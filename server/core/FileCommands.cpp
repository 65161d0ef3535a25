#include "server/core/FileCommands.h"

#include "server/core/CommandContext.h"
#include "server/core/CommandHandlers.h"
#include "server/store/RecordStore.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/protocol/ReplyBlocks.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tavo {

namespace {

namespace arg = protocol::arg;

QString HexSum(qint64 sum)
{
    return QString::number(sum, 16).toUpper();
}

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// rename() would replace an existing target; the file store's rename never
// does. File systems without RENAME_NOREPLACE get a second name and lose the
// first, and link() never replaces either.
bool RenameNoReplace(const QString& from, const QString& to)
{
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    if (::link(f.constData(), t.constData()) != 0)
        return false;
    if (::unlink(f.constData()) != 0) {
        ::unlink(t.constData());
        return false;
    }
    return true;
}

// Writes the bytes as the whole file at path (whose folder exists): a
// temporary file beside it, then a rename over it, so a failure leaves the
// previous file as it was. An existing file keeps its mode; mode >= 0 is
// used for a new one.
bool ReplaceFile(FileSystem& fs, const ResolvedPath& target, const QByteArray& bytes, int newMode)
{
    const FileStat current = fs.stat(target.path);
    if (current.exists && !current.isFile)
        return false;
    const QString folder = target.folder();
    const QString temp = fs.writeTempFile(folder, bytes, current.isFile ? int(current.mode) : newMode);
    if (temp.isEmpty())
        return false;
    if (!fs.renameFile(temp, target.path)) {
        fs.removeFile(temp);
        return false;
    }
    fs.syncDir(folder);
    return true;
}

}  // namespace

// ---------------------------------------------------------------- transfer

bool SendFile(CommandContext& ctx, const ResolvedPath& source)
{
    FileSystem& fs = ctx.store().fileSystem();
    if (!source.ok || !source.exists)
        return false;
    const FileStat st = fs.stat(source.path);
    if (!st.isFile || st.size > kMaxTransferBytes)
        return false;
    // Read whole before anything is sent, so a file that cannot be read is
    // refused instead of arriving empty.
    QByteArray bytes;
    if (!fs.readFile(source.path, bytes) || bytes.size() > kMaxTransferBytes)
        return false;

    ctx.send(OpenTag(arg::kFileContent));
    qint64 sum = 0;
    for (qsizetype at = 0; at < bytes.size(); at += kHexBlockBytes) {
        const QByteArray block = bytes.mid(at, kHexBlockBytes);
        for (const char b : block)
            sum += uchar(b);
        ctx.sendHex(QString::fromLatin1(block.toHex().toUpper()));
    }
    ctx.send(CloseTag(arg::kFileContent) + QStringLiteral("\r\n"));
    ctx.send(TaggedResult(arg::kFileLength, QString::number(bytes.size())) + TaggedResult(arg::kFileSum, HexSum(sum)));
    return true;
}

UploadResult ReceiveFile(CommandContext& ctx, const QString& name)
{
    const UploadResult badData = UploadResult::BadData;
    const UploadResult failed = UploadResult::Failed;
    // The arguments are read without the lookup's length limit (the row's
    // largeRequest): a file of 2 MB travels as more than 4 million characters.
    if (!ctx.WaitForTag(CloseTag(arg::kFileContent)) || !ctx.request.contains(OpenTag(arg::kFileContent)))
        return badData;
    const QString content = ctx.arg(arg::kFileContent);
    const qsizetype count = content.size() / 2;  // an odd last digit is ignored
    if (count > kMaxTransferBytes)
        return badData;
    QByteArray bytes(count, Qt::Uninitialized);
    qint64 sum = 0;  // at most 2 MB of 255: far inside the checksum's 31 bits
    for (qsizetype i = 0; i < count; ++i) {
        const int high = HexDigit(content.at(2 * i));
        const int low = HexDigit(content.at(2 * i + 1));
        if (high < 0 || low < 0)
            return failed;
        const int value = high * 16 + low;
        bytes[i] = char(value);
        sum += value;
    }
    const QString length = ctx.arg(arg::kFileLength);
    if (length.isEmpty() || Val(length) != double(count))
        return badData;
    if (ctx.arg(arg::kFileSum) != HexSum(sum))
        return badData;
    return StoreUploadedFile(ctx.store(), name, bytes);
}

UploadResult StoreUploadedFile(RecordStore& store, const QString& name, const QByteArray& bytes)
{
    // Any file under the working folder reads as a database: one whose text
    // holds a reply's frame mark would be served as a reply.
    if (StoreText::BytesHoldFrameMark(bytes))
        return UploadResult::BadData;
    if (!store.resolver().resolve(name).ok)
        return UploadResult::BadName;
    store.MakePathFolders(name);
    const ResolvedPath target = store.resolver().resolve(name);
    if (!target.ok || target.missing > 1 || !ReplaceFile(store.fileSystem(), target, bytes, -1))
        return UploadResult::Failed;
    store.DropCached(name);  // an uploaded database must not be read from the old cache
    return UploadResult::Stored;
}

// ---------------------------------------------------------------- rename, copy

bool RenameStoreFile(RecordStore& store, const QString& source, const QString& target)
{
    const PathResolver& resolver = store.resolver();
    FileSystem& fs = store.fileSystem();
    const ResolvedPath from = resolver.resolve(source);
    const ResolvedPath to = resolver.resolve(target);
    // The target must be new (in every letter case) and its folder there.
    if (!from.ok || !from.exists || !to.ok || to.missing != 1 || !fs.stat(from.path).isFile)
        return false;
    // A file holding a reply's frame mark (placed by other means) is not
    // given a name of its own: whatever its name, it would read as a database.
    QByteArray bytes;
    if (!fs.readFile(from.path, bytes) || StoreText::BytesHoldFrameMark(bytes))
        return false;
    store.DropCached(source);
    if (!RenameNoReplace(from.path, to.path))
        return false;
    fs.syncDir(from.folder());
    if (to.folder() != from.folder())
        fs.syncDir(to.folder());
    return true;
}

bool CopyStoreFile(RecordStore& store, const QString& source, const QString& target)
{
    const PathResolver& resolver = store.resolver();
    FileSystem& fs = store.fileSystem();
    const ResolvedPath from = resolver.resolve(source);
    const ResolvedPath to = resolver.resolve(target);
    if (!from.ok || !from.exists || !to.ok || to.missing > 1)
        return false;
    const FileStat st = fs.stat(from.path);
    QByteArray bytes;
    if (!st.isFile || !fs.readFile(from.path, bytes))
        return false;
    // Whatever the target's name, the copy would read as a database.
    if (StoreText::BytesHoldFrameMark(bytes))
        return false;
    // A new copy keeps the source's permissions, as a private file stays private.
    if (!ReplaceFile(fs, to, bytes, int(st.mode)))
        return false;
    store.DropCached(target);
    return true;
}

// ---------------------------------------------------------------- handlers

// 下载文件
void DownloadCommand(CommandContext& ctx)
{
    if (SendFile(ctx, ctx.target(arg::kFileName))) {
        ctx.logChannel(ctx.user() + QStringLiteral(":下载文件") + ctx.arg(arg::kFileName));
        return;
    }
    ctx.send(ErrorBlock(QStringLiteral("访问错误")));
    ctx.logChannel(ctx.user() + QStringLiteral(":不能下载文件！"));
}

// 上传文件
void UploadCommand(CommandContext& ctx)
{
    const QString name = ctx.name(arg::kFileName);
    switch (ReceiveFile(ctx, name)) {
    case UploadResult::Stored:
        ctx.send(SuccessBlock(QStringLiteral("上传成功")));
        ctx.logChannel(ctx.user() + QStringLiteral(":成功上传文件") + name);
        return;
    case UploadResult::BadData:
        ctx.send(ErrorBlock(QStringLiteral("上传错误")));
        break;
    case UploadResult::BadName:
        ctx.send(ErrorBlock(QStringLiteral("文件名错误")));
        break;
    case UploadResult::Failed:
        ctx.send(ErrorBlock(QStringLiteral("访问错误")));
        break;
    }
    ctx.logChannel(ctx.user() + QStringLiteral(":文件上传失败！"));
}

// 文件换名
void RenameFileCommand(CommandContext& ctx)
{
    const QString names = ctx.arg(arg::kSourceFile) + QStringLiteral("->") + ctx.arg(arg::kTargetFile);
    if (RenameStoreFile(ctx.store(), ctx.name(arg::kSourceFile), ctx.name(arg::kTargetFile))) {
        ctx.send(SuccessBlock(QStringLiteral("换名成功")));
        ctx.logChannel(ctx.user() + QStringLiteral(":文件更名成功：") + names);
    } else {
        ctx.send(ErrorBlock(QStringLiteral("换名失败！")));
        ctx.logChannel(ctx.user() + QStringLiteral(":文件更名失败：") + names);
    }
}

// 文件复制
void CopyFileCommand(CommandContext& ctx)
{
    const QString names = ctx.arg(arg::kSourceFile) + QStringLiteral("->") + ctx.arg(arg::kTargetFile);
    if (CopyStoreFile(ctx.store(), ctx.name(arg::kSourceFile), ctx.name(arg::kTargetFile))) {
        ctx.send(SuccessBlock(QStringLiteral("复制成功")));
        ctx.logChannel(ctx.user() + QStringLiteral(":文件复制成功：") + names);
    } else {
        ctx.send(ErrorBlock(QStringLiteral("复制失败！")));
        ctx.logChannel(ctx.user() + QStringLiteral(":文件复制失败：") + names);
    }
}

}  // namespace tavo
