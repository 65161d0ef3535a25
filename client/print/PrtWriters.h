// Layout writers: turn positions in centimetres from the margins into buffer
// lines (twips from the paper's corner). Texts and font names are written as
// one line each: line breaks inside them become blanks.
#pragma once

#include <QString>

namespace hostra {

// Measuring through PrtMeasurer(); the name and size become the realised ones.
int GetPrtTextWidth(const QString& text, QString& fontName, float& fontSize, bool bold);
int GetPrtTextHeight(const QString& text, QString& fontName, float& fontSize, bool bold);
void MatchPrtFont(QString& fontName, float& fontSize);

// Texts: x from the left margin, y the vertical centre from the top margin.
// An empty font name and a size of 0 or less take the engine's defaults in
// PrintInLeft, PrintInRight and PrintInCen.
void PrintInLeft(float x, float y, const QString& text, const QString& fontName, float fontSize, bool bold);
void PrintInRight(float x, float y, const QString& text, const QString& fontName, float fontSize, bool bold);
void PrintInCen(float x, float y, const QString& text, const QString& fontName, float fontSize, bool bold);
void PrintInJustify(float x, float y, const QString& text, const QString& fontName, float fontSize, bool bold,
                    float width);

// Vertical columns, one character under the other, centred on x.
void PrintInTop(float x, float y, const QString& text, const QString& fontName, float fontSize, bool bold);
void PrintInBottom(float x, float y, const QString& text, const QString& fontName, float fontSize, bool bold);
void PrintInVCen(float x, float y, const QString& text, const QString& fontName, float fontSize, bool bold);
void PrintInVJustify(float x, float y, const QString& text, const QString& fontName, float fontSize, bool bold,
                     float height);

// Boxes and lines; colours are red + 256 green + 65536 blue.
void DrawPrtBox(float x1, float y1, float x2, float y2, int lineWidth);
void DrawPrtFillBox(float x1, float y1, float x2, float y2, qint32 colour, const QString& style, int lineWidth);
void DrawPrtLine(float x1, float y1, float x2, float y2, qint32 colour, int lineWidth);

// Page head and foot. Two empty texts keep the stored pair, two blank ones
// clear it; EndPrtPage flushes the page to the buffer file.
void StartPrtPage(const QString& leftText, const QString& rightText);
void EndPrtPage(const QString& leftText, const QString& rightText);

}  // namespace hostra
