/*
 * Reads the mail password from a file that must pass ownership and permission tests.
 * ReadMailPassword opens the file first, tests the open descriptor and then reads from it.
 * MailPasswordFileError runs the same Refusal tests on the path afterwards to choose a message, so
 * its answer reflects the file at that later moment.
 */
#include "client/messaging/rules/MailPasswordFile.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hostra {

namespace {

constexpr qint64 kMaxPasswordBytes = 4096;

enum class PasswordFileRefusal { None, NoFile, NotOwned, OpenToOthers };

// A file another user owns, or one that others may read or change (and so
// put a password of their choosing in), is refused.
PasswordFileRefusal Refusal(const struct stat& info)
{
    // A file over the size limit counts as NoFile too and gets the general message.
    if (!S_ISREG(info.st_mode) || info.st_size > kMaxPasswordBytes)
        return PasswordFileRefusal::NoFile;
    if (info.st_uid != ::geteuid())
        return PasswordFileRefusal::NotOwned;
    if ((info.st_mode & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH)) != 0)
        return PasswordFileRefusal::OpenToOthers;
    return PasswordFileRefusal::None;
}

}  // namespace

std::optional<QString> ReadMailPassword(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QByteArray native = QFile::encodeName(path);
    // O_NOFOLLOW makes the open fail when the path's last part is a symbolic link, and O_NONBLOCK
    // keeps it from waiting on a FIFO without a writer.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || Refusal(info) != PasswordFileRefusal::None) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
        // Bounds the read even if the file grows after its size was tested.
        if (bytes.size() > kMaxPasswordBytes)
            break;
    }
    ::close(fd);
    // Every trailing CR and LF goes, but blanks stay part of the password. An empty file gives an
    // empty password, not std::nullopt.
    while (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

QString MailPasswordFileError(const QString& path)
{
    // Says why, from the file as it stands now (the read refused it already).
    struct stat info {};
    // lstat looks at a link itself, which is no regular file, so a link gets the general message,
    // matching the refusal at open.
    const bool found = !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &info) == 0;
    switch (found ? Refusal(info) : PasswordFileRefusal::NoFile) {
    case PasswordFileRefusal::NotOwned:
        return QStringLiteral("邮件密码文件必须属于运行本程序的用户，权限设为600（chmod 600）：") + path;
    case PasswordFileRefusal::OpenToOthers:
        return QStringLiteral("邮件密码文件只能由本人读写，请将权限设为600（chmod 600）：") + path;
    case PasswordFileRefusal::NoFile:
    case PasswordFileRefusal::None:
        break;
    }
    return QStringLiteral("邮件密码文件不存在或无法使用：") + path;
}

}  // namespace hostra
