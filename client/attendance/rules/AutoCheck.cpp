#include "client/attendance/rules/AutoCheck.h"

#include "shared/text/TextUtil.h"

#include <cmath>
#include <limits>

namespace hostra {

namespace {

const QString kMark = QStringLiteral("标记");
const QString kNumber = QStringLiteral("编号");
const QString kShiftName = QStringLiteral("班次名称");
const QString kDirection = QStringLiteral("考勤功能");

}  // namespace

QString TextTable::cell(int row, const QString& caption) const
{
    const int c = col(caption);
    return row >= 0 && row < rows.size() && c >= 0 ? rows.at(row).value(c) : QString();
}

QList<int> AutoChk(const TextTable& table)
{
    const int n = int(table.rows.size());
    QList<bool> marked(n, false);
    for (int i = 0; i < n; ++i)
        marked[i] = !table.cell(i, kMark).isEmpty();
    QList<int> marks;
    const auto mark = [&](int row) {
        marked[row] = true;
        marks.append(row);
    };
    const auto sameShift = [&](int a, int b) {
        return table.cell(a, kNumber) == table.cell(b, kNumber) && table.cell(a, kShiftName) == table.cell(b, kShiftName);
    };

    for (int i = 0; i < n; ++i) {
        if (table.cell(i, kNumber).isEmpty() && !marked[i])
            mark(i);
    }
    for (int i = 0; i < n; ++i) {
        if (marked[i])
            continue;
        for (int j = i + 1; j < n; ++j) {
            if (!marked[j] && sameShift(i, j) && table.cell(j, kDirection) == QStringLiteral("上班"))
                mark(j);
        }
    }
    for (int i = n - 1; i >= 0; --i) {
        if (marked[i])
            continue;
        for (int j = i - 1; j >= 0; --j) {
            if (!marked[j] && sameShift(i, j) && table.cell(j, kDirection) == QStringLiteral("下班"))
                mark(j);
        }
    }
    return marks;
}

QString NormaliseLimitText(const QString& text)
{
    const QString typed = tavo::AsciiNumberText(text);
    const double value = tavo::Val(typed);
    const double rounded = value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
    if (!std::isfinite(rounded) || std::fabs(rounded) > double(std::numeric_limits<qint64>::max()))
        return typed;
    return QString::number(qint64(rounded));
}

}  // namespace hostra
