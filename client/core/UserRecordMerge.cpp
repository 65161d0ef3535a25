/*
 * Passes the record through one SetTagValue call per edited field, each working on the text the
 * call before returned, so all five changes end up in the one copy that is returned.
 */
#include "client/core/UserRecordMerge.h"

#include "shared/text/TaggedText.h"

namespace hostra {

QString MergeUserRecord(const QString& record, const UserFields& fields)
{
    QString text = record;
    text = tavo::ClientTag::SetTagValue(text, QStringLiteral("姓名"), fields.name);
    text = tavo::ClientTag::SetTagValue(text, QStringLiteral("部门"), fields.dept);
    text = tavo::ClientTag::SetTagValue(text, QStringLiteral("密码"), fields.password);
    text = tavo::ClientTag::SetTagValue(text, QStringLiteral("岗位码"), fields.rights);
    text = tavo::ClientTag::SetTagValue(text, QStringLiteral("IP地址"), fields.ip);
    return text;
}

}  // namespace hostra
