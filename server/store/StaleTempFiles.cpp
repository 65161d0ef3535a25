/*
 * Walks a folder tree depth first and deletes the regular files whose names pass a strict pattern
 * test, counting successes and failures in one result shared by the whole recursion.
 */
#include "server/store/StaleTempFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tavo {

namespace {

// A 64-bit number in base 36 has at most 13 digits.
constexpr qsizetype kMaxDigits = 13;

void RemoveIn(const QString& folder, StaleTempFilesResult& result)
{
    const QDir dir(folder);
    // Hidden is needed because the names begin with a dot; the list is complete before the first
    // removal, so deleting cannot disturb the loop.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // Must come before isDir(), which follows links and would lead the walk out of the folder
        // or round in a cycle.
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            RemoveIn(entry.filePath(), result);
            continue;
        }
        if (!entry.isFile() || !IsStaleTempFileName(entry.fileName()))
            continue;
        if (QFile::remove(entry.filePath()))
            ++result.removed;
        else
            ++result.failed;
    }
}

}  // namespace

bool IsStaleTempFileName(const QString& name)
{
    const QString prefix = QStringLiteral(".tavo-");
    if (!name.startsWith(prefix) || !(name.endsWith(QStringLiteral(".tmp")) || name.endsWith(QStringLiteral(".bak"))))
        return false;
    // Both suffixes have 4 characters: ".tavo-a1.tmp" gives 12 - 6 - 4 = 2 digits, ".tavo-.tmp"
    // gives 0 and is refused.
    const qsizetype digits = name.size() - prefix.size() - 4;
    if (digits < 1 || digits > kMaxDigits)
        return false;
    for (qsizetype i = prefix.size(); i < prefix.size() + digits; ++i) {
        const QChar c = name.at(i);
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))))
            return false;
    }
    return true;
}

StaleTempFilesResult RemoveStaleTempFiles(const QString& folder)
{
    StaleTempFilesResult result;
    // A missing folder yields zero counts, not a failure.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        RemoveIn(folder, result);
    return result;
}

}  // namespace tavo
