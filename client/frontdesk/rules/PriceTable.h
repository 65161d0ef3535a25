// The hotel's current room prices: the category 客房类型 of the category
// lists as a table with one row per room type and one column per price kind.
// The price window shows it, and the front desk looks prices up in it.
//
// Layout (row 0 the headers, as the price window's grid holds it):
//  - column 0 "序号": the row number "01", "02", …;
//  - column 1 "客房类型": the entry's 内容;
//  - column 2 "房价", then one column per further price kind in the order
//    the kinds are first met (entry by entry, tag by tag); a cell is the
//    entry's value of that kind, "" when it has none, or the blank " " the
//    category editor stores for an empty field.
// An entry's 快捷键 and 编号 (its position, which the category editor
// writes) are no price kinds; a tag 序号 falls on column 0 and adds nothing. Of each entry only its first kMaxCategoryFields tags can add a
// column; at most kMaxCategoryEntries entries are read.
#pragma once

#include "client/core/ProtocolApi.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace hostra {

inline const QString kRoomTypeCategory = QStringLiteral("客房类型");

class PriceTable {
public:
    // Builds the table from the category's content (every top-level element
    // an entry, whatever its name). afterHundred runs after every 100th
    // entry.
    static PriceTable FromCategory(const QString& content, const std::function<void()>& afterHundred = {});
    // Reads the category 客房类型 from CategoryDatabase() in one request and
    // lets events run every 100 entries. A read that got no answer gives no
    // room type and a table that is not read(): it says nothing of the
    // prices (a category the server says is not there is an empty table).
    static PriceTable Read(ProtocolApi& api);
    // False for a table whose read got no answer.
    bool read() const { return m_read; }

    // Row 0 (the headers) and the rows after it, every one as wide as the
    // headers.
    const QStringList& Headers() const { return m_headers; }
    const QList<QStringList>& Rows() const { return m_rows; }
    int RowCount() const { return int(m_rows.size()) + 1; }  // the header row included
    int ColCount() const { return int(m_headers.size()); }
    // The cell at grid coordinates (row 0 the headers); "" outside.
    QString Cell(int row, int col) const;

    // The first row (from 1) whose type is exactly the name; -1 when none.
    int RowOfType(const QString& type) const;
    // The column whose header is the kind (price columns start at 2); -1
    // when none.
    int ColOfKind(const QString& kind) const;
    // The type's price of that kind: the cell as stored; "" when the type
    // or the kind is not in the table.
    QString Price(const QString& type, const QString& kind) const;

private:
    QStringList m_headers;
    QList<QStringList> m_rows;
    bool m_read = true;
};

// Told instead of a room type without prices when the table could not be
// read.
inline const QString kPriceTableUnread = QStringLiteral("房价表读取失败，房价没有列出，请重新登记！");

}  // namespace hostra
