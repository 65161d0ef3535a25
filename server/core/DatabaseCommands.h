// The commands on whole databases and on the items of one database: create,
// delete, check and list databases; create, delete and list items.
//
// Every database and folder name goes through the record store's path
// resolver, so nothing outside the working folder is created, listed or
// deleted; a refused name gets the command's own error text.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace tavo {

class PathResolver;

// The first item 库说明 of a new database, without the final CR LF that the
// store adds: 创建人, 创建日期 ("MM-dd-yyyy") and 创建时间 ("HH:mm:ss") lines,
// and the initial value's line when one is given (an empty line for "").
QString MakeDatabaseDescription(const QString& user, const QDateTime& now,
                                const std::optional<QString>& initialValue = std::nullopt);

// The regular files of a folder ("" = the working folder) whose names match
// the pattern, in case-blind name order; nullopt for a refused folder or
// pattern. The folder is resolved like a database name; the pattern is a file
// name with "*" and "?" (".RVL" is added when it holds no "."). Hidden files
// (a leading ".") are never listed, nor links that leave the working folder.
std::optional<QStringList> ListDatabaseFiles(const PathResolver& resolver, const QString& folder,
                                             const QString& pattern);

// True when the name matches the pattern: "*" stands for any run of
// characters, "?" for one; letter case is ignored.
bool MatchFilePattern(QStringView pattern, QStringView name);

}  // namespace tavo
