// GBK text files: CR LF after every line written, any line end read.
#include "client/common/rules/GbkTextFile.h"
#include "shared/text/WireCodec.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hostra;

namespace {

// Writes lists of lines to files in a temporary directory, then checks both the raw bytes and the
// lines read back. ReadBytes goes round the line reader so that line ends are compared exactly; a
// file it cannot open gives an empty array, the same as an empty file.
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
    // LF, CR and CR LF each end one line: the second CR LF in a row gives the empty line, and d
    // counts although no line end follows it.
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

    bool written = true;
    {
        const tavo::test::FileSizeLimit full(1);  // no file may grow past one byte
        ASSERT_TRUE(full.active());
        written = WriteGbkLines(path, {"新的一行"});
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadBytes(path), old);
    // A leftover beside t.txt, such as a half-written copy, would show in this listing.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"t.txt"}));
}
