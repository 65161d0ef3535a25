/*
 * Cuts an employee record down to the short list of tags and gives it back as text, single fields
 * or shift rows. Detail records and stored summaries take the same path through FromDetailText, so
 * a summary parsed and written again keeps its fields and their order.
 */
#include "client/personnel/rules/EmployeeSummaryRecord.h"

#include "shared/text/TaggedText.h"

#include <QHash>

namespace hostra {

namespace {

const QString kShifts = QStringLiteral("考勤时段");

}  // namespace

const QStringList& EmployeeSummaryRecord::Tags()
{
    static const QStringList tags = [] {
        QStringList list;
        for (const char16_t* t : {u"编号", u"工号", u"姓名", u"所在部门", u"职务", u"兼职部门1", u"兼职职务1",
                                  u"兼职部门2", u"兼职职务2", u"性别", u"联系电话", u"照片", u"考勤时段",
                                  u"识别卡号", u"生日", u"状态"})
            list.append(QString::fromUtf16(t));
        return list;
    }();
    return tags;
}

EmployeeSummaryRecord EmployeeSummaryRecord::FromDetailText(const QString& detail)
{
    // The first element of a name counts even when it is empty: an empty 姓名 followed by a filled
    // one leaves 姓名 out of the summary.
    QHash<QString, QString> first;
    for (const TaggedElement& e : TopLevelElements(detail)) {
        if (!first.contains(e.name))
            first.insert(e.name, e.value);
    }
    EmployeeSummaryRecord summary;
    // Walking the tag list rather than the text fixes the order of the fields, whatever order the
    // detail holds them in.
    for (const QString& tag : Tags()) {
        const QString value = first.value(tag);
        if (!value.isEmpty())
            summary.m_fields.append({tag, value});
    }
    return summary;
}

EmployeeSummaryRecord EmployeeSummaryRecord::FromDetail(const EmployeeRecord& detail)
{
    return FromDetailText(detail.toText());
}

QString EmployeeSummaryRecord::field(const QString& tag) const
{
    for (const TaggedElement& e : m_fields) {
        if (e.name == tag)
            return e.value;
    }
    return QString();
}

QList<EmployeeRow> EmployeeSummaryRecord::shiftRows() const
{
    // Leading rather than shown rows: the editor's row limit must not cut off shifts that
    // attendance still counts.
    return EmployeeSubTable::Parse(EmployeeTable::Shifts, field(kShifts)).leadingRows();
}

QString EmployeeSummaryRecord::toText() const
{
    QString text;
    for (const TaggedElement& e : m_fields) {
        if (!text.isEmpty())
            text += QStringLiteral("\r\n");
        text += tavo::OpenTag(e.name) + e.value + tavo::CloseTag(e.name);
    }
    return text;
}

}  // namespace hostra
