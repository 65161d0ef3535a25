/*
 * Converts an employee's tagged text to an editable record and back. parse() sorts the top-level
 * elements into known scalars, sub-tables and extras, and toText() writes them out in that order,
 * whatever order they were read in. The sub-tables sit in a list indexed by the EmployeeTable
 * value, so that list is filled for each table before anything is looked up. Deposits are not
 * cached: deposits() adds them up from the material rows at each call, and storing them as scalars
 * is left to the caller.
 */
#include "client/personnel/rules/EmployeeRecord.h"

#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QSet>

namespace hostra {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QStringList Tags(std::initializer_list<const char16_t*> names)
{
    QStringList list;
    for (const char16_t* name : names)
        list.append(QString::fromUtf16(name));
    return list;
}

// The card's 57 with the table editor's deposit pair after the balance.
const QStringList& AllScalarTags()
{
    // Built once, on first use. toText() walks this list, so its order is the order of the stored
    // text, and a tag missing here would be read as an unknown element.
    static const QStringList tags = Tags({
        u"编号",       u"工号",       u"姓名",       u"状态",       u"职务",       u"所在部门",
        u"兼职职务1",  u"兼职部门1",  u"兼职职务2",  u"兼职部门2",  u"毕业院校",   u"学历学位",
        u"专业",       u"职称",       u"外语语种",   u"身份证号",   u"参加工作",   u"驾驶技能",
        u"生日",       u"籍贯",       u"政治面貌",   u"身高",       u"体重",       u"性别",
        u"婚姻状态",   u"视力",       u"民族",       u"血型",       u"邮政编码",   u"通讯地址",
        u"联系电话",   u"个人电邮",   u"身体情况",   u"先天疾患",   u"其他情况",   u"家庭住址",
        u"住宅电话",   u"个人QQ",     u"户口地址",   u"入党团时间", u"服役情况",   u"复转时间",
        u"外语级别",   u"取证时间",   u"业务专长",   u"岗前培训",   u"劳动合同",   u"劳动合同号",
        u"合同生效",   u"合同截止",   u"合同摘要",   u"应收保证金余额", u"应收保证金", u"已收保证金",
        u"照片",       u"识别卡号",   u"下岗失业证", u"证书编号",   u"其它保险",
    });
    return tags;
}

// Written as typed: the home and contract texts, the deposits and the dates.
const QSet<QString>& UntrimmedTags()
{
    // DateTags() is a function with its own static list, so it is ready whenever this set is first
    // built.
    static const QSet<QString> tags = [] {
        QSet<QString> set;
        for (const QString& t :
             Tags({u"家庭住址", u"住宅电话", u"个人QQ", u"户口地址", u"服役情况", u"外语级别", u"业务专长",
                   u"岗前培训", u"劳动合同", u"劳动合同号", u"合同摘要", u"应收保证金余额", u"应收保证金",
                   u"已收保证金"}))
            set.insert(t);
        for (const QString& t : EmployeeRecord::DateTags())
            set.insert(t);
        return set;
    }();
    return tags;
}

// The line break goes in front of an element and only when text already holds one, which leaves
// none at the end. Skipping empty values here lets toText() pass absent scalars and empty tables
// without a check.
void AppendElement(QString& text, const QString& name, const QString& value)
{
    if (value.isEmpty())
        return;
    if (!text.isEmpty())
        text += kCrLf;
    text += tavo::OpenTag(name);
    text += value;
    text += tavo::CloseTag(name);
}

// Appends one table per spec in spec order, which must match the EmployeeTable values because
// m_tables is indexed by them. Parsing an empty text with gap rows yields a table made of just
// those rows.
QList<EmployeeSubTable> EmptyTables(const EmployeeGapRows& gapRows = {})
{
    QList<EmployeeSubTable> tables;
    for (const EmployeeTableSpec& spec : EmployeeTableSpecs()) {
        const auto gaps = gapRows.find(spec.table);
        tables.append(gaps == gapRows.end() ? EmployeeSubTable(spec.table)
                                            : EmployeeSubTable::Parse(spec.table, QString(), gaps->second));
    }
    return tables;
}

EmployeeRow KindRow(EmployeeTable table, const QString& column, const QString& kind)
{
    EmployeeRow row(table);
    row.setCell(column, kind);
    return row;
}

}  // namespace

// A row's place in its list is its number less one, so the order here decides which number it
// stands in for. The rows with a kind are not empty: a record parsed with them writes them out
// even if the operator enters nothing. The blank rows are left out by EmployeeSubTable::toText().
const EmployeeGapRows& TableEditorDefaultRows()
{
    static const EmployeeGapRows rows = [] {
        EmployeeGapRows gaps;
        gaps[EmployeeTable::WorkHistory] = {EmployeeRow(EmployeeTable::WorkHistory)};
        const QString welfare = QStringLiteral("福利种类");
        for (const QString& kind : {QStringLiteral("养老保险"), QStringLiteral("失业保险"), QStringLiteral("医疗保险")})
            gaps[EmployeeTable::Welfare].append(KindRow(EmployeeTable::Welfare, welfare, kind));
        const QString material = QStringLiteral("物资品种");
        for (const QString& kind : {QStringLiteral("手机领用"), QStringLiteral("小灵通领用"), QString()})
            gaps[EmployeeTable::Materials].append(KindRow(EmployeeTable::Materials, material, kind));
        return gaps;
    }();
    return rows;
}

