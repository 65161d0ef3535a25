// Turns a database or file name of the protocol into a real path under the
// working folder. Names use "\" (or "/") between folders and ignore letter
// case: each component that exists in some spelling is matched to it, so
// "USER.RVL", "user.rvl" and "User.RVL" reach one file, and creating a name
// that exists in another case reaches the existing file.
//
// Refused: an empty name, an absolute path, ":", a ".." component, a control
// character, and anything whose real path (after symbolic links) leaves the
// working folder. Callers turn a refusal into their own error code or text.
#pragma once

#include "server/store/FileSystem.h"

#include <QString>
#include <QStringList>

namespace tavo {

struct ResolvedPath {
    bool ok = false;       // false: the name is refused; nothing else is set
    QString path;          // absolute path; existing components in their real
                           // spelling, symbolic links resolved; missing ones as given
    bool exists = false;   // the whole path exists
    int missing = 0;       // number of trailing components that do not exist yet
    bool viaLink = false;  // a symbolic link was followed on the way
    // The file the path names, as the resolver found it when it was no
    // symbolic link (exists == false otherwise): the one look at it a request
    // needs.
    FileStat stat;
    QString folder() const;    // the folder part of path
    QString fileName() const;  // the last component of path
};

class PathResolver {
public:
    // The working folder must exist; it is taken with symbolic links resolved.
    explicit PathResolver(const QString& workDir);

    const QString& workDir() const { return m_root; }

    ResolvedPath resolve(const QString& name) const;

    // A file name inside a folder that resolve() returned, matched
    // case-insensitively to an existing entry (for .BAK names and the like);
    // the entry itself, not what a symbolic link of that name points to.
    // "" for a name that is no plain file name or a folder outside.
    QString resolveInFolder(const QString& folder, const QString& fileName) const;

    // True when the absolute path lies inside the working folder.
    bool isInside(const QString& absolutePath) const;

    // The components of a name, or an empty list when the name is refused.
    static QStringList SplitName(const QString& name);

private:
    QString matchEntry(const QString& folder, const QString& component, bool* isLink = nullptr,
                       FileStat* found = nullptr) const;

    QString m_root;
};

}  // namespace tavo
