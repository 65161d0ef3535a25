// The numbered records an operation could not settle, kept for its next run
// (UnconfirmedWrites): the claim of the next record of an item takes a kept
// record of that item for its own (RecordNumbering.h). Only the same record
// may be taken so; another one is settled by itself first.
#pragma once

#include "client/common/rules/SettledWrite.h"
#include "client/core/ProtocolApi.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace hostra::folios {

// Equal but for the tags named (a record's number, the moment it was made).
bool SameRecordBut(const QString& a, const QString& b, const QStringList& tags);

// The record of the item kept unconfirmed in `pending`, if any.
std::optional<UnconfirmedWrites::Entry> KeptRecord(const UnconfirmedWrites& pending, const QString& database,
                                                   const QString& item);

// A record of the item kept in `pending` that is not the one about to be
// written (`same` says which is) is settled by reading it and forgotten;
// `stood` gets it when it was found standing. False while it stays unknown:
// nothing may be written then.
bool SettleOtherKept(ProtocolApi& api, UnconfirmedWrites* pending, const QString& database, const QString& item,
                     const std::function<bool(const QString& kept)>& same,
                     std::optional<UnconfirmedWrites::Entry>* stood = nullptr);

// Whether an entry of the folio this workstation posted (kept in `pending`)
// or deleted (`deletions`, "folio|key") may stand or not: the folio's totals
// are not sure until it is settled.
bool FolioHasUnsettled(const UnconfirmedWrites& pending, const QSet<QString>& deletions, const QString& folio);

}  // namespace hostra::folios
