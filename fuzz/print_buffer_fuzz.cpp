// The print buffer's reader loop over any buffer, with a surface that only
// counts what it would draw: every command word and argument line is read,
// nothing is painted.
#include "client/print/PrtSurface.h"
#include "fuzz/FuzzText.h"

#include <QBuffer>

namespace {

class CountingSurface final : public hostra::PrtSurface {
public:
    using PrtSurface::PrtSurface;
    void drawLine(QPointF, QPointF, std::optional<qint32>) override { ++calls; }
    void drawBox(QPointF, QPointF) override { ++calls; }
    void fillBox(QPointF, QPointF, qint32) override { ++calls; }
    void drawText(const QString&) override { ++calls; }
    void drawPicture(const QImage&, const QRectF&) override { ++calls; }
    int calls = 0;
};

// Draws every page, as the printer does for a whole job.
class AllPages final : public hostra::PrtCommandReader {
public:
    AllPages(Target target, int pageLimit) : PrtCommandReader(target, 0.5), m_pageLimit(pageLimit) {}

protected:
    bool startPage() override { return ++m_pages <= m_pageLimit; }
    bool endPage() override { return true; }
    bool drawing() const override { return true; }

private:
    int m_pageLimit;
    int m_pages = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const bool preview = in.ConsumeBool();
    QByteArray bytes = tavo::fuzz::RestBytes(in);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    hostra::PrtDrawState state;
    CountingSurface surface(state);
    AllPages reader(preview ? AllPages::Target::Preview : AllPages::Target::Printer, 50);
    reader.run(buffer, surface);
    return 0;
}
