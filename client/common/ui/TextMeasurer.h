// How wide a text is drawn in a font, in twips. AutoFitGrid measures through
// this so that tests can use fixed widths instead of real font metrics.
#pragma once

#include <QFont>
#include <QString>

namespace hostra {

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual double TextTwips(const QString& text, const QFont& font) const = 0;
};

// The font's real metrics plus the padding a cell draws around its text,
// converted to twips at a logical DPI.
class FontTextMeasurer : public TextMeasurer {
public:
    explicit FontTextMeasurer(int logicalDpi, int paddingPixels = 0)
        : m_dpi(logicalDpi > 0 ? logicalDpi : 96), m_padding(paddingPixels)
    {
    }
    double TextTwips(const QString& text, const QFont& font) const override;

private:
    int m_dpi;
    int m_padding;
};

}  // namespace hostra
