// Where a print run's pages go: the program's printer (or its PDF file), or
// images for tests.
#pragma once

#include <QImage>
#include <QList>
#include <QPainter>
#include <QPointF>

#include <memory>
#include <optional>

class QPrinter;

namespace hostra {

class PrtPageSink {
public:
    virtual ~PrtPageSink() = default;
    // False when there is nothing to print on.
    virtual bool available() const = 0;
    // Starts the document with its first page, sized paperWidth x paperHeight
    // cm; nullptr when it cannot begin.
    virtual QPainter* begin(float paperWidth, float paperHeight) = 0;
    // Ends the current page and starts the next; false on a failure.
    virtual bool newPage() = 0;
    // Ends the document; false on a failure.
    virtual bool end() = 0;
    // Device units per twip.
    virtual QPointF devicePerTwip() const = 0;
};

// The program's one printer: high resolution, counted from the paper's corner.
// With an output file name it writes a PDF file and counts as a printer.
QPrinter& PrtPrinter();

// Whether a printer is installed; tests replace the answer.
bool PrtPrinterInstalled();
void SetPrtPrinterInstalledForTests(std::optional<bool> installed);

class PrinterPageSink : public PrtPageSink {
public:
    explicit PrinterPageSink(QPrinter& printer) : m_printer(printer) {}
    ~PrinterPageSink() override;
    bool available() const override;
    QPainter* begin(float paperWidth, float paperHeight) override;
    bool newPage() override;
    bool end() override;
    QPointF devicePerTwip() const override;

private:
    QPrinter& m_printer;
    std::unique_ptr<QPainter> m_painter;
};

// One white image per page at the given resolution.
class ImagePageSink : public PrtPageSink {
public:
    explicit ImagePageSink(int dotsPerInch = 72) : m_dpi(dotsPerInch) {}
    ~ImagePageSink() override;
    bool available() const override { return true; }
    QPainter* begin(float paperWidth, float paperHeight) override;
    bool newPage() override;
    bool end() override;
    QPointF devicePerTwip() const override { return {m_dpi / 1440.0, m_dpi / 1440.0}; }

    QList<QImage> pages;

private:
    void startImage();

    int m_dpi;
    QSize m_size;
    QPainter m_painter;  // one object for all pages, so callers may keep it
};

}  // namespace hostra
