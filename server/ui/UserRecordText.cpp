/*
 * Builds the text of a fresh user database, stamped with the moment passed in.
 */
#include "server/ui/UserRecordText.h"

#include <QStringList>

namespace tavo {

QString DefaultUserDatabaseText(const QDateTime& now)
{
    const QStringList lines = {
        QStringLiteral("<库说明>"),
        QStringLiteral("  <创建人>自动创建</创建人>"),
        QStringLiteral("  <创建日期>") + now.toString(QStringLiteral("MM-dd-yyyy")) + QStringLiteral("</创建日期>"),
        QStringLiteral("  <创建时间>") + now.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("</创建时间>"),
        QStringLiteral("</库说明>"),
        QStringLiteral("<操作员定义>"),
        QStringLiteral("  <USER>"),
        QStringLiteral("    <姓名>user</姓名>"),
        QStringLiteral("  </USER>"),
        QStringLiteral("</操作员定义>"),
    };
    // join() puts CR LF only between lines, so the last line's end is added here;
    // Userfrm::Form_Load chops these two characters off again.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

}  // namespace tavo
