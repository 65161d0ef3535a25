/*
 * Finds the employee who already holds a card code. The code becomes a two-row OR condition, which
 * is run against one department after another in the summary database; the first key found leads
 * to the record that names the holder. Unanswered reads are carried out in unread, so inUse being
 * false means a free code only while unread is false too.
 */
#include "client/personnel/rules/CardCheck.h"

#include "client/personnel/rules/StaffDatabases.h"
#include "client/personnel/rules/StaffDirectory.h"
#include "client/personnel/rules/StaffPhotoName.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/query/QueryConditions.h"
#include "shared/text/TaggedText.h"

namespace hostra {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString Line(const QString& tag, const QString& value)
{
    return tavo::OpenTag(tag) + value + tavo::CloseTag(tag) + kCrLf;
}

QString Row(const QString& row, const QString& field, const QString& code)
{
    namespace cond = tavo::protocol::cond;
    return tavo::OpenTag(row) + kCrLf + Line(cond::kRelation, tavo::kRelationOr) + Line(cond::kField, field) +
           Line(cond::kOperator, QStringLiteral("等于")) + Line(cond::kTarget, code) + tavo::CloseTag(row) + kCrLf;
}

}  // namespace

QString CardCheckCondition(const QString& code)
{
    const QString& whole = tavo::protocol::arg::kConditions;
    return tavo::OpenTag(whole) + kCrLf + Row(QStringLiteral("00"), QStringLiteral("编号"), code) +
           Row(QStringLiteral("01"), QStringLiteral("识别卡号"), code) + tavo::CloseTag(whole) + kCrLf;
}

CardUse CheckCardInUse(ProtocolApi& api, const QString& code)
{
    CardUse use;
    if (!IsEmployeeNumber(code))
        return use;
    const QString database = StaffDatabases::Summary();
    const QString condition = CardCheckCondition(code);
    const CheckedList departments = StaffDirectory(api).departmentsChecked();
    // No return here: any entries that came with an unanswered list are still searched, so unread
    // and inUse can both end up true.
    use.unread = !departments.answered();
    for (const QString& department : departments.entries) {
        const CheckedList keys = QueryChecked(api, database, department, condition);
        if (!keys.answered()) {
            use.unread = true;
            return use;
        }
        if (keys.entries.isEmpty())
            continue;
        const CheckedRead record = ReadBufferedChecked(api, database, department, keys.entries.first());
        if (!record.answered()) {
            // A key matched, but inUse stays false because the holder could not be read; unread
            // alone reports it.
            use.unread = true;
            return use;
        }
        use.inUse = true;
        use.department = tavo::GetTagValue(record.value, QStringLiteral("所在部门"));
        use.name = tavo::GetTagValue(record.value, QStringLiteral("姓名"));
        return use;
    }
    return use;
}

QString CardInUseMessage(const CardUse& use)
{
    // One arg() call fills both places in a single pass, so "%2" inside a department name stays
    // text.
    return QStringLiteral("部门:%1 的员工:%2 已经包含或使用了这一张卡或标志!").arg(use.department, use.name);
}

}  // namespace hostra
