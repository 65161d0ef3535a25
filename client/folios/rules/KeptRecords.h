// The numbered records an operation could not settle, kept for its next run
// (UnconfirmedWrites): the claim of the next record of an item takes a kept
// record of that item for its own (RecordNumbering.h) only when the record
// found standing is the same (KeptClaimIsThisSave); another one stays, and
// the claim takes a number of its own.
#pragma once

#include "client/common/rules/SettledWrite.h"
#include "client/core/ProtocolApi.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace hostra::folios {

// Equal but for the tags named (a record's number, the moment it was made).
bool SameRecordBut(const QString& a, const QString& b, const QStringList& tags);

// The numbered record of the item kept unconfirmed in `pending` (one made
// over an absent record, as SettleKeptClaim takes them), if any.
std::optional<UnconfirmedWrites::Entry> KeptRecord(const UnconfirmedWrites& pending, const QString& database,
                                                   const QString& item);

}  // namespace hostra::folios
