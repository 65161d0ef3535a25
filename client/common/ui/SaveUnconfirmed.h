// What a window tells of a save it could not settle (SettledWrite.h).
#pragma once

#include "client/common/rules/KeptSettling.h"
#include "client/common/rules/SettledWrite.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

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

// The clerk's retry of a save left unconfirmed, found standing and taken
// for this click in silence (KeptRetryFoundText): only the owners not yet
// moved to the told writes' question (KeptRetry.h) tell it; it goes once
// every owner moved.
void TellKeptRetryFound(const QString& record, QObject* parent = nullptr);

// The records several settlings found (TellKeptSaveSettled), in one box:
// those found saved, then on a line of their own those found not saved,
// each joined by "、" (KeptFoundText); nothing for empty lists.
void TellKeptSavesSettled(const QStringList& saved, const QStringList& notSaved, QObject* parent = nullptr);

// A kept save settled, as the window tells it: the record as the clerk
// knows it, whether it was found saved, and, found saved, the told write
// the keeper remembers so that a click equal to it asks (KeptFoundOf).
struct KeptSaveTold {
    QString what;
    bool saved = false;
    std::optional<ToldWrite> told;
};

// A window's saves kept unconfirmed, settled first at its next click: each
// one settled is handed to `settled` (written or not), which says what to
// tell of it (nothing: the click itself makes or shows it). What it names
// is told once the walk is through, in one box, and its told writes
// remembered (TellKeptFound); what stays unknown is told "保存未确认" after
// it and `unsettled` set. False when the window went away meanwhile: the
// caller touches nothing of it then.
bool SettleWindowSaves(
    QObject* window, ProtocolApi& api, UnconfirmedWrites& kept, bool& unsettled,
    const std::function<std::optional<KeptSaveTold>(const UnconfirmedWrites::Entry&, const WriteSettlement&)>&
        settled);

}  // namespace hostra
