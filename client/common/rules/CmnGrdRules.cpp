/*
 * Works out a grid's timer intervals, alignment markers, column statistics and total row from
 * plain rows of text. Statistics and totals read numbers differently: ComputeColumnStatistics uses
 * GetCellValue, which gathers digits from anywhere in the cell, while TotalColumn applies Val to
 * the whole text and adds in ten-thousandths. SetTotal and CntTotal only choose columns; the first
 * one totalled appends the total row if needed, and later ones write into it. A total row already
 * present counts as data in the statistics.
 */
#include "client/common/rules/CmnGrdRules.h"

#include "shared/text/TextUtil.h"

#include <cmath>
#include <optional>

namespace hostra {

int CommandInterval(const QString& word)
{
    if (word == kCmdFresh || word == kCmdCheck)
        return 500;
    if (word == kCmdWait)
        return 1000;
    if (word == kCmdShow)
        return 200;
    return 0;
}

QString NextAlignmentEntry(const QString& entry)
{
    const QString marker = entry.right(2);
    const QString base = entry.left(entry.size() - 2);
    if (marker == kAlignRight)
        return base + kAlignLeft;
    if (marker == kAlignLeft)
        return base + kAlignJustify;
    if (marker == kAlignJustify)
        return base + kAlignCentre;
    if (marker == kAlignCentre)
        return base;
    return entry + kAlignRight;
}

double GetCellValue(const QString& text)
{
    // "-1,234.50" keeps "1234.50" and gives 1234.5; "abc" keeps nothing and gives its length, 3.
    QString kept;
    for (const QChar c : text) {
        if ((c >= u'0' && c <= u'9') || c == u'.')
            kept += c;
    }
    if (kept.isEmpty())
        return text.size();
    const qsizetype second = kept.indexOf(u'.', kept.indexOf(u'.') + 1);
    if (kept.indexOf(u'.') >= 0 && second > 0)
        kept.truncate(second);
    return tavo::Val(kept);
}

QString PlainNumber(double value)
{
    // The logarithm of 0 is minus infinity and could not be turned into a digit count.
    if (value == 0)
        return QStringLiteral("0");
    // For 1234.5 the floor of the logarithm is 3, so 11 decimals follow the 4 digits, 15 in all.
    QString s = QString::number(value, 'f', std::max(0, 14 - int(std::floor(std::log10(std::fabs(value))))));
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s;
}

QString FormatNumber(double value, const QString& pattern)
{
    const qsizetype dot = pattern.indexOf(u'.');
    int decimals = 0;
    if (dot >= 0) {
        for (qsizetype i = dot + 1; i < pattern.size() && (pattern[i] == u'0' || pattern[i] == u'#'); ++i)
            ++decimals;
    }
    const double scale = std::pow(10.0, decimals);
    // Half away from zero; the small nudge keeps 2.675 (stored as 2.67499…) at 2.68.
    const double rounded = std::round(value * scale + (value >= 0 ? 1e-9 : -1e-9)) / scale;
    // Formatting the absolute value keeps the minus out of the grouping, and -0.001 with "0.00"
    // gives "0.00" without a sign.
    QString digits = QString::number(std::fabs(rounded), 'f', decimals);
    if (pattern.left(dot >= 0 ? dot : pattern.size()).contains(u',')) {
        const qsizetype point = digits.indexOf(u'.');
        // "1234567.89" has its point at 7: commas go in at 4, then at 1, giving "1,234,567.89".
        // The test i > 0 keeps a comma from leading "123".
        for (qsizetype i = (point >= 0 ? point : digits.size()) - 3; i > 0; i -= 3)
            digits.insert(i, u',');
    }
    return (rounded < 0 ? QStringLiteral("-") : QString()) + digits;
}

namespace {

QString Cell(const QList<QStringList>& rows, qsizetype row, int col)
{
    return row >= 0 && row < rows.size() ? rows.at(row).value(col) : QString();
}

void SetCell(QStringList& row, int col, const QString& text)
{
    if (col >= 0 && col < row.size())
        row[col] = text;
}

int Width(const QList<QStringList>& rows)
{
    return rows.isEmpty() ? 0 : int(rows.first().size());
}

// Currency is a whole number of ten-thousandths; beyond its range the total
// is left alone, as a failing step is.
std::optional<qint64> ToCurrency(double value)
{
    const double scaled = std::round(value * 10000.0);
    // The negated test makes NaN fail too; the bound lies just under the qint64 limit, which keeps
    // the cast defined.
    if (!(std::fabs(scaled) < 9.2e18))
        return std::nullopt;
    return qint64(scaled);
}

void TotalColumn(QList<QStringList>& rows, int col, const QString& pattern)
{
    if (rows.isEmpty() || Cell(rows, rows.size() - 1, 0) != kTotalCaption)
        rows.append(QStringList(Width(rows)));
    const qsizetype last = rows.size() - 1;
    SetCell(rows[last], 0, kTotalCaption);
    qint64 sum = 0;
    // Stops before the total row, so a refreshed total does not add its old value.
    for (qsizetype r = 1; r <= last - 1; ++r) {
        const std::optional<qint64> v = ToCurrency(tavo::Val(Cell(rows, r, col)));
        if (!v || __builtin_add_overflow(sum, *v, &sum))
            return;
    }
    SetCell(rows[last], col, FormatNumber(double(sum) / 10000.0, pattern));
}

}  // namespace

ColumnStatistics ComputeColumnStatistics(const QList<QStringList>& rows, int col)
{
    ColumnStatistics s;
    s.rows = int(rows.size()) - 1;
    if (s.rows <= 0) {
        s.rows = 0;
        return s;
    }
    s.cols = Width(rows);
    double largest = 0, smallest = 0;
    for (int r = 1; r <= s.rows; ++r) {
        const QString text = Cell(rows, r, col);
        const double v = GetCellValue(text);
        // The first row seeds both extremes; starting from 0, a positive value could never become
        // the smallest.
        if (r == 1 || v > largest) {
            largest = v;
            s.largest = text;
        }
        if (r == 1 || v < smallest) {
            smallest = v;
            s.smallest = text;
        }
        s.sum += v;
    }
    s.average = FormatNumber(s.sum / s.rows, QStringLiteral("#0.00"));
    return s;
}

void SetTotal(QList<QStringList>& rows, const QString& captions, const QString& pattern)
{
    // The closing comma stops a caption from matching the start of a longer one: "Qty," does not
    // occur in "Qty2,".
    const QString list = captions + u',';
    for (int c = 1; c < Width(rows); ++c) {
        if (list.contains(Cell(rows, 0, c) + u','))
            TotalColumn(rows, c, pattern);
    }
}

void CntTotal(QList<QStringList>& rows, int first, int last, const QString& pattern)
{
    for (int c = first; c <= last; ++c)
        TotalColumn(rows, c, pattern);
}

}  // namespace hostra
