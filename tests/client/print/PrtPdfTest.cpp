// End to end: a job written by the writers, printed through the program's
// printer with PDF output, read back with poppler-utils.
#include "tests/client/print/PrtTestSupport.h"

#include "client/print/PrtJob.h"
#include "client/print/PrtMeasure.h"
#include "client/print/PrtSurface.h"
#include "client/print/PrtWriters.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

namespace hostra::test {
namespace {

// Runs a tool and returns its standard output; fails the test when it cannot run.
QString RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // A tool that cannot start fails the test here and gives an empty string, so the callers'
    // checks go on without a crash.
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << program.toStdString() << " cannot be run (poppler-utils missing?)";
        return QString();
    }
    p.waitForFinished(60000);
    // A failing exit code is reported with the tool's error output, but whatever it printed is
    // still returned.
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// First and last page are the same number, so only that page's text comes back; the final "-"
// sends it to standard output, where RunTool reads it.
QString PageText(const QString& pdf, int page)
{
    return RunTool(QStringLiteral("pdftotext"), {"-f", QString::number(page), "-l", QString::number(page), "-layout",
                                             pdf, "-"});
}

class PrtPdfTest : public PrtTest {
protected:
    void TearDown() override
    {
        // The printer is shared by the whole program, so a file name left set would send a later
        // test's output to this test's file.
        PrtPrinter().setOutputFileName(QString());
        PrtTest::TearDown();
    }

