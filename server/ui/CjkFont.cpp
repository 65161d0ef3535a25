/*
 * Chooses a font family by testing its glyphs against a sample text. CjkFont starts from the
 * application font, so a QApplication must exist, and swaps in the family PickCjkFamily returns,
 * which has passed FontCovers.
 */
#include "server/ui/CjkFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

namespace tavo {

bool FontCovers(const QFont& font, const QString& text)
{
    const QFontMetrics metrics(font);
    // UCS-4 keeps a character outside the BMP whole instead of testing two surrogate halves.
    for (const char32_t c : text.toUcs4()) {
        // Blanks and control characters need no glyph, so an empty text counts as covered.
        if (c > 0x20 && !metrics.inFontUcs4(c))
            return false;
    }
    return true;
}

QString PickCjkFamily(const QString& sample)
{
    QStringList candidates = {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                              QStringLiteral("Source Han Sans SC"), QStringLiteral("AR PL UMing CN")};
    // Appended last, so the fixed names win.
    candidates += QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    for (const QString& family : std::as_const(candidates)) {
        if (!QFontDatabase::hasFamily(family))
            continue;
        QFont font(family);
        // Only a family that really resolves to itself, not a substitute.
        if (QFontInfo(font).family().compare(family, Qt::CaseInsensitive) != 0)
            continue;
        if (FontCovers(font, sample))
            return family;
    }
    return {};
}

QFont CjkFont(const QString& sample)
{
    QFont font = QApplication::font();
    const QString family = PickCjkFamily(sample);
    if (!family.isEmpty())
        font.setFamilies({family});
    return font;
}

}  // namespace tavo
