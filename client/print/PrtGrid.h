// Grid printing: one page of a grid as a framed table, the head row on top of
// every page, then the body rows that fit. Column widths and row heights come
// from measuring the whole grid, so every page of one print matches.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace hostra {

class FlexGridModel;

// The cell modes of the alignment markers.
inline const QString kPrtModeRight = QStringLiteral("右对齐");
inline const QString kPrtModeLeft = QStringLiteral("左对齐");
inline const QString kPrtModeJustify = QStringLiteral("匀齐");
inline const QString kPrtModeCentre = QStringLiteral("居中");

// The mode of each grid column from the alignment entries ("金额->": the
// caption and its marker "->", "<-", "<>" or " -"; an entry without a marker
// is a caption only). An entry names the first column whose row-0 text is its
// caption; a later entry overrides an earlier one. Empty: no alignment.
QStringList PrtGridColumnModes(const FlexGridModel& grid, const QStringList& alignList);

// A body cell of a column without alignment: right-aligned when the text
// starts with a character at or before "9" and holds a ".", else centred.
QString PrtGridDefaultMode(const QString& text);

// Prints one page of the table starting with grid row `row` and sets `row` to
// the first row of the next page (the row count + 1 when the grid ran out).
// Positions in cm from the margins; empty fonts and zero sizes or widths take
// 宋体, 10 / 8 points and 2 / 1.
void PrintPrtGrid(const FlexGridModel& grid, int headRow, int& row, float left, float top, float bottomGap,
                  const QString& headFont, float headSize, int headLineWidth, const QString& bodyFont,
                  float bodySize, int bodyLineWidth, const QStringList& alignList);

// The same with damped column widths (a wider text moves its column only a
// tenth of the way) and the blanks around body texts removed. It stops at the
// first fault (no head row, a row outside the grid): nothing more is drawn
// and `row` keeps its value.
void PrintPrtGridFit(const FlexGridModel& grid, int headRow, int& row, float left, float top, float bottomGap,
                     const QString& headFont, float headSize, int headLineWidth, const QString& bodyFont,
                     float bodySize, int bodyLineWidth, const QStringList& alignList);

// Either of the two, as the result window calls them.
using PrtGridPrinter =
    std::function<void(const FlexGridModel& grid, int headRow, int& row, float left, float top, float bottomGap,
                       const QString& headFont, float headSize, int headLineWidth, const QString& bodyFont,
                       float bodySize, int bodyLineWidth, const QStringList& alignList)>;

}  // namespace hostra
