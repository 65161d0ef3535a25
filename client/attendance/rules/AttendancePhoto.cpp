/*
 * Builds a photo's file name from the capture time and the terminal's mark, then its server folder
 * and full path from that name.
 */
#include "client/attendance/rules/AttendancePhoto.h"

#include "client/core/ParameterSet.h"

namespace hostra {

QString AttendancePhotoMark(const QString& machineNumber)
{
    QString mark;
    for (const QChar c : machineNumber) {
        // Only ASCII letters and digits pass, so the machine number brings no separator into the
        // path: "A-01/7" gives "A017".
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            mark += c;
    }
    if (mark.isEmpty())
        return QStringLiteral("0");
    return mark.right(16);
}

QString AttendancePhotoName(const QDateTime& shot, const QString& machineNumber)
{
    return shot.toString(QStringLiteral("yyMMddHHmmss")) + QLatin1Char('-') + AttendancePhotoMark(machineNumber) +
           QStringLiteral(".JPG");
}

QString AttendancePhotoServerFolder(const QString& photoName)
{
    // The folder comes from the name alone: "240310080003-A017.JPG" lies under "2403".
    return ParaTexts().Text(QStringLiteral("KqzpPath")) + photoName.left(4) + QLatin1Char('\\');
}

QString AttendancePhotoServerName(const QString& photoName)
{
    return AttendancePhotoServerFolder(photoName) + photoName;
}

}  // namespace hostra
