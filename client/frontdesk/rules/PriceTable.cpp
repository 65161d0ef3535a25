/*
 * Turns the text of the room type category into a rectangular grid and answers price lookups in
 * it. Read fetches the category, hands it to FromCategory and records whether an answer came.
 * FromCategory collects the entry names, builds the rows while the columns still grow, then pads
 * the short rows and renames one header. Grid row 0 is the headers, so grid row r is m_rows[r -
 * 1]; RowOfType, Cell and Price share that numbering.
 */
#include "client/frontdesk/rules/PriceTable.h"

#include "client/common/rules/CategoryRules.h"
#include "client/common/rules/ReadChecked.h"
#include "shared/text/TaggedText.h"

namespace hostra {

namespace {

using tavo::ClientTag::GetTagNameAt;
using tavo::GetTagValue;

const QString kSerialHeader = QStringLiteral("序号");
const QString kContentTag = QStringLiteral("内容");
const QString kPriceTag = QStringLiteral("房价");
const QString kShortcutTag = QStringLiteral("快捷键");
// The entry's position, which the category editor writes into every entry.
const QString kPositionTag = QStringLiteral("编号");
constexpr int kTypeCol = 1;
constexpr int kFirstPriceCol = 2;
constexpr int kYieldEvery = 100;

}  // namespace

PriceTable PriceTable::FromCategory(const QString& content, const std::function<void()>& afterHundred)
{
    PriceTable table;
    QStringList& headers = table.m_headers;
    // These three stand first whatever the entries hold, and kTypeCol and kFirstPriceCol rely on
    // the order.
    headers = {kSerialHeader, kContentTag, kPriceTag};
    // GetTagNameAt keeps the names of the last text it parsed, so the body's
    // and the entry's names are taken one after the other, not interleaved.
    QStringList entries;
    for (int n = 1; n <= kMaxCategoryEntries; ++n) {
        const QString name = GetTagNameAt(content, n);
        if (name.isEmpty())
            break;
        entries << name;
    }
    for (int n = 1; n <= entries.size(); ++n) {
        const QString entry = GetTagValue(content, entries.at(n - 1));
        for (int k = 1; k <= kMaxCategoryFields; ++k) {
            const QString tag = GetTagNameAt(entry, k);
            if (tag.isEmpty() || tag == kShortcutTag || tag == kPositionTag)
                continue;
            if (!headers.contains(tag))
                headers << tag;
        }
        // Two is a minimum width: the first row is "01", the hundredth "100".
        QStringList row{QStringLiteral("%1").arg(table.m_rows.size() + 1, 2, 10, QLatin1Char('0'))};
        // Column 0 is already in the row. The headers double as the tags to read, so they must
        // still be the entry's own tag names at this point.
        for (int c = 1; c < headers.size(); ++c)
            row << GetTagValue(entry, headers.at(c));
        table.m_rows << row;
        if (n % kYieldEvery == 0 && afterHundred)
            afterHundred();
    }
    // Columns added by later entries are empty in the earlier rows.
    for (QStringList& row : table.m_rows)
        while (row.size() < headers.size())
            row << QString();
    // Renamed last: done before the rows are built, the cells would be looked up under 客房类型
    // instead of 内容, and 内容 would be added as a price column.
    for (int c = 1; c < headers.size(); ++c)
        if (headers.at(c) == kContentTag)
            headers[c] = kRoomTypeCategory;
    return table;
}

PriceTable PriceTable::Read(ProtocolApi& api)
{
    // Judged by the read's outcome: an error reply is no category to parse.
    const CheckedRead read = ReadChecked(api, CategoryDatabase(), QString(), kRoomTypeCategory);
    // A category that was not found is parsed as empty text, which gives the headers and no rows.
    // The flag set next is what separates "not there" from "no answer".
    PriceTable table = FromCategory(read.found() ? read.value : QString(), [&api] { api.YieldEvents(); });
    table.m_read = read.answered();
    return table;
}

QString PriceTable::Cell(int row, int col) const
{
    // value() gives "" for a column outside the row, but at() below needs a valid index, hence the
    // test on the row.
    if (row == 0)
        return m_headers.value(col);
    if (row < 0 || row > m_rows.size())
        return {};
    return m_rows.at(row - 1).value(col);
}

int PriceTable::RowOfType(const QString& type) const
{
    // With two rows of the same type the first one wins. The result is a grid row, ready for Cell,
    // and so never 0.
    for (int r = 0; r < m_rows.size(); ++r)
        if (m_rows.at(r).value(kTypeCol) == type)
            return r + 1;
    return -1;
}

int PriceTable::ColOfKind(const QString& kind) const
{
    // Starting after the type column keeps 序号 and 客房类型 from being taken for price kinds.
    for (int c = kFirstPriceCol; c < m_headers.size(); ++c)
        if (m_headers.at(c) == kind)
            return c;
    return -1;
}

QString PriceTable::Price(const QString& type, const QString& kind) const
{
    const int row = RowOfType(type);
    const int col = ColOfKind(kind);
    // The cell may be the stored blank " ", so a caller that asks whether there is a price has to
    // trim it, as PriceChoices does.
    return row < 0 || col < 0 ? QString() : Cell(row, col);
}

}  // namespace hostra
