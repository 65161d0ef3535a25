// The rules behind the common result grid, apart from its window: the command
// words and their timer intervals, the alignment markers of the column list,
// the statistics of a view column, number patterns and the total row.
//
// A grid's texts come as rows: row 0 the captions, rows 1.. the data, every
// row as wide as the grid (a missing cell reads as empty, a write to it is
// dropped).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace hostra {

// The command words the result grid takes in its timer's tag text.
inline const QString kCmdWait = QStringLiteral("Wait");
inline const QString kCmdAbort = QStringLiteral("Abort");
inline const QString kCmdCheck = QStringLiteral("Check");
inline const QString kCmdFresh = QStringLiteral("Fresh");
inline const QString kCmdShow = QStringLiteral("Show");

// The timer interval after a tick that acted on the word (exact match), or 0
// when the word asks for nothing (the empty text, "Abort", anything else).
int CommandInterval(const QString& word);

// The column list's alignment markers (the last two characters of an entry).
inline const QString kAlignRight = QStringLiteral("->");
inline const QString kAlignLeft = QStringLiteral("<-");
inline const QString kAlignJustify = QStringLiteral("<>");
inline const QString kAlignCentre = QStringLiteral(" -");

// The entry after one click: no marker, "->", "<-", "<>", " -", no marker.
QString NextAlignmentEntry(const QString& entry);

// The value the statistics give a cell: the digits and "." of the text, in
// order, read as a decimal number up to a second "."; a text without any of
// them counts its length. Signs, separators and currency marks are dropped.
double GetCellValue(const QString& text);

// A number as the statistics show it: up to 15 significant digits, no
// exponent for ordinary magnitudes, no trailing zeros.
QString PlainNumber(double value);

// The number in a pattern such as "#0", "#0.00" or "#,##0.00": as many
// decimals as zeros or hashes after the ".", thousands separators when the
// pattern holds ",", halves rounded away from zero.
QString FormatNumber(double value, const QString& pattern);

// The statistics of one column of a grid, over its data rows.
struct ColumnStatistics {
    int cols = 0;
    int rows = 0;  // data rows
    QString largest;   // text of the first cell with the largest value
    QString smallest;  // text of the first cell with the smallest value
    double sum = 0;
    QString average;   // sum / rows with "#0.00"
};
// Nothing (rows 0) for a grid without data rows.
ColumnStatistics ComputeColumnStatistics(const QList<QStringList>& rows, int col);

// The first cell of a total row.
inline const QString kTotalCaption = QStringLiteral("合计");

// Adds (when the last row's column 0 is not "合计") or refreshes the total
// row of the columns 1.. whose caption followed by "," occurs in captions
// followed by "," (a plain substring test: a listed caption's tail matches
// too). Each total is the currency sum of the leading numbers of the rows
// between the captions and the total row, written with the pattern; a column
// whose sum leaves the currency range keeps its total cell as it was.
void SetTotal(QList<QStringList>& rows, const QString& captions, const QString& pattern);

// The same for every column from first to last, captions not looked at.
void CntTotal(QList<QStringList>& rows, int first, int last, const QString& pattern);

}  // namespace hostra
