#include "client/attendance/rules/AutoCheck.h"

#include "shared/text/TextUtil.h"

#include <QHash>
#include <QPair>
#include <QSet>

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
    const int markCol = table.col(kMark);
    const int numberCol = table.col(kNumber);
    const int shiftCol = table.col(kShiftName);
    const int directionCol = table.col(kDirection);
    const auto cell = [&table](int row, int col) { return col >= 0 ? table.rows.at(row).value(col) : QString(); };
    QList<bool> marked(n, false);
    for (int i = 0; i < n; ++i)
        marked[i] = !cell(i, markCol).isEmpty();
    QList<int> marks;
    const auto mark = [&](int row) {
        marked[row] = true;
        marks.append(row);
    };

    for (int i = 0; i < n; ++i) {
        if (cell(i, numberCol).isEmpty() && !marked[i])
            mark(i);
    }
    // Each employee's rows of a shift, gathered once: a day of ten thousand
    // records is checked in one pass, not a scan of the day per row.
    using ShiftKey = QPair<QString, QString>;
    QHash<ShiftKey, QList<int>> rowsOf;
    QList<ShiftKey> keyOf(n);
    for (int i = 0; i < n; ++i) {
        keyOf[i] = {cell(i, numberCol), cell(i, shiftCol)};
        rowsOf[keyOf[i]].append(i);
    }
    // The first unmarked row of a shift marks every later 上班 of it; an
    // unmarked row after it finds none left.
    QSet<ShiftKey> done;
    for (int i = 0; i < n; ++i) {
        if (marked[i] || done.contains(keyOf[i]))
            continue;
        done.insert(keyOf[i]);
        for (const int j : rowsOf.value(keyOf[i])) {
            if (j > i && !marked[j] && cell(j, directionCol) == QStringLiteral("上班"))
                mark(j);
        }
    }
    // Then the last unmarked row marks every earlier 下班, nearest first.
    done.clear();
    for (int i = n - 1; i >= 0; --i) {
        if (marked[i] || done.contains(keyOf[i]))
            continue;
        done.insert(keyOf[i]);
        const QList<int>& rows = rowsOf[keyOf[i]];
        for (auto j = rows.crbegin(); j != rows.crend(); ++j) {
            if (*j < i && !marked[*j] && cell(*j, directionCol) == QStringLiteral("下班"))
                mark(*j);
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
