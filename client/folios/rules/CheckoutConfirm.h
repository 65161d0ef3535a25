// The confirm of a check-out (the check-out window's 确认): one desk at a
// time on the folio. The folio's claim is taken when 确认 is pressed, before
// the account is read again for the due; it is held through the question of
// a partial settlement and the payment dialog (its timer renews it while a
// modal box waits) and through the settlement, whose writes go through the
// claim's procedures and renew it when due. It is given back when the
// operator cancels and when the settlement ends, whatever its end.
//
// A folio claimed at another desk (a check-out, a room change, a deposit,
// a deletion under way) stops the confirm before anything is read for it:
// "结账号%1正在其他工作站处理，请稍后再试". A new full settlement of a folio
// the account finds out of the register is refused before the dialog
// ("结账号已结清或不存在"); the settlement itself reads the register again
// before its first write (CheckoutCommit).
#pragma once

#include "client/core/ClockService.h"
#include "client/core/ProtocolApi.h"
#include "client/folios/rules/ChargeLedger.h"
#include "client/folios/rules/CheckoutCommit.h"
#include "client/folios/rules/FolioAccount.h"
#include "shared/text/Money.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

namespace hostra {
class FolioClaims;
}

namespace hostra::folios {

// Told when the folio's claim could not be taken for want of an answer.
inline const QString kClaimFailedMessage = QStringLiteral("结账号占用失败，请稍后再试");

// What the confirm asks of the window, each while the claim is held.
struct CheckoutConfirmHooks {
    // The question of a partial settlement: true for Yes.
    std::function<bool()> confirmPartial;
    // The account read again for a full settlement: the window shows it.
    std::function<void(const FolioAccount& account)> accountRead;
    // The payment of the due (the payment dialog); std::nullopt when the
    // operator cancelled.
    std::function<std::optional<CheckoutPayment>(const tavo::Money& due)> takePayment;
    // False once the asking window has gone: the confirm stops at once.
    std::function<bool()> alive;
    // The room fee of a row the confirm lists anew (a guest moved or
    // entered meanwhile), as the window computes one; std::nullopt when it
    // cannot (the clerk then types it).
    std::function<std::optional<QString>(const QStringList& row)> feeOf;
    // The folio's rows listed anew, as they stand: the window shows them.
    std::function<void(const QList<QStringList>& rows)> relisted;
};

struct CheckoutConfirmResult {
    // The settlement ran (its outcome below); false when the confirm stopped
    // before it: busy, refused, cancelled, or an account that could not be
    // read whole.
    bool settled = false;
    CheckoutOutcome outcome;
    // The ticked rows (RowId) dropped because their guests left or moved
    // since the window listed them (told).
    QSet<QString> dropped;
    // The settlement resumed one another desk began (told).
    bool resumed = false;
    // The rows listed anew for guests moved or entered meanwhile (told);
    // when the settlement did not run, the clerk confirms them again.
    std::optional<QList<QStringList>> relisted;
    // The folio's claim was lost (another desk took it over): when the
    // payment dialog returned, nothing recorded; or after the last write
    // (outcome.claimLost). Told either way.
    bool claimLost = false;
};

class CheckoutConfirm {
public:
    CheckoutConfirm(ProtocolApi& api, LoginState& login = CurrentLogin(), ClockService& clock = Clock(),
                    JournalBacklog& backlog = ProgramJournalBacklog());

