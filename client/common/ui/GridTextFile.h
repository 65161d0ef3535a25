// The fixed-width text file any grid can be exported to (and that LoadTextGrid
// reads back): one line per grid row, captions first, total row included;
// every column, hidden ones too, as a field of FieldWidth(ColWidth) display
// columns: the cell text unchanged, then blanks up to the field's width (a
// wider text is written whole and pushes the rest of its line right).
// GBK, CR LF after every line.
#pragma once

#include <QString>
#include <QStringList>

namespace hostra {

class FlexGridModel;

namespace GridTextFile {

// (twips + 99) / 100 + 2 display columns, to the nearest whole number with
// halves going to the even one.
int FieldWidth(int colWidthTwips);
// One grid row as a line (without its line end).
QString Line(const FlexGridModel& grid, int row);
// Every row, 0 to Rows - 1.
QStringList Lines(const FlexGridModel& grid);
// Writes every row; false when the file cannot be created or written.
bool Write(const QString& path, const FlexGridModel& grid);

}  // namespace GridTextFile
}  // namespace hostra
