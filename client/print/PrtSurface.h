// Executing the buffer's commands on a drawing surface.
//
// One reader loop serves the preview and the printer; each surface keeps its
// drawing state (font, fill, colour, width, position) from page to page and
// from run to run, as only the commands change it.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

class QIODevice;
class QPainter;

namespace hostra {

struct PrtDrawState {
    QString fontName;
    double fontSize = 9;  // points, as set on the surface
    bool fontBold = false;
    int fillStyle = 1;    // 0 solid, 1 none, 2..7 hatched
    qint32 fillColour = 0;
    int drawWidth = 1;
    double currentX = 0;
    double currentY = 0;
};

// A colour of the buffer (red + 256 green + 65536 blue) as a QColor value.
QRgb PrtColour(qint32 colour);

// Drawing primitives in twips from the paper's corner. The drawing state is
// the surface's own and outlives the surface object.
class PrtSurface {
public:
    explicit PrtSurface(PrtDrawState& state) : m_state(state) {}
    virtual ~PrtSurface() = default;

    PrtDrawState& state() { return m_state; }

    // A line in the given colour, or in the surface's fore colour (black).
    virtual void drawLine(QPointF from, QPointF to, std::optional<qint32> colour) = 0;
    // An outline in the fore colour, its inside by the fill style and colour.
    virtual void drawBox(QPointF corner1, QPointF corner2) = 0;
    // A rectangle filled with the colour.
    virtual void fillBox(QPointF corner1, QPointF corner2, qint32 colour) = 0;
    // The text in the current font, its top-left corner at the current position.
    virtual void drawText(const QString& text) = 0;
    virtual void drawPicture(const QImage& picture, const QRectF& target) = 0;

private:
    PrtDrawState& m_state;
};

// A surface over any QPainter: a world transform maps twips to the device,
// fonts are sized in twips, pens are cosmetic of the draw width.
class PainterPrtSurface : public PrtSurface {
public:
    // devicePerTwip: device units per twip in x and y. twipsPerPoint: twips of
    // one point of the state's font size (20 on paper; 20 / scale on a preview
    // whose font sizes are already scaled).
    PainterPrtSurface(QPainter& painter, PrtDrawState& state, QPointF devicePerTwip, double twipsPerPoint);

    void drawLine(QPointF from, QPointF to, std::optional<qint32> colour) override;
    void drawBox(QPointF corner1, QPointF corner2) override;
    void fillBox(QPointF corner1, QPointF corner2, qint32 colour) override;
    void drawText(const QString& text) override;
    void drawPicture(const QImage& picture, const QRectF& target) override;

private:
    QPainter& m_painter;
    double m_twipsPerPoint;
};

// The reader loop over the buffer's lines. A subclass decides which pages are
// drawn and where reading stops.
class PrtCommandReader {
public:
    enum class Target { Preview, Printer };

    PrtCommandReader(Target target, double fontScale) : m_target(target), m_fontScale(fontScale) {}
    virtual ~PrtCommandReader() = default;

    // Reads from the device's current position to the end or to a stop.
    void run(QIODevice& in, PrtSurface& surface);

protected:
    // Page marks: false stops reading.
    virtual bool startPage() = 0;
    virtual bool endPage() = 0;
    // Whether commands are carried out at this point.
    virtual bool drawing() const = 0;
    // After each line read as a command word or skipped; false stops reading.
    virtual bool afterLine() { return true; }

private:
    bool execute(const QString& command, QIODevice& in, PrtSurface& surface);

    Target m_target;
    double m_fontScale;
};

// Reads one line of the buffer (CR LF or LF ended) as text; false at the end
// of the device or on a read error.
bool ReadPrtLine(QIODevice& in, QString& line);

// The leading number of the line taken to the nearest whole number, halves to
// even ("#fill", "#color", "#drawwidth"); nullopt when it does not fit an int.
std::optional<int> PrtWholeNumber(const QString& line);

}  // namespace hostra
