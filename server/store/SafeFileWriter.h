// Writes a database file whole without ever losing the old one: the new text
// (GBK) goes to a temporary file in the same folder, is synced, and is renamed
// over the original. With a .BAK wanted, the previous bytes become the .BAK
// file first (same mode). A failed write leaves the original byte-identical.
#pragma once

#include "server/store/FileSystem.h"
#include "server/store/PathResolver.h"

#include <QString>

namespace tavo {

class SafeFileWriter {
public:
    // Both must outlive the writer.
    SafeFileWriter(FileSystem& fs, const PathResolver& resolver) : m_fs(fs), m_resolver(resolver) {}

    // Writes the bytes as the whole file at target (whose folder exists). The
    // new file keeps the old one's mode, or gets the process's default when
    // it is new; a private file (the user database) is always 0600.
    bool write(const ResolvedPath& target, const QByteArray& bytes, bool keepBak, bool privateFile);
    // The same with the text's GBK encoding.
    bool write(const ResolvedPath& target, const QString& text, bool keepBak, bool privateFile);

    // The .BAK name: blanks trimmed; searched from the end, at the first "."
    // the name is cut after it and "BAK" appended; when "\" (or "/") comes
    // first or there is no ".", ".BAK" is appended. "" for an empty name.
    static QString MakeBakName(const QString& database);

private:
    bool makeBak(const ResolvedPath& target, const FileStat& current, int mode);

    FileSystem& m_fs;
    const PathResolver& m_resolver;
};

}  // namespace tavo
