// The fixed-width text file any grid can be exported to (and that LoadTextGrid
// reads back): one line per grid row, captions first, total row included;
// every column, hidden ones too, as a field of FieldWidth(ColWidth) display
// columns: the cell text unchanged, then blanks up to the field's width (a
// wider text is written whole and pushes the rest of its line right).
// GBK, CR LF after every line.
//
// A grid comes as its rows of texts (row 0 the captions) and the width of
// each column in twips; a row shorter than the widths has empty cells.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace hostra::GridTextFile {

// (twips + 99) / 100 + 2 display columns, to the nearest whole number with
// halves going to the even one.
int FieldWidth(int colWidthTwips);
// One grid row as a line (without its line end).
QString Line(const QStringList& cells, const QList<int>& colWidths);
// Every row, first to last.
QStringList Lines(const QList<QStringList>& rows, const QList<int>& colWidths);
// Writes every row; false when the file cannot be created or written.
bool Write(const QString& path, const QList<QStringList>& rows, const QList<int>& colWidths);

}  // namespace hostra::GridTextFile
