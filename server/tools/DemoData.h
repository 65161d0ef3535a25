// The demo folder's shared databases: the category database and a print-format
// database, written whole when missing so that the category editor, the
// windows' lists and the print-format editor have something to show.
#pragma once

#include <QString>
#include <QTextStream>

namespace tavo::demo {

// Where the client looks for them by default, relative to the server's
// working folder: the parameter window's folder and file defaults.
inline const QString kCategoryFolder = QStringLiteral("Tavo");
inline const QString kCategoryFile = QStringLiteral("Flmcxx.Rvl");
inline const QString kFormatFolder = QStringLiteral("dygs");
inline const QString kDepositFormatFile = QStringLiteral("bkyjpz.Rvl");

// The whole GBK text of each database; the description carries its creation time.
QString CategoryDatabaseText();
QString DepositFormatDatabaseText();

// Writes the database folder/file under serverDir unless a file of that name
// (in any letter case) is there already. False when it cannot be written.
bool WriteDatabaseIfMissing(const QString& serverDir, const QString& folder, const QString& file,
                            const QString& text, QTextStream& out);

// Both databases; false when one of them cannot be written.
bool MakeDemoData(const QString& serverDir, QTextStream& out);

}  // namespace tavo::demo
