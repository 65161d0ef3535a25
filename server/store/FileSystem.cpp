/*
 * Carries out the store's file operations with POSIX calls and reports failure by the return
 * value: false, an empty path or a default FileStat. The pieces fit a replacement by rename:
 * writeTempFile() leaves synced bytes in a folder, renameFile() or linkFile() gives them their
 * final name, and syncDir() makes that name durable. Nothing here enforces this order; it is up to
 * the caller.
 */
#include "server/store/FileSystem.h"

#include "shared/text/FileBytes.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavo {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

}  // namespace

FileStat ToFileStat(const struct ::stat& sb)
{
    FileStat st;
    st.exists = true;
    st.isFile = S_ISREG(sb.st_mode);
    st.isDir = S_ISDIR(sb.st_mode);
    st.size = sb.st_size;
    // Widened before multiplying, so the product is computed in 64 bits: 2 s and 5 ns give
    // 2000000005.
    st.mtimeNs = qint64(sb.st_mtim.tv_sec) * 1000000000 + sb.st_mtim.tv_nsec;
    st.ctimeNs = qint64(sb.st_ctim.tv_sec) * 1000000000 + sb.st_ctim.tv_nsec;
    st.inode = sb.st_ino;
    st.device = sb.st_dev;
    st.mode = sb.st_mode & 07777;
    return st;
}

FileStat PosixFileSystem::stat(const QString& path)
{
    struct ::stat sb;
    // Follows symbolic links: a link is reported as its target, a dangling one like a missing
    // file.
    if (::stat(native(path).constData(), &sb) != 0)
        return {};
    return ToFileStat(sb);
}

bool PosixFileSystem::readFile(const QString& path, QByteArray& bytes)
{
    bytes.clear();
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The size only guides the reserve: 640000 bytes get room for 640000 + 10000 + 4096 = 654096.
    struct ::stat sb;
    // Room behind the bytes lets the store splice written records in place.
    if (::fstat(fd, &sb) == 0 && sb.st_size > 0)
        bytes.reserve(sb.st_size + sb.st_size / 64 + 4096);
    char buf[65536];
    bool ok = true;
    // Reads to the end of the file, not to the size seen above, as the file may grow or shrink
    // meanwhile.
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        bytes.append(buf, n);
    }
    ::close(fd);
    // A read that fails midway hands back no partial content.
    if (!ok)
        bytes.clear();
    return ok;
}

QString PosixFileSystem::writeTempFile(const QString& folder, const QByteArray& bytes, int mode)
{
    // A leading dot keeps the file out of database listings; the random part
    // keeps two writers (or a crashed earlier one) apart.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString path = folder + QStringLiteral("/.tavo-")
            + QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral(".tmp");
        const QByteArray name = native(path);
        // O_EXCL refuses a name already taken; only that failure (EEXIST) is tried again with a
        // new name.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              mode < 0 ? 0666 : (mode & 07777));
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return {};
        }
        // open() takes the umask off the mode, so fchmod() sets the exact bits asked for; a
        // negative mode keeps 0666 less the umask. The sync comes last, once all bytes are
        // written.
        bool ok = (mode < 0 || ::fchmod(fd, mode_t(mode & 07777)) == 0) && tavo::WriteAllBytes(fd, bytes)
            && syncFile(fd);
        // close() stands first so that it runs after a failure too, and its own error also
        // discards the file.
        ok = (::close(fd) == 0) && ok;
        if (ok)
            return path;
        ::unlink(name.constData());
        return {};
    }
    return {};
}

bool PosixFileSystem::syncFile(int fd)
{
    return ::fsync(fd) == 0;
}

bool PosixFileSystem::linkFile(const QString& from, const QString& to)
{
    // Unlike rename(), link() fails when the target exists, so it never replaces a file;
    // afterwards both names lead to the same inode.
    return ::link(native(from).constData(), native(to).constData()) == 0;
}

bool PosixFileSystem::renameFile(const QString& from, const QString& to)
{
    // Replaces an existing target in one step; both paths must lie on the same file system.
    return ::rename(native(from).constData(), native(to).constData()) == 0;
}

bool PosixFileSystem::removeFile(const QString& path)
{
    return ::unlink(native(path).constData()) == 0;
}

bool PosixFileSystem::setMode(const QString& path, uint mode)
{
    return ::chmod(native(path).constData(), mode_t(mode & 07777)) == 0;
}

bool PosixFileSystem::makeDir(const QString& path)
{
    return ::mkdir(native(path).constData(), 0777) == 0;
}

bool PosixFileSystem::syncDir(const QString& path)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Syncing a file does not cover its entry in the folder, which needs this sync of its own.
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace tavo
