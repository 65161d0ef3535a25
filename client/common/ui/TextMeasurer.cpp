/*
 * Adds the padding to the pixel width, then scales to twips: 20 pixels at 96 DPI give 300.
 */
#include "client/common/ui/TextMeasurer.h"

#include <QFontMetricsF>

namespace hostra {

double FontTextMeasurer::TextTwips(const QString& text, const QFont& font) const
{
    return (QFontMetricsF(font).horizontalAdvance(text) + m_padding) * 1440.0 / m_dpi;
}

}  // namespace hostra
