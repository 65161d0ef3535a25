#include "client/print/PrtMeasure.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QStringList>

#include <climits>
#include <cmath>

namespace hostra {

namespace {

PrtMeasure*& Installed()
{
    static PrtMeasure* measure = nullptr;
    return measure;
}

int LineCountOf(const QString& text)
{
    // "\r\n" and a lone "\n" both end a line; a text always has one line.
    return int(text.count(QLatin1Char('\n'))) + 1;
}

}  // namespace

PrtMeasure& PrtMeasurer()
{
    if (Installed())
        return *Installed();
    static QtPrtMeasure qtMeasure;
    return qtMeasure;
}

void SetPrtMeasure(PrtMeasure* measure)
{
    Installed() = measure;
}

int RoundPrtHalfEven(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double r = std::nearbyint(value);  // the default rounding mode is to nearest, ties to even
    if (r >= double(INT_MAX))
        return INT_MAX;
    if (r <= double(INT_MIN))
        return INT_MIN;
    return int(r);
}

QStringList PrtCharacters(const QString& text)
{
    QStringList out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append(text.mid(i, 2));
            ++i;
        } else {
            out.append(QString(text.at(i)));
        }
    }
    return out;
}

void InstallPrtFontSubstitutions()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // WenQuanYi first: a TrueType font, so Qt's PDF output keeps the text
    // extractable; the Noto fonts are the fall-backs of other installations.
    const QStringList cjk = {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYi Zen Hei"),
                             QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC")};
    QFont::insertSubstitutions(QStringLiteral("黑体"), cjk);
    QFont::insertSubstitutions(QStringLiteral("宋体"), cjk);
}

QtPrtMeasure::QtPrtMeasure() : m_device(1, 1, QImage::Format_RGB32)
{
    InstallPrtFontSubstitutions();
    const int dotsPerMeter = qRound(1440 / 0.0254);
    m_device.setDotsPerMeterX(dotsPerMeter);
    m_device.setDotsPerMeterY(dotsPerMeter);
}

namespace {

QFont RequestedFont(const QString& name, float size, bool bold, QPaintDevice* device)
{
    QFont font(name);
    if (size > 0 && std::isfinite(size))
        font.setPointSizeF(size);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return QFont(font, device);
}

// The measuring device's resolution: one pixel is one twip.
constexpr double kTwipsPerPoint = 20.0;

// The name and size of the font as realised on the measuring device. Qt shares
// one font engine among all fonts of the same pixel size, whatever device they
// were made for, and the engine reports the point size of the font that made
// it. The preview and the printer size their fonts in twips, the pixels of
// this device, but make them at the screen's resolution: text they drew first
// would read back here 15 times the size asked for (96 dpi against 1440).
// The size is therefore taken from the engine's pixel size on this device,
// the requested one kept when that pixel size is the one asked for.
void Realise(const QFont& font, QString& fontName, float& fontSize)
{
    const QFontInfo info(font);
    fontName = info.family();
    const double requested = font.pointSizeF();
    const int pixels = info.pixelSize();
    if (requested > 0 && std::abs(pixels - requested * kTwipsPerPoint) < 1.0)
        fontSize = float(requested);
    else if (pixels > 0)
        fontSize = float(pixels / kTwipsPerPoint);
    else
        fontSize = float(info.pointSizeF());
}

}  // namespace

int QtPrtMeasure::TextWidth(const QString& text, QString& fontName, float& fontSize, bool bold)
{
    const QFont font = RequestedFont(fontName, fontSize, bold, &m_device);
    Realise(font, fontName, fontSize);
    const QFontMetricsF metrics(font, &m_device);
    float sum = 0;
    for (const QString& c : PrtCharacters(text))
        sum += float(metrics.horizontalAdvance(c));
    return RoundPrtHalfEven(sum);
}

int QtPrtMeasure::TextHeight(const QString& text, QString& fontName, float& fontSize, bool bold)
{
    const QFont font = RequestedFont(fontName, fontSize, bold, &m_device);
    Realise(font, fontName, fontSize);
    const QFontMetricsF metrics(font, &m_device);
    return RoundPrtHalfEven(metrics.height() * LineCountOf(text));
}

void QtPrtMeasure::MatchFont(QString& fontName, float& fontSize)
{
    QFont font(fontName);
    if (fontSize > 0 && std::isfinite(fontSize))
        font.setPointSizeF(fontSize);
    Realise(QFont(font, &m_device), fontName, fontSize);
}

FakePrtMeasure::FakePrtMeasure() : m_previous(Installed())
{
    SetPrtMeasure(this);
}

FakePrtMeasure::~FakePrtMeasure()
{
    SetPrtMeasure(m_previous);
}

int FakePrtMeasure::TextWidth(const QString& text, QString& fontName, float& fontSize, bool bold)
{
    MatchFont(fontName, fontSize);
    int sum = 0;
    for (const QString& c : PrtCharacters(text))
        sum += (c.at(0).unicode() < 128 ? narrowWidth : wideWidth) + (bold ? boldExtra : 0);
    return sum;
}

int FakePrtMeasure::TextHeight(const QString& text, QString& fontName, float& fontSize, bool bold)
{
    MatchFont(fontName, fontSize);
    return (bold ? boldHeight : height) * LineCountOf(text);
}

void FakePrtMeasure::MatchFont(QString& fontName, float& fontSize)
{
    if (!realisedName.isEmpty())
        fontName = realisedName;
    (void)fontSize;
}

}  // namespace hostra
