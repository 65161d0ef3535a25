/*
 * Checks the print engine from single drawing calls to the finished buffer file. Drawing calls
 * become command lines that are held in memory and written to a temporary file in the work folder,
 * either when enough have gathered or when a flush is asked for; the preview then works from that
 * file. The engine state and the preview window are shared by all jobs, so opening a job must
 * clear what the previous one left. Further tests cover failed writes, the tag and number helpers,
 * and the pumping of events during long work.
 */
#include "tests/client/print/PrtTestSupport.h"

#include "client/print/PrtJob.h"
#include "client/print/PrtMeasure.h"
#include "client/print/PrtWriters.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>

#include <cmath>

namespace hostra::test {
namespace {

class PrtEngineTest : public PrtTest {};

// Compares the whole file byte for byte, so line order, number format, encoding and line ends are
// all fixed here. Other parts that read the buffer depend on exactly this sequence.
TEST_F(PrtEngineTest, BoxAndLeftTextWriteTheDocumentedLinesInGbkWithCrLf)
{
    FakePrtMeasure measure;  // text height 240 twips
    OpenPrtBuffer(21, 29.7f);
    DrawPrtBox(0, 0, 5, 2, 0);
    PrintInLeft(1, 1, QStringLiteral("A"), QStringLiteral("宋体"), 10, false);
    // This is an order to flush, not content: it writes the held lines out and does not appear
    // among them.
    WritePrtLine(QStringLiteral("#bufferfresh"));

    // One centimetre is 567 twips and the margins are 1 cm, so the box from 0,0 to 5,2 runs from
    // 567,567 to 3402,1701. The text at 1,1 starts at x = 2 * 567 = 1134; its y is lifted by half
    // the text height, 1134 - 120 = 1014.
    const QStringList expected = {
        "#fill", "1", "#color", "0",
        "#box", "567", "567", "3402", "1701", "", "B",
        "#fontname", "宋体", "#fontsize", "10", "#fontbold", "0",
        "#y", "1014", "#x", "1134", "#txt", "A"};
    QByteArray bytes;
    for (const QString& l : expected)
        bytes += tavo::EncodeWireText(l) + "\r\n";
    EXPECT_EQ(BufferBytes(), bytes);
    // Spelling the bytes out keeps this check independent of EncodeWireText, which built the
    // expected text above.
    EXPECT_TRUE(BufferBytes().contains("\xCB\xCE\xCC\xE5"));  // 宋体 in GBK
}

// The line that overruns the 1990 held ones triggers the flush and is written with them, so the
// count falls straight back to 0 and the file holds 1991 lines.
TEST_F(PrtEngineTest, LinesAreHeldUntilThe1991stAndThenFlushedInOrder)
{
    ClearPrtTempFiles();
    for (int i = 1; i <= 1990; ++i)
        WritePrtLine(QString::number(i));
    EXPECT_EQ(PrtEngine().LineCount, 1990);
    EXPECT_TRUE(BufferBytes().isEmpty());

    WritePrtLine(QStringLiteral("1991"));
    EXPECT_EQ(PrtEngine().LineCount, 0);
    const QStringList lines = BufferLines();
    ASSERT_EQ(lines.size(), 1991);
    for (int i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], QString::number(i + 1));

