// One employee's full record, as both personnel editors load and save it
// and as the staff detail database stores it (keyed by 编号).
//
// The text: 59 scalar elements in a fixed order, then the eight sub-tables
// (EmployeeSubTable.h), then any top-level element the record does not
// know, kept in its order. Elements are separated by CR LF, with none at the
// end; a sub-table's rows and a row's cells are one per line inside their
// element, without a line break after the opening or before the closing
// tag; an empty value is never written. Values are not escaped: whatever is
// set through this class is sanitised (SanitizeFieldText), and tag names
// come only from the class's own tables.
//
// Scalars are looked up among the top-level elements only, so a missing
// 状态 never finds the 状态 cell of a welfare row.
#pragma once

#include "client/personnel/rules/EmployeeSubTable.h"
#include "client/personnel/rules/TopLevelElements.h"
#include "shared/text/Money.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace hostra {

// The deposits of the issued materials over every 物资领用 row: the total
// of 合计金额 (receivable), of 已收保证金 (collected) and their difference.
struct MaterialDeposits {
    tavo::Money receivable;
    tavo::Money collected;
    tavo::Money balance;
    bool ok = true;  // false when a total does not fit; the figures are then 0
};

class EmployeeRecord {
public:
    // The 59 scalar tags in written order.
    static const QStringList& ScalarTags();
    static bool IsScalarTag(const QString& tag);
    // The tags an editor's text is trimmed for (TrimBlanks) before it is
    // written; the others are written as typed.
    static bool IsTrimmedTag(const QString& tag);
    // The seven tags written from date pickers.
    static const QStringList& DateTags();

    EmployeeRecord();

    // Reads a stored record. A text of tavo::kMaxLookupLength characters or
    // more reads as an empty record, and parse() returns false.
    bool parse(const QString& text);
    static EmployeeRecord FromText(const QString& text);

    // "" when absent.
    QString scalar(const QString& tag) const;
    // Stores the value (sanitised, otherwise as given; "" removes it). False,
    // and nothing changes, for a tag that is not one of the 59.
    bool setScalar(const QString& tag, const QString& value);

    const EmployeeSubTable& table(EmployeeTable table) const { return m_tables.at(int(table)); }
    EmployeeSubTable& table(EmployeeTable table) { return m_tables[int(table)]; }

    // Top-level elements the record does not know, in their order.
    const QList<TaggedElement>& extraElements() const { return m_extra; }

    // Computed from the 物资领用 rows, every row counted (rows past the shown
    // limit too); cells are read as exact decimals (tavo::Money).
    MaterialDeposits deposits() const;

    QString toText() const;

private:
    QHash<QString, QString> m_scalars;
    QList<EmployeeSubTable> m_tables;
    QList<TaggedElement> m_extra;
};

}  // namespace hostra
