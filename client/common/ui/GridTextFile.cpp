/*
 * Formats grid rows as padded text lines and writes them out: Write takes Lines, which calls Line
 * per row, which pads each cell to FieldWidth.
 */
#include "client/common/ui/GridTextFile.h"

#include "client/common/ui/GbkTextFile.h"
#include "client/widgets/FlexGridModel.h"
#include "shared/text/WireCodec.h"

#include <algorithm>

namespace hostra::GridTextFile {

int FieldWidth(int colWidthTwips)
{
    // (w + 99) / 100 + 2 == (w + 299) / 100, rounded half to even, in integers.
    const long long n = std::max(colWidthTwips, 0) + 299LL;
    // Width 51 gives 350, remainder 50 on an odd 3, so 4; width 151 gives 450, a half on an even
    // 4, so it stays 4. Width 0 or less gives 3.
    long long q = n / 100;
    const long long r = n % 100;
    if (r > 50 || (r == 50 && q % 2 == 1))
        ++q;
    return int(q);
}

QString Line(const FlexGridModel& grid, int row)
{
    QString line;
    for (int c = 0; c < grid.Cols(); ++c) {
        const QString text = grid.TextMatrix(row, c);
        line += text;
        // Counted in display columns, not characters: two double-byte characters in a field of 13
        // take 4 and get 9 blanks.
        const int filler = FieldWidth(grid.ColWidth(c)) - tavo::GbkDisplayWidth(text);
        if (filler > 0)
            line += QString(filler, QLatin1Char(' '));
    }
    return line;
}

QStringList Lines(const FlexGridModel& grid)
{
    QStringList lines;
    lines.reserve(grid.Rows());
    for (int r = 0; r < grid.Rows(); ++r)
        lines.append(Line(grid, r));
    return lines;
}

bool Write(const QString& path, const FlexGridModel& grid)
{
    return WriteGbkLines(path, Lines(grid));
}

}  // namespace hostra::GridTextFile
