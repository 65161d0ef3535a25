/*
 * Checks how stored print jobs are turned into pages on the screen and on paper. A job is a list
 * of text lines, in which a command such as "#box" is followed by one line per argument. Some
 * tests encode such lines and replay them through ReadPrvPage onto a surface that logs its calls;
 * others fill the print buffer and let CountPrtPages load the preview, or PrintPrtPages send a
 * page range to a sink of images. The tests share engine state: the wanted page, the stop flag and
 * the loaded dialogs outlive a single call, so each test sets what it depends on before it starts
 * a run.
 */
#include "tests/client/print/PrtTestSupport.h"

#include "client/print/PrtJob.h"
#include "client/print/PrtMeasure.h"
#include "client/print/PrtSurface.h"
#include "client/print/PrtWriters.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPrinter>
#include <QScrollBar>
#include <QPointer>
#include <QTimer>

namespace hostra::test {
namespace {

// Records every primitive with the state it was drawn in.
class RecordingSurface : public PrtSurface {
public:
    // Members are constructed after the base class, so m_own does not exist yet when it is passed
    // here. The base constructor must not read or write through it.
    RecordingSurface() : PrtSurface(m_own) {}
    QStringList calls;

    void drawLine(QPointF a, QPointF b, std::optional<qint32> c) override
    {
        // A line without a colour is logged as "fore", which keeps it apart from a line in colour
        // 0, black.
        calls << QStringLiteral("line %1,%2-%3,%4 %5")
                     .arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y())
                     .arg(c ? QString::number(*c) : QStringLiteral("fore"));
    }
    void drawBox(QPointF a, QPointF b) override
    {
        // The call carries only the corners, so fill and width are read from the state at this
        // moment. A state command replayed later does not change the entry.
        calls << QStringLiteral("box %1,%2-%3,%4 fill %5 %6 width %7")
                     .arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y())
                     .arg(state().fillStyle).arg(state().fillColour).arg(state().drawWidth);
    }
    void fillBox(QPointF a, QPointF b, qint32 c) override
    {
        calls << QStringLiteral("fillbox %1,%2-%3,%4 %5").arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y()).arg(c);
    }
    void drawText(const QString& text) override
    {
        // The text has no position argument: it lands at the current point, which "#x" and "#y"
        // set beforehand.
        calls << QStringLiteral("text %1 at %2,%3").arg(text).arg(state().currentX).arg(state().currentY);
    }
    void drawPicture(const QImage& picture, const QRectF& r) override
    {
        calls << QStringLiteral("picture %1x%2 in %3,%4,%5,%6")
                     .arg(picture.width()).arg(picture.height())
                     .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }

private:
    PrtDrawState m_own;
};

QByteArray Encode(const QStringList& lines)
{
    // Every line gets its CR LF, the last one too, so the size of an encoded prefix can be
    // compared with the reader's position in the longer stream.
    QByteArray bytes;
    for (const QString& l : lines)
        bytes += tavo::EncodeWireText(l) + "\r\n";
    return bytes;
}

// A page whose only record is a text naming it.
QStringList Page(const QString& text, const QStringList& extra = {})
{
    // The extra lines go between the text and the page end, so they belong to this page and run
    // after its text is drawn.
    return QStringList{"#startpage", "#x", "10", "#y", "20", "#txt", text} + extra + QStringList{"#endpage"};
}

// Runs the preview reader for one page over the given lines.
QStringList Preview(const QStringList& lines, int page, RecordingSurface& surface, double fontScale = 1.0)
{
    QByteArray bytes = Encode(lines);
    // QBuffer works on the array it is given and does not own it, so bytes has to outlive the
    // read.
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    // Pages are counted up from this value, so it goes back to 0 before each run. Left at 2 by an
    // earlier run, it would make the first page of the file count as page 3.
    PrtEngine().CurrentPage = 0;
    PrtEngine().WantedPage = page;
    ReadPrvPage(in, surface, fontScale);
    // The log is never cleared here: a second run on the same surface adds to the first one's
    // calls and starts with the drawing state that run left.
    return surface.calls;
}

