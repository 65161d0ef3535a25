/*
 * Runs a print job from one command buffer file. A job is opened with an empty buffer, its pages
 * are counted into the preview's page list, and the same commands are then replayed into an image
 * for the preview or into a page sink for the printer. Two command readers decide which pages are
 * drawn, and the surface handed to them decides where. Paper size, page counters and the stop flag
 * are shared through PrtEngine(). The preview window can disappear whenever events run, so it is
 * looked up again or held by a QPointer across such calls. Counting must precede a redraw, which
 * takes its page number from the list.
 */
#include "client/print/PrtJob.h"

#include "client/print/PrtEngine.h"
#include "client/print/PrtPageSink.h"
#include "client/print/PrtPrev.h"
#include "client/print/PrtSet.h"
#include "client/print/PrtSurface.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>

#include <climits>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>

namespace hostra {

namespace {

using tavo::ui::Messages;
using tavo::ui::MsgButtons;
using tavo::ui::MsgIcon;

void ShowBox(const QString& text, const QString& title)
{
    Messages().showMessage(text, title, MsgButtons::Ok, MsgIcon::None);
}

// Opens the buffer for reading into file; false when it cannot be opened.
bool OpenBufferForReading(QFile& file)
{
    const int fd = OpenPrtBufferFile(O_RDONLY);
    if (fd < 0)
        return false;
    // With AutoCloseHandle the QFile owns the descriptor once open succeeds; on failure it still
    // has to be closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

int WholeOf(double v)
{
    if (!std::isfinite(v))
        return 0;
    const double r = std::nearbyint(v);
    return r > INT_MAX ? INT_MAX : r < INT_MIN ? INT_MIN : int(r);
}

// Walks the buffer from its start, counting pages, and draws only while the count equals
// WantedPage. Pages count from 1, so a WantedPage of 0 draws nothing.
class PreviewReader : public PrtCommandReader {
public:
    PreviewReader(double fontScale, std::function<bool()> alive)
        : PrtCommandReader(Target::Preview, fontScale), m_alive(std::move(alive))
    {
    }

protected:
    bool startPage() override
    {
        ++PrtEngine().CurrentPage;
        return true;
    }
    // False at the end of the wanted page, so the pages after it need not be read.
    bool endPage() override { return PrtEngine().CurrentPage != PrtEngine().WantedPage; }
    bool drawing() const override { return PrtEngine().CurrentPage == PrtEngine().WantedPage; }
    bool afterLine() override
    {
        // Yielding may run events that unload the window, so the alive check has to come after it,
        // not before.
        YieldPrtTime();
        return m_alive();
    }

private:
    std::function<bool()> m_alive;
};

// Forwards to the printer's painter once the document has begun.
class SinkSurface : public PrtSurface {
public:
    SinkSurface(PrtDrawState& state, PrtPageSink& sink) : PrtSurface(state), m_sink(sink) {}
    // Until this is called the draw methods below find no inner surface and drop their calls, so
    // commands read ahead of the first printed page leave no mark.
    void attach(QPainter* painter)
    {
        m_inner = std::make_unique<PainterPrtSurface>(*painter, state(), m_sink.devicePerTwip(), 20.0);
    }
    void drawLine(QPointF a, QPointF b, std::optional<qint32> c) override
    {
        if (m_inner)
            m_inner->drawLine(a, b, c);
    }
    void drawBox(QPointF a, QPointF b) override
    {
        if (m_inner)
            m_inner->drawBox(a, b);
    }
    void fillBox(QPointF a, QPointF b, qint32 c) override
    {
        if (m_inner)
            m_inner->fillBox(a, b, c);
    }
    void drawText(const QString& text) override
    {
        if (m_inner)
            m_inner->drawText(text);
    }
    void drawPicture(const QImage& picture, const QRectF& target) override
    {
        if (m_inner)
            m_inner->drawPicture(picture, target);
    }

private:
    PrtPageSink& m_sink;
    std::unique_ptr<PainterPrtSurface> m_inner;
};

// Counts every page of the buffer but prints only m_from to m_to. For the range 2 to 3, page 1 is
// skipped without beginning the document, page 2 begins it and leaves a break pending, page 3
// makes the break, and its end stops the run with no further break.
class PrintReader : public PrtCommandReader {
public:
    PrintReader(int fromPage, int toPage, PrtPageSink& sink, SinkSurface& surface)
        : PrtCommandReader(Target::Printer, 1.0), m_from(fromPage), m_to(toPage), m_sink(sink), m_surface(surface)
    {
    }

    bool begun() const { return m_begun; }
    bool failed() const { return m_failed; }

protected:
    bool startPage() override
    {
        if (PrtEngine().PrtStopFlag)
            return false;
        ++m_counter;
        // Normally endPage has already stopped at m_to; this catches a range ending below 1, where
        // nothing may begin.
        if (m_counter > m_to)
            return false;
        if (m_counter < m_from) {
            m_inRange = false;
            return true;
        }
        m_inRange = true;
        // The document begins at the first page printed, and a page break is
        // made only when another page follows, so no blank sheet comes out.
        if (!m_begun) {
            const PrtEngineState& st = PrtEngine();
            QPainter* painter = m_sink.begin(st.PaperWidth, st.PaperHeight);
            if (!painter) {
                // m_begun is still false here, so PrintPrtPages will not call end() on a document
                // that never started. A failed newPage() below leaves it true, and end() is still
                // called.
                m_failed = true;
                return false;
            }
            m_begun = true;
            m_surface.attach(painter);
        } else if (m_breakPending) {
            m_breakPending = false;
            if (!m_sink.newPage()) {
                m_failed = true;
                return false;
            }
        }
        ShowPrtProgress(m_from, m_to, m_counter - m_from + 1);
        // Lets the dialog repaint and react. A stop flag raised here is noticed in endPage, so the
        // page just started is still drawn.
        QCoreApplication::processEvents();
        return true;
    }
    bool endPage() override
    {
        if (PrtEngine().PrtStopFlag || m_counter >= m_to)
            return false;
        if (m_inRange)
            m_breakPending = true;
        return true;
    }
    bool drawing() const override { return m_inRange; }

private:
    int m_from;
    int m_to;
    PrtPageSink& m_sink;
    SinkSurface& m_surface;
    int m_counter = 0;
    bool m_inRange = false;
    bool m_begun = false;
    bool m_breakPending = false;
    bool m_failed = false;
};

// Redraw requests: one runs at a time, a request made meanwhile runs after it.
enum class Redraw { None, Render, Show };
bool g_rendering = false;
// Holds one request, not a queue: any number made during a redraw collapse into one. Show outranks
// Render because it sizes the page and then renders as well.
Redraw g_pending = Redraw::None;

void SizePrvForZoom(PrtPrev& prev)
{
    const PrtEngineState& st = PrtEngine();
    const double width = st.PaperWidth * kPrtTwipsPerCm * GetPrvZoom() / 100.0;
    const double height = st.PaperHeight * kPrtTwipsPerCm * GetPrvZoom() / 100.0;
    prev.setPrvSizeTwips(width, height);
    prev.Prv()->update();
    // Back to the top left, as the old offsets belong to the previous page size.
    prev.hBar()->setValue(0);
    prev.vBar()->setValue(0);
}

// Scroll values are in twips. A page of 16000 with 4000 visible gets the range 0 to 12000 and a
// page step of 4000 * 12000 / 16000 = 3000. A page that fits gets an empty range.
void SetScrollRange(QScrollBar* bar, double pageTwips, double barTwips)
{
    if (pageTwips > barTwips) {
        const double max = std::min(std::floor(pageTwips - barTwips), double(INT_MAX));
        bar->setRange(0, int(max));
        bar->setSingleStep(20);
        bar->setPageStep(int(std::min(std::floor(barTwips * max / pageTwips), double(INT_MAX))));
    } else {
        bar->setRange(0, 0);
    }
}

void RenderOnce()
{
    PrtPrev* prev = PrtPrev::loaded();
    if (!prev)
        return;
    PrtEngineState& st = PrtEngine();
    // The reader increments this at each page start, so it must begin at 0 for the count to match
    // the list.
    st.CurrentPage = 0;
    st.WantedPage = WholeOf(tavo::Val(tavo::AsciiNumberText(prev->ePag()->currentText())));

    prev->setCursor(Qt::WaitCursor);
    // At least one pixel each way, since a QPainter cannot paint on an empty image.
    const QSize size = prev->Prv()->size().expandedTo(QSize(1, 1));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    prev->placePrv();

    // The window may be unloaded while events run: draw with a copy of its
    // state and hand both back only when it is still there.
    PrtDrawState state = prev->drawState();
    QFile file;
    if (OpenBufferForReading(file)) {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);  // the mask pen
        const double scale = GetPrvScale();
        // Taken from the real pixel size of the image, so the whole page fills it exactly despite
        // rounding of the widget's size.
        const QPointF devicePerTwip(image.width() / (st.PaperWidth * kPrtTwipsPerCm),
                                    image.height() / (st.PaperHeight * kPrtTwipsPerCm));
        PainterPrtSurface surface(painter, state, devicePerTwip, scale > 0 ? 20.0 / scale : 20.0);
        // Compares addresses only and never dereferences prev, which may already be gone when this
        // is called.
        PreviewReader reader(scale, [prev] { return PrtPrev::loaded() == prev; });
        reader.run(file, surface);
    }
    file.close();
    if (PrtPrev::loaded() != prev)
        return;

    prev->drawState() = state;
    // The painter went out of scope with the block above, so the image is finished before it is
    // handed over.
    prev->Prv()->setPage(image);
    SetScrollRange(prev->hBar(), prev->prvWidthTwips(), prev->pxToTwips(prev->hBar()->width()));
    SetScrollRange(prev->vBar(), prev->prvHeightTwips(), prev->pxToTwips(prev->vBar()->height()));
    ShowPrvPageInfo();
    prev->unsetCursor();
}

void RunRedraws(Redraw kind)
{
    g_rendering = true;
    while (kind != Redraw::None) {
        if (kind == Redraw::Show) {
            if (PrtPrev* prev = PrtPrev::loaded())
                SizePrvForZoom(*prev);
        }
        RenderOnce();
        // Takes the waiting request and clears the slot in one step, so a request made during the
        // next round is kept for the round after.
        kind = std::exchange(g_pending, Redraw::None);
    }
    g_rendering = false;
}

}  // namespace

PrtDrawState& PrinterDrawState()
{
    static PrtDrawState state;
    return state;
}

void OpenPrtBuffer(float paperWidth, float paperHeight)
{
    PrtEngineState& st = PrtEngine();
    st.MarginLeft = st.MarginRight = st.MarginTop = st.MarginBottom = 1.0f;
    st.DefaultFontName = QStringLiteral("黑体");
    st.DefaultFontSize = 12;
    st.DefaultFontBold = false;
    st.DefaultFontExtra = 0.6f;
    st.BufferFile = QStringLiteral("_$$_TEMP.TMP");
    // Page heads and feet are kept from page to page within a job only: a
    // job that sets none must not carry another report's title.
    st.HeadLeft.clear();
    st.HeadRight.clear();
    st.FootLeft.clear();
    st.FootRight.clear();
    ResetPrtBuffer();
    // Lines of a job abandoned mid-page must not reach this job's buffer.
    st.LineCount = 0;
    PrtPrev::load();  // sets A4
    QCoreApplication::processEvents();
    // Must follow load(), which would put A4 back. Each side is judged alone: 10 by 5 gives a
    // width of 10 with A4's height.
    if (paperWidth > 5)
        st.PaperWidth = paperWidth;
    if (paperHeight > 5)
        st.PaperHeight = paperHeight;
}

void ResetPrtBuffer()
{
    ClearPrtTempFiles();
    PrtPrev::unload();
}

int CountPrtPages()
{
    PrtEngineState& st = PrtEngine();
    QPointer<PrtPrev> prev = &PrtPrev::load();
    QComboBox* list = prev->ePag();
    list->clear();

    if (st.BufferWriteFailed) {
        ShowBox(QStringLiteral("打印缓冲文件无法写入!"), QStringLiteral("注意"));
        PrtPrev::unload();
        return 0;
    }

    // Creates a missing buffer and proves it can be written. A missing file then counts as an
    // empty job and is reported as one.
    const int fd = OpenPrtBufferFile(O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0)
        return 0;
    ::close(fd);
    QFile file;
    if (!OpenBufferForReading(file))
        return 0;

    {
        // The list is filled quietly; selecting page 1 at the end redraws.
        const QSignalBlocker quiet(list);
        int count = 0;
        QString line;
        while (ReadPrtLine(file, line)) {
            if (line == QLatin1String("#startpage")) {
                ++count;
            } else if (line == QLatin1String("#endpage")) {
                // A page enters the list at its end mark, so one that was started but never ended
                // is not offered.
                list->addItem(QString::number(count));
                QCoreApplication::processEvents();
                if (!prev || PrtPrev::loaded() != prev)
                    return 0;
            }
        }
        // Adding the first item to an empty combo box selects it. Deselecting while signals are
        // blocked makes the later selection of page 1 a real change that emits its signal.
        list->setCurrentIndex(-1);
        if (file.error() != QFileDevice::NoError)
            return list->count();
    }
    file.close();

    if (list->count() > 0) {
        list->setCurrentIndex(0);
    } else {
        ShowBox(QStringLiteral("没有可以打印的内容!"), QStringLiteral("无法预览"));
        PrtPrev::unload();
        return 0;
    }
    // Selecting page 1 can run events through the redraw, so the window is checked once more
    // before its list is read.
    return prev && PrtPrev::loaded() == prev ? list->count() : 0;
}

void EndPrtDoc()
{
    PrtPrev& prev = PrtPrev::load();
    prev.setCursor(Qt::WaitCursor);
    prev.Prv()->clearPage();
    if (CountPrtPages() == 0)
        return;
    PrtPrev* shown = PrtPrev::loaded();
    if (!shown)
        return;
    shown->unsetCursor();
    shown->exec();
}

namespace {

// A null sink leaves the choice of printer to the dialog's own print action. The preview is held
// by a QPointer because printing runs events that may destroy it before it is hidden.
void RunPrintDirect(PrtPageSink* sink)
{
    PrtPrev::load().Prv()->clearPage();
    if (CountPrtPages() == 0)
        return;
    QPointer<PrtPrev> prev = PrtPrev::loaded();
    if (!prev)
        return;
    prev->show();
    PrtSet& set = PrtSet::load();
    set.show();
    if (sink)
        set.Command1_Click(*sink);
    else
        set.Command1_Click();
    if (prev)
        prev->hide();
}

}  // namespace

void PrintDirect()
{
    RunPrintDirect(nullptr);
}

void PrintDirect(PrtPageSink& sink)
{
    RunPrintDirect(&sink);
}

void ShowPrvPage()
{
    if (g_rendering) {
        g_pending = Redraw::Show;
        return;
    }
    RunRedraws(Redraw::Show);
}

void RenderPrtPage()
{
    if (g_rendering) {
        // A waiting Show is left alone, as it includes this redraw.
        if (g_pending == Redraw::None)
            g_pending = Redraw::Render;
        return;
    }
    RunRedraws(Redraw::Render);
}

// Works without a preview window, so nothing cuts the reading short. CurrentPage is not reset
// here: the caller sets it and WantedPage beforehand.
void ReadPrvPage(QIODevice& in, PrtSurface& surface, double fontScale)
{
    PreviewReader reader(fontScale, [] { return true; });
    reader.run(in, surface);
}

void PrintPrtPages(int fromPage, int toPage)
{
    PrinterPageSink sink(PrtPrinter());
    PrintPrtPages(fromPage, toPage, sink);
}

// PrtStopFlag must be false on entry: it is not cleared here, and the reader refuses the first
// page while it is set. Without an available printer the function returns early, leaving the flag
// and the dialog as they were.
void PrintPrtPages(int fromPage, int toPage, PrtPageSink& sink)
{
    if (!sink.available()) {
        ShowBox(QStringLiteral("没有可以使用的打印机!"), QStringLiteral("注意"));
        return;
    }
    QPointer<PrtPrev> prev = PrtPrev::loaded();
    if (prev)
        prev->setCursor(Qt::WaitCursor);
    QCoreApplication::processEvents();
    if (PrtSet* set = PrtSet::loaded())
        set->pBar()->resize(0, set->pBar()->height());

    SinkSurface surface(PrinterDrawState(), sink);
    PrintReader reader(fromPage, toPage, sink, surface);
    QFile file;
    if (OpenBufferForReading(file))
        reader.run(file, surface);
    bool failed = reader.failed();
    // Only a begun document is ended, and a failure in ending it counts as a failed print too.
    if (reader.begun() && !sink.end())
        failed = true;
    file.close();
    if (prev)
        prev->unsetCursor();

    if (failed)
        ShowBox(QStringLiteral("打印失败!"), QStringLiteral("注意"));
    // The run ends as the print dialog's unloading ends it: with the stop flag
    // set, also when the dialog is not loaded.
    PrtSet::unload();
    PrtEngine().PrtStopFlag = true;
}

float GetPrvZoom()
{
    float result = 100;
    PrtPrev* prev = PrtPrev::loaded();
    if (!prev)
        return result;
    const PrtEngineState& st = PrtEngine();
    // Percentage at which the paper's height fills the space between the page's top and the
    // horizontal scroll bar, less 50 twips. The floor of 100 twips keeps the zoom positive in a
    // tiny window.
    auto heightFit = [&] {
        double room = prev->pxToTwips(prev->hBar()->y()) - prev->pxToTwips(prev->Prv()->y()) - 50;
        if (room < 100)
            room = 100;
        return float(room * 100 / (st.PaperHeight * kPrtTwipsPerCm));
    };
    auto widthFit = [&] {
        double room = prev->pxToTwips(prev->vBar()->x()) - 100;
        if (room < 100)
            room = 100;
        return float(room * 100 / (st.PaperWidth * kPrtTwipsPerCm));
    };
    const QString text = prev->zVal()->currentText();
    if (text == QStringLiteral("页高")) {
        result = heightFit();
    } else if (text == QStringLiteral("页宽")) {
        result = widthFit();
    } else if (text == QStringLiteral("整页")) {
        // The smaller of the two, so that neither side overflows.
        result = std::min(heightFit(), widthFit());
    } else {
        const double v = tavo::Val(text);
        // Only typed numbers are limited: 10 becomes 25 and 300 becomes 200. The fitted zooms
        // above may lie outside that range.
        result = float(std::clamp(std::isfinite(v) ? v : 0.0, 25.0, 200.0));
    }
    return result;
}

// About 0.5 at a zoom of 50 percent. Returns 1 without a window or a positive paper height, which
// also avoids dividing by zero.
float GetPrvScale()
{
    PrtPrev* prev = PrtPrev::loaded();
    const double logical = PrtEngine().PaperHeight * kPrtTwipsPerCm;
    if (!prev || logical <= 0)
        return 1;
    return float(prev->prvHeightTwips() / logical);
}

void ShowPrvPageInfo()
{
    PrtPrev* prev = PrtPrev::loaded();
    if (!prev)
        return;
    prev->aPag()->setText(prev->ePag()->currentText());
    prev->tPag()->setText(QString::number(prev->ePag()->count()));
    prev->zPag()->setText(QString::number(qRound(GetPrvZoom())) + QLatin1Char('%'));
}

void ShowPrtProgress(int firstPage, int lastPage, int pagesDone)
{
    PrtSet* set = PrtSet::loaded();
    // Both ends count, so 3 to 6 is four pages. On a track 200 pixels wide each adds 50, and the
    // second brings the bar to 100. An empty range returns before the division.
    const int pages = lastPage - firstPage + 1;
    if (!set || pages <= 0)
        return;
    const double step = double(set->tBar()->width()) / pages;
    set->pBar()->resize(qMax(0, qRound(pagesDone * step)), set->pBar()->height());
}

bool LoadPrtPicture(const QString& fileName, QImage* picture)
{
    if (fileName.isEmpty())
        return false;
    // Only a regular file of the local file system: no URL, no Qt resource.
    std::error_code ec;
    const std::filesystem::path path(QFile::encodeName(fileName).toStdString());
    if (!std::filesystem::is_regular_file(path, ec) || ec)
        return false;
    // An absolute path starts at the root, so Qt cannot take a relative file name beginning with
    // ":" for a resource.
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec)
        return false;
    QImageReader reader(QFile::decodeName(QByteArray::fromStdString(absolute.string())));
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    // The loaded preview keeps its own copy even when the caller passes no target. On any failure
    // above, neither picture is touched.
    if (PrtPrev* prev = PrtPrev::loaded())
        prev->imgtest()->picture = image;
    if (picture)
        *picture = image;
    return true;
}

}  // namespace hostra
