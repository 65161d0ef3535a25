// The barcode image maker: bitmaps read back by zbarimg (Debian zbar-tools).
#include "client/core/AppPaths.h"
#include "client/devices/ui/BarCodeMaker.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hostra;

namespace {

// Checks that setting the text of BarCode draws a Code 39 picture and delivers it to the label,
// the clipboard and, if a tag is set, a file in the work folder. The work happens while the text
// is being set, so the tag must come first, and the field is empty again afterwards. The file is
// read back by zbarimg as a separate process, so the drawing code is not checked against itself.
const QString kZbarimg = QStringLiteral("/usr/bin/zbarimg");

// What zbarimg reads in the picture ("CODE-39:A1B2"), "" for nothing.
QString Decode(const QString& path)
{
    QProcess zbar;
    zbar.start(kZbarimg, {QStringLiteral("-q"), path});
    // Also false when the program cannot be started; the sentence then turns up in the failed
    // comparison in place of a barcode.
    if (!zbar.waitForFinished(20000))
        return QStringLiteral("zbarimg did not finish");
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

class BarCodeMakerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        AppPaths::setRootForTests(root.path());
        // The clipboard is shared by all tests of the process, and a picture left there would hide
        // that none was made.
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override { AppPaths::setRootForTests(QString()); }
    static QStringList workFiles() { return QDir(AppPaths::workDir()).entryList(QDir::Files); }
    static QImage clipboardImage() { return QGuiApplication::clipboard()->image(); }

    QTemporaryDir root;
    BarCodeMaker maker;
};

}  // namespace

TEST_F(BarCodeMakerTest, TheTaggedFileIsACode39BitmapOfTheTextBetweenTheAsterisks)
{
    ASSERT_TRUE(QFileInfo::exists(kZbarimg)) << "zbar-tools is missing (scripts/install-deps.sh)";
    maker.setTag(QStringLiteral("A1B2.BMP"));
    maker.BarCode->setText(QStringLiteral("*A1B2*"));
    const QString file = QDir(AppPaths::workDir()).filePath(QStringLiteral("A1B2.BMP"));
    ASSERT_TRUE(QFileInfo::exists(file));
    QFile bytes(file);
    ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
    // The first two bytes of a Windows bitmap, which prove the format where the file ending alone
    // would not.
    EXPECT_EQ(bytes.read(2), QByteArray("BM"));
    // The asterisks are Code 39's start and stop signs and not part of the data, so *A1B2* reads
    // as A1B2.
    EXPECT_EQ(Decode(file), QStringLiteral("CODE-39:A1B2"));
    EXPECT_TRUE(maker.BarCode->text().isEmpty());
    EXPECT_FALSE(maker.Picture1->pixmap().isNull());
    EXPECT_EQ(clipboardImage().size(), maker.Picture1->pixmap().size());
}

TEST_F(BarCodeMakerTest, AnEmptyTagWritesNoFileButFillsTheClipboard)
{
    maker.BarCode->setText(QStringLiteral("*0815*"));
    EXPECT_TRUE(workFiles().isEmpty());
    EXPECT_FALSE(clipboardImage().isNull());
    EXPECT_TRUE(maker.BarCode->text().isEmpty());
}

TEST_F(BarCodeMakerTest, TheSameTextTwiceMakesTwoPictures)
{
    maker.setTag(QStringLiteral("E7.BMP"));
    const QString file = QDir(AppPaths::workDir()).filePath(QStringLiteral("E7.BMP"));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QGuiApplication::clipboard()->clear();
        QFile::remove(file);
        // QLineEdit reports no change when it is given the text it already holds; the second round
        // works only because the field was emptied after the first.
        maker.BarCode->setText(QStringLiteral("*E7*"));
        EXPECT_FALSE(clipboardImage().isNull());
        EXPECT_TRUE(QFileInfo::exists(file));
        EXPECT_TRUE(maker.BarCode->text().isEmpty());
    }
}

TEST_F(BarCodeMakerTest, TheTagIsTakenByItsBaseNameInTheWorkFolder)
{
    // Mixes both separators, as a backslash is an ordinary character in Linux file names and has
    // to be cut at separately.
    maker.setTag(QStringLiteral("..\\..\\tmp/X9.BMP"));
    maker.BarCode->setText(QStringLiteral("*X9*"));
    EXPECT_EQ(workFiles(), QStringList{QStringLiteral("X9.BMP")});
    EXPECT_FALSE(QFileInfo::exists(QDir(root.path()).filePath(QStringLiteral("X9.BMP"))));
}

TEST_F(BarCodeMakerTest, TextOutsideCode39MakesNoPicture)
{
    maker.setTag(QStringLiteral("bad.BMP"));
    // The first has characters Code 39 cannot encode, the second has nothing between the
    // asterisks.
    for (const QString& text : {QStringLiteral("*员工*"), QStringLiteral("**")}) {
        maker.BarCode->setText(text);
        EXPECT_TRUE(maker.BarCode->text().isEmpty());
    }
    EXPECT_TRUE(workFiles().isEmpty());
    EXPECT_TRUE(clipboardImage().isNull());
}