class PrtRenderTest : public PrtTest {};

TEST_F(PrtRenderTest, PreviewDrawsOnlyTheWantedPageAndStopsAtItsEnd)
{
    const QStringList lines = QStringList{"#x", "1", "#y", "1", "#txt", "before"} + Page("one") + Page("two") +
                              Page("three");
    QByteArray bytes = Encode(lines);
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    RecordingSurface surface;
    PrtEngine().CurrentPage = 0;
    PrtEngine().WantedPage = 2;
    ReadPrvPage(in, surface, 1.0);

    EXPECT_EQ(surface.calls, QStringList{"text two at 10,20"});
    // The expected position is the encoded size of everything up to and including page 2. Reading
    // even one line of page 3 would move the stream past it.
    const QByteArray throughPage2 = Encode(QStringList{"#x", "1", "#y", "1", "#txt", "before"} + Page("one") +
                                           Page("two"));
    EXPECT_EQ(in.pos(), throughPage2.size());  // nothing after its "#endpage" was read
    EXPECT_EQ(PrtEngine().CurrentPage, 2);

    // No such page: the whole file is read, only what precedes page 1 is drawn.
    for (const int page : {0, 9}) {
        // Page 0 matches the count before the first "#startpage", so the leading text is drawn.
        // Page 9 never comes up, so nothing is.
        RecordingSurface all;
        EXPECT_EQ(Preview(lines, page, all), page == 0 ? QStringList{"text before at 1,1"} : QStringList{})
            << page;
    }
}

TEST_F(PrtRenderTest, ArgumentLinesAreNeverReadAsCommands)
{
    RecordingSurface surface;
    // "#txt" consumes the first "#endpage" as its text and "#fontname" consumes "#box" as its
    // name. Page 1 therefore goes on to the last line, and "after" is still drawn on it.
    const QStringList lines = {"#startpage", "#txt", "#endpage", "#fontname", "#box", "#txt", "after", "#endpage"};
    EXPECT_EQ(Preview(lines, 1, surface), (QStringList{"text #endpage at 0,0", "text after at 0,0"}));
    EXPECT_EQ(surface.state().fontName, QStringLiteral("#box"));
}

TEST_F(PrtRenderTest, DrawWidthTakesWholeNumbersAboveZeroHalvesToEven)
{
    // 2.5 gives 2 and 3.5 gives 4, since a half goes to the even neighbour. Zero, negative,
    // non-numeric and far too large arguments are ignored, and the preset 7 stays.
    const struct {
        const char* arg;
        int width;
    } cases[] = {{"2.5", 2}, {"3.5", 4}, {"0", 7}, {"-3", 7}, {"abc", 7}, {"5", 5}, {"1e20", 7}};
    for (const auto& c : cases) {
        RecordingSurface surface;
        surface.state().drawWidth = 7;
        Preview({"#startpage", "#drawwidth", c.arg, "#endpage"}, 1, surface);
        EXPECT_EQ(surface.state().drawWidth, c.width) << c.arg;
    }
}

TEST_F(PrtRenderTest, FontBoldIsNormalOnlyForExactlyZero)
{
    const struct {
        const char* arg;
        bool bold;
    } cases[] = {{"-1", true}, {"1", true}, {"x", true}, {" 0", true}, {"0", false}};
    for (const auto& c : cases) {
        RecordingSurface surface;
        // Starting from the opposite value makes sure that the command itself produced the result.
        // A command that did nothing would fail every case.
        surface.state().fontBold = !c.bold;
        Preview({"#startpage", "#fontbold", c.arg, "#endpage"}, 1, surface);
        EXPECT_EQ(surface.state().fontBold, c.bold) << c.arg;
    }
}

