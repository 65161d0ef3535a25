/*
 * Implements the cell editing of the two rate grids as functions of the column, the text and the
 * key, with no state and no access to the grids. A key handler passes the current text in and gets
 * back the new text with two flags; the tidy functions clean a cell's text, and
 * CutAtFirstEmptyName counts what a save would keep. The category names are one ordered list from
 * which codes, cycling and checking are derived.
 */
#include "client/telephony/rules/RateTables.h"

#include "shared/text/Money.h"
#include "shared/text/TextUtil.h"

namespace hostra {

namespace {

constexpr int kEnter = 13;
constexpr int kLineFeed = 10;
constexpr int kBackspace = 8;
constexpr int kEscape = 27;
constexpr int kSpace = 32;

bool IsControlKey(int key)
{
    return key == kEnter || key == kLineFeed || key == kBackspace || key == kEscape;
}

bool IsDigit(int key)
{
    return key >= '0' && key <= '9';
}

// Esc empties, Backspace takes the last character off, a character at or
// after the blank is appended; Enter and line feed leave the text.
QString ApplyKey(const QString& cell, int key)
{
    QString text = cell;
    if (key == kEscape) {
        text.clear();
    } else if (key == kBackspace) {
        if (!text.isEmpty()) {
            // A character outside the basic plane goes whole.
            const qsizetype last = text.size() - 1;
            // A character such as an emoji takes two QChars; removing one would leave half a
            // surrogate pair.
            text.chop(last > 0 && text.at(last).isLowSurrogate() && text.at(last - 1).isHighSurrogate() ? 2 : 1);
        }
    } else if (key >= kSpace) {
        // The key is a full code point, so it may add two QChars to the text.
        const char32_t typed = char32_t(key);
        text += QString::fromUcs4(&typed, 1);
    }
    return text;
}

RateKeyResult Applied(const QString& cell, int key)
{
    RateKeyResult result;
    result.accepted = true;
    result.text = ApplyKey(cell, key);
    return result;
}

RateKeyResult Discarded(const QString& cell)
{
    RateKeyResult result;
    result.text = cell;
    return result;
}

QString CategoryString()
{
    return CallCategoryNames().join(QString());
}

}  // namespace

const QStringList& RateListCaptions()
{
    static const QStringList captions = {QStringLiteral("中继组"), QStringLiteral("类别"), QStringLiteral("起价费率"),
                                         QStringLiteral("说明")};
    return captions;
}

const QStringList& RateParaCaptions()
{
    static const QStringList captions = {QStringLiteral("序号"), QStringLiteral("费率类别"), QStringLiteral("号头"),
                                         QStringLiteral("隐藏位数")};
    return captions;
}

const QStringList& CallCategoryNames()
{
    static const QStringList names = {QStringLiteral("市话"), QStringLiteral("特服"), QStringLiteral("省内"),
                                      QStringLiteral("国内"), QStringLiteral("国际"), QStringLiteral("农话"),
                                      QStringLiteral("专网")};
    return names;
}

int CallCategoryCode(const QString& text)
{
    // A miss gives -1 and falls back to 1; 国内 stands at index 3 and gives 4.
    const qsizetype index = CallCategoryNames().indexOf(text.left(2));
    return index < 0 ? 1 : int(index) + 1;
}

QString NextCallCategory(const QString& text)
{
    const QStringList& names = CallCategoryNames();
    if (text.isEmpty())
        return names.first();
    const qsizetype index = names.indexOf(text);
    if (index < 0)
        return text;
    // 专网 has index 6: (6 + 1) % 7 is 0, which is 市话 again.
    return names.at((index + 1) % names.size());
}

RateKeyResult ApplyRateListKey(int col, const QString& cell, int key)
{
    const bool control = IsControlKey(key);
    switch (col) {
    case kPrefixCol:
        return IsDigit(key) || control ? Applied(cell, key) : Discarded(cell);
    case kCategoryCol:
        // accepted stays false here although the text may have changed, so a caller must look at
        // text and marks as well.
        if (key == kSpace) {
            RateKeyResult result = Discarded(NextCallCategory(cell));
            result.marks = true;
            return result;
        }
        return control ? Applied(cell, key) : Discarded(cell);
    case kPrefixRateCol:
        return IsDigit(key) || key == '.' || control ? Applied(cell, key) : Discarded(cell);
    case kAreaCol:
        return Applied(cell, key);
    default:
        return Discarded(cell);
    }
}

RateKeyResult ApplyRateParaKey(int col, const QString& cell, int key)
{
    if (col != kParaValueCol)
        return Discarded(cell);
    return IsDigit(key) || key == '.' || IsControlKey(key) ? Applied(cell, key) : Discarded(cell);
}

QString TidyRateListCell(int col, const QString& text)
{
    switch (col) {
    case kCategoryCol: {
        const QString trimmed = tavo::TrimSpaces(text);
        // The search runs in the joined names, so part of a name such as 市 is kept. An empty text
        // is contained in any string and therefore stays empty.
        return CategoryString().contains(trimmed) ? trimmed : CallCategoryNames().first();
    }
    case kPrefixRateCol:
        return tavo::FormatMoney(text);
    default:
        return tavo::TrimSpaces(text);
    }
}

QString TidyRateParaCell(int col, const QString& text)
{
    return col == kParaValueCol ? tavo::TrimSpaces(text) : text;
}

RateRowsCut CutAtFirstEmptyName(const QList<QStringList>& rows)
{
    RateRowsCut cut;
    // Row 0 holds the captions. Both loops share r: with the names A, B, empty, C the first stops
    // at row 3 with kept 2, and the second counts rows 3 and 4 as dropped, C included.
    qsizetype r = 1;
    // value(0) gives an empty text for a row without cells, which ends the kept rows as well.
    for (; r < rows.size() && !rows.at(r).value(0).isEmpty(); ++r)
        ++cut.kept;
    for (; r < rows.size(); ++r) {
        ++cut.dropped;
        for (const QString& cell : rows.at(r))
            cut.droppedHasText = cut.droppedHasText || !tavo::TrimSpaces(cell).isEmpty();
    }
    return cut;
}

}  // namespace hostra
