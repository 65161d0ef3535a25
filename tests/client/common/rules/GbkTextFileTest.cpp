// GBK text files: CR LF after every line written, any line end read.
#include "client/common/rules/GbkTextFile.h"
#include "shared/text/WireCodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace hostra;

namespace {

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(GbkTextFile, WritesCrLfAfterEveryLineAndReadsAnyLineEnd)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.txt");
    ASSERT_TRUE(WriteGbkLines(path, {"甲a", "", "乙"}));
    EXPECT_EQ(ReadBytes(path), tavo::EncodeWireText(u"甲a\r\n\r\n乙\r\n"));
    EXPECT_EQ(ReadGbkLines(path), QStringList({"甲a", "", "乙"}));

    QFile mixed(dir.filePath("m.txt"));
    ASSERT_TRUE(mixed.open(QIODevice::WriteOnly));
    mixed.write(tavo::EncodeWireText(u"a\nb\rc\r\n\r\nd"));
    mixed.close();
    EXPECT_EQ(ReadGbkLines(mixed.fileName()), QStringList({"a", "b", "c", "", "d"}));

    EXPECT_EQ(ReadGbkLines(dir.filePath("none.txt")), std::nullopt);
    EXPECT_FALSE(WriteGbkLines(dir.filePath("no/such/dir.txt"), {"x"}));
}

TEST(GbkTextFile, AWriteThatFailsLeavesTheOldFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.txt");
    ASSERT_TRUE(WriteGbkLines(path, {"旧一", "旧二"}));
    const QByteArray old = ReadBytes(path);

    // No file may grow past one byte (a limit that binds root too).
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    tiny.rlim_cur = 1;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const bool written = WriteGbkLines(path, {"新的一行"});
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"t.txt"}));
}
