/*
 * Turns cell texts into numbers and back, and computes the statistics and total rows of a grid
 * whose row 0 holds captions. Statistics read cells through GetCellValue, while totals use
 * tavo::Val and add whole ten-thousandths; both write their results with FormatNumber. No state is
 * kept between calls, so an earlier total row is known only by its caption in column 0.
 */
#include "client/common/ui/CmnGrdRules.h"

#include "client/common/ui/RecordGrid.h"
#include "client/widgets/FlexGrid.h"
#include "shared/text/TextUtil.h"

#include <QLocale>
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
    // The cycle runs from no marker to right, left, justify, centre and back to none. Comparing
    // the last two characters requires markers of exactly that length.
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

// Only digits and dots count, up to a second dot: "1,234.50" gives 1234.5 and "1.2.3" gives 1.2. A
// text with neither counts as its length, so "abc" gives 3.
double GetCellValue(const QString& text)
{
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
    if (value == 0)
        return QStringLiteral("0");
    // Keeps 15 significant digits: 1234.5 has exponent 3, so 11 decimals are written and the
    // trailing zeros cut. Zero returned earlier because it has no logarithm.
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
    QString digits = QString::number(std::fabs(rounded), 'f', decimals);
    if (pattern.left(dot >= 0 ? dot : pattern.size()).contains(u',')) {
        const qsizetype point = digits.indexOf(u'.');
        // Works leftwards from the point, so earlier insertions don't shift later ones: 1234567.89
        // becomes 1234,567.89, then 1,234,567.89. The sign is added afterwards and never gets a
        // comma behind it.
        for (qsizetype i = (point >= 0 ? point : digits.size()) - 3; i > 0; i -= 3)
            digits.insert(i, u',');
    }
    return (rounded < 0 ? QStringLiteral("-") : QString()) + digits;
}

ColumnStatistics ComputeColumnStatistics(const FlexGrid& grid, int col)
{
    ColumnStatistics s;
    s.rows = grid.Rows() - 1;
    if (s.rows <= 0) {
        s.rows = 0;
        return s;
    }
    s.cols = grid.Cols();
    double largest = 0, smallest = 0;
    for (int r = 1; r <= s.rows; ++r) {
        const QString text = grid.TextMatrix(r, col);
        const double v = GetCellValue(text);
        // The first data row seeds both extremes; on equal values the earlier row's text stays.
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

namespace {

// Currency is a whole number of ten-thousandths; beyond its range the total
// is left alone, as a failing step is.
std::optional<qint64> ToCurrency(double value)
{
    const double scaled = std::round(value * 10000.0);
    // The negated comparison also rejects NaN, which would pass a plain "greater than" test.
    if (!(std::fabs(scaled) < 9.2e18))
        return std::nullopt;
    return qint64(scaled);
}

void TotalColumn(FlexGrid& grid, int col, const QString& pattern)
{
    // Reuses an existing total row, so totalling several columns, or one column again, adds a
    // single row.
    if (grid.Rows() < 1 || grid.TextMatrix(grid.Rows() - 1, 0) != kTotalCaption)
        grid.SetRows(grid.Rows() + 1);
    const int last = grid.Rows() - 1;
    grid.SetTextMatrix(last, 0, kTotalCaption);
    qint64 sum = 0;
    for (int r = 1; r <= last - 1; ++r) {
        const std::optional<qint64> v = ToCurrency(tavo::Val(grid.TextMatrix(r, col)));
        // On overflow the captioned total row stays, with this column's cell untouched.
        if (!v || __builtin_add_overflow(sum, *v, &sum))
            return;
    }
    grid.SetTextMatrix(last, col, FormatNumber(double(sum) / 10000.0, pattern));
}

}  // namespace

void SetTotal(FlexGrid& grid, const QString& captions, const QString& pattern)
{
    // The added comma closes the last caption too, so "金额" is found at the end of the list but not
    // inside "金额合计".
    const QString list = captions + u',';
    for (int c = 1; c < grid.Cols(); ++c) {
        if (list.contains(grid.TextMatrix(0, c) + u','))
            TotalColumn(grid, c, pattern);
    }
}

// Both ends are included. Column 0 holds the total caption, so first should be at least 1.
void CntTotal(FlexGrid& grid, int first, int last, const QString& pattern)
{
    for (int c = first; c <= last; ++c)
        TotalColumn(grid, c, pattern);
}

}  // namespace hostra
