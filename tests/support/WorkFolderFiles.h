// Files of the client's work folder that a photo click must never touch:
// the region table, the SMS history, the print buffer and a register photo
// waiting for its upload. A record naming one of them as its photo must
// neither overwrite nor delete it. Each planted file holds its own name.
#pragma once

#include "client/core/AppPaths.h"

#include <QFile>
#include <QStringList>

namespace hostra::test {

inline const QStringList& PlantedWorkFileNames()
{
    static const QStringList names{QStringLiteral("SfzCode.dll"), QStringLiteral("smshist.log"),
                                   QStringLiteral("_$$_TEMP.TMP"), QStringLiteral("270130093000.JPG")};
    return names;
}

// Writes every planted file; false when one could not be written.
inline bool PlantWorkFiles()
{
    for (const QString& name : PlantedWorkFileNames()) {
        QFile file(AppPaths::localFileFor(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(name.toUtf8()) != name.toUtf8().size())
            return false;
    }
    return true;
}

// The planted files that are gone or changed.
inline QStringList ChangedWorkFiles()
{
    QStringList changed;
    for (const QString& name : PlantedWorkFileNames()) {
        QFile file(AppPaths::localFileFor(name));
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != name.toUtf8())
            changed.append(name);
    }
    return changed;
}

}  // namespace hostra::test
