// The demo folder's shared databases: the category database (room types with
// their prices included), the print formats of the deposit receipt, the
// room-change notice, the night-audit log and the envelope, the room
// database, the call-accounting rates and extensions, written whole when
// missing so that the category editor, the windows' lists, the print-format
// editor, the room windows, the call accounting and the label window have
// something to show.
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
inline const QString kRegistrationSheetFile = QStringLiteral("lkzsdjb.Rvl");
inline const QString kRoomChangeFormatFile = QStringLiteral("Krhftzd.Rvl");
inline const QString kAuditLogFormatFile = QStringLiteral("ysjlqd.Rvl");
// The supply-information card's format has a fixed name of its own.
inline const QString kSupplyInfoFormatFolder = QStringLiteral("format");
inline const QString kSupplyInfoFormatFile = QStringLiteral("Gyxxdy.rvl");
// The envelope and label formats lie in the common print-format folder.
inline const QString kLabelFormatFolder = QStringLiteral("format");
inline const QString kLabelFormatFile = QStringLiteral("信封标签打印格式.rvl");
inline const QString kRateFolder = QStringLiteral("Bill");
inline const QString kRateFile = QStringLiteral("FEE.RVL");
inline const QString kStationFile = QStringLiteral("STATION.RVL");
inline const QString kRoomFolder = QStringLiteral("kfxx");
inline const QString kRoomFile = QStringLiteral("Kfjbxx.Rvl");

// The whole GBK text of each database; the description carries its creation time.
QString CategoryDatabaseText();
QString DepositFormatDatabaseText();
QString RoomChangeFormatDatabaseText();
// The night-audit log on A4: a line every 0.6 cm, 42 lines a page.
QString AuditLogFormatDatabaseText();
QString RoomDatabaseText();
QString SupplyInfoFormatDatabaseText();
// One envelope (标准信封, 22 x 11 cm): the addressee's cells 00 to 05 and the
// closing lines 06 to 08.
QString LabelFormatDatabaseText();
// Three telephone extensions, so that priced calls show their owners.
QString ExtensionDatabaseText();

// Writes the database folder/file under serverDir unless a file of that name
// (in any letter case) is there already. False when it cannot be written.
bool WriteDatabaseIfMissing(const QString& serverDir, const QString& folder, const QString& file,
                            const QString& text, QTextStream& out);

// Every database; false when one of them cannot be written.
bool MakeDemoData(const QString& serverDir, QTextStream& out);

}  // namespace tavo::demo
