// One desk at a time on a folio. An operation that decides on a folio's
// standing or its rooms (a check-out, a room change, a check-in into an
// existing folio, a deposit or credit, deleting an entry) first takes a claim
// on each folio it touches: a record under the folio's number in the claims
// database, written by compare-and-set over an absent record, holding a value
// of the operation's own (its desk, its login, a serial of its own and a
// count that changes at each renewal).
//
// A claim held elsewhere stops the operation before any write. Its age is
// judged by the desk that finds it, on that desk's own steady clock: the
// desk remembers, per folio, the value it found and since when, across its
// operations, and takes over a value it has seen unchanged for the whole
// lease (its holder crashed: a live holder renews long before). Clocks of
// different machines are never compared.
//
// The holder renews its claims whenever a third of the lease has passed:
// before each write made through api(), and on a timer while it waits on a
// modal box. A renewal that fails loses the claims: the writes that follow
// are refused, so the operation stops as a failed save. Every exit gives the
// claims back (the destructor too); a give-back that cannot be confirmed is
// logged and left to the lease.
#pragma once

#include "client/core/ProtocolApi.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace hostra {

// Where the claims live: the parameter texts' folio folder and claims file.
QString FolioClaimDb();
inline const QString kFolioClaimItem = QStringLiteral("结账号占用");

// The lease and the desk's steady clock, for the whole program; tests shorten
// the lease and move the clock.
struct ClaimTiming {
    qint64 leaseMs = 60000;
    std::function<qint64()> steadyMs;  // empty: the process's monotonic clock
    // Waits that long on the steady clock; empty: the events run meanwhile
    // (user input kept out) until it has passed.
    std::function<void(qint64 ms)> wait;
};
ClaimTiming& FolioClaimTiming();
// The desk's steady clock, as the claims judge ages on it.
qint64 ClaimSteadyNow();
// Waits `ms` on the steady clock (FolioClaimTiming().wait).
void WaitOnClaimClock(qint64 ms);

// "结账号%1正在其他工作站处理，请稍后再试"
QString FolioBusyMessage(const QString& folio);
// Told by an operation whose claim was found lost after its last step
// (another desk took the folio over after the lease): its writes may have
// met the other desk's, so it claims no success.
// "结账号%1已在其他工作站处理，请查看房态后再操作"
QString FolioTakenOverMessage(const QString& folio);
// Told in place of a write's failure when the write was refused because the
// operation's claim was lost to another desk, which finished the work: the
// cause is the other desk, not the save.
// "结账号%1已在其他工作站处理，请刷新"
QString FolioHandledElsewhereMessage(const QString& folio);

enum class ClaimTake {
    Taken,          // every claim is held
    Busy,           // one is held elsewhere (busyFolio()): nothing taken
    Failed,         // a read or write got no answer: nothing held
    CannotCompare,  // the server wrote without comparing (told to the clerk)
};

class FolioClaims {
public:
    FolioClaims(ProtocolApi& api, LoginState& login);
    ~FolioClaims();
    FolioClaims(const FolioClaims&) = delete;
    FolioClaims& operator=(const FolioClaims&) = delete;

    // Claims the folios (empty names skipped), in sorted order, all or none.
    ClaimTake take(const QStringList& folios);
    // The same, but a claim another desk left is never taken over, however
    // long it has stood: for a step that resumes no other desk's work (a
    // walk of the journal backlog). A dead desk's claim stays, marking its
    // folio half done, for the operation that takes it over and resumes it.
    ClaimTake takeIfFree(const QStringList& folios);
    // The operation's way in: `names` reads what names its claims (the
    // register, the old stay; std::nullopt when that read failed). The
    // claims are taken, the names read again, and when the set changed
    // meanwhile they are all given back and it starts over: at most twice,
    // then Busy. Taken leaves the last names read in `names` own result.
    ClaimTake takeStable(const std::function<std::optional<QStringList>()>& names);

