#include "client/core/LoginSession.h"

#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra {

namespace {
// Only spaces, as the rights are written: line breaks inside stay.
using tavo::TrimSpaces;
}  // namespace

void LoginSession::fill(const QString& name, const QString& userRecord)
{
    loginName = name;
    rights = TrimSpaces(tavo::GetTagValue(userRecord, QStringLiteral("岗位码")));
    dept = tavo::GetTagValue(userRecord, QStringLiteral("部门"));
    userName = tavo::GetTagValue(userRecord, QStringLiteral("姓名"));
}

LoginSession& CurrentSession()
{
    static LoginSession session;
    return session;
}

}  // namespace hostra
