// Start-up's removal of the temporary files that cut-short writes leave.
#include "server/store/StaleTempFiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tavo {
namespace {

// Missing parent folders are made first, because opening a file for writing does not create them.
// The ASSERT leaves only this helper on failure; the calling test records the failure and goes on.
void Touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

TEST(StaleTempFiles, OnlyTheStoresOwnNamesMatch)
{
    const struct {
        const char* name;
        bool stale;
    } cases[] = {
        {".tavo-0.tmp", true},
        {".tavo-3w5e11264sgsf.tmp", true},  // the largest 64-bit number
        {".tavo-k2j9x.bak", true},
        {".tavo-.tmp", false},
        {".tavo-3w5e11264sgsfa.tmp", false},  // 14 digits
        {".tavo-ABC.tmp", false},             // upper case is not what the store writes
        {".tavo-ab_c.tmp", false},
        {".tavo-abc.tmp.rvl", false},
        {".tavo-abc.TMP", false},
        {"tavo-abc.tmp", false},
        {".tavo-abc.BAK", false},
        {".tavo-abc.old", false},
        {"客房.rvl", false},
        {"客房.BAK", false},
        {".hidden", false},
    };
    // The table is UTF-8 because some names are Chinese, so fromUtf8 is needed to compare them as
    // the characters they stand for.
    for (const auto& c : cases)
        EXPECT_EQ(IsStaleTempFileName(QString::fromUtf8(c.name)), c.stale) << c.name;
    // The names the store really makes.
    for (int i = 0; i < 100; ++i) {
        // Base 36 gives digits 0-9 and a-z in lower case without padding, so a random number has
        // from 1 to 13 digits. The matcher must therefore accept any length in that range.
        const QString digits = QString::number(QRandomGenerator::global()->generate64(), 36);
        EXPECT_TRUE(IsStaleTempFileName(QStringLiteral(".tavo-") + digits + QStringLiteral(".tmp")));
    }
}

TEST(StaleTempFiles, RemovesOwnFilesInEverySubfolderAndKeepsEverythingElse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir root(dir.path());
    // The stale names lie in the root, one and two levels down, and in a hidden folder, so a sweep
    // that skips dot folders or stops early leaves one behind.
    const QStringList stale = {".tavo-1a2b.tmp", "宾客/.tavo-zz9.bak", "宾客/2024/.tavo-q.tmp", ".hidden/.tavo-7.tmp"};
    const QStringList kept = {"客房.rvl",       "客房.BAK",          ".hidden/notes",      "宾客/.tavo-X.tmp",
                              "宾客/tavo-1.tmp", "宾客/2024/.profile", "LOG.REC/00/241213.log"};
    for (const QString& name : stale + kept)
        Touch(root.filePath(name));
    // A folder named like a temporary file is a folder: looked into, not removed.
    ASSERT_TRUE(root.mkpath(QStringLiteral(".tavo-abc.tmp")));
    // This file is not in the stale list, so it accounts for the extra one in the expected count:
    // 4 listed names + 1 = 5.
    Touch(root.filePath(QStringLiteral(".tavo-abc.tmp/.tavo-d.tmp")));

    const StaleTempFilesResult result = RemoveStaleTempFiles(dir.path());
    EXPECT_EQ(result.removed, stale.size() + 1);
    EXPECT_EQ(result.failed, 0);
    for (const QString& name : stale)
        EXPECT_FALSE(QFile::exists(root.filePath(name))) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFile::exists(root.filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral(".tavo-abc.tmp"))).isDir());

    // A second start finds nothing.
    EXPECT_EQ(RemoveStaleTempFiles(dir.path()).removed, 0);
}

TEST(StaleTempFiles, NeverFollowsALinkOutOfTheFolder)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    ASSERT_TRUE(dir.isValid() && outside.isValid());
    // The target's own name matches the pattern, so only the refusal to go through links keeps it
    // from being removed.
    const QString foreign = QDir(outside.path()).filePath(QStringLiteral(".tavo-abc.tmp"));
    Touch(foreign);
    ASSERT_TRUE(QFile::link(outside.path(), QDir(dir.path()).filePath(QStringLiteral("linked"))));
    // A link named like a temporary file is not one of the store's files either.
    ASSERT_TRUE(QFile::link(foreign, QDir(dir.path()).filePath(QStringLiteral(".tavo-def.tmp"))));

    const StaleTempFilesResult result = RemoveStaleTempFiles(dir.path());
    EXPECT_EQ(result.removed, 0);
    EXPECT_TRUE(QFile::exists(foreign));
    // isSymLink looks at the link itself, so this shows the link is still there, while the check
    // before it covers the target.
    EXPECT_TRUE(QFileInfo(QDir(dir.path()).filePath(QStringLiteral(".tavo-def.tmp"))).isSymLink());
}

TEST(StaleTempFiles, AMissingFolderRemovesNothing)
{
    QTemporaryDir dir;
    EXPECT_EQ(RemoveStaleTempFiles(QDir(dir.path()).filePath(QStringLiteral("none"))).removed, 0);
    // QDir takes an empty path as the working directory, so an empty folder name must not turn
    // into a sweep of wherever the process runs.
    EXPECT_EQ(RemoveStaleTempFiles(QString()).removed, 0);
}

}  // namespace
}  // namespace tavo
