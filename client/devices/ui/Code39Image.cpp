#include "client/devices/ui/Code39Image.h"

#include <zint.h>

#include <memory>

namespace hostra {

namespace {

// Module width in pixels, and the quiet zone on each side in modules.
constexpr float kScale = 1.0F;
constexpr int kQuietModules = 10;

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

}  // namespace

QImage Code39Image(const QString& text)
{
    QString data = text;
    if (data.startsWith(QLatin1Char('*')))
        data.remove(0, 1);
    if (data.endsWith(QLatin1Char('*')))
        data.chop(1);
    if (data.isEmpty())
        return {};
    const std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return {};
    symbol->symbology = BARCODE_CODE39;
    symbol->show_hrt = 1;
    symbol->scale = kScale;
    symbol->whitespace_width = kQuietModules;
    const QByteArray bytes = data.toUtf8();
    const int result = ZBarcode_Encode_and_Buffer(symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                                                  int(bytes.size()), 0);
    if (result >= ZINT_ERROR || !symbol->bitmap || symbol->bitmap_width <= 0 || symbol->bitmap_height <= 0)
        return {};
    // The bitmap is rows of RGB triples without padding; the image copies it.
    const int width = symbol->bitmap_width;
    const int height = symbol->bitmap_height;
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        memcpy(image.scanLine(y), symbol->bitmap + qsizetype(y) * width * 3, size_t(width) * 3);
    return image;
}

}  // namespace hostra