TEST_F(PrtRenderTest, BoxStylesAndStateCommands)
{
    RecordingSurface surface;
    const QStringList lines = {
        "#startpage",
        "#fill", "2.5", "#color", "255", "#drawwidth", "3",
        "#box", "1", "2", "3", "4", "", "b",          // unknown style: nothing
        "#box", "1", "2", "3", "4", "", "BF",         // empty colour: black
        "#box", "1,5", "2", "3", "4", "", "B",        // outline with the fill state
        "#box", "0", "0", "10", "20", "65280", "",    // four lines in the colour
        "#line", "5", "6", "7", "8",
        "#endpage"};
    // The fill "2.5" is stored as 2, and the decimal comma in "1,5" is read as 1.5. The box
    // without a style runs from 0,0 down to 0,20, across to 10,20, up to 10,0 and back to 0,0. The
    // final line names no colour and is passed on without one, although "#color" was set to 255.
    EXPECT_EQ(Preview(lines, 1, surface),
              (QStringList{"fillbox 1,2-3,4 0", "box 1.5,2-3,4 fill 2 255 width 3",
                           "line 0,0-0,20 65280", "line 0,20-10,20 65280", "line 10,20-10,0 65280",
                           "line 10,0-0,0 65280", "line 5,6-7,8 fore"}));
}

