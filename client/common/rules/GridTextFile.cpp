/*
 * Lays out grid rows as padded text lines and hands them to WriteGbkLines; Write builds all the
 * lines before the file is touched.
 */
#include "client/common/rules/GridTextFile.h"

#include "client/common/rules/GbkTextFile.h"
#include "shared/text/WireCodec.h"

#include <algorithm>

namespace hostra::GridTextFile {

int FieldWidth(int colWidthTwips)
{
    // (w + 99) / 100 + 2 == (w + 299) / 100, rounded half to even, in integers.
    const long long n = std::max(colWidthTwips, 0) + 299LL;
    // 1251 twips give n = 1550, q = 15 and r = 50: odd, so 16. 1351 give n = 1650 and stay at 16.
    // Zero or a negative width gives 3.
    long long q = n / 100;
    const long long r = n % 100;
    if (r > 50 || (r == 50 && q % 2 == 1))
        ++q;
    return int(q);
}

QString Line(const QStringList& cells, const QList<int>& colWidths)
{
    QString line;
    for (qsizetype c = 0; c < colWidths.size(); ++c) {
        // value() answers an empty string past the end of a short row; cells beyond the widths are
        // not written.
        const QString text = cells.value(c);
        line += text;
        const int filler = FieldWidth(colWidths.at(c)) - tavo::GbkDisplayWidth(text);
        if (filler > 0)
            line += QString(filler, QLatin1Char(' '));
    }
    return line;
}

QStringList Lines(const QList<QStringList>& rows, const QList<int>& colWidths)
{
    QStringList lines;
    lines.reserve(rows.size());
    for (const QStringList& row : rows)
        lines.append(Line(row, colWidths));
    return lines;
}

bool Write(const QString& path, const QList<QStringList>& rows, const QList<int>& colWidths)
{
    return WriteGbkLines(path, Lines(rows, colWidths));
}

}  // namespace hostra::GridTextFile
