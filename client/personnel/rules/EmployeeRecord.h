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

#include <map>

namespace hostra {

using EmployeeGapRows = std::map<EmployeeTable, QList<EmployeeRow>>;

// The rows the table editor shows where a record has none, at their numbers:
// 工作经历 01 empty; 福利待遇 01 养老保险, 02 失业保险, 03 医疗保险;
// 物资领用 01 手机领用, 02 小灵通领用, 03 empty.
const EmployeeGapRows& TableEditorDefaultRows();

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
    // more reads as an empty record, and parse() returns false. gapRows: per
    // table, the rows that stand in for missing first numbers
    // (EmployeeSubTable::Parse).
    bool parse(const QString& text, const EmployeeGapRows& gapRows = {});
    static EmployeeRecord FromText(const QString& text, const EmployeeGapRows& gapRows = {});

    // "" when absent.
    QString scalar(const QString& tag) const;
    // Stores the value (sanitised, otherwise as given; "" removes it). False,
    // and nothing changes, for a tag that is not one of the 59.
    bool setScalar(const QString& tag, const QString& value);

    const EmployeeSubTable& table(EmployeeTable table) const { return m_tables.at(int(table)); }
    EmployeeSubTable& table(EmployeeTable table) { return m_tables[int(table)]; }

    // Top-level elements the record does not know, in their order.
    const QList<TaggedElement>& extraElements() const { return m_extra; }

    // Computed from the 物资领用 rows, every row kept counted (the hidden
    // ones too); cells are read as exact decimals (tavo::Money).
    MaterialDeposits deposits() const;

    QString toText() const;

private:
    QHash<QString, QString> m_scalars;
    QList<EmployeeSubTable> m_tables;
    QList<TaggedElement> m_extra;
};

}  // namespace hostra