TEST_F(PrtRenderTest, PicturesLoadOnlyFromRegularLocalFiles)
{
    const QString png = m_root.filePath("logo.png");
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png));
    // The name ends in .png but the content is plain text, so the refusal has to come from
    // decoding and not from the file name.
    QFile text(m_root.filePath("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();

    QImage loaded;
    EXPECT_TRUE(LoadPrtPicture(png, &loaded));
    EXPECT_EQ(loaded.size(), QSize(4, 3));
    // Refused in turn: an empty path, a missing file, a folder, a file that is no picture, a URL
    // to the good picture, and a Qt resource path.
    for (const QString& bad : {QString(), m_root.filePath("missing.png"), m_root.path(), text.fileName(),
                               QStringLiteral("file://") + png, QStringLiteral(":/qt-project.org/qmessagebox/images/qtlogo-64.png")})
        EXPECT_FALSE(LoadPrtPicture(bad)) << bad.toStdString();

    // A picture that does not load leaves its rectangle empty, also after one that did.
    RecordingSurface surface;
    Preview({"#startpage", "#img", png, "1", "2", "30", "40", "#img", text.fileName(), "5", "6", "7", "8",
             "#background", png, "0", "0", "9", "9", "#endpage"},
            1, surface);
    EXPECT_EQ(surface.calls, (QStringList{"picture 4x3 in 1,2,30,40", "picture 4x3 in 0,0,9,9"}));
}

TEST_F(PrtRenderTest, ColoursAreRedPlus256GreenPlus65536Blue)
{
    EXPECT_EQ(PrtColour(0), qRgb(0, 0, 0));
    EXPECT_EQ(PrtColour(255), qRgb(255, 0, 0));
    EXPECT_EQ(PrtColour(65280), qRgb(0, 255, 0));
    EXPECT_EQ(PrtColour(16711680), qRgb(0, 0, 255));
    // The lowest byte is red: 0x56 becomes red, 0x34 green and 0x12 blue, the reverse of the order
    // in which qRgb packs them.
    EXPECT_EQ(PrtColour(0x123456), qRgb(0x56, 0x34, 0x12));
}

// ---- page count and preview window ----

void WriteJob(int pages)
{
    FakePrtMeasure measure;
    // The paper is 21 by 29.7 cm. Tests that look for a block on the finished page rely on this
    // width to convert centimetres to pixels.
    OpenPrtBuffer(21, 29.7f);
    for (int p = 1; p <= pages; ++p) {
        StartPrtPage(QStringLiteral(" "), QStringLiteral(" "));
        // A black block whose place tells the page: 1 cm lower per page.
        DrawPrtFillBox(1, float(p), 3, float(p) + 0.5f, 0, QStringLiteral("BF"), 0);
        PrintInLeft(1, 10, QStringLiteral("page %1").arg(p), QString(), 12, false);
        EndPrtPage(QStringLiteral(" "), QStringLiteral(" "));
    }
}

// Whether the page image is dark at the point (cm from the paper's corner).
bool DarkAt(const QImage& image, double xCm, double yCm, double pxPerCm)
{
    const QPoint p(int(xCm * pxPerCm), int(yCm * pxPerCm));
    // A point outside the image counts as not dark, so a wrong scale shows up as a failed check
    // and not as an invalid pixel read. The threshold of 100 leaves room for blurred edges.
    return image.valid(p) && qGray(image.pixel(p)) < 100;
}

TEST_F(PrtRenderTest, CountFillsThePageListAndSelectsTheFirstPage)
{
    WriteJob(4);
    EXPECT_EQ(CountPrtPages(), 4);
    // Counting also loads the preview window, which stays loaded as long as at least one page was
    // found.
    PrtPrev* prev = PrtPrev::loaded();
    ASSERT_NE(prev, nullptr);
    QStringList entries;
    for (int i = 0; i < prev->ePag()->count(); ++i)
        entries << prev->ePag()->itemText(i);
    EXPECT_EQ(entries, (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(prev->ePag()->currentText(), QStringLiteral("1"));
    EXPECT_TRUE(m_messages.calls.isEmpty());

    // Selecting page 1 redrew the preview with page 1 and its status line.
    EXPECT_EQ(prev->aPag()->text(), QStringLiteral("1"));
    EXPECT_EQ(prev->tPag()->text(), QStringLiteral("4"));
    const QImage page = prev->Prv()->page();
    ASSERT_FALSE(page.isNull());
    // The image spans the full 21 cm of the paper, so the scale follows from its width at whatever
    // zoom the preview chose.
    const double pxPerCm = page.width() / 21.0;
    EXPECT_TRUE(DarkAt(page, 3, 2.25, pxPerCm));   // page 1's block: 2 to 2.5 cm from the paper's top
    EXPECT_FALSE(DarkAt(page, 3, 3.25, pxPerCm));  // page 2's
}

TEST_F(PrtRenderTest, CountingAnEmptyJobTellsTheOperatorAndUnloadsThePreview)
{
    OpenPrtBuffer(21, 29.7f);
    // An opened buffer without pages has no page end to count. The operator gets exactly one
    // message, and the preview does not stay loaded.
    EXPECT_EQ(CountPrtPages(), 0);
    ASSERT_EQ(m_messages.calls.size(), 1);
    EXPECT_EQ(m_messages.calls[0].text, QStringLiteral("没有可以打印的内容!"));
    EXPECT_EQ(m_messages.calls[0].title, QStringLiteral("无法预览"));
    EXPECT_EQ(m_messages.calls[0].buttons, tavo::ui::MsgButtons::Ok);
    EXPECT_EQ(PrtPrev::loaded(), nullptr);

    // A missing buffer is created empty and counts as empty.
    QFile::remove(PrtBufferPath());
    EXPECT_EQ(CountPrtPages(), 0);
    EXPECT_TRUE(QFile::exists(PrtBufferPath()));
}

TEST_F(PrtRenderTest, CountLooksAtEveryLineArgumentLinesIncluded)
{
    OpenPrtBuffer(21, 29.7f);
    // The count compares each line by itself and does not follow arguments, whereas the page
    // reader takes the first "#endpage" as the text to draw.
    WriteBuffer({"#startpage", "#txt", "#endpage", "#endpage"});
    EXPECT_EQ(CountPrtPages(), 2);  // the text "#endpage" counts as a page end
}

TEST_F(PrtRenderTest, DrawingStateCarriesOverFromOnePageAndRunToTheNext)
{
    const QStringList lines = QStringList{"#startpage", "#fontname", "宋体", "#fontsize", "20", "#drawwidth", "3",
                                          "#endpage"} + Page("two");
    RecordingSurface surface;
    Preview(lines, 1, surface);
    // The same surface is used again, so the font and width set on page 1 are still there after
    // page 2, which sets neither.
    Preview(lines, 2, surface);
    EXPECT_EQ(surface.state().fontName, QStringLiteral("宋体"));
    EXPECT_EQ(surface.state().fontSize, 20);
    EXPECT_EQ(surface.state().drawWidth, 3);

    // The printer's state outlives its runs in the same way.
    OpenPrtBuffer(21, 29.7f);
    WriteBuffer(lines);
    ImagePageSink first;
    PrtEngine().PrtStopFlag = false;
    PrintPrtPages(1, 1, first);
    ImagePageSink second;
    // A run that starts with the stop flag set prints nothing, and the run before may have left it
    // set, so it is cleared before each one.
    PrtEngine().PrtStopFlag = false;
    PrintPrtPages(2, 2, second);
    EXPECT_EQ(PrinterDrawState().fontName, QStringLiteral("宋体"));
    EXPECT_EQ(PrinterDrawState().drawWidth, 3);
}

TEST_F(PrtRenderTest, EndOfDocumentShowsThePreviewModallyUntilItCloses)
{
    WriteJob(2);
    bool shownModally = false;
    // Events also run while the pages are counted: act once the window shows.
    QTimer closer;
    // A timer with interval 0 fires whenever the event loop is idle, including the loop of the
    // modal window. EndPrtDoc blocks until the window closes, so the test has to act from inside
    // it.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        PrtPrev* prev = PrtPrev::loaded();
        // The window is loaded before it is shown. Without the visibility test, the timer could
        // unload it while the pages are still being counted.
        if (prev && prev->isVisible()) {
            shownModally = prev->isModal() && prev->ePag()->count() == 2;
            PrtPrev::unload();
        }
    });
    closer.start(0);
    EndPrtDoc();
    EXPECT_TRUE(shownModally);
    EXPECT_EQ(PrtPrev::loaded(), nullptr);
    EXPECT_TRUE(m_messages.calls.isEmpty());
}

TEST_F(PrtRenderTest, ZoomChoicesAndTheStatusLine)
{
    WriteJob(1);
    ASSERT_EQ(CountPrtPages(), 1);
    PrtPrev* prev = PrtPrev::loaded();
    // Typed zooms are held between 25 and 200: 300 becomes 200 and 10 becomes 25. Text that is no
    // number, or no text at all, also gives 25.
    const struct {
        const char* text;
        float zoom;
    } cases[] = {{"300", 200}, {"10", 25}, {"abc", 25}, {"", 25}, {"75", 75}, {"50", 50}};
    for (const auto& c : cases) {
        prev->zVal()->setEditText(QString::fromUtf8(c.text));
        EXPECT_FLOAT_EQ(GetPrvZoom(), c.zoom) << c.text;
    }
    prev->zVal()->setEditText(QStringLiteral("75"));
    ShowPrvPage();
    EXPECT_EQ(prev->zPag()->text(), QStringLiteral("75%"));
    EXPECT_NEAR(GetPrvScale(), 0.75, 1e-6);
    // There are 567 twips to a centimetre, so the page is 11907 twips wide at 100 percent and
    // about 8930 at 75. One pixel of rounding is allowed.
    EXPECT_NEAR(prev->Prv()->width(), prev->twipsToPx(21 * 567 * 0.75), 1);

    prev->zVal()->setCurrentIndex(prev->zVal()->findText(QStringLiteral("页高")));
    const float height = GetPrvZoom();
    prev->zVal()->setCurrentIndex(prev->zVal()->findText(QStringLiteral("页宽")));
    const float width = GetPrvZoom();
    prev->zVal()->setCurrentIndex(prev->zVal()->findText(QStringLiteral("整页")));
    // The whole page fits only if both its height and its width do, so the smaller of the two
    // zooms wins.
    EXPECT_FLOAT_EQ(GetPrvZoom(), std::min(height, width));
    // The usable width ends at the vertical scroll bar, less 100 twips, and is never taken as less
    // than 100. A room of 5953.5 twips against the 11907 of the paper would give 50 percent.
    const double room = prev->pxToTwips(prev->vBar()->x()) - 100;
    EXPECT_NEAR(width, std::max(room, 100.0) * 100 / (21 * 567.0), 0.01);
}

TEST_F(PrtRenderTest, FontSizeIsScaledOnThePreviewOnly)
{
    OpenPrtBuffer(21, 29.7f);
    WriteBuffer({"#startpage", "#fontsize", "12", "#endpage"});
    ASSERT_EQ(CountPrtPages(), 1);
    PrtPrev* prev = PrtPrev::loaded();
    prev->zVal()->setEditText(QStringLiteral("50"));
    ShowPrvPage();
    // At 50 percent the stored size 12 becomes 6 on the preview. The printer run below reads the
    // same record and keeps 12.
    EXPECT_NEAR(prev->drawState().fontSize, 6, 1e-6);

    ImagePageSink sink;
    PrtEngine().PrtStopFlag = false;
    PrintPrtPages(1, 1, sink);
    EXPECT_NEAR(PrinterDrawState().fontSize, 12, 1e-6);
}

TEST_F(PrtRenderTest, RedrawResetsTheScrollBarsAndSetsTheirRanges)
{
    WriteJob(1);
    ASSERT_EQ(CountPrtPages(), 1);
    PrtPrev* prev = PrtPrev::loaded();
    // At 200 percent the page is taller than the view, which gives the bar a range to move in.
    prev->zVal()->setEditText(QStringLiteral("200"));
    ShowPrvPage();
    QScrollBar* v = prev->vBar();
    ASSERT_GT(v->maximum(), 0);
    // The range is the page height less the visible height, both in twips, so at the maximum the
    // bottom edge of the page meets the bottom of the view.
    EXPECT_NEAR(v->maximum(), prev->prvHeightTwips() - prev->pxToTwips(v->height()), 1);
    EXPECT_EQ(v->singleStep(), 20);
    v->setValue(v->maximum() / 2);
    prev->hBar()->setValue(prev->hBar()->maximum());
    ShowPrvPage();
    EXPECT_EQ(v->value(), 0);
    EXPECT_EQ(prev->hBar()->value(), 0);

    prev->zVal()->setEditText(QStringLiteral("25"));
    ShowPrvPage();
    EXPECT_EQ(prev->hBar()->maximum(), 0);  // the page is narrower than the view
}

TEST_F(PrtRenderTest, PreviewDrawsWithTheMaskPen)
{
    OpenPrtBuffer(21, 29.7f);
    // A black block, then a white block over it: the black stays.
    WriteBuffer({"#startpage", "#box", "567", "567", "2268", "2268", "0", "BF", "#box", "567", "567", "2268",
                 "2268", "16777215", "BF", "#endpage"});
    // Both blocks cover 567 to 2268 twips, which is 1 to 4 cm, so the point at 2.5 cm lies in the
    // middle of each. With ordinary painting the later white block would hide the black one.
    ASSERT_EQ(CountPrtPages(), 1);
    const QImage page = PrtPrev::loaded()->Prv()->page();
    EXPECT_TRUE(DarkAt(page, 2.5, 2.5, page.width() / 21.0));
}

TEST_F(PrtRenderTest, RedrawAskedForDuringARedrawRunsAfterItWithoutMixingPages)
{
    WriteJob(3);
    ASSERT_EQ(CountPrtPages(), 3);
    PrtPrev* prev = PrtPrev::loaded();
    PrtEngine().LastYield.invalidate();  // the next line read pumps events
    // This fires while page 1 is being redrawn and selects index 1, which is page 2. The request
    // has to wait for the running redraw, yet be carried out before RenderPrtPage returns, because
    // the checks follow at once.
    QTimer::singleShot(0, prev, [prev] { prev->ePag()->setCurrentIndex(1); });
    RenderPrtPage();

    const QImage page = prev->Prv()->page();
    const double pxPerCm = page.width() / 21.0;
    EXPECT_EQ(prev->aPag()->text(), QStringLiteral("2"));
    EXPECT_TRUE(DarkAt(page, 3, 3.25, pxPerCm));   // page 2's block
    EXPECT_FALSE(DarkAt(page, 3, 2.25, pxPerCm));  // not page 1's
}

// ---- printing ----

TEST_F(PrtRenderTest, NoPrinterAndNoOutputFileIsReportedAndNothingHappens)
{
    WriteJob(2);
    PrtPrinter().setOutputFileName(QString());
    PrtSet::load();
    PrtEngine().PrtStopFlag = false;
    // Without a sink argument the run goes to PrtPrinter(), whose output file name was cleared
    // above. The refusal comes before the run begins, so neither the dialog nor the stop flag
    // changes.
    PrintPrtPages(1, 2);
    ASSERT_EQ(m_messages.calls.size(), 1);
    EXPECT_EQ(m_messages.calls[0].text, QStringLiteral("没有可以使用的打印机!"));
    EXPECT_EQ(m_messages.calls[0].title, QStringLiteral("注意"));
    EXPECT_NE(PrtSet::loaded(), nullptr);  // the dialog is left as it is
    EXPECT_FALSE(PrtEngine().PrtStopFlag);
}

TEST_F(PrtRenderTest, PrintsTheRangeWithOnePageBreakBetweenPages)
{
    WriteJob(5);
    PrtSet& set = PrtSet::load();
    ImagePageSink sink(72);
    PrtEngine().PrtStopFlag = false;
    PrintPrtPages(2, 3, sink);

    ASSERT_EQ(sink.pages.size(), 2);
    // The sink draws at 72 pixels per inch, which is about 28.3 pixels per centimetre.
    const double pxPerCm = 72 / 2.54;
    for (int i = 0; i < 2; ++i) {
        const int page = i + 2;
        // Each sheet is probed at the places of all five blocks. Page p's block appears from p + 1
        // to p + 1.5 cm on paper, so p + 1.25 is its middle; the first sheet may be dark only at
        // 3.25 cm.
        for (int other = 1; other <= 5; ++other)
            EXPECT_EQ(DarkAt(sink.pages[i], 3, other + 1.25, pxPerCm), other == page) << page << " " << other;
    }
    EXPECT_TRUE(m_messages.calls.isEmpty());
    EXPECT_EQ(PrtSet::loaded(), nullptr);  // the run unloads the print dialog
    EXPECT_TRUE(PrtEngine().PrtStopFlag);
    (void)set;
}

TEST_F(PrtRenderTest, RangesBeyondTheJobPrintWhatExistsAndNoBlankSheet)
{
    WriteJob(3);
    // In a job of three pages, 0..1 prints page 1, -5..2 prints pages 1 and 2, and 2..9 prints
    // pages 2 and 3. The range 4..6 lies wholly behind the job and yields no sheet, not even a
    // blank one.
    const struct {
        int from, to;
        int pages;
    } cases[] = {{0, 1, 1}, {-5, 2, 2}, {2, 9, 2}, {4, 6, 0}, {3, 3, 1}};
    for (const auto& c : cases) {
        ImagePageSink sink;
        PrtEngine().PrtStopFlag = false;
        PrintPrtPages(c.from, c.to, sink);
        EXPECT_EQ(sink.pages.size(), c.pages) << c.from << ".." << c.to;
    }
}

TEST_F(PrtRenderTest, RunStartedWithTheStopFlagSetPrintsNothing)
{
    WriteJob(2);
    ImagePageSink sink;
    PrtEngine().PrtStopFlag = true;
    PrintPrtPages(1, 2, sink);
    EXPECT_TRUE(sink.pages.isEmpty());
    EXPECT_TRUE(m_messages.calls.isEmpty());
}

TEST_F(PrtRenderTest, ClosingTheDialogStopsAtTheNextPageMark)
{
    WriteJob(5);
    PrtSet& set = PrtSet::load();
    // With 500 pixels for five pages, the bar grows by 100 per page, so a width of 200 means that
    // page 2 has started.
    set.tBar()->resize(500, set.tBar()->height());
    PrtEngine().PrtStopFlag = false;
    ImagePageSink sink;
    // The operator closes the dialog once page 2 has started (events run as
    // each page starts, after the progress bar grew).
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&timer] {
        PrtSet* s = PrtSet::loaded();
        if (!s) {
            timer.stop();
        } else if (s->pBar()->width() >= 200) {
            // Closing sets the stop flag, but the page in progress is still finished. That makes
            // two sheets and not one.
            s->close();
            timer.stop();
        }
    });
    timer.start(0);
    PrintPrtPages(1, 5, sink);
    EXPECT_EQ(sink.pages.size(), 2);
}

