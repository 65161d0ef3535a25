// Helpers of the record-store tests: a working folder in a temporary folder
// (with room beside it to check that nothing escapes), GBK file access, and a
// file system whose writes can be made to fail.
#pragma once

#include "server/store/FileSystem.h"
#include "server/store/RecordStore.h"
#include "shared/text/WireCodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace tavo {

// There is no default label, so a compiler that checks enum switches can point at an enumerator
// added later. A value outside the enum falls through to the question mark.
inline const char* NameOf(StoreError e)
{
    switch (e) {
    case StoreError::None: return "None";
    case StoreError::NoDatabase: return "NoDatabase";
    case StoreError::ReadFailed: return "ReadFailed";
    case StoreError::NotFound: return "NotFound";
    case StoreError::ItemNotFound: return "ItemNotFound";
    case StoreError::Exists: return "Exists";
    case StoreError::EmptyName: return "EmptyName";
    case StoreError::NameRefused: return "NameRefused";
    case StoreError::NotPresent: return "NotPresent";
    case StoreError::Refused: return "Refused";
    case StoreError::WriteFailed: return "WriteFailed";
    case StoreError::BadFunctionCode: return "BadFunctionCode";
    }
    return "?";
}

inline const char* NameOf(RecordOutcome o)
{
    switch (o) {
    case RecordOutcome::Replaced: return "Replaced";
    case RecordOutcome::Created: return "Created";
    case RecordOutcome::Deleted: return "Deleted";
    case RecordOutcome::ItemCreated: return "ItemCreated";
    }
    return "?";
}

// GoogleTest finds these by argument-dependent lookup, so they must stay in the namespace of the
// enums; elsewhere a failed EXPECT_EQ would not print the names.
inline void PrintTo(StoreError e, std::ostream* os) { *os << NameOf(e); }
inline void PrintTo(RecordOutcome o, std::ostream* os) { *os << NameOf(o); }

}  // namespace tavo

namespace tavo::testing {

// A record write that succeeded with the outcome.
inline ::testing::AssertionResult Wrote(const RecordWrite& write, RecordOutcome expected)
{
    // The error is looked at first, so a failed write is reported by its error and not by an
    // outcome that means nothing.
    if (!write.ok())
        return ::testing::AssertionFailure() << "failed with " << NameOf(write.error);
    if (write.outcome != expected)
        return ::testing::AssertionFailure() << "outcome " << NameOf(write.outcome) << ", not " << NameOf(expected);
    return ::testing::AssertionSuccess();
}

// A record write that failed with the error.
inline ::testing::AssertionResult Failed(const RecordWrite& write, StoreError expected)
{
    if (write.error != expected)
        return ::testing::AssertionFailure() << "error " << NameOf(write.error) << ", not " << NameOf(expected);
    return ::testing::AssertionSuccess();
}

// Fails the chosen steps; everything else reaches the real disk.
class FaultyFileSystem : public PosixFileSystem {
public:
    // A flag stays set until it is cleared or a fresh object is assigned over this one. failTemp
    // covers setMode() as well as the temporary file.
    bool failTemp = false;
    bool failRename = false;
    bool failLink = false;
    bool failRead = false;
    bool failMkdir = false;
    int tempWrites = 0;
    // Files read from the disk, and a look at each read before it is made.
    int reads = 0;
    std::function<void(const QString& path)> beforeRead;

    // Reads keep working, so a test can still compare what the store reads before and after the
    // failed writes.
    void failAllWrites() { failTemp = failRename = failLink = failMkdir = true; }

    bool readFile(const QString& path, QByteArray& bytes) override
    {
        // The hook runs before the count and the read, so a test can change the file at the last
        // moment. A read refused by failRead is counted too and leaves bytes untouched.
        if (beforeRead)
            beforeRead(path);
        ++reads;
        return !failRead && PosixFileSystem::readFile(path, bytes);
    }
    QString writeTempFile(const QString& folder, const QByteArray& bytes, int mode) override
    {
        // Counts attempts, failed ones included, so a test can tell how often the store retried. A
        // null path stands for failure.
        ++tempWrites;
        return failTemp ? QString() : PosixFileSystem::writeTempFile(folder, bytes, mode);
    }
    bool linkFile(const QString& from, const QString& to) override
    {
        return !failLink && PosixFileSystem::linkFile(from, to);
    }
    bool renameFile(const QString& from, const QString& to) override
    {
        return !failRename && PosixFileSystem::renameFile(from, to);
    }
    bool setMode(const QString& path, uint mode) override
    {
        return !failTemp && PosixFileSystem::setMode(path, mode);
    }
    bool makeDir(const QString& path) override { return !failMkdir && PosixFileSystem::makeDir(path); }
};

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here leaves m_store null; GoogleTest then skips the test body, so
        // store() is not reached.
        ASSERT_TRUE(m_outer.isValid());
        ASSERT_TRUE(QDir(m_outer.path()).mkdir(QStringLiteral("work")));
        m_work = m_outer.path() + QStringLiteral("/work");
        // Tests change m_settings and the flags of m_fs after this point and expect the store to
        // follow, so it must work on these very objects.
        m_store = std::make_unique<RecordStore>(m_work, m_settings, &m_fs);
    }

    RecordStore& store() { return *m_store; }
    const QString& work() const { return m_work; }
    QString outer() const { return m_outer.path(); }
    QString path(const QString& name) const { return m_work + QLatin1Char('/') + name; }

    // Writes through QFile, past m_fs, so failures and counters do not touch the preparation. The
    // folder must exist. The mode is set separately because the umask limits it at creation and an
    // existing file keeps its old one.
    void writeFile(const QString& name, const QString& text, uint mode = 0644)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(EncodeWireText(text));
        f.close();
        ::chmod(QFile::encodeName(path(name)).constData(), mode);
    }
    // A missing file and an empty one both give an empty array.
    QByteArray bytes(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString text(const QString& name) const { return DecodeGbk(bytes(name)); }
    uint modeOf(const QString& name) const
    {
        struct ::stat sb;
        return ::stat(QFile::encodeName(path(name)).constData(), &sb) == 0 ? (sb.st_mode & 07777) : 0;
    }
    // Sets the modification time far in the past, so any rewrite shows.
    void ageFile(const QString& name)
    {
        // The first entry is the access time, the second the modification time that mtimeSec()
        // reads back.
        const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path(name)).constData(), times, 0), 0);
    }
    qint64 mtimeSec(const QString& name) const
    {
        struct ::stat sb;
        return ::stat(QFile::encodeName(path(name)).constData(), &sb) == 0 ? sb.st_mtim.tv_sec : -1;
    }
    QStringList entries(const QString& folder) const
    {
        // Hidden entries are listed so that a leftover temporary file shows. Sorting is
        // case-sensitive, uppercase first: rooms.BAK comes before rooms.rvl.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }

    // Declared before m_store and so destroyed after it, because the store still points at the
    // file system.
    StoreSettingsValues m_settings;
    FaultyFileSystem m_fs;

private:
    QTemporaryDir m_outer;
    QString m_work;
    std::unique_ptr<RecordStore> m_store;
};

}  // namespace tavo::testing
