// The eight sub-tables of an employee record (考勤时段 … 物资领用) and their
// rows. A row keeps its cells in the table's column order; a cell under a
// name the table does not know (another editor's, a later version's)
// travels with its row, so no editor drops what it does not show.
//
// A sub-table's value holds its rows as elements "01", "02", … "99", "100",
// …; a row's value holds one element per non-empty cell. Readers take rows
// from "01" up to the first number that is missing or empty. Editors show
// those rows, at most shownLimit() of them; every stored row after them
// (past the limit, or past a missing number) is kept and written back after
// the shown ones, unchanged, so a save loses no stored row. The rows are
// written numbered without gaps, except that 考勤时段 keeps one missing
// number before the rows read past one.
#pragma once

#include "client/personnel/rules/TopLevelElements.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace hostra {

// In the order the record holds them.
enum class EmployeeTable { Shifts, WorkHistory, Resume, Training, Rewards, Family, Welfare, Materials };

struct EmployeeTableSpec {
    EmployeeTable table;
    QString tag;          // 考勤时段, 工作经历, …
    QStringList columns;  // the cell tags in column order (序号 is never stored)
    int shownLimit = 0;   // rows an editor shows and may add up to
    // 个人简历 and 家庭情况: a row whose first cell is empty is not written.
    bool needsFirstCell = false;
    // Cell tags another editor writes for a column: read as that column.
    QHash<QString, QString> aliases;
    // 考勤时段: attendance ends the table at a missing number, so rows kept
    // past one are written back past one, and a save changes no shift.
    bool keepsGap = false;
};

// The eight tables in record order.
const QList<EmployeeTableSpec>& EmployeeTableSpecs();
const EmployeeTableSpec& EmployeeTableSpecOf(EmployeeTable table);

inline constexpr int kEmployeeRowLimit = 1000;
inline constexpr int kMaterialRowLimit = 100;

// A row's element name: the position with at least two digits.
QString EmployeeRowTag(int position);

// Cells that hold an amount or a count: stored in ASCII (AsciiNumberText),
// whatever form the input method typed them in.
bool IsEmployeeNumberCell(const QString& column);

class EmployeeRow {
public:
    explicit EmployeeRow(EmployeeTable table = EmployeeTable::Shifts);

    // A row's value as stored: the table's columns by name (and by their
    // aliases when the column's own cell is missing), other cells kept in
    // their order; the first cell of a name counts.
    static EmployeeRow Parse(EmployeeTable table, const QString& value);

    EmployeeTable table() const { return m_table; }
    // "" for an empty cell and for a column the table does not have.
    QString cell(const QString& column) const;
    // Sets a column's cell (typed text is sanitised, an amount or count
    // cell taken as ASCII; "" empties it). False, and nothing changes, for a
    // column the table does not have.
    bool setCell(const QString& column, const QString& value);
    // The cells under names the table does not know, in their order.
    const QList<TaggedElement>& extraCells() const { return m_extra; }
    // No cell holds any text.
    bool isEmpty() const;

    // The row's value: the non-empty cells in column order, then the extra
    // cells, one per line. A row not changed since it was read keeps its
    // text as read, unless that text used another editor's cell names.
    QString toText() const;

private:
    EmployeeTable m_table;
    QStringList m_cells;
    QList<TaggedElement> m_extra;
    QString m_read;  // the value as read; "" once changed or when rewritten
};

class EmployeeSubTable {
public:
    explicit EmployeeSubTable(EmployeeTable table = EmployeeTable::Shifts);

    // The rows of a sub-table's value, in the order of their numbers: first
    // "01", "02", … up to the first number that is missing or empty, then
    // every other stored row. A missing number i no greater than
    // gapRows.size() is no end: gapRows[i - 1] stands in for it (the table
    // editor's default rows).
    static EmployeeSubTable Parse(EmployeeTable table, const QString& value,
                                  const QList<EmployeeRow>& gapRows = {});

    EmployeeTable table() const { return m_table; }
    const EmployeeTableSpec& spec() const { return EmployeeTableSpecOf(m_table); }
    int shownLimit() const { return spec().shownLimit; }

    // Every row kept, the shown ones first.
    const QList<EmployeeRow>& rows() const { return m_rows; }
    // What a reader of the stored value takes: the rows from "01" up to the
    // first missing number (attendance's shifts end there).
    QList<EmployeeRow> leadingRows() const { return m_rows.first(m_leading); }
    // The rows an editor shows (the leading rows, at most shownLimit()), and
    // the rest, which it keeps without showing.
    QList<EmployeeRow> shownRows() const { return m_rows.first(m_shown); }
    QList<EmployeeRow> hiddenRows() const { return m_rows.sliced(m_shown); }
    // Puts the editor's rows in place of the shown rows; the hidden rows stay
    // after them. Rows of another table are left out.
    void setShownRows(const QList<EmployeeRow>& rows);
    EmployeeRow newRow() const { return EmployeeRow(m_table); }

    // The sub-table's value: the rows that hold text (for 个人简历 and
    // 家庭情况 only those with their first cell), numbered 01… without gaps
    // (but for keepsGap), one per line; "" when no row is written.
    QString toText() const;

private:
    EmployeeTable m_table;
    QList<EmployeeRow> m_rows;
    qsizetype m_leading = 0;  // the first rows a reader takes
    qsizetype m_shown = 0;    // the first rows an editor shows
};

}  // namespace hostra
