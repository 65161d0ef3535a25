// Attendance photos in the server's file store: KqzpPath, then the first four
// characters of the photo's name (the capture's year and month), "\", then the
// name. The name is the capture's clock digits "yyMMddHHmmss", "-", a short
// mark of the terminal and ".JPG", so two terminals photographing in the same
// second never overwrite each other's photo (an upload replaces a file of the
// same name). Readers rely on the first four characters only.
#pragma once

#include <QDateTime>
#include <QString>

namespace hostra {

// The terminal's mark: the letters and digits of its machine number (at most
// the last sixteen), "0" when it has none.
QString AttendancePhotoMark(const QString& machineNumber);

// "yyMMddHHmmss-mark.JPG" for a capture at that moment.
QString AttendancePhotoName(const QDateTime& shot, const QString& machineNumber);

// Where a photo of that name lies on the server under the current KqzpPath
// text: its folder (ending in a backslash), and the folder with the name.
QString AttendancePhotoServerFolder(const QString& photoName);
QString AttendancePhotoServerName(const QString& photoName);

}  // namespace hostra
