// Where the folios keep their data: the open-folio register, each folio's own
// database, the closed folios of a day, the charge journals, the guest
// history and the departures of a day. Folders and files come from the
// parameter texts (ParaTexts()); a builder answers "" when its input would
// not make one safe path under the folder.
#pragma once

#include <QDate>
#include <QString>

namespace hostra::folios {

// The register's item and the items of the folio's own history.
inline const QString kRegisterItem = QStringLiteral("结账号信息");
inline const QString kSnapshotItem = QStringLiteral("结账号基本信息");
inline const QString kSettlementItem = QStringLiteral("结账信息");
inline const QString kRoomStayItem = QStringLiteral("住宿信息");
inline const QString kGuestHistoryItem = QStringLiteral("客史资料信息");
inline const QString kDeparturesItem = QStringLiteral("离店客人记录");

// KzxxLj & Jzhxx.
QString FolioRegisterDb();
// KzxxLj & yy\MM\dd\ of the folio's opening & the folio & ".rvl"; "" unless
// the folio is twelve digits.
QString FolioChargeDb(const QString& folio);
// KzxxLj & "jzhls\" & yyMMdd & ".rvl".
QString ClosedFolioDb(const QDate& day);
// KzxxLj & item & "\" & yy & "\" & MM & "\" & yyMMdd & ".rvl".
QString ChargeJournalDb(const QString& item, const QDate& day);
// KszlLj & kind & "\" & two characters & "\" & file & ".rvl", cut from the ID
// (upper-cased, blanks at both ends removed); "" when no history is kept for
// that ID (see GuestHistory.h).
QString GuestHistoryDb(const QString& kind, const QString& idNumber);
// KszlLj & "ldjl\" & yyMMdd & ".rvl".
QString DeparturesDayDb(const QDate& day);

// The ID as the history keys it: upper case, blanks at both ends removed.
QString GuestHistoryKey(const QString& idNumber);

}  // namespace hostra::folios
