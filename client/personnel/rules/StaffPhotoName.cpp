/*
 * Builds a photo's stored name from text alone and refuses with an empty string, which
 * StaffRegister's upload then reports as a failed photo.
 */
#include "client/personnel/rules/StaffPhotoName.h"

#include "client/common/rules/SafeFileName.h"

namespace hostra {

bool IsEmployeeNumber(const QString& number)
{
    if (number.isEmpty())
        return false;
    for (const QChar c : number) {
        // QChar::isDigit would also accept digits of other scripts, such as Arabic-Indic ones.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString StaffPhotoName(const QString& name, const QString& number, const QString& localPath)
{
    if (!IsEmployeeNumber(number))
        return QString();
    // The file's own name: a dot in a folder name is no extension.
    const qsizetype separator = std::max(localPath.lastIndexOf(QLatin1Char('/')), localPath.lastIndexOf(QLatin1Char('\\')));
    // With no separator the index is -1, so mid(0) keeps the whole path.
    const QString fileName = localPath.mid(separator + 1);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Refuses a missing dot (-1) and a bare ".jpg" (0).
    if (dot <= 0)
        return QString();
    const QString extension = fileName.mid(dot);
    if (extension.compare(QStringLiteral(".jpg"), Qt::CaseInsensitive) != 0 &&
        extension.compare(QStringLiteral(".jpeg"), Qt::CaseInsensitive) != 0)
        return QString();
    return SafeFileName(name) + number + extension;
}

}  // namespace hostra
