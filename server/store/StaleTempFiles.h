// A write that is cut short (a crash, a kill) leaves its hidden temporary
// copy behind: ".tavo-<random>.tmp" from the safe writer, ".tavo-<random>.bak"
// from the backup step. No running server holds such a file across a
// restart, so start-up removes them.
#pragma once

#include <QString>

namespace tavo {

struct StaleTempFilesResult {
    int removed = 0;
    int failed = 0;  // matching files that could not be removed
};

// True for a name the store gives its temporary files: ".tavo-", 1 to 13
// base-36 digits (lower case), then ".tmp" or ".bak".
bool IsStaleTempFileName(const QString& name);

// Removes every regular file with such a name under the folder and its
// subfolders. Symbolic links are neither followed nor removed, so nothing
// outside the folder is touched.
StaleTempFilesResult RemoveStaleTempFiles(const QString& folder);

}  // namespace tavo
