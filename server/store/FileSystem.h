// The file operations under the record store. The store reaches the disk only
// through this interface, so tests can make any step fail (a full disk, a
// read-only folder) and check that nothing is lost.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct stat;

namespace tavo {

struct FileStat {
    bool exists = false;   // something is there (after following symbolic links)
    bool isFile = false;   // a regular file
    bool isDir = false;
    qint64 size = 0;       // bytes
    qint64 mtimeNs = 0;    // last modification, nanoseconds since the epoch
    qint64 ctimeNs = 0;    // last change of the data or the entry's own figures
    quint64 inode = 0;
    quint64 device = 0;
    uint mode = 0;         // permission bits (07777)
};

// The figures of a stat() or lstat() result.
FileStat ToFileStat(const struct ::stat& sb);

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Follows symbolic links; a missing path gives exists == false.
    virtual FileStat stat(const QString& path) = 0;
    virtual bool readFile(const QString& path, QByteArray& bytes) = 0;
    // Creates a new file with a unique name in the folder (hidden, never a
    // database name), writes the bytes, flushes and syncs them to the disk and
    // closes it. mode < 0: the process's default mode for new files; otherwise
    // exactly that mode. Returns the file's path, or "" on any failure (and
    // then leaves no file behind).
    virtual QString writeTempFile(const QString& folder, const QByteArray& bytes, int mode) = 0;
    // A second name for an existing file (hard link); fails when `to` exists.
    virtual bool linkFile(const QString& from, const QString& to) = 0;
    // Atomically replaces `to` by `from`.
    virtual bool renameFile(const QString& from, const QString& to) = 0;
    virtual bool removeFile(const QString& path) = 0;
    virtual bool setMode(const QString& path, uint mode) = 0;
    virtual bool makeDir(const QString& path) = 0;
    // Makes the folder's entries (a rename) durable.
    virtual bool syncDir(const QString& path) = 0;
};

// The real file system (POSIX calls).
class PosixFileSystem : public FileSystem {
public:
    FileStat stat(const QString& path) override;
    bool readFile(const QString& path, QByteArray& bytes) override;
    QString writeTempFile(const QString& folder, const QByteArray& bytes, int mode) override;
    bool linkFile(const QString& from, const QString& to) override;
    bool renameFile(const QString& from, const QString& to) override;
    bool removeFile(const QString& path) override;
    bool setMode(const QString& path, uint mode) override;
    bool makeDir(const QString& path) override;
    bool syncDir(const QString& path) override;

protected:
    // Puts a written file's bytes on the disk.
    virtual bool syncFile(int fd);
};

}  // namespace tavo
