// Record grids: a FlexGrid that mirrors the records of one item.
//  - Row 0 holds the captions; a caption is the tag name of a record element,
//    and the cell below it in row r holds that element's value in the record
//    of row r. Rows 1.. hold one record each, in the order filled.
//  - At most one column is the key column, holding the record key instead of
//    an element value (field name "记录名" in query conditions); a negative
//    key column index means the grid has none.
//  - The last row may be a total row whose first cell reads "合计"; the
//    procedures here treat it as an ordinary row.
// The procedures keep no state, show no message of their own except the
// export's, and leave the grid's fitting to AutoFitGrid (CommonSub.h). The
// fills and saves over the protocol are in TAVOapp.h.
#pragma once

#include "client/widgets/FlexGrid.h"

#include <QString>

namespace hostra {

using RecordGrid = FlexGrid;

inline const QString kTotalCaption = QStringLiteral("合计");

// Removes one row: when FixedRows <= row < Rows, every cell below it moves up
// one row, except those of keptCol (a running number stays in sequence; a
// negative keptCol moves every column), and the grid loses its last row.
void DeleteGridRow(RecordGrid& grid, qint32 row, int keptCol);

// Exports the grid as a GridTextFile. The input box (prompt: the title +
// "的存放文件名：", title "保存文件提示") proposes the title (with "/", "\",
// ":" and ".." replaced), today's date as yyMMdd and ".txt" in the export
// folder; a relative answer lies there too, the answer is used as typed
// otherwise. A cancelled or empty answer writes nothing; a file that cannot
// be written is reported ("文件无法生成!", "错误"). Grids with the caption row
// only are not exported.
void ExportGridText(const RecordGrid& grid, const QString& title);

// Replaces every occurrence of search from the left, trimming the blanks
// (" " only) around each occurrence; the inserted replacement is never
// searched. Empty when text or search is empty.
QString ReplaceTrim(const QString& text, const QString& search, const QString& replacement);

}  // namespace hostra
