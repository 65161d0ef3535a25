/*
 * Describes the record's sub-tables and reads, edits and writes their numbered rows. A spec gives
 * each table its tag, column order and alias names; EmployeeRow stores cells by column index, and
 * EmployeeSubTable keeps rows in three runs: shown, hidden but leading, and those after the first
 * missing number. m_shown and m_leading mark the borders between the runs, so whatever changes
 * m_rows must keep both in step. Rows hold no number of their own: toText() numbers them afresh.
 * An untouched row is written back from the text it was read from.
 */
#include "client/personnel/rules/EmployeeSubTable.h"

#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <map>

namespace hostra {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The family member's relation: a cell tag that happens to spell a query
// condition's word.
const QString kFamilyRelation = QStringLiteral("关系");

QStringList Columns(std::initializer_list<const char16_t*> names)
{
    QStringList list;
    for (const char16_t* name : names)
        list.append(QString::fromUtf16(name));
    return list;
}

// The order of the specs must follow the EmployeeTable values, because EmployeeTableSpecOf() uses
// the value as an index. The order of the columns is the order in which a rebuilt row writes its
// cells, and the first column is the one tested for tables that need their first cell.
QList<EmployeeTableSpec> MakeSpecs()
{
    QList<EmployeeTableSpec> specs;
    specs.append({EmployeeTable::Shifts, QStringLiteral("考勤时段"),
                  Columns({u"班次名称", u"缺勤折算", u"开始时间", u"可提前", u"结束时间", u"可延迟", u"考勤方式",
                           u"星期设定"}),
                  kEmployeeRowLimit, false, {}, true});
    specs.append({EmployeeTable::WorkHistory, QStringLiteral("工作经历"),
                  Columns({u"工作开始", u"工作单位", u"工作部门", u"当时职务", u"当时职称", u"经历说明", u"证明人",
                           u"调入部门", u"调入岗位", u"录入员"}),
                  kEmployeeRowLimit, false, {}});
    // The table editor writes the period's ends as 经历开始 and 经历结束.
    specs.append({EmployeeTable::Resume, QStringLiteral("个人简历"),
                  Columns({u"经历开始时间", u"经历结束时间", u"相关单位", u"地点", u"经历说明", u"证明人", u"录入员"}),
                  kEmployeeRowLimit, true,
                  {{QStringLiteral("经历开始"), QStringLiteral("经历开始时间")},
                   {QStringLiteral("经历结束"), QStringLiteral("经历结束时间")}}});
    specs.append({EmployeeTable::Training, QStringLiteral("培训简历"),
                  Columns({u"培训时间", u"培训单位", u"证书证明", u"证书编号", u"培训状态", u"培训费用", u"培训时数",
                           u"培训说明", u"录入员"}),
                  kEmployeeRowLimit, false, {}});
    specs.append({EmployeeTable::Rewards, QStringLiteral("奖惩纪录"),
                  Columns({u"获得时间", u"奖惩名称", u"奖惩级别", u"奖惩单位", u"奖惩说明", u"证明人", u"录入员"}),
                  kEmployeeRowLimit, false, {}});
    // The relation has to stay in front, since the first column has a special role in toText().
    QStringList family{kFamilyRelation};
    family += Columns({u"亲属姓名", u"出生年月", u"亲属文化程度", u"亲属个人情况", u"录入员"});
    specs.append({EmployeeTable::Family, QStringLiteral("家庭情况"), family, kEmployeeRowLimit, true, {}});
    specs.append({EmployeeTable::Welfare, QStringLiteral("福利待遇"),
                  Columns({u"福利种类", u"状态", u"办理日期", u"工资基数", u"单位比例", u"个人比例", u"单位负担",
                           u"个人负担", u"合计金额", u"经办人", u"录入员"}),
                  kEmployeeRowLimit, false, {}});
    specs.append({EmployeeTable::Materials, QStringLiteral("物资领用"),
                  Columns({u"物资品种", u"号码型号", u"领用日期", u"领用状态", u"合计金额", u"应收保证金", u"已收保证金",
                           u"领用说明", u"领用经办", u"数量", u"单价", u"结算日期", u"结算金额", u"结算经办",
                           u"录入员"}),
                  kMaterialRowLimit, false, {}});
    return specs;
}

// Writes empty values as well, so callers check for them first.
void AppendElement(QString& text, const QString& name, const QString& value)
{
    if (!text.isEmpty())
        text += kCrLf;
    text += tavo::OpenTag(name);
    text += value;
    text += tavo::CloseTag(name);
}

}  // namespace

