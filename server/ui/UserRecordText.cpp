#include "server/ui/UserRecordText.h"

#include "shared/auth/LoginHash.h"
#include "shared/text/TaggedText.h"

#include <QSet>
#include <QStringList>

namespace tavo {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString Element(const QString& name, const QString& value) { return OpenTag(name) + value + CloseTag(name); }

}  // namespace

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
    return lines.join(kCrLf) + kCrLf;
}

QString BuildUserRecord(const QList<UserField>& fields)
{
    QStringList lines;
    for (const UserField& f : fields)
        if (!f.value.isEmpty())
            lines << Element(f.name, f.value);
    return lines.join(kCrLf);
}

QString MergeUserRecord(const QString& record, const QList<UserField>& fields)
{
    if (!record.contains(QLatin1Char('<')))
        return BuildUserRecord(fields);

    const auto fieldOf = [&fields](QStringView name) -> const UserField* {
        for (const UserField& f : fields)
            if (f.name == name)
                return &f;
        return nullptr;
    };

    QStringList parts;
    QSet<QString> placed;
    int depth = 0;
    qsizetype start = 0;
    QString name;
    for (qsizetype p = record.indexOf(QLatin1Char('<')); p >= 0; p = record.indexOf(QLatin1Char('<'), p)) {
        const qsizetype q = record.indexOf(QLatin1Char('>'), p);
        if (q < 0)
            break;
        const QStringView tag = QStringView(record).mid(p + 1, q - p - 1);
        if (tag.startsWith(QLatin1Char('/'))) {
            if (depth > 0 && --depth == 0) {
                if (const UserField* f = fieldOf(name)) {
                    placed.insert(name);
                    if (!f->value.isEmpty())
                        parts << Element(name, f->value);
                } else {
                    parts << record.mid(start, q + 1 - start);
                }
            }
        } else {
            if (depth == 0) {
                start = p;
                name = tag.toString();
            }
            ++depth;
        }
        p = q + 1;
    }
    for (const UserField& f : fields)
        if (!placed.contains(f.name) && !f.value.isEmpty())
            parts << Element(f.name, f.value);
    return parts.join(kCrLf);
}

bool IsAcceptablePassword(const QString& password)
{
    return password.size() <= kMaxPasswordLength && !password.contains(QLatin1Char('<')) &&
           !password.contains(QLatin1Char('>'));
}

}  // namespace tavo
