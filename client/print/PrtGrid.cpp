#include "client/print/PrtGrid.h"

#include "client/widgets/FlexGridModel.h"
#include "client/print/PrtEngine.h"
#include "client/print/PrtFormat.h"
#include "client/print/PrtWriters.h"
#include "shared/text/TextUtil.h"

#include <QList>

#include <algorithm>

namespace hostra {

namespace {

const QString kDefaultFont = QStringLiteral("宋体");

QString MarkerMode(const QString& marker)
{
    if (marker == QStringLiteral("->"))
        return kPrtModeRight;
    if (marker == QStringLiteral("<-"))
        return kPrtModeLeft;
    if (marker == QStringLiteral("<>"))
        return kPrtModeJustify;
    if (marker == QStringLiteral(" -"))
        return kPrtModeCentre;
    return QString();
}

// Only blanks, as the body texts are padded with them.
using tavo::TrimSpaces;

int MeasureWidth(const QString& text, const QString& font, float size)
{
    QString name = font;
    float realised = size;
    return GetPrtTextWidth(text, name, realised, false);
}

int MeasureHeight(const QString& text, const QString& font, float size)
{
    QString name = font;
    float realised = size;
    return GetPrtTextHeight(text, name, realised, false);
}

// The longest start of the text that fits, unshrunk and in its own weight,
// into a cell of that width (cm): the part of a clipped cell on the paper.
QString CutToWidth(const QString& text, const QString& font, float size, bool bold, float widthCm)
{
    QString cut;
    for (qsizetype k = 1; k <= text.size(); ++k) {
        if (k < text.size() && text.at(k - 1).isHighSurrogate())
            continue;  // never split a character
        const QString part = text.left(k);
        QString name = font;
        float realised = size;
        if (GetPrtTextWidth(part, name, realised, bold) / double(kPrtTwipsPerCm) + 0.15 >= widthCm)
            break;
        cut = part;
    }
    return cut;
}

// Draws a cell of the table, clipped at the right edge of the printable area:
// a cell across the edge ends there, its text cut (left-aligned, at its own
// size), and a cell beyond the edge is left out.
void DrawGridCell(const QString& mode, float x, float y, float width, float height, float rightEdge,
                  const QString& text, const QString& font, float size, int bold, int lineWidth)
{
    if (x + width <= rightEdge) {
        DrawPrtCell(mode, x, y, width, height, text, font, size, bold, 0, lineWidth);
        return;
    }
    const float visible = rightEdge - x;
    if (visible <= 0)
        return;
    const QString shown = CutToWidth(text, font, size, bold != 0, visible);
    DrawPrtCell(kPrtModeLeft, x, y, visible, height, shown, font, size, bold, 0, lineWidth);
}

void PrintPage(bool fit, const FlexGridModel& grid, int headRow, int& row, float left, float top, float bottomGap,
               QString headFont, float headSize, int headLineWidth, QString bodyFont, float bodySize,
               int bodyLineWidth, const QStringList& alignList)
{
    if (headFont.isEmpty())
        headFont = kDefaultFont;
    if (bodyFont.isEmpty())
        bodyFont = kDefaultFont;
    if (headSize == 0)
        headSize = 10;
    if (bodySize == 0)
        bodySize = 8;
    if (headLineWidth == 0)
        headLineWidth = 2;
    if (bodyLineWidth == 0)
        bodyLineWidth = 1;

    const int rows = grid.Rows();
    const int cols = grid.Cols();
    const bool hasHead = headRow >= 0 && headRow < rows;
    // The fitting variant measures the head row first and so fails on a
    // missing one before anything is drawn.
    if (fit && !hasHead)
        return;

    const QStringList modes = PrtGridColumnModes(grid, alignList);

    // Widths in twips over the whole grid, so every page gets the same ones.
    QList<double> widths(cols, 0.0);
    int bodyHeight = 0;
    for (int i = 0; i < cols; ++i) {
        if (hasHead)
            widths[i] = MeasureWidth(grid.TextMatrix(headRow, i), headFont, headSize) + 100;
        for (int j = 0; j < rows; ++j) {
            const QString text = grid.TextMatrix(j, i);
            const double candidate = MeasureWidth(text, bodyFont, bodySize) + 100;
            if (candidate > widths[i])
                widths[i] = fit ? (widths[i] * 1.8 + candidate * 0.2) / 2 : candidate;
            bodyHeight = std::max(bodyHeight, MeasureHeight(text, bodyFont, bodySize) + 60);
        }
    }
    QList<float> widthCm(cols);
    for (int i = 0; i < cols; ++i)
        widthCm[i] = float(widths[i] / kPrtTwipsPerCm);
    const float bodyCm = float(bodyHeight / double(kPrtTwipsPerCm));
    const float headCm = headRow >= 0 ? float(bodyHeight * 1.1 / kPrtTwipsPerCm) : bodyCm;

    const PrtEngineState& engine = PrtEngine();
    const float usable = engine.PaperHeight - engine.MarginTop - engine.MarginBottom - top - bottomGap;

    // The table ends at the printable area's right edge; what lies beyond it
    // would be lost off the paper.
    const float rightEdge = engine.PaperWidth - engine.MarginLeft - engine.MarginRight;

    float y = 0;
    float x = left;
    if (hasHead) {
        for (int i = 0; i < cols; ++i) {
            const QString mode = modes[i].isEmpty() ? kPrtModeCentre : modes[i];
            DrawGridCell(mode, x, top + y, widthCm[i], headCm, rightEdge, grid.TextMatrix(headRow, i), headFont,
                         headSize, 1, headLineWidth);
            x += widthCm[i];
        }
        y += headCm;
    } else if (headRow >= 0) {
        y += headCm;  // a head row beyond the grid leaves its space empty
    }

    int r = row;
    for (; r < rows; ++r) {
        if (r < 0 && fit)
            return;  // a row outside the grid: the page ends here
        x = left;
        for (int i = 0; i < cols; ++i) {
            if (r >= 0) {
                const QString text = fit ? TrimSpaces(grid.TextMatrix(r, i)) : grid.TextMatrix(r, i);
                const QString mode = modes[i].isEmpty() ? PrtGridDefaultMode(text) : modes[i];
                DrawGridCell(mode, x, top + y, widthCm[i], bodyCm, rightEdge, text, bodyFont, bodySize, 0,
                             bodyLineWidth);
            }
            x += widthCm[i];
        }
        y += bodyCm;
        if (y >= usable)
            break;
    }
    row = r + 1;
    DrawPrtBox(left, top, std::min(x, std::max(left, rightEdge)), top + y, headLineWidth);
}

}  // namespace

QStringList PrtGridColumnModes(const FlexGridModel& grid, const QStringList& alignList)
{
    QStringList modes;
    for (int i = 0; i < grid.Cols(); ++i)
        modes.append(QString());
    if (grid.Rows() < 1)
        return modes;
    for (const QString& entry : alignList) {
        QString caption = entry;
        const QString mode = MarkerMode(entry.right(2));
        if (!mode.isEmpty() && entry.size() >= 2)
            caption.chop(2);
        for (int i = 0; i < grid.Cols(); ++i) {
            if (grid.TextMatrix(0, i) == caption) {
                modes[i] = mode;
                break;
            }
        }
    }
    return modes;
}

QString PrtGridDefaultMode(const QString& text)
{
    if (!text.isEmpty() && text.at(0) <= QLatin1Char('9') && text.contains(QLatin1Char('.')))
        return kPrtModeRight;
    return kPrtModeCentre;
}

void PrintPrtGrid(const FlexGridModel& grid, int headRow, int& row, float left, float top, float bottomGap,
                  const QString& headFont, float headSize, int headLineWidth, const QString& bodyFont,
                  float bodySize, int bodyLineWidth, const QStringList& alignList)
{
    PrintPage(false, grid, headRow, row, left, top, bottomGap, headFont, headSize, headLineWidth, bodyFont, bodySize,
              bodyLineWidth, alignList);
}

void PrintPrtGridFit(const FlexGridModel& grid, int headRow, int& row, float left, float top, float bottomGap,
                     const QString& headFont, float headSize, int headLineWidth, const QString& bodyFont,
                     float bodySize, int bodyLineWidth, const QStringList& alignList)
{
    PrintPage(true, grid, headRow, row, left, top, bottomGap, headFont, headSize, headLineWidth, bodyFont, bodySize,
              bodyLineWidth, alignList);
}

}  // namespace hostra