const QList<EmployeeTableSpec>& EmployeeTableSpecs()
{
    static const QList<EmployeeTableSpec> specs = MakeSpecs();
    return specs;
}

const EmployeeTableSpec& EmployeeTableSpecOf(EmployeeTable table)
{
    return EmployeeTableSpecs().at(int(table));
}

// Two is the least width, not a limit: 1 gives 01, 12 gives 12 and 100 gives 100.
QString EmployeeRowTag(int position)
{
    return QStringLiteral("%1").arg(position, 2, 10, QLatin1Char('0'));
}

// Goes by column name alone, so 合计金额 is a number cell in welfare and material rows alike.
bool IsEmployeeNumberCell(const QString& column)
{
    static const QStringList cells =
        Columns({u"缺勤折算", u"可提前", u"可延迟", u"培训费用", u"培训时数", u"工资基数", u"单位比例", u"个人比例",
                 u"单位负担", u"个人负担", u"合计金额", u"应收保证金", u"已收保证金", u"数量", u"单价", u"结算金额"});
    return cells.contains(column);
}

EmployeeRow::EmployeeRow(EmployeeTable table) : m_table(table)
{
    // One cell per column from the start, so an index found in the spec's columns is valid in
    // m_cells too.
    m_cells.resize(EmployeeTableSpecOf(table).columns.size());
}

// Works in two passes so that the column's own name beats its alias wherever each stands. If 经历开始
// holds 2001 and 经历开始时间 holds 2003, the column gets 2003 and the 2001 element is kept as an extra.
// Aliases are applied only once all the proper names have been seen.
EmployeeRow EmployeeRow::Parse(EmployeeTable table, const QString& value)
{
    EmployeeRow row(table);
    const EmployeeTableSpec& spec = EmployeeTableSpecOf(table);
    QList<bool> taken(spec.columns.size(), false);
    QList<TaggedElement> aliased;
    for (const TaggedElement& e : TopLevelElements(value)) {
        const qsizetype column = spec.columns.indexOf(e.name);
        if (column >= 0) {
            if (!taken[column]) {
                // Set for an empty cell too, so an empty first element still claims its column
                // against duplicates and aliases.
                taken[column] = true;
                row.m_cells[column] = e.value;
            } else if (!e.value.isEmpty()) {
                row.m_extra.append(e);  // a second cell of a name stays, unread
            }
        } else if (spec.aliases.contains(e.name)) {
            aliased.append(e);
        } else if (!e.value.isEmpty()) {
            row.m_extra.append(e);
        }
    }
    bool rewritten = false;
    for (const TaggedElement& e : aliased) {
        const qsizetype column = spec.columns.indexOf(spec.aliases.value(e.name));
        if (!taken[column]) {
            taken[column] = true;
            row.m_cells[column] = e.value;
            rewritten = true;  // written back under the card's name
        } else if (!e.value.isEmpty()) {
            row.m_extra.append(e);
        }
    }
    // The source text is kept for toText() unless an alias was moved, since returning it would
    // then bring the alias name back.
    if (!rewritten)
        row.m_read = value;
    return row;
}

QString EmployeeRow::cell(const QString& column) const
{
    const qsizetype index = EmployeeTableSpecOf(m_table).columns.indexOf(column);
    return index < 0 ? QString() : m_cells.at(index);
}

// False means an unknown column, not an unchanged value. The comparison uses the cleaned value, so
// setting a cell to what it already holds keeps the source text. A real change clears m_read;
// without that, toText() would return the old text and lose the edit.
bool EmployeeRow::setCell(const QString& column, const QString& value)
{
    const qsizetype index = EmployeeTableSpecOf(m_table).columns.indexOf(column);
    if (index < 0)
        return false;
    const QString clean =
        tavo::SanitizeFieldText(IsEmployeeNumberCell(column) ? tavo::AsciiNumberText(value) : value);
    if (m_cells.at(index) != clean) {
        m_cells[index] = clean;
        m_read.clear();
    }
    return true;
}

// Extras count as content, so a row holding nothing but unknown cells is not dropped on writing.
bool EmployeeRow::isEmpty() const
{
    for (const QString& c : m_cells) {
        if (!c.isEmpty())
            return false;
    }
    for (const TaggedElement& e : m_extra) {
        if (!e.value.isEmpty())
            return false;
    }
    return true;
}

