/*
 * Sends a print run's pages to the program's one QPrinter or to a list of images, behind the same
 * calls. A run goes begin(), newPage() before each further page, then end(). The caller draws with
 * the painter begin() returned, which stays the same object across page breaks. The printer is
 * made on first use and shared from then on.
 */
#include "client/print/PrtPageSink.h"

#include <QCoreApplication>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

namespace hostra {

namespace {

QPrinter* g_printer = nullptr;
// Empty means the system is asked; a value, true or false, replaces its answer.
std::optional<bool> g_installedForTests;

void DeletePrinter()
{
    delete g_printer;
    g_printer = nullptr;
}

QSize PixelsOf(float paperWidth, float paperHeight, int dpi)
{
    // Centimetres over 2.54 are inches: 21.0 x 29.7 cm at 72 dpi gives 595 x 842. The minimum of 1
    // keeps a tiny paper from giving a null image.
    return {qMax(1, qRound(paperWidth / 2.54 * dpi)), qMax(1, qRound(paperHeight / 2.54 * dpi))};
}

}  // namespace

QPrinter& PrtPrinter()
{
    if (!g_printer) {
        g_printer = new QPrinter(QPrinter::HighResolution);
        // The printer must go before the application object does.
        qAddPostRoutine(DeletePrinter);
    }
    return *g_printer;
}

bool PrtPrinterInstalled()
{
    if (g_installedForTests)
        return *g_installedForTests;
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

void SetPrtPrinterInstalledForTests(std::optional<bool> installed)
{
    g_installedForTests = installed;
}

PrinterPageSink::~PrinterPageSink()
{
    if (m_painter && m_painter->isActive())
        m_painter->end();
}

bool PrinterPageSink::available() const
{
    return !m_printer.outputFileName().isEmpty() || PrtPrinterInstalled();
}

QPainter* PrinterPageSink::begin(float paperWidth, float paperHeight)
{
    // Positions count from the paper's corner, as in the preview.
    m_printer.setFullPage(true);
    m_printer.setPageOrientation(QPageLayout::Portrait);
    // Centimetres times 10 are millimetres, so 21.0 x 29.7 becomes 210 x 297, which is A4.
    m_printer.setPageSize(QPageSize(QSizeF(paperWidth * 10.0, paperHeight * 10.0), QPageSize::Millimeter,
                                    QString(), QPageSize::FuzzyMatch));
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(&m_printer) || m_printer.printerState() == QPrinter::Error) {
        m_painter.reset();
        return nullptr;
    }
    return m_painter.get();
}

bool PrinterPageSink::newPage()
{
    return m_printer.newPage() && m_printer.printerState() != QPrinter::Error;
}

bool PrinterPageSink::end()
{
    if (!m_painter)
        return false;
    // The printer's state is read after the painter has ended, so an error in finishing the last
    // page counts too.
    const bool ok = m_painter->end();
    m_painter.reset();
    return ok && m_printer.printerState() != QPrinter::Error;
}

QPointF PrinterPageSink::devicePerTwip() const
{
    const double d = m_printer.resolution() / 1440.0;
    return {d, d};
}

ImagePageSink::~ImagePageSink()
{
    if (m_painter.isActive())
        m_painter.end();
}

void ImagePageSink::startImage()
{
    QImage page(m_size, QImage::Format_RGB32);
    page.fill(Qt::white);
    pages.append(page);
    // The painter draws into the list's own element, which an append may move: newPage() therefore
    // ends it first.
    m_painter.begin(&pages.last());
}

QPainter* ImagePageSink::begin(float paperWidth, float paperHeight)
{
    m_size = PixelsOf(paperWidth, paperHeight, m_dpi);
    startImage();
    return &m_painter;
}

bool ImagePageSink::newPage()
{
    if (!m_painter.isActive())
        return false;
    // The painter keeps its transform over the page break, as a printer's does.
    const QTransform transform = m_painter.worldTransform();
    m_painter.end();
    startImage();
    m_painter.setWorldTransform(transform);
    return true;
}

bool ImagePageSink::end()
{
    if (!m_painter.isActive())
        return false;
    return m_painter.end();
}

}  // namespace hostra
