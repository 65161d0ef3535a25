#include "client/core/LoginSession.h"

#include "shared/text/TaggedText.h"

namespace hostra {

namespace {
// Only spaces, as the rights are written: line breaks inside stay.
QString TrimSpaces(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}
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