QString EmployeeRow::toText() const
{
    // An unedited row returns its source unchanged, including its cell order. After an edit the
    // row is rebuilt with columns in spec order and extras behind them.
    if (!m_read.isEmpty())
        return m_read;
    const QStringList& columns = EmployeeTableSpecOf(m_table).columns;
    QString text;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (!m_cells.at(i).isEmpty())
            AppendElement(text, columns.at(i), m_cells.at(i));
    }
    for (const TaggedElement& e : m_extra) {
        if (!e.value.isEmpty())
            AppendElement(text, e.name, e.value);
    }
    return text;
}

EmployeeSubTable::EmployeeSubTable(EmployeeTable table) : m_table(table) {}

EmployeeSubTable EmployeeSubTable::Parse(EmployeeTable table, const QString& value, const QList<EmployeeRow>& gapRows)
{
    EmployeeSubTable sub(table);
    // One walk over the rows, by number; the first element of a number
    // counts, and an empty one counts as missing.
    std::map<int, QString> stored;
    for (const TaggedElement& e : TopLevelElements(value)) {
        bool number = false;
        const int position = e.name.toInt(&number);
        // Comparing with the rebuilt tag accepts just the written form: 01 is a row, while 1 and
        // 001 are not. The first element of a number is stored even when empty, which hides a
        // later one with the same number.
        if (!number || position < 1 || EmployeeRowTag(position) != e.name || stored.count(position))
            continue;
        stored.emplace(position, e.value);
    }
    // Stops at the first number with neither a stored row nor a gap row. With gap rows for 1 to 3
    // and only 02 stored, the result is gap row 1, stored row 2 and gap row 3, and position ends
    // at 4.
    int position = 1;
    for (;; ++position) {
        const auto it = stored.find(position);
        if (it != stored.end() && !it->second.isEmpty()) {
            sub.m_rows.append(EmployeeRow::Parse(table, it->second));
        } else if (position <= gapRows.size() && gapRows.at(position - 1).table() == table) {
            sub.m_rows.append(gapRows.at(position - 1));
        } else {
            break;
        }
    }
    // Taken before the rows past the gap are added, so m_leading is also the index of the first of
    // those.
    sub.m_leading = sub.m_rows.size();
    sub.m_shown = std::min<qsizetype>(sub.m_leading, sub.shownLimit());
    // The rows after the gap are no reader's, but they stay in the record.
    for (auto it = stored.upper_bound(position); it != stored.end(); ++it) {
        if (!it->second.isEmpty())
            sub.m_rows.append(EmployeeRow::Parse(table, it->second));
    }
    return sub;
}

// Rows built for another table are ignored, and the given rows are not cut to the shown limit.
// With 5 leading rows, 3 of them shown, and one more past the gap, passing 2 rows gives m_shown 2
// and m_leading 2 + 2 = 4, so index 4 is still the row past the gap.
void EmployeeSubTable::setShownRows(const QList<EmployeeRow>& rows)
{
    QList<EmployeeRow> merged;
    for (const EmployeeRow& row : rows) {
        if (row.table() == m_table)
            merged.append(row);
    }
    const qsizetype shown = merged.size();
    // Hidden rows a reader took (past the shown limit) stay the reader's.
    const qsizetype leadingHidden = m_leading - m_shown;
    // The hidden rows must be fetched before m_rows and m_shown are overwritten.
    merged += hiddenRows();
    m_rows = merged;
    m_shown = shown;
    m_leading = shown + leadingHidden;
}

// Numbers count written rows only, so a skipped row leaves no hole. Rows read as 01, 02 and 04
// come out as 01, 02 and 03, or as 01, 02 and 04 when the spec keeps the gap. Just one number is
// left free: 01, 02 and 05 also become 01, 02 and 04.
QString EmployeeSubTable::toText() const
{
    const bool needsFirst = spec().needsFirstCell;
    const QString& first = spec().columns.constFirst();
    QString text;
    int position = 0;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        // Keeps the next read stopping at the same place; without the free number the rows past
        // the gap would join the leading ones.
        if (i == m_leading && spec().keepsGap)
            ++position;  // the missing number the rows were read past
        const EmployeeRow& row = m_rows.at(i);
        // In a table that needs its first cell, a row without it is not written even if its other
        // cells are filled.
        if (row.isEmpty() || (needsFirst && row.cell(first).isEmpty()))
            continue;
        AppendElement(text, EmployeeRowTag(++position), row.toText());
    }
    return text;
}

}  // namespace hostra
