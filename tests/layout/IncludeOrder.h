// The include-order rule of the source tree: a file may include headers of its
// own folder and of folders listed before it in cmake/Folders.cmake, never of
// one listed after it; and the libraries that must stay free of Qt Widgets
// (client/core, shared/ui, every rules folder) include no header of a Widgets
// folder and no QtWidgets header.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace tavo::layout {

struct IncludeViolation {
    QString file;  // from the tree's root
    int line = 0;
    QString include;
    QString reason;
};

// The folder names of TAVO_FOLDERS in a Folders.cmake text, in order.
QStringList ReadFolderOrder(const QString& foldersCmakeText);

// Checks every .h and .cpp below root whose folder is one of the listed ones
// (the longest listed prefix of its path decides). qtWidgetsHeaders holds the
// names of the QtWidgets module's headers ("QLineEdit", "qlineedit.h", …).
QList<IncludeViolation> CheckIncludeOrder(const QString& root, const QStringList& folders,
                                          const QSet<QString>& qtWidgetsHeaders);

}  // namespace tavo::layout
