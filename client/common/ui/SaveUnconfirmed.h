// What a window tells of a save it could not settle (SettledWrite.h).
#pragma once

#include "client/common/rules/SettledWrite.h"

#include <functional>

class QObject;

namespace hostra {

// "保存未确认": the server did not answer, and whether the save went through
// could not be told; the next click checks it first (or, when the
// workstation's keeper could not note it, that it could not be noted:
// SaveUnconfirmedText).
void TellSaveUnconfirmed(QObject* parent = nullptr);

// What a save found of an earlier save left unconfirmed: the record (as the
// clerk knows it, KeptSaveFoundText) stands, or was not written and must be
// made again (KeptSaveNotFoundText).
void TellKeptSaveSettled(const QString& record, bool written, QObject* parent = nullptr);

// A window's saves kept unconfirmed, settled first at its next click: each
// one settled is handed to `settled` (written or not); what stays unknown is
// told "保存未确认" and `unsettled` set. False when the window went away
// meanwhile: the caller touches nothing of it then.
bool SettleWindowSaves(QObject* window, ProtocolApi& api, UnconfirmedWrites& kept, bool& unsettled,
                       const std::function<void(const UnconfirmedWrites::Entry&, const WriteSettlement&)>& settled);

}  // namespace hostra
