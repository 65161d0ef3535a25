#include "client/common/rules/RecentList.h"

#include "client/common/rules/SafeFileName.h"
#include "client/common/rules/SettledWrite.h"

#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra {

QString RecentListDatabase(const QString& userName)
{
    // The name is a folder of the server: one plain component, never a path.
    return SafeFileName(userName) + QStringLiteral("\\最近访问记录.RVL");
}

void SaveRecentList(ProtocolApi& api, const LoginState& login, const QList<QStringList>& rows,
                    const QString& listName)
{
    QString value;
    for (qsizetype r = 1; r <= kRecentListMax && r < rows.size(); ++r) {
        const QString key = rows.at(r).value(1);
        if (key.isEmpty())
            break;
        const QString name = rows.at(r).value(0);
        if (!tavo::IsValidTagName(name))
            return;
        value = tavo::ClientTag::PutTagValue(value, name, tavo::SanitizeFieldText(key));
    }
    // Not told to anyone, but settled as every write is: a lost answer is
    // never sent again over what stands.
    WriteSettled(api, RecentListDatabase(login.UserName()), kRecentListItem, listName, value);
}

}  // namespace hostra