    // Three pages on 21 x 14.8 cm paper, each with the head, a body and its foot.
    void WriteDepositJob()
    {
        OpenPrtBuffer(21, 14.8f);
        SetPrtMargins(1.5f, 1.5f, 1.5f, 1.5f);
        const QStringList bodies = {QStringLiteral("张三 Room 101"), QStringLiteral("李四 Room 102"),
                                    QStringLiteral("王五 Room 103")};
        // Pages count from 1 and the list from 0. Each page gets its own name, room and foot
        // number, so a page that lands on the wrong sheet can be recognised.
        for (int p = 1; p <= 3; ++p) {
            // The head is given once and kept for the following pages.
            if (p == 1)
                StartPrtPage(QStringLiteral("押金凭证"), QStringLiteral("押金凭证"));
            else
                StartPrtPage(QString(), QString());
            PrintInLeft(1, 2, bodies[p - 1], QStringLiteral("宋体"), 14, false);
            DrawPrtBox(0.5f, 1, 10, 3, 1);
            EndPrtPage(QStringLiteral(" "), QStringLiteral("第%1页").arg(p));
        }
    }
};

TEST_F(PrtPdfTest, ChineseFontsMapToAnInstalledCjkFont)
{
    // One of these fonts must be installed on the machine that runs the test.
    const QStringList cjk = {"WenQuanYi Micro Hei", "WenQuanYi Zen Hei", "Noto Sans CJK SC", "Noto Serif CJK SC"};
    QtPrtMeasure measure;
    for (const QString& requested : {QStringLiteral("黑体"), QStringLiteral("宋体")}) {
        // MatchFont writes the realised font back into its arguments, so it works on a copy and
        // the requested name stays available for the message.
        QString name = requested;
        float size = 10;
        measure.MatchFont(name, size);
        EXPECT_TRUE(cjk.contains(name)) << requested.toStdString() << " realised as " << name.toStdString();
        EXPECT_FLOAT_EQ(size, 10);
    }
}

TEST_F(PrtPdfTest, QtMeasureRealisesTheRequestedSizeAfterTextDrawnOnOtherDevices)
{
    // Text drawn first, as the preview (a 96 dpi picture) and a 1200 dpi
    // printer draw it, at sizes the measure has not met before in this process.
    struct Case {
        float points;
        int dpi;
    };
    for (const Case c : {Case{13.25f, 96}, Case{17.75f, 1200}}) {
        QImage page(200, 200, QImage::Format_RGB32);
        // Qt takes the resolution in dots per metre: 96 dpi becomes 3780 and 1200 dpi becomes
        // 47244.
        const int dotsPerMeter = qRound(c.dpi / 0.0254);
        page.setDotsPerMeterX(dotsPerMeter);
        page.setDotsPerMeterY(dotsPerMeter);
        page.fill(Qt::white);
        {
            // The inner block ends the painter before anything is measured.
            QPainter painter(&page);
            PrtDrawState state;
            state.fontName = QStringLiteral("黑体");
            state.fontSize = c.points;
            // An inch has 1440 twips, so at 96 dpi one twip is 1/15 of a pixel.
            PainterPrtSurface surface(painter, state, QPointF(c.dpi / 1440.0, c.dpi / 1440.0), 20.0);
            surface.drawText(QStringLiteral("房号 8001"));
        }
        QtPrtMeasure measure;
        QString name = QStringLiteral("黑体");
        float size = c.points;
        measure.MatchFont(name, size);
        EXPECT_FLOAT_EQ(size, c.points) << c.dpi;
        // Name and size are set again, because the call above may have replaced both with the
        // realised values.
        name = QStringLiteral("黑体");
        size = c.points;
        const int width = measure.TextWidth(QStringLiteral("中"), name, size, false);
        EXPECT_FLOAT_EQ(size, c.points) << c.dpi;
        // A point is 20 twips, so at 13.25 points one em is 265 twips, with 5 percent allowed
        // either way.
        EXPECT_NEAR(width, c.points * 20, c.points);  // about one em
    }
}

TEST_F(PrtPdfTest, QtMeasureSumsCharacterWidthsInTwips)
{
    QtPrtMeasure measure;
    QString name = QStringLiteral("黑体");
    float size = 10;
    const int a = measure.TextWidth(QStringLiteral("A"), name, size, false);
    const int wide = measure.TextWidth(QStringLiteral("中"), name, size, false);
    EXPECT_EQ(measure.TextWidth(QString(), name, size, false), 0);
    // A 10 point CJK character is about one em: 200 twips.
    EXPECT_NEAR(wide, 200, 10);
    // Widths simply add up character by character; the 1 twip allows for rounding the sum once
    // instead of each part.
    EXPECT_NEAR(measure.TextWidth(QStringLiteral("A中A"), name, size, false), 2 * a + wide, 1);
    const int line = measure.TextHeight(QStringLiteral("A"), name, size, false);
    // At 10 points a line must be taller than one em, 200 twips, and lower than 1.6 em.
    EXPECT_GT(line, 200);
    EXPECT_LT(line, 320);
    // The pair \r\n is one line break: two lines, not three.
    EXPECT_NEAR(measure.TextHeight(QStringLiteral("A\r\nB"), name, size, false), 2 * line, 1);
}

TEST_F(PrtPdfTest, ThreePageJobPrintsToPdfWithEachPageOnItsOwnSheet)
{
    WriteDepositJob();
    ASSERT_EQ(CountPrtPages(), 3);

    const QString pdf = m_root.filePath("job.pdf");
    PrtPrinter().setOutputFileName(pdf);
    // Lowered here so that the run does not depend on what ran before.
    PrtEngine().PrtStopFlag = false;
    PrintPrtPages(1, 3);
    EXPECT_TRUE(m_messages.calls.isEmpty()) << m_messages.messageTexts().join(",").toStdString();

    // With a page range pdfinfo gives a numbered size line for each page, which the expression
    // below relies on.
    const QString info = RunTool(QStringLiteral("pdfinfo"), {"-f", "1", "-l", "3", pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\b")))) << info.toStdString();
    const QRegularExpression size(QStringLiteral("Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts"));
    int sizes = 0;
    for (auto it = size.globalMatch(info); it.hasNext();) {
        const auto m = it.next();
        EXPECT_NEAR(m.captured(1).toDouble(), 21 / 2.54 * 72, 1.0);    // 595.3 pt
        EXPECT_NEAR(m.captured(2).toDouble(), 14.8 / 2.54 * 72, 1.0);  // 419.5 pt
        // Counted because the loop would pass without a single check if no line matched.
        ++sizes;
    }
    EXPECT_EQ(sizes, 3) << info.toStdString();

    const QStringList names = {"张三", "李四", "王五"};
    for (int p = 1; p <= 3; ++p) {
        const QString text = PageText(pdf, p);
        EXPECT_TRUE(text.contains(QStringLiteral("押金凭证"))) << p << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Room 10%1").arg(p))) << p << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("第%1页").arg(p))) << p << text.toStdString();
        // Each page is checked against all three names and foots, so a page printed over another
        // shows up as well as a missing one.
        for (int q = 1; q <= 3; ++q) {
            EXPECT_EQ(text.contains(names[q - 1]), p == q) << p << " " << q << text.toStdString();
            EXPECT_EQ(text.contains(QStringLiteral("第%1页").arg(q)), p == q) << p << " " << q;
        }
    }
}

TEST_F(PrtPdfTest, PrintingOnePageGivesAOnePageFile)
{
    WriteDepositJob();
    ASSERT_EQ(CountPrtPages(), 3);
    const QString pdf = m_root.filePath("page2.pdf");
    PrtPrinter().setOutputFileName(pdf);
    PrtEngine().PrtStopFlag = false;
    // The range includes both ends, so 2 to 2 is a single sheet.
    PrintPrtPages(2, 2);

    // The word boundary keeps a count such as 10 from matching.
    EXPECT_TRUE(RunTool(QStringLiteral("pdfinfo"), {pdf}).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b"))));
    const QString text = RunTool(QStringLiteral("pdftotext"), {"-layout", pdf, "-"});
    EXPECT_TRUE(text.contains(QStringLiteral("李四"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Room 102"))) << text.toStdString();
    // The foot is the one written with the job; printing page 2 alone does not renumber it.
    EXPECT_TRUE(text.contains(QStringLiteral("第2页"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("张三")));
    EXPECT_FALSE(text.contains(QStringLiteral("王五")));
}

}  // namespace
}  // namespace hostra::test