    // Settles the ticked rows of the input (checked by CheckCheckoutRows
    // before) under the folio's claim, on what it reads under the claim
    // (CheckoutReading): rows whose guests left are dropped, and what stands
    // of a settlement another desk began counts as done. A guest of the
    // folio the rows do not list where he stands (moved within the folio,
    // or entered into it meanwhile) whom the settlement would release (a
    // full one releases every guest; a partial one those of its ticked room
    // rows) stops it before anything is paid or written: the folio is
    // listed anew as it stands (hooks.relisted; a new row's fee from
    // hooks.feeOf) and the clerk told (RelistedMessage) to confirm again.
    // A settlement whose payment is recorded lists his room with its fee
    // instead and goes on.
    //
    // Then a settlement of progress resumes with its payment (and takes a
    // further one for what the account then owes, a room listed anew or a
    // fee changed since), else a partial one is made when fewer rows are
    // ticked than listed, else a full one with the payment taken for the due
    // of the account as it stands (input's account entries and amounts then
    // come from it). The payment is recorded only on the due it was taken
    // for and only while the claim holds: when the dialog returns the claim
    // is renewed when due (lost: nothing recorded, PaymentClaimLostMessage),
    // the account is read again, a folio found closed is told
    // (kFolioNotOpenMessage), and a due that changed is told and taken anew.
    // After the settlement's last write the claim is asked once more before
    // any success is told (CheckoutCommit::setClaimCheck). A confirm that
    // stops before the settlement keeps nothing of a new settlement's
    // progress. The claim is given back before it returns.
    //
    // A claim lost on the way (taken over by another desk after the lease)
    // stops the settlement at its next write; the folio's standing is read
    // then, and the entry the settlement had just posted is taken back when
    // another desk settled the folio without it (closed on an account that
    // does not balance with it).
    CheckoutConfirmResult Run(CheckoutInput input, CheckoutProgress& progress, bool partial, const QString& dept,
                              const QString& handler, const CheckoutConfirmHooks& hooks);

    // What ListClosing found of this workstation's kept closing.
    struct ClosingListed {
        // Settled: found standing (logged as its click would have logged
        // it, KeptClosingFound) or not; the window tells them in one box
        // (TellKeptFound).
        QList<KeptFound> found;
        // Still kept (the folio claimed elsewhere, a read or the listing
        // without an answer): the window tells "保存未确认".
        bool unsettled = false;
    };
    // A folio out of the register that a settlement closed is listed among
    // the closed folios of its day when they do not name it, under the
    // folio's claim: a closing this workstation kept unconfirmed (its
    // answer lost, or the program stopped before its listing) found gone
    // through, or a folio whose settlement record stands. Tells nothing
    // itself: it hands back what it found of the kept closing; a folio
    // claimed elsewhere or records unread are left for the next time.
    ClosingListed ListClosing(const QString& folio);
    // The folios whose closing this workstation's keeper holds unconfirmed.
    static QStringList FoliosClosingKept();

private:
    // The payment taken for the due as the account stands, read again after
    // the dialog; std::nullopt when the confirm stops (told, or cancelled).
    // A lost claim is noted in `result`.
    std::optional<CheckoutPayment> takePayment(FolioClaims& claims, CheckoutInput& input,
                                               CheckoutProgress& progress, FolioAccount account,
                                               const CheckoutConfirmHooks& hooks, CheckoutConfirmResult& result);
    // After a claim lost: this settlement's write whose answer came after
    // its lease ran out (or never came, found standing) taken back from a
    // folio settled elsewhere, only when that settlement did not count it
    // (judgeLate); the clerk told of each one taken back, here or by the
    // desk that took the folio over.
    void withdrawLate(const QString& folio, CheckoutProgress& progress, const CheckoutOutcome& outcome);
    enum class LateWrite {
        Kept,                // stands as counted (or not judged: logged why)
        Withdrawn,           // taken back here
        WithdrawnElsewhere,  // gone: taken back by the desk that took the folio over
    };
    // The late entry judged on the folio as it stands: withdrawn when the
    // closed folio's account balances without it and does not balance with
    // it; any other case keeps it and logs why (LateWriteKeptMessage).
    LateWrite judgeLate(const QString& folio, const CheckoutProgress::PostedEntry& entry);
    // A late entry that stays: its journal copy written here is taken out
    // when the journal holds more copies of it than the folio holds such
    // entries (the other desk copied it too).
    void withdrawSurplusCopy(const QString& folio, const CheckoutProgress::PostedEntry& entry);

    ProtocolApi& m_api;
    LoginState& m_login;
    ClockService& m_clock;
    JournalBacklog& m_backlog;
};

}  // namespace hostra::folios
