// A kept write settled and told where the clerk first sees its record.
//
// Every window that saves settles the kept writes of its scope when it
// opens (SettleKeptWhereSeen), before the clerk can act, and the login
// settles the rest (SettleKeptWritesAtLogin): each tells what it found in
// one box, however many (KeptFoundText), and the keeper remembers each one
// found standing as told (ToldWrite, WriteKeeper.h), so that a later click
// equal to it asks before it stores (AskBeforeStoringAgain, KeptRetry.h).
//
// How an owner uses it:
//  - the window, as it opens: SettleKeptWhereSeen over its view of the
//    keeper (UnconfirmedWrites of its scope), with a judge that names each
//    kept write settled as the clerk knows it and, when it stands, the told
//    write to remember (its told scope, equal digest and naming; the
//    operator is the kept entry's, KeptFoundOf fills it);
//  - the login: SetKeptLoginSettler at the feature's registration, a
//    settler handing back what it found of the kept writes no window of its
//    own will see first; the program's login tells them all in one box;
//  - a click: AskBeforeStoringAgain with the click's equal digest, before
//    anything else it asks or stores.
#pragma once

#include "client/common/rules/SettledWrite.h"
#include "client/common/rules/WriteKeeper.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/core/ProtocolApi.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace hostra {

// What a settling found of one kept write, as the clerk is told it.
struct KeptFound {
    // The record as the clerk knows it ("中餐 80.00", "客房201 王五的入住登记").
    QString what;
    // Found standing (a deletion: found made).
    bool saved = false;
    // Remembered as told once it is told (saved ones only).
    std::optional<ToldWrite> told;
};

// A kept write found standing, named `what`, to be remembered under the
// told scope with that equal digest and naming; its operator is the kept
// entry's. A deletion or a save without an equal record: told without
// anything remembered (an empty digest).
KeptFound KeptFoundOf(const KeptWrite& kept, const QString& what, const WriteScope& toldScope,
                      const QString& equal, const QString& naming);

// The one box's text: the records found saved, joined by "、"
// (KeptSaveFoundText), then on a line of its own those found not saved
// (KeptSaveNotFoundText); "" when there is nothing. A record named twice is
// named once.
QString KeptFoundText(const QList<KeptFound>& found);
// The title of that box.
inline const QString kKeptFoundTitle = QStringLiteral("提示");

// Remembers the told writes of what was found (one change of the keeper's
// file) and tells it in one box (owned by `parent`). Nothing when nothing
// was found.
void TellKeptFound(const QList<KeptFound>& found, QObject* parent = nullptr);

// How an owner names and remembers a kept write settled: std::nullopt tells
// nothing of it (the window shows or makes it otherwise).
using KeptJudge = std::function<std::optional<KeptFound>(const KeptWrite&, const WriteSettlement&)>;

struct KeptSettling {
    QList<KeptFound> found;
    // Some kept write could still not be settled: told "保存未确认".
    bool unsettled = false;
    // The window went away while a box was shown: touch nothing of it.
    bool windowGone = false;
};

// A window opening: settles the kept writes of `kept` that `which` picks
// (every one when none; UnconfirmedWrites::settleMany), judges each one
// settled, tells what was found in one box and remembers the told writes
// (TellKeptFound), then, when some stay unknown, "保存未确认" (SaveUnconfirmedText).
KeptSettling SettleKeptWhereSeen(ProtocolApi& api, UnconfirmedWrites& kept, const KeptJudge& judge,
                                 QObject* window = nullptr,
                                 const std::function<bool(const KeptWrite&)>& which = {});

// What an owner settles after each login: the kept writes of its records
// that no window will see first, handed back as found (it may log them as
// their click would have).
using KeptLoginSettler = std::function<QList<KeptFound>(ProtocolApi&, LoginState&, ClockService&)>;
// Sets the owner's settler (in place of one set before under that name).
void SetKeptLoginSettler(const QString& owner, KeptLoginSettler settler);
// After each login, before anything is saved: every owner's settler, in
// the order set, and what they found told in one box (TellKeptFound).
QList<KeptFound> SettleKeptWritesAtLogin(ProtocolApi& api, LoginState& login = CurrentLogin(),
                                         ClockService& clock = Clock(), QObject* parent = nullptr);

}  // namespace hostra
