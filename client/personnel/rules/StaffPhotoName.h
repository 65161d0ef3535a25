// The name under which a staff photo is stored in the server's photo
// folder: the employee's 姓名, then the 编号, then the local file's
// extension.
#pragma once

#include <QString>

namespace hostra {

// The file name (without the folder) for an upload of localPath. The
// extension is that of the local file's own name, .jpg or .jpeg in any
// letter case and kept as written; 姓名 is made a plain file name
// (SafeFileName) and 编号 must be digits. "" (nothing to upload) for any
// other extension, a 编号 that is not all digits, or a local path without a
// file name.
QString StaffPhotoName(const QString& name, const QString& number, const QString& localPath);

// A text of the digits 0 to 9 only, and at least one.
bool IsEmployeeNumber(const QString& number);

}  // namespace hostra
