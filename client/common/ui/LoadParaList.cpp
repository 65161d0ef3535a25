#include "client/common/ui/LoadParaList.h"

#include "client/widgets/FlexGrid.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QComboBox>
#include <QListWidget>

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
    return QStringLiteral("记录") + QStringLiteral("%1").arg(position, 2, 10, QLatin1Char('0'));
}

QStringList ParaListEntries(ProtocolApi& api, const QString& database, const QString& category)
{
    QStringList entries;
    const QString text = api.ReadRecord(database, QString(), category);
    for (int n = 1; n <= kMaxCategoryEntries; ++n) {
        const QString entry = GetTagValue(text, CategoryEntryName(n));
        if (entry.isEmpty())
            break;
        entries << GetTagValue(entry, QStringLiteral("内容"));
    }
    return entries;
}

void load_ParaList(ProtocolApi& api, QComboBox* list, const QString& database, const QString& category)
{
    if (list && list->count() == 0)
        list->addItems(ParaListEntries(api, database, category));
}

void load_ParaList(ProtocolApi& api, QListWidget* list, const QString& database, const QString& category)
{
    if (list && list->count() == 0)
        list->addItems(ParaListEntries(api, database, category));
}

void load_ParaList(QComboBox* list, const QString& database, const QString& category)
{
    load_ParaList(Protocol(), list, database, category);
}

void load_ParaList(QListWidget* list, const QString& database, const QString& category)
{
    load_ParaList(Protocol(), list, database, category);
}

CategoryTable ParseCategory(const QString& content)
{
    CategoryTable table;
    for (int i = 1; i <= kMaxCategoryEntries; ++i) {
        const QString name = GetTagNameAt(content, i);
        if (name.isEmpty())
            break;
        const QString entry = GetTagValue(content, name);
        QList<QPair<QString, QString>> fields;
        for (int j = 1; j <= kMaxCategoryFields; ++j) {
            const QString field = GetTagNameAt(entry, j);
            if (field.isEmpty())
                continue;
            if (field != QStringLiteral("编号") && !table.fields.contains(field))
                table.fields << field;
        }
        if (!GetTagNameAt(entry, kMaxCategoryFields + 1).isEmpty())
            table.tooLarge = true;
        QStringList row;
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

CategoryContent BuildCategoryContent(const FlexGrid& grid)
{
    CategoryContent result;
    for (int c = 0; c < grid.Cols(); ++c) {
        if (!tavo::IsValidTagName(grid.TextMatrix(0, c))) {
            result.valid = false;
            return result;
        }
    }
    int r = 1;
    for (; r < grid.Rows(); ++r) {
        if (grid.Cols() < 2 || grid.TextMatrix(r, 1).isEmpty())
            break;
        QString entry;
        for (int c = 0; c < grid.Cols(); ++c) {
            const QString cell = grid.TextMatrix(r, c);
            entry = SetTagValue(entry, grid.TextMatrix(0, c),
                                cell.isEmpty() ? QStringLiteral(" ") : tavo::SanitizeFieldText(cell));
        }
        result.content = SetTagValue(result.content, CategoryEntryName(r), entry);
        ++result.kept;
    }
    result.dropped = grid.Rows() - r;
    for (int d = r; d < grid.Rows() && !result.droppedHasText; ++d)
        for (int c = 1; c < grid.Cols(); ++c)
            if (!tavo::TrimBlanks(grid.TextMatrix(d, c)).isEmpty())
                result.droppedHasText = true;
    return result;
}

CellKeyResult ApplyCategoryKey(int col, const QString& cell, int key)
{
    CellKeyResult result;
    const bool letter = (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z');
    const bool control = key == 13 || key == 10 || key == 8 || key == 27;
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
