// The result grid's text export: its view written in one of seven layouts
// for other programs to import. Cells are written as they stand (double
// quotes inside a cell too); the total row is an ordinary row.
#pragma once

#include <QString>
#include <QStringList>

namespace hostra {

class FlexGridModel;

// The layouts, in the order the layout list offers them. Any other text, the
// empty one included, means the aligned layout "空格对齐".
inline const QStringList kGridExportLayouts = {
    QStringLiteral("逗号，"),     QStringLiteral("逗号,"),     QStringLiteral("双引号空格"), QStringLiteral("双引号逗号"),
    QStringLiteral("空格紧缩"), QStringLiteral("空格对齐"), QStringLiteral("表停字符"),
};

// One line per grid row, the caption row first, without line ends. The
// aligned layout pads every cell, the last one too, to the column's field
// width (GridTextFile::FieldWidth of the column's width).
QStringList GridExportLines(const FlexGridModel& grid, const QString& layout);

// The save dialog's filter and the proposed name "yyMMdd清单.txt".
inline constexpr const char16_t* kGridExportFilter = u"(文本文档) (*.txt);;(所有文件) (*.*)";
QString GridExportProposedName();

}  // namespace hostra
