// A grid to and from the fixed-width text file (client/common/rules/
// GridTextFile.h): the import that loads a file into a grid and the export
// the operator names through an input box.
#pragma once

#include "client/widgets/FlexGrid.h"

#include <QString>

namespace hostra {

// Loads a fixed-width GBK text file: the first line's captions give the
// columns and their start positions, each further non-empty line a row cut at
// those positions (a double-byte character straddling a start stays on the
// left), cells trimmed of blanks, and ends with the notice "加载完毕，共：n行".
// A first caption that is a number of 11 or more digits means the file has no
// caption line: column 0 is captioned "手机" and the first line is data too.
// An empty path or one holding "*" or "?" does nothing; otherwise the grid is
// first cleared to 1 x 1. Failures (unreadable file, a line wider than 32,767
// columns, more than 100 captions, data reaching the 100th column) end the
// load silently with the rows read so far. Cell texts are kept as read (they
// are sanitised where they enter a record or a request). Pending events other
// than user input run every 100 rows.
void LoadTextGrid(const QString& path, FlexGrid& grid);

// Exports the grid as a GridTextFile. The input box (prompt: the title +
// "的存放文件名：", title "保存文件提示") proposes ProposedExportPath(title)
// (client/common/rules/ExportFileName.h); the answer is written where
// ExportTargetPath puts it. A cancelled or empty answer writes nothing; a
// file that cannot be written is reported ("文件无法生成!", "错误"). Grids with
// the caption row only are not exported. Returns the path written, "" when
// nothing was.
QString ExportGridText(const FlexGrid& grid, const QString& title);
// The same with a prompt of the caller's.
QString ExportGridText(const FlexGrid& grid, const QString& title, const QString& prompt);

// Writes the grid's rows as a GridTextFile; false when the file cannot be
// written.
bool WriteGridText(const QString& path, const FlexGrid& grid);

}  // namespace hostra