// A quick second print: the first job's dialog, unloaded at its end, is
// deleted late, while the next job runs; it must not stop that job.
TEST_F(PrtRenderTest, AnEarlierDialogDeletedDuringTheNextRunDoesNotStopIt)
{
    WriteJob(2);
    // The QPointer turns null when the dialog is destroyed, which lets the test see both that the
    // deletion is still pending and that it happened later.
    QPointer<PrtSet> earlier = &PrtSet::load();
    PrtSet::unload();
    ASSERT_FALSE(earlier.isNull());  // its deletion is still pending
    PrtSet::load();
    PrtEngine().PrtStopFlag = false;
    ImagePageSink sink;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Runs when the print run pumps events, so the old dialog is destroyed while the new one
        // is the loaded dialog.
        delete earlier.data();
        timer.stop();
    });
    timer.start(0);
    PrintPrtPages(1, 2, sink);
    EXPECT_TRUE(earlier.isNull());
    EXPECT_EQ(sink.pages.size(), 2);
}

TEST_F(PrtRenderTest, ProgressBarGrowsByOneStepPerPage)
{
    PrtSet& set = PrtSet::load();
    set.tBar()->resize(300, set.tBar()->height());
    // The third argument counts pages within the range, starting at 1, and is not a page number.
    // Range 2 to 3 has two pages, so the first takes the bar to 300 * 1 / 2 = 150.
    ShowPrtProgress(2, 3, 1);
    EXPECT_EQ(set.pBar()->width(), 150);
    ShowPrtProgress(2, 3, 2);
    EXPECT_EQ(set.pBar()->width(), 300);
}