    // Later lines overwrite the old slots: the next flush writes only them.
    WritePrtLine(QStringLiteral("x"));
    WritePrtLine(QStringLiteral("#bufferfresh"));
    // 1991 lines from the first flush plus the one new line: a flush appends to the file and must
    // not repeat slots that were already written.
    EXPECT_EQ(BufferLines().size(), 1992);
    EXPECT_EQ(BufferLines().last(), QStringLiteral("x"));
}

TEST_F(PrtEngineTest, FlushWithNothingHeldCreatesTheFileAndWritesNothing)
{
    ASSERT_FALSE(QFile::exists(PrtBufferPath()));
    WritePrtLine(QStringLiteral("#bufferfresh"));
    EXPECT_TRUE(QFile::exists(PrtBufferPath()));
    EXPECT_EQ(QFileInfo(PrtBufferPath()).size(), 0);
    EXPECT_FALSE(PrtEngine().BufferWriteFailed);
}

TEST_F(PrtEngineTest, WorkDirIsThePrivateFolderEndingInASeparator)
{
    const QString dir = GetPrtWorkDir();
    EXPECT_TRUE(dir.endsWith(QLatin1Char('/')));
    EXPECT_FALSE(dir.endsWith(QStringLiteral("//")));
    EXPECT_EQ(dir, AppPaths::workDir() + QLatin1Char('/'));
    // In Qt's permission flags the hexadecimal digits 0x70 stand for the group and 0x07 for
    // others, so the mask covers both and leaves the owner's bits out.
    EXPECT_EQ(QFileInfo(AppPaths::workDir()).permissions() & 0x0077, 0);  // no group or other bits
    EXPECT_EQ(PrtBufferPath(), dir + QStringLiteral("_$$_TEMP.TMP"));
}

TEST_F(PrtEngineTest, ClearingDeletesOnlyTheEngineTempFilesAndLeavesAnEmptyBuffer)
{
    const QDir dir(GetPrtWorkDir());
    // Only the first two names have both the prefix _$$_ and the ending .TMP. The third lacks the
    // prefix and the fourth the ending, so each half of the pattern is tested by itself.
    for (const char* name : {"_$$_TEMP.TMP", "_$$_OLD.TMP", "other.TMP", "_$$_keep.txt"}) {
        QFile f(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    ClearPrtTempFiles();
    EXPECT_FALSE(QFile::exists(dir.filePath("_$$_OLD.TMP")));
    EXPECT_TRUE(QFile::exists(dir.filePath("other.TMP")));
    EXPECT_TRUE(QFile::exists(dir.filePath("_$$_keep.txt")));
    EXPECT_TRUE(QFile::exists(PrtBufferPath()));
    EXPECT_EQ(QFileInfo(PrtBufferPath()).size(), 0);
}

// The link is tried at two moments, since they are met differently: opening a job clears the name
// first, while a flush in the middle of a job has to refuse what it finds there. The target's
// content proves that neither wrote through the link.
TEST_F(PrtEngineTest, SymbolicLinkAtTheBufferNameIsNeverFollowed)
{
    QFile target(m_root.filePath("target.txt"));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("precious");
    target.close();

    // Planted before the job: the job removes the link, not its target.
    ASSERT_TRUE(QFile::link(target.fileName(), PrtBufferPath()));
    OpenPrtBuffer(21, 29.7f);
    EXPECT_FALSE(QFileInfo(PrtBufferPath()).isSymLink());

    // Planted during the job: the flush refuses it and the job is marked.
    ASSERT_TRUE(QFile::remove(PrtBufferPath()));
    ASSERT_TRUE(QFile::link(target.fileName(), PrtBufferPath()));
    // An empty page is enough to provoke the write, because ending a page flushes the held lines.
    StartPrtPage(QString(), QString());
    EndPrtPage(QString(), QString());
    EXPECT_TRUE(PrtEngine().BufferWriteFailed);

    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), QByteArray("precious"));
    target.close();

    // Counting the pages is where the marked job comes to light: it gives 0, shows the message and
    // closes the preview that OpenPrtBuffer had loaded.
    EXPECT_EQ(CountPrtPages(), 0);
    EXPECT_EQ(m_messages.messageTexts(), QStringList{QStringLiteral("打印缓冲文件无法写入!")});
    EXPECT_EQ(PrtPrev::loaded(), nullptr);
}

TEST_F(PrtEngineTest, FailedFlushIsReportedInsteadOfAPreview)
{
    OpenPrtBuffer(21, 29.7f);
    // The work folder cannot take the file any more: a folder stands at its name.
    ASSERT_TRUE(QFile::remove(PrtBufferPath()));
    // A folder cannot be opened for writing as a file, which makes the flush fail whatever rights
    // the test runs with.
    ASSERT_TRUE(QDir().mkpath(PrtBufferPath()));
    StartPrtPage(QString(), QString());
    EndPrtPage(QString(), QString());
    EXPECT_TRUE(PrtEngine().BufferWriteFailed);

    EndPrtDoc();  // must not show the preview
    ASSERT_EQ(m_messages.calls.size(), 1);
    EXPECT_EQ(m_messages.calls[0].text, QStringLiteral("打印缓冲文件无法写入!"));
    EXPECT_EQ(PrtPrev::loaded(), nullptr);

    // The next job starts clean.
    ASSERT_TRUE(QDir().rmdir(PrtBufferPath()));
    // BufferWriteFailed belongs to the shared state and would otherwise condemn every later job;
    // opening a job has to reset it.
    OpenPrtBuffer(21, 29.7f);
    EXPECT_FALSE(PrtEngine().BufferWriteFailed);
}

TEST_F(PrtEngineTest, JobAbandonedMidPageLeavesNothingInTheNextJob)
{
    FakePrtMeasure measure;
    OpenPrtBuffer(21, 29.7f);
    StartPrtPage(QStringLiteral("押金凭证"), QStringLiteral("押金凭证"));
    // These lines are still in memory only. Emptying the buffer file would not remove them, so the
    // next job must also forget the held lines or 张三 would appear on its first page.
    PrintInLeft(1, 1, QStringLiteral("张三"), QString(), 0, false);  // never flushed

    OpenPrtBuffer(21, 29.7f);
    StartPrtPage(QStringLiteral(" "), QStringLiteral(" "));
    PrintInLeft(1, 1, QStringLiteral("李四"), QString(), 0, false);
    EndPrtPage(QStringLiteral(" "), QStringLiteral(" "));

    const QStringList lines = BufferLines();
    EXPECT_FALSE(lines.contains(QStringLiteral("张三")));
    EXPECT_EQ(lines.first(), QStringLiteral("#startpage"));
    EXPECT_TRUE(lines.contains(QStringLiteral("李四")));
    EXPECT_EQ(lines.count(QStringLiteral("#startpage")), 1);
}

TEST_F(PrtEngineTest, OpeningAJobResetsDefaultsEmptiesThePageTextsAndSetsThePaper)
{
    struct Case {
        float w, h;
        float expectW, expectH;
    };
    // A side of 5 cm or less is replaced by the default, 21 for the width and 29.7 for the height,
    // and each side is judged alone: 5 falls back, 5.01 is kept, and 42 x 3 becomes 42 x 29.7.
    const Case cases[] = {{4, 3, 21, 29.7f}, {5, 5, 21, 29.7f}, {5.01f, 30, 5.01f, 30}, {42, 3, 42, 29.7f}};
    for (const Case& c : cases) {
        PrtEngineState& st = PrtEngine();
        // The state is filled with values unlike the defaults in every round, so that each check
        // below shows a reset and not a value that was never touched.
        st.PaperWidth = 42;
        st.PaperHeight = 27.9f;
        st.MarginLeft = 3;
        st.DefaultFontName = QStringLiteral("宋体");
        st.HeadLeft = QStringLiteral("head");
        st.HeadRight = QStringLiteral("right");
        st.FootLeft = QStringLiteral("foot");
        st.FootRight = QStringLiteral("page");
        OpenPrtBuffer(c.w, c.h);
        EXPECT_FLOAT_EQ(st.PaperWidth, c.expectW) << c.w;
        EXPECT_FLOAT_EQ(st.PaperHeight, c.expectH) << c.h;
        EXPECT_FLOAT_EQ(st.MarginLeft, 1.0f);
        EXPECT_EQ(st.DefaultFontName, QStringLiteral("黑体"));
        EXPECT_FLOAT_EQ(st.DefaultFontSize, 12);
        EXPECT_FLOAT_EQ(st.DefaultFontExtra, 0.6f);
        // The previous job's page texts are no part of this one.
        EXPECT_EQ(QStringList({st.HeadLeft, st.HeadRight, st.FootLeft, st.FootRight}), QStringList(4));
        ASSERT_NE(PrtPrev::loaded(), nullptr);
        EXPECT_FALSE(PrtPrev::loaded()->isVisible());
    }
}

TEST_F(PrtEngineTest, OpeningAJobReplacesThePreviewWindow)
{
    OpenPrtBuffer(21, 29.7f);
    PrtPrev* first = PrtPrev::loaded();
    ASSERT_NE(first, nullptr);
    // A mark on the first window: a count of 0 after the second opening shows that the page list
    // was not carried over.
    first->ePag()->addItem(QStringLiteral("1"));
    OpenPrtBuffer(21, 29.7f);
    ASSERT_NE(PrtPrev::loaded(), nullptr);
    EXPECT_NE(PrtPrev::loaded(), first);
    EXPECT_EQ(PrtPrev::loaded()->ePag()->count(), 0);
    EXPECT_EQ(PrtPrev::loaded()->zVal()->currentText(), QStringLiteral("整页"));
}

// A negative value leaves that margin as it was, here at 1, without affecting the others; 0 is a
// valid margin and is taken.
TEST_F(PrtEngineTest, MarginsTakeOnlyValuesOfZeroOrMore)
{
    SetPrtMargins(-1, 2, 0, -0.5f);
    EXPECT_FLOAT_EQ(PrtEngine().MarginLeft, 1);
    EXPECT_FLOAT_EQ(PrtEngine().MarginRight, 2);
    EXPECT_FLOAT_EQ(PrtEngine().MarginTop, 0);
    EXPECT_FLOAT_EQ(PrtEngine().MarginBottom, 1);
}

TEST_F(PrtEngineTest, SetFontStoresWithoutChecks)
{
    SetPrtFont(QStringLiteral("宋体"), 0, true, 3);
    EXPECT_EQ(PrtEngine().DefaultFontName, QStringLiteral("宋体"));
    EXPECT_FLOAT_EQ(PrtEngine().DefaultFontSize, 0);
    EXPECT_TRUE(PrtEngine().DefaultFontBold);
    EXPECT_FLOAT_EQ(PrtEngine().DefaultFontExtra, 3);
}

// The search is for exact, case-sensitive tags and takes the first pair. The default stands in for
// a missing tag only: an empty <a></a> counts as present and gives an empty value.
TEST(PrtTagTest, ReadsTheFirstValueAndRefusesLongTexts)
{
    EXPECT_EQ(GetPrtTag("x<a>1</a><a>2</a>", "a"), "1");
    EXPECT_EQ(GetPrtTag("</a>x<a>y", "a"), "");
    EXPECT_EQ(GetPrtTag("<a>v", "a"), "");
    EXPECT_EQ(GetPrtTag("<A>v</A>", "a"), "");
    EXPECT_EQ(GetPrtTagDef("<a></a>", "a", "9"), "");
    EXPECT_EQ(GetPrtTagDef("", "a", "9"), "9");
    EXPECT_EQ(GetPrtTagDef("<b>1</b>", "a", "9"), "9");
    EXPECT_EQ(GetPrtTag("<a><b>1</b></a>", "a"), "<b>1</b>");

    const QString tagged = QStringLiteral("<a>1</a>");
    // Padded to exactly 128000 characters, the first length that is refused even though the tag
    // stands at the very start; one character less and it is read.
    const QString atLimit = tagged + QString(128000 - tagged.size(), QLatin1Char('x'));
    ASSERT_EQ(atLimit.size(), 128000);
    EXPECT_EQ(GetPrtTag(atLimit, "a"), "");
    EXPECT_EQ(GetPrtTagDef(atLimit, "a", "d"), "d");
    EXPECT_EQ(GetPrtTag(atLimit.left(127999), "a"), "1");
}

// Reading stops at the first character that cannot belong to the number, so "-3.25cm" gives -3.25.
// Text without a number gives 0, and so does 1e999, which is too large to hold.
TEST(PrtNumberTest, ParsesLeadingNumbersWithCommaOrPoint)
{
    const struct {
        const char* text;
        float value;
    } cases[] = {{"12,5", 12.5f}, {"1,5", 1.5f}, {"", 0}, {"abc", 0}, {"-3.25cm", -3.25f},
                 {" 7", 7}, {"1e3", 1000}, {"1e999", 0}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(ParsePrtNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

// German writes a decimal comma, so any formatting that followed the default locale would give
// 1013,5 and fail here.
TEST(PrtNumberTest, WritesGeneralFormatWithPointWhateverTheLocale)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatPrtSingle(1013.5f), "1013.5");
    EXPECT_EQ(FormatPrtSingle(3402), "3402");
    EXPECT_EQ(FormatPrtSingle(0.1f), "0.1");
    // A single is written with seven significant digits: 1234567.8 rounds to 1234568 and 12345.678
    // to 12345.68.
    EXPECT_EQ(FormatPrtSingle(1234567.8f), "1234568");
    EXPECT_EQ(FormatPrtSingle(-0.0f), "0");
    EXPECT_EQ(FormatPrtSingle(-5953.25f), "-5953.25");
    EXPECT_EQ(FormatPrtSingle(12345.678f), "12345.68");
    EXPECT_EQ(FormatPrtDouble(1.0 / 3), "0.333333333333333");
    // 623.7 has no exact single value; widened to double, the difference shows within the 15
    // digits written. Code that mixes the two types will therefore write different text for what
    // looks like the same number.
    EXPECT_EQ(FormatPrtDouble(double(623.7f)), "623.700012207031");
    EXPECT_EQ(FormatPrtDouble(1014), "1014");
    EXPECT_EQ(FormatPrtDouble(1000000), "1000000");
    // The default locale holds for the whole process and would reach the tests that follow.
    QLocale::setDefault(QLocale::c());
}

TEST(PrtOneLineTest, EveryLineBreakBecomesOneBlank)
{
    EXPECT_EQ(PrtOneLine("a\r\nb"), "a b");
    EXPECT_EQ(PrtOneLine("a\nb\rc"), "a b c");
    EXPECT_EQ(PrtOneLine(QStringLiteral("a\u2028b\u2029c\u0085d\ve\ff")), "a b c d e f");
    // CR LF counts as one break, so two of them in a row leave two blanks; runs are not merged
    // into one.
    EXPECT_EQ(PrtOneLine("a\r\n\r\nb"), "a  b");
    EXPECT_EQ(PrtOneLine("plain"), "plain");
}

TEST_F(PrtEngineTest, YieldPumpsEventsAtMostEveryThreeTenthsOfASecond)
{
    int delivered = 0;
    // A timer of 0 ms fires only when events are processed, so the counter tells whether
    // YieldPrtTime has pumped them.
    QTimer::singleShot(0, [&] { ++delivered; });
    YieldPrtTime();  // the first call always pumps
    EXPECT_EQ(delivered, 1);

    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(0, [&] { ++delivered; });
    YieldPrtTime();
    // On a slow machine the three tenths of a second may already be over and the second call may
    // rightly pump. The check is made only while the time is clearly short of that.
    if (clock.elapsed() < 250)
        EXPECT_EQ(delivered, 1);
    // Whether or not the second call pumped, the timer has fired exactly once after this, which
    // rules out a lost or doubled event.
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 2);
}

}  // namespace
}  // namespace hostra::test