const QStringList& EmployeeRecord::ScalarTags()
{
    return AllScalarTags();
}

bool EmployeeRecord::IsScalarTag(const QString& tag)
{
    return AllScalarTags().contains(tag);
}

bool EmployeeRecord::IsTrimmedTag(const QString& tag)
{
    // An unknown tag gives false, the same answer as for a tag written as typed.
    return IsScalarTag(tag) && !UntrimmedTags().contains(tag);
}

const QStringList& EmployeeRecord::DateTags()
{
    static const QStringList tags =
        Tags({u"参加工作", u"生日", u"入党团时间", u"复转时间", u"取证时间", u"合同生效", u"合同截止"});
    return tags;
}

EmployeeRecord::EmployeeRecord() : m_tables(EmptyTables()) {}

bool EmployeeRecord::parse(const QString& text, const EmployeeGapRows& gapRows)
{
    // Everything is reset before the length check, so a refused text leaves no earlier data
    // behind, only the gap rows.
    m_scalars.clear();
    m_tables = EmptyTables(gapRows);
    m_extra.clear();
    if (text.size() >= tavo::kMaxLookupLength)
        return false;
    QSet<QString> seen;
    for (const TaggedElement& e : TopLevelElements(text)) {
        if (IsScalarTag(e.name)) {
            // The first element of a name is the one every reader finds.
            if (!seen.contains(e.name) && !e.value.isEmpty())
                m_scalars.insert(e.name, e.value);
            // Marked as seen even when the value is empty: an empty first element hides a later
            // filled one of the same name. Later duplicates of a known tag do not go to m_extra
            // either, so they are not written back.
            seen.insert(e.name);
            continue;
        }
        bool isTable = false;
        for (const EmployeeTableSpec& spec : EmployeeTableSpecs()) {
            if (spec.tag == e.name) {
                isTable = true;
                if (!seen.contains(e.name)) {
                    const auto gaps = gapRows.find(spec.table);
                    // Replaces the table EmptyTables() made. Without gap rows for this table, its
                    // leading rows end at the first missing number.
                    m_tables[int(spec.table)] = EmployeeSubTable::Parse(
                        spec.table, e.value, gaps == gapRows.end() ? QList<EmployeeRow>() : gaps->second);
                }
                seen.insert(e.name);
                break;
            }
        }
        if (!isTable && !e.value.isEmpty())
            m_extra.append(e);
    }
    return true;
}

EmployeeRecord EmployeeRecord::FromText(const QString& text, const EmployeeGapRows& gapRows)
{
    EmployeeRecord record;
    // The result of parse() is dropped, so a caller that must tell an overlong text from an empty
    // one has to call parse() itself.
    record.parse(text, gapRows);
    return record;
}

QString EmployeeRecord::scalar(const QString& tag) const
{
    return m_scalars.value(tag);
}

bool EmployeeRecord::setScalar(const QString& tag, const QString& value)
{
    if (!IsScalarTag(tag))
        return false;
    if (value.isEmpty())
        m_scalars.remove(tag);
    else
        m_scalars.insert(tag, tavo::SanitizeFieldText(value));
    return true;
}

// The receivable comes from each row's 合计金额; the row's own 应收保证金 cell is not used. Rows of 300 and
// 200 with 100 and 50 collected give 500, 150 and a balance of 350. One unreadable cell or
// overflowing sum discards all the figures, so a partial total is never returned.
MaterialDeposits EmployeeRecord::deposits() const
{
    MaterialDeposits d;
    const QString amount = QStringLiteral("合计金额");
    const QString collected = QStringLiteral("已收保证金");
    for (const EmployeeRow& row : table(EmployeeTable::Materials).rows()) {
        bool amountOk = true;
        bool collectedOk = true;
        const tavo::Money a = tavo::Money::Read(row.cell(amount), &amountOk);
        const tavo::Money c = tavo::Money::Read(row.cell(collected), &collectedOk);
        const std::optional<tavo::Money> receivable = d.receivable.plus(a);
        const std::optional<tavo::Money> taken = d.collected.plus(c);
        if (!amountOk || !collectedOk || !receivable || !taken)
            return MaterialDeposits{{}, {}, {}, false};
        d.receivable = *receivable;
        d.collected = *taken;
    }
    const std::optional<tavo::Money> balance = d.receivable.minus(d.collected);
    if (!balance)
        return MaterialDeposits{{}, {}, {}, false};
    d.balance = *balance;
    return d;
}

// Extras come last, after all known elements, even if they stood between them in the text that was
// read.
QString EmployeeRecord::toText() const
{
    QString text;
    for (const QString& tag : AllScalarTags())
        AppendElement(text, tag, m_scalars.value(tag));
    for (const EmployeeSubTable& sub : m_tables)
        AppendElement(text, sub.spec().tag, sub.toText());
    for (const TaggedElement& e : m_extra)
        AppendElement(text, e.name, e.value);
    return text;
}

}  // namespace hostra