TEST_F(PrtRenderTest, PrinterThatCannotBeginIsReportedAndTheRunStillEnds)
{
    WriteJob(1);
    PrtSet::load();
    // A file name is set, so the check for a missing printer passes. Printing fails only
    // afterwards, because the folder for the file does not exist.
    PrtPrinter().setOutputFileName(m_root.filePath("no/such/folder/out.pdf"));
    PrtEngine().PrtStopFlag = false;
    PrintPrtPages(1, 1);
    // The printer object is shared, so the unusable name is removed before other tests can meet
    // it.
    PrtPrinter().setOutputFileName(QString());
    EXPECT_EQ(m_messages.messageTexts(), QStringList{QStringLiteral("打印失败!")});
    EXPECT_EQ(PrtSet::loaded(), nullptr);
    EXPECT_TRUE(PrtEngine().PrtStopFlag);
}

TEST_F(PrtRenderTest, UnloadingThePrintDialogSetsTheStopFlag)
{
    PrtEngine().PrtStopFlag = false;
    // Closing the window is enough to unload it, with no separate unload call. A run in progress
    // learns through the flag that the operator has cancelled.
    PrtSet::load().close();
    EXPECT_TRUE(PrtEngine().PrtStopFlag);
    EXPECT_EQ(PrtSet::loaded(), nullptr);
}

}  // namespace
}  // namespace hostra::test
