/*
 * Turns a result grid into text lines, with a layout name choosing the quotes and separator that
 * are put round the cells, and proposes a dated file name for saving them.
 */
#include "client/print/CmnGrdExport.h"

#include "client/common/rules/GridTextFile.h"
#include "client/widgets/FlexGridModel.h"
#include "client/core/ClockService.h"

namespace hostra {

QStringList GridExportLines(const FlexGridModel& grid, const QString& layout)
{
    QString before;
    QString after;
    QString separator;
    if (layout == QStringLiteral("双引号空格")) {
        before = after = QStringLiteral("\"");
        separator = QStringLiteral(" ");
    } else if (layout == QStringLiteral("双引号逗号")) {
        before = after = QStringLiteral("\"");
        separator = QStringLiteral(",");
    } else if (layout == QStringLiteral("逗号,")) {
        separator = QStringLiteral(",");
    } else if (layout == QStringLiteral("逗号，")) {
        separator = QStringLiteral("，");
    } else if (layout == QStringLiteral("空格紧缩")) {
        separator = QStringLiteral(" ");
    } else if (layout == QStringLiteral("表停字符")) {
        separator = QStringLiteral("\t");
    } else {
        // An unmatched name goes to the aligned layout, which takes the column widths as well as
        // the texts. The names must match exactly: the two comma layouts differ in nothing but the
        // half-width or full-width comma at their end.
        return GridTextFile::Lines(grid.Texts(), grid.ColWidths());
    }
    QStringList lines;
    lines.reserve(grid.Rows());
    for (int r = 0; r < grid.Rows(); ++r) {
        QString line;
        for (int c = 0; c < grid.Cols(); ++c) {
            if (c > 0)
                line += separator;
            // Unquoted layouts leave before and after empty. With cells a and b, "双引号逗号" gives
            // "a","b" and "逗号," gives a,b.
            line += before + grid.TextMatrix(r, c) + after;
        }
        lines.append(line);
    }
    return lines;
}

QString GridExportProposedName()
{
    return Clock().today().toString(QStringLiteral("yyMMdd")) + QStringLiteral("清单.txt");
}

}  // namespace hostra
