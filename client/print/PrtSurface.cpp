/*
 * Reads the print buffer line by line and carries out its commands on a drawing surface. A record
 * is a command word followed by a fixed number of argument lines: run() recognises the word, and
 * execute() reads the arguments and either draws or changes the drawing state. Page marks go to
 * the subclass, whose drawing() decides whether a record takes effect. PainterPrtSurface looks up
 * font, fill, width and position in the shared PrtDrawState at the moment it draws, so a state
 * command must stand before the drawing it is meant for.
 */
#include "client/print/PrtSurface.h"

#include "client/print/PrtEngine.h"
#include "client/print/PrtJob.h"
#include "client/print/PrtMeasure.h"
#include "shared/text/TextUtil.h"
#include "shared/text/WireCodec.h"

#include <QFont>
#include <QFontMetricsF>
#include <QIODevice>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

namespace hostra {

namespace {

// A style outside the table gives a plain outline, so a strange "#fill" value does not stop the
// box from being drawn.
Qt::BrushStyle FillPattern(int fillStyle)
{
    switch (fillStyle) {
    case 0: return Qt::SolidPattern;
    case 2: return Qt::HorPattern;
    case 3: return Qt::VerPattern;
    case 4: return Qt::BDiagPattern;  // upward diagonal: lower left to upper right
    case 5: return Qt::FDiagPattern;  // downward diagonal
    case 6: return Qt::CrossPattern;
    case 7: return Qt::DiagCrossPattern;
    default: return Qt::NoBrush;      // 1, and any other value, leaves the inside alone
    }
}

std::optional<qint32> ToInt32(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    // Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
    // The range is tested after rounding and before the cast, as casting a double that does not
    // fit is undefined.
    const double r = std::nearbyint(v);
    if (r > double(INT_MAX) || r < double(INT_MIN))
        return std::nullopt;
    return qint32(r);
}

const QStringList& CommandWords(PrtCommandReader::Target target)
{
    static const QStringList common = {
        QStringLiteral("#line"),     QStringLiteral("#box"),      QStringLiteral("#x"),
        QStringLiteral("#y"),        QStringLiteral("#txt"),      QStringLiteral("#fontname"),
        QStringLiteral("#fontsize"), QStringLiteral("#fontbold"), QStringLiteral("#fill"),
        QStringLiteral("#color"),    QStringLiteral("#drawwidth"), QStringLiteral("#img")};
    // The printer knows no "#background": its lines are skipped one by one.
    static const QStringList preview = common + QStringList{QStringLiteral("#background")};
    return target == PrtCommandReader::Target::Preview ? preview : common;
}

}  // namespace

QRgb PrtColour(qint32 colour)
{
    // Red sits in the lowest byte, the reverse of QRgb, so 16711680 (0xFF0000) comes out as pure
    // blue. The top byte is dropped, and the unsigned copy keeps the shifts well defined for
    // negative values.
    const quint32 c = quint32(colour);
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

bool ReadPrtLine(QIODevice& in, QString& line)
{
    if (in.atEnd())
        return false;
    QByteArray bytes = in.readLine();
    // An empty line still holds its line feed here, so no bytes at all means a failed read. The
    // test has to come before the line end is cut off, or empty arguments would end the reading.
    if (bytes.isEmpty())
        return false;
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    line = tavo::DecodeGbk(bytes);
    return true;
}

std::optional<int> PrtWholeNumber(const QString& line)
{
    return ToInt32(tavo::Val(line));
}

PainterPrtSurface::PainterPrtSurface(QPainter& painter, PrtDrawState& state, QPointF devicePerTwip,
                                     double twipsPerPoint)
    : PrtSurface(state), m_painter(painter), m_twipsPerPoint(twipsPerPoint)
{
    InstallPrtFontSubstitutions();
    // Replaces the painter's transform, so later coordinates are plain twips. At 600 dots per inch
    // the factor is 600 / 1440, and 1440 twips cover 600 dots.
    m_painter.setWorldTransform(QTransform::fromScale(devicePerTwip.x(), devicePerTwip.y()));
}

void PainterPrtSurface::drawLine(QPointF from, QPointF to, std::optional<qint32> colour)
{
    QPen pen(colour ? QColor(PrtColour(*colour)) : QColor(Qt::black), state().drawWidth);
    // A cosmetic pen keeps its width in device units; otherwise the transform would scale the draw
    // width as if it were twips.
    pen.setCosmetic(true);
    m_painter.setPen(pen);
    m_painter.drawLine(from, to);
}

void PainterPrtSurface::drawBox(QPointF corner1, QPointF corner2)
{
    QPen pen(Qt::black, state().drawWidth);
    pen.setCosmetic(true);
    m_painter.setPen(pen);
    m_painter.setBrush(QBrush(QColor(PrtColour(state().fillColour)), FillPattern(state().fillStyle)));
    // Corners may come in any order: (500, 300) and (100, 100) give a rectangle at (100, 100), 400
    // wide and 200 high.
    m_painter.drawRect(QRectF(corner1, corner2).normalized());
}

// The edge takes the same colour as the inside, and the state's fill style and fill colour are not
// consulted.
void PainterPrtSurface::fillBox(QPointF corner1, QPointF corner2, qint32 colour)
{
    const QColor c(PrtColour(colour));
    QPen pen(c, state().drawWidth);
    pen.setCosmetic(true);
    m_painter.setPen(pen);
    m_painter.setBrush(c);
    m_painter.drawRect(QRectF(corner1, corner2).normalized());
}

void PainterPrtSurface::drawText(const QString& text)
{
    QFont font(state().fontName);
    // The size is in twips, as the transform does the scaling: 12 points at 20 twips give 240. The
    // clamp keeps the rounded value above zero, which setPixelSize needs, and within an int.
    const double px = std::clamp(state().fontSize * m_twipsPerPoint, 1.0, 1.0e6);
    font.setPixelSize(int(std::lround(px)));
    font.setBold(state().fontBold);
    font.setHintingPreference(QFont::PreferNoHinting);
    m_painter.setFont(font);
    m_painter.setPen(Qt::black);
    const QFontMetricsF metrics(font);
    // QPainter places text by its baseline, so the ascent is added to make currentY the top edge.
    // The position is not moved on afterwards.
    m_painter.drawText(QPointF(state().currentX, state().currentY + metrics.ascent()), text);
}

void PainterPrtSurface::drawPicture(const QImage& picture, const QRectF& target)
{
    m_painter.drawImage(target, picture);
}

void PrtCommandReader::run(QIODevice& in, PrtSurface& surface)
{
    const QStringList& words = CommandWords(m_target);
    QString line;
    while (ReadPrtLine(in, line)) {
        bool go = true;
        if (line == QLatin1String("#startpage"))
            go = startPage();
        else if (line == QLatin1String("#endpage"))
            go = endPage();
        else if (words.contains(line))
            go = execute(line, in, surface);
        if (!go || !afterLine())
            return;
    }
}

bool PrtCommandReader::execute(const QString& command, QIODevice& in, PrtSurface& surface)
{
    // A record is consumed whole whether or not it is carried out; a record
    // cut short by the end of the file ends the reading.
    auto readArgs = [&in](int n, QStringList& args) {
        args.clear();
        QString arg;
        for (int i = 0; i < n; ++i) {
            if (!ReadPrtLine(in, arg))
                return false;
            args.append(arg);
        }
        return true;
    };
    // State commands are also ignored while drawing() is false, so skipped pages leave font, fill
    // and position untouched.
    PrtDrawState& st = surface.state();
    QStringList a;

    if (command == QLatin1String("#line")) {
        if (!readArgs(4, a))
            return false;
        if (drawing())
            surface.drawLine({ParsePrtNumber(a[0]), ParsePrtNumber(a[1])},
                             {ParsePrtNumber(a[2]), ParsePrtNumber(a[3])}, std::nullopt);
    } else if (command == QLatin1String("#box")) {
        if (!readArgs(6, a))
            return false;
        if (!drawing())
            return true;
        const QPointF c1(ParsePrtNumber(a[0]), ParsePrtNumber(a[1]));
        const QPointF c2(ParsePrtNumber(a[2]), ParsePrtNumber(a[3]));
        // An empty colour line counts as 0, black. A colour that does not fit 32 bits drops the
        // box but not the reading.
        const std::optional<qint32> colour = a[4].isEmpty() ? 0 : ToInt32(ParsePrtNumber(a[4]));
        if (!colour)
            return true;
        const QString& style = a[5];
        if (style == QLatin1String("BF")) {
            surface.fillBox(c1, c2, *colour);
        } else if (style == QLatin1String("B")) {
            surface.drawBox(c1, c2);
        } else if (style.isEmpty()) {
            // Without a style the four sides are drawn as separate lines in the given colour, and
            // the inside is left alone.
            surface.drawLine(c1, {c1.x(), c2.y()}, colour);
            surface.drawLine({c1.x(), c2.y()}, c2, colour);
            surface.drawLine(c2, {c2.x(), c1.y()}, colour);
            surface.drawLine({c2.x(), c1.y()}, c1, colour);
        }
    } else if (command == QLatin1String("#x") || command == QLatin1String("#y")) {
        if (!readArgs(1, a))
            return false;
        if (drawing())
            (command == QLatin1String("#x") ? st.currentX : st.currentY) = ParsePrtNumber(a[0]);
    } else if (command == QLatin1String("#txt")) {
        if (!readArgs(1, a))
            return false;
        if (drawing())
            surface.drawText(a[0]);
    } else if (command == QLatin1String("#fontname")) {
        if (!readArgs(1, a))
            return false;
        if (drawing())
            st.fontName = a[0];
    } else if (command == QLatin1String("#fontsize")) {
        if (!readArgs(1, a))
            return false;
        // On a preview at scale 0.5, a size of 12 is kept as 6; a surface made with 20 / 0.5 = 40
        // twips per point still draws it 240 twips high.
        const double size = double(ParsePrtNumber(a[0])) * (m_target == Target::Preview ? m_fontScale : 1.0);
        // A size the surface cannot take is skipped, like any failing command.
        if (drawing() && size > 0 && std::isfinite(size))
            st.fontSize = size;
    } else if (command == QLatin1String("#fontbold")) {
        if (!readArgs(1, a))
            return false;
        if (drawing())
            st.fontBold = a[0] != QLatin1String("0");
    } else if (command == QLatin1String("#fill") || command == QLatin1String("#color") ||
               command == QLatin1String("#drawwidth")) {
        if (!readArgs(1, a))
            return false;
        const std::optional<int> v = PrtWholeNumber(a[0]);
        if (drawing() && v) {
            if (command == QLatin1String("#fill"))
                st.fillStyle = *v;
            else if (command == QLatin1String("#color"))
                st.fillColour = *v;
            else if (*v > 0)
                st.drawWidth = *v;
        }
    } else if (command == QLatin1String("#img") || command == QLatin1String("#background")) {
        // The last two numbers are width and height, not a second corner as in "#box".
        if (!readArgs(5, a))
            return false;
        if (drawing()) {
            // A picture that does not load leaves its rectangle empty.
            QImage picture;
            if (LoadPrtPicture(a[0], &picture))
                surface.drawPicture(picture, QRectF(ParsePrtNumber(a[1]), ParsePrtNumber(a[2]),
                                                    ParsePrtNumber(a[3]), ParsePrtNumber(a[4])));
        }
    }
    return true;
}

}  // namespace hostra
