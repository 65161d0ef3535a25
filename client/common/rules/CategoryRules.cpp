/*
 * Converts category text to table rows and back, lists a category's entries from the server, and
 * applies typed keys to cells. ParseCategory leaves 编号 out of its field names, while
 * BuildCategoryContent takes a caption row and writes column 0 too, so the caller adds the
 * position column in between. Entries or fields beyond the limits are not in the table, so
 * tooLarge must be looked at before a save.
 */
#include "client/common/rules/CategoryRules.h"

#include "client/common/rules/ReadChecked.h"

#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra {

using tavo::ClientTag::GetTagNameAt;
using tavo::ClientTag::SetTagValue;
using tavo::GetTagValue;

QString CategoryDatabase()
{
    return ParaTexts().Text(QStringLiteral("XtsjLj")) + ParaTexts().Text(QStringLiteral("Flmcxx"));
}

QString CategoryEntryName(int position)
{
    // Named 记录 + their number, as the server's tools write them.
    return tavo::protocol::arg::kKey + QStringLiteral("%1").arg(position, 2, 10, QLatin1Char('0'));
}

QStringList ParaListEntries(ProtocolApi& api, const QString& database, const QString& category, bool* answered)
{
    QStringList entries;
    const CheckedRead read = ReadChecked(api, database, QString(), category);
    if (answered)
        *answered = read.outcome != ReadOutcome::Failed;
    const QString& text = read.value;
    // The numbering must have no gap: with entries 1 and 3 but no 2, the list ends after the
    // first.
    for (int n = 1; n <= kMaxCategoryEntries; ++n) {
        const QString entry = GetTagValue(text, CategoryEntryName(n));
        if (entry.isEmpty())
            break;
        entries << GetTagValue(entry, QStringLiteral("内容"));
    }
    return entries;
}

CategoryTable ParseCategory(const QString& content)
{
    CategoryTable table;
    for (int i = 1; i <= kMaxCategoryEntries; ++i) {
        const QString name = GetTagNameAt(content, i);
        if (name.isEmpty())
            break;
        const QString entry = GetTagValue(content, name);
        for (int j = 1; j <= kMaxCategoryFields; ++j) {
            const QString field = GetTagNameAt(entry, j);
            if (field.isEmpty())
                continue;
            if (field != QStringLiteral("编号") && !table.fields.contains(field))
                table.fields << field;
        }
        // Probes one place past the limit: a 21st field is not read into the table, only reported.
        if (!GetTagNameAt(entry, kMaxCategoryFields + 1).isEmpty())
            table.tooLarge = true;
        QStringList row;
        // The row is only as wide as the fields met so far: if entry 2 brings a new field, row 1
        // stays one cell short until the padding below.
        for (const QString& field : std::as_const(table.fields))
            row << GetTagValue(entry, field);
        table.rows << row;
    }
    if (!GetTagNameAt(content, kMaxCategoryEntries + 1).isEmpty())
        table.tooLarge = true;
    // Rows read before a field first appeared lack its cell.
    for (QStringList& row : table.rows)
        while (row.size() < table.fields.size())
            row << QString();
    return table;
}

CategoryContent BuildCategoryContent(const QList<QStringList>& rows)
{
    CategoryContent result;
    const QStringList captions = rows.value(0);
    const qsizetype cols = captions.size();
    for (const QString& caption : captions) {
        // Checked before anything is written, so a bad caption returns with empty content and both
        // counts at 0.
        if (!tavo::IsValidTagName(caption)) {
            result.valid = false;
            return result;
        }
    }
    qsizetype r = 1;
    for (; r < rows.size(); ++r) {
        const QStringList& cells = rows.at(r);
        if (cols < 2 || cells.value(1).isEmpty())
            break;
        QString entry;
        for (qsizetype c = 0; c < cols; ++c) {
            const QString cell = cells.value(c);
            entry = SetTagValue(entry, captions.at(c),
                                cell.isEmpty() ? QStringLiteral(" ") : tavo::SanitizeFieldText(cell));
        }
        // The loop stops at the first row it cannot keep, so the numbers have no gap, at which
        // ParaListEntries would stop reading.
        result.content = SetTagValue(result.content, CategoryEntryName(int(r)), entry);
        ++result.kept;
    }
    // r is the first row not saved: of 5 rows with column 1 empty in row 3, rows 1 and 2 are kept
    // and 5 - 3 = 2 are dropped.
    result.dropped = int(rows.size() - r);
    for (qsizetype d = r; d < rows.size() && !result.droppedHasText; ++d)
        for (qsizetype c = 1; c < cols; ++c)
            if (!tavo::TrimBlanks(rows.at(d).value(c)).isEmpty())
                result.droppedHasText = true;
    return result;
}

CellKeyResult ApplyCategoryKey(int col, const QString& cell, int key)
{
    CellKeyResult result;
    const bool letter = (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z');
    const bool control = key == 13 || key == 10 || key == 8 || key == 27;
    // A refused key returns an empty text, so the caller must test accepted before it uses the
    // text.
    if (col == 2 && !letter && !control)
        return result;
    result.accepted = true;
    result.text = cell;
    if (key == 27)
        result.text.clear();
    else if (key == 8)
        result.text.chop(1);
    else if (key >= 32) {
        const char32_t typed = char32_t(key);
        result.text += QString::fromUcs4(&typed, 1).toUpper();
    }
    return result;
}

}  // namespace hostra
