// The room fee of check-out posted to the folio: one room-fee entry
// (结账房费, 最终结算) per settled row of the check-out list.
#pragma once

#include "client/folios/rules/ChargeLedger.h"

#include <QString>
#include <QStringList>

namespace hostra::folios {

inline const QString kRoomFeeLineName = QStringLiteral("结账房费");
inline const QString kRoomFeeLineRemark = QStringLiteral("最终结算");

// The entry of the row (cells in the check-out grid's order): its fee
// evaluated and shown "#0.00"; "" when the fee does not evaluate.
QString RoomFeeLineRecord(const QStringList& row, const QString& dept, const QString& handler);

// Posts the row's fee to the folio as a room-fee entry, handled by the
// operator given. A fee that does not evaluate posts nothing. Every failure
// is told to the operator ("意外错误"; a fee whose write could not be settled
// as unconfirmed, kept by the ledger's keeper); the result says what was
// written.
PostingResult SaveRoomFeeLine(ChargeLedger& ledger, const QString& folio, const QStringList& row,
                              const QString& dept, const QString& handler);

}  // namespace hostra::folios
