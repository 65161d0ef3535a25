// The relay's password lives only in a file of its own (Hotel.Cfg holds
// none), read at each sign-on and never kept, shown or logged.
#pragma once

#include <QString>
#include <optional>

namespace hostra {

// The password, the file's content without its line end; std::nullopt when
// the file is missing, is not a regular file, is owned by another user than
// the one running the client, or can be read or written by its group or by
// others (checked with fstat on the opened file, so the file checked is the
// file read).
std::optional<QString> ReadMailPassword(const QString& path);

// The sign-on error for a refused password file: why, and the mode to set.
QString MailPasswordFileError(const QString& path);

}  // namespace hostra