    // An operation that resumes its own work (the check-in settling what it
    // kept): a claim an earlier operation of this desk left standing because
    // its give-back went unanswered is taken at once, not after the lease
    // (this program's own only: after a restart the lease applies).
    void takeOwnLeftovers() { m_takesOwnLeftovers = true; }

    QStringList held() const { return m_held.keys(); }
    bool holds(const QString& folio) const { return m_held.contains(folio); }
    // The folio found held elsewhere by the last take.
    const QString& busyFolio() const { return m_busy; }
    // FolioBusyMessage of busyFolio().
    QString busyMessage() const { return FolioBusyMessage(m_busy); }

    // Renews every claim once a third of the lease has passed since the last
    // renewal; false once a claim is lost (taken over, or a renewal that
    // could not be confirmed).
    bool renewIfDue();
    bool lost() const { return m_lost; }
    // The claim was lost to another desk: another value stood where this
    // desk renewed it (taken over after the lease, or given back by the
    // desk that took it), not a renewal left without an answer.
    bool takenOver() const { return m_takenOver; }
    // A whole lease has passed, on this desk's steady clock, since the claims
    // were last taken or renewed: another desk may have taken them over, so
    // a write whose answer came only now may have landed after its work.
    bool leaseRanOut() const;
    // The folio whose claim was found lost ("" while none is).
    const QString& lostFolio() const { return m_lostFolio; }
    // A claim was taken over from a desk that held it for the whole lease:
    // that desk may still send the one request it was about to make, so the
    // operation looks once more at what it decided on after its last write.
    bool tookOver() const { return m_tookOver; }

    // Gives every claim back. Taking again afterwards is allowed.
    void release();

    // The claims (folio -> value) a desk found standing, noted as seen now
    // unless it saw that very value before: a later take judges their age
    // from then, as from a take that found them busy.
    static void NoteSeen(const LoginState& login, const QMap<QString, QString>& claims);

    // The operation's protocol procedures: each write renews the claims
    // first when due, and is refused without a request once a claim is lost.
    ProtocolApi& api();
    // The procedures the claims were made with: their own requests go there.
    ProtocolApi& direct() { return m_api; }
    // The claims whose api() `api` is, nullptr for any other procedures: a
    // step made inside an operation (through its procedures) uses the
    // operation's claims, never takes a second claim of its own on a folio
    // the operation holds (it would find it busy).
    static FolioClaims* WritingThrough(ProtocolApi& api);
    // The claims of an operation of this desk (its login) that hold the
    // folio now, not lost: a step made in that operation's course on
    // procedures of its own (the fee window settling a folio's kept writes
    // while its deposit holds the folio) uses them. None inside a wait for a
    // reply: no server work started there is the holder's own.
    static FolioClaims* HeldHere(const LoginState& login, const QString& folio);

private:
    class KeepingApi;

    ClaimTake takeAll(const QStringList& folios, bool takeOver);
    ClaimTake takeOne(const QString& folio, bool takeOver);
    bool renew();
    bool giveBack(const QString& folio, const QString& value, const QString& alsoValue = {});
    QString makeValue(int count) const;
    void tick();

    ProtocolApi& m_api;
    LoginState& m_login;
    QString m_serial;
    int m_count = 0;
    QMap<QString, QString> m_held;        // folio -> the value standing for it
    QMap<QString, QString> m_unsettled;   // folio -> a renewal that may have landed
    QString m_busy;
    bool m_lost = false;
    bool m_tookOver = false;
    bool m_takenOver = false;
    bool m_takesOwnLeftovers = false;
    QString m_lostFolio;
    qint64 m_renewedAt = 0;
    // When the last take or renewal that went through was sent.
    qint64 m_confirmedAt = 0;
    std::unique_ptr<KeepingApi> m_keeping;
    QTimer* m_timer = nullptr;
};

// Whether the server makes the compare of a conditional write, asked by a
// conditional write to the claims database that no comparing server takes.
enum class CompareSupport { Compares, DoesNotCompare, Unknown };
CompareSupport CheckServerCompares(ProtocolApi& api);

}  // namespace hostra
