#include "client/folios/rules/CheckoutConfirm.h"

#include "client/common/rules/FolioClaims.h"
#include "client/common/rules/GuardedWrite.h"
#include "client/common/rules/ReadChecked.h"
#include "client/folios/rules/KeptRecords.h"
#include "client/folios/rules/CheckoutListing.h"
#include "client/folios/rules/CheckoutReading.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/FolioAccount.h"
#include "client/folios/rules/PostingChecks.h"
#include "client/frontdesk/rules/DeskClaims.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <algorithm>

namespace hostra::folios {

namespace {

// The kind whose folio item is named so.
std::optional<ChargeKind> ChargeKindOfItem(const QString& item)
{
    for (int kind = 0; kind <= 6; ++kind)
        if (ChargeItemName(ChargeKind(kind)) == item)
            return ChargeKind(kind);
    return std::nullopt;
}

}  // namespace

CheckoutConfirm::CheckoutConfirm(ProtocolApi& api, LoginState& login, ClockService& clock, JournalBacklog& backlog)
    : m_api(api), m_login(login), m_clock(clock), m_backlog(backlog)
{
}

CheckoutConfirmResult CheckoutConfirm::Run(CheckoutInput input, CheckoutProgress& progress, bool partial,
                                           const QString& dept, const QString& handler,
                                           const CheckoutConfirmHooks& hooks)
{
    CheckoutConfirmResult result;
    const auto alive = [&hooks] { return !hooks.alive || hooks.alive(); };
    FolioClaims claims(m_api, m_login);
    const ClaimTake taken = claims.take({input.folio});
    if (taken != ClaimTake::Taken) {
        TellClaimsNotTaken(taken, claims, kClaimFailedMessage, kFolioBusyTitle);
        return result;
    }
    if (!alive())
        return result;
    ProtocolApi& api = claims.api();
    // A settlement stopped by a failed write resumes with its payment; one
    // that wrote nothing starts afresh, nothing of a cancelled one kept.
    const bool resuming = progress.payment.has_value() || progress.started();
    if (!resuming)
        progress = CheckoutProgress{};
    progress.bind(input.folio);
    // A new settlement that stops before it writes keeps nothing: what its
    // reading took into the progress is read again at the next confirm.
    const auto stop = [&]() {
        if (!resuming && alive())
            progress = CheckoutProgress{};
        return result;
    };
    // A full settlement releases every guest of the folio; a partial one
    // those of its ticked rows. A resumed one is full with its payment.
    const bool full = resuming ? progress.payment.has_value() : !partial;

    // The writes of the folio the workstation could not confirm, another
    // window's or a program's that stopped since (this settlement's own are
    // settled by its writes), are settled first: the reading then finds
    // what stands.
    if (!SettleKeptWrites(api, m_login, m_clock, progress) || !alive())
        return stop();
    // Decided on what stands under the claim, not on what the window listed.
    const CheckoutReading reading = ReadCheckoutFolio(api, m_login, input.folio, input.rows, progress, m_clock.today());
    if (!alive())
        return result;
    // The desk froze as it read and another desk took the folio over (and
    // finished it): nothing read is told, the clerk hears only that.
    if (!claims.renewIfDue() && claims.takenOver()) {
        result.claimLost = true;
        tavo::ui::Messages().showMessage(resuming ? FolioHandledElsewhereMessage(input.folio)
                                                  : PaymentClaimLostMessage(input.folio),
                                         kCheckTitle);
        progress = CheckoutProgress{};
        return result;
    }
    switch (reading.outcome) {
    case CheckoutReading::Outcome::ListingFailed:
        tavo::ui::Messages().showMessage(kListingIncompleteMessage, kCheckTitle);
        return stop();
    case CheckoutReading::Outcome::AccountFailed:
        tavo::ui::Messages().showMessage(kIncompleteDueMessage, kCheckTitle);
        return stop();
    case CheckoutReading::Outcome::Read:
        break;
    }
    // The window shows the account a new full settlement decides on.
    if (!resuming && !partial && hooks.accountRead) {
        hooks.accountRead(reading.account);
        if (!alive())
            return result;
    }
    if (!reading.registered) {
        // Settled (or never opened): only this settlement's own closing,
        // sent before, is left to settle, by the commit. A settlement that
        // closed it and never listed it (its desk stopped) has it listed.
        if (!resuming) {
            ListSettledClosing(api, m_login, m_clock, input.folio);
            if (!alive())
                return result;
            tavo::ui::Messages().showMessage(kFolioNotOpenMessage, kCheckTitle);
            return stop();
        }
    } else {
        // The guests not listed where they stand whom this settlement would
        // release: every one for a full settlement (its closing releases
        // the folio's every room), those standing in a ticked room row's
        // room for a partial one (a bed row releases its own guest alone).
        QList<UnlistedGuest> unlisted;
        for (const UnlistedGuest& guest : reading.unlisted) {
            bool released = full;
            for (const QStringList& row : reading.rows)
                released = released || (IsTicked(row) && !IsBedRow(row) && row.value(kRoomCol) == guest.guest.room);
            if (released)
                unlisted.append(guest);
        }
        QSet<QString> kept;
        for (const QStringList& row : reading.rows)
            kept.insert(RowId(row));
        for (const QStringList& row : input.rows)
            if (!kept.contains(RowId(row)))
                result.dropped.insert(RowId(row));
        input.rows = reading.rows;
        // A guest who moved is told where he went, with the rows listed
        // anew, not as one who left.
        QStringList dropped;
        for (const QStringList& row : reading.droppedRows) {
            const bool moved = std::any_of(unlisted.cbegin(), unlisted.cend(), [&row](const UnlistedGuest& guest) {
                return guest.from == row.value(kRoomCol) &&
                       tavo::TrimBlanks(guest.guest.name) == tavo::TrimBlanks(row.value(kGuestCol));
            });
            if (!moved)
                dropped.append(row.value(kRoomCol) + row.value(kGuestCol));
        }
        if (!dropped.isEmpty())
            tavo::ui::Messages().showMessage(DroppedRowsMessage(dropped), kCheckTitle);
        if (!alive())
            return result;
        result.resumed = TakeReadingIntoProgress(reading, progress);
        if (result.resumed) {
            tavo::ui::Messages().showMessage(ResumedSettlementMessage(input.folio), kCheckTitle);
            if (!alive())
                return result;
        }
        if (!unlisted.isEmpty()) {
            // Listed anew as the folio stands, each such guest's room with
            // its fee. Nothing is paid or written on rows the clerk has not
            // seen; a settlement whose money is recorded already goes on
            // with them, its payment dialog taking what the account then
            // owes, once every fee is decided.
            const QList<QStringList> again =
                RowsListedAgain(reading, unlisted, full, m_clock.now(), hooks.feeOf, &progress);
            result.relisted = again;
            if (hooks.relisted) {
                hooks.relisted(again);
                if (!alive())
                    return result;
            }
            QStringList guests;
            for (const UnlistedGuest& guest : unlisted)
                guests.append(guest.text());
            tavo::ui::Messages().showMessage(RelistedMessage(guests), kCheckTitle);
            if (!alive())
                return result;
            const bool paid = full && progress.payment && PaymentRecorded(progress);
            if (!paid || CheckCheckoutRows(again, true).outcome == CheckoutCheck::Outcome::FeeMissing)
                return stop();
            input.rows = again;
        }
        // A partial settlement all of whose rows left meanwhile has nothing
        // left to settle.
        const bool anyTicked = std::any_of(input.rows.cbegin(), input.rows.cend(), IsTicked);
        if (!anyTicked && (partial || (resuming && !progress.payment))) {
            // Told why, unless the rows dropped were told already.
            if (dropped.isEmpty())
                tavo::ui::Messages().showMessage(kNothingTickedMessage, kCheckTitle);
            return stop();
        }
    }
    if (!resuming && partial) {
        if (!hooks.confirmPartial || !hooks.confirmPartial() || !alive())
            return stop();
    } else if (!resuming) {
        const std::optional<CheckoutPayment> payment =
            takePayment(claims, input, progress, reading.account, hooks, result);
        if (!payment)
            return stop();
        progress.payment = payment;
    } else if (progress.payment && reading.registered) {
        const std::optional<tavo::Money> due = DueAsItStands(reading.account, input.rows, progress);
        if (!due) {
            tavo::ui::Messages().showMessage(kIncompleteDueMessage, kCheckTitle);
            return result;
        }
        if (!PaymentRecorded(progress)) {
            // The money taken before is not recorded yet: it is, only on the
            // due it was taken for.
            if (!(*due == progress.payment->due)) {
                tavo::ui::Messages().showMessage(DueChangedMessage(*due), kCheckTitle);
                progress.payment.reset();
                if (hooks.accountRead)
                    hooks.accountRead(reading.account);
                const std::optional<CheckoutPayment> payment =
                    takePayment(claims, input, progress, reading.account, hooks, result);
                if (!payment)
                    return result;
                progress.payment = payment;
            }
        } else if (progress.keptEntries().isEmpty()) {
            // Recorded: what the account then owes beyond what is left to
            // post of that payment (a room listed anew, a fee changed, a
            // charge posted since) is taken as a further payment, before
            // any guest leaves. Its entries take the place of those of the
            // first payment not posted yet, which it covers.
            const std::optional<tavo::Money> left = PaymentStillToPost(progress);
            const std::optional<tavo::Money> further = left ? due->minus(*left) : std::nullopt;
            if (!further) {
                tavo::ui::Messages().showMessage(kIncompleteDueMessage, kCheckTitle);
                return result;
            }
            if (!further->isZero()) {
                if (!result.relisted)
                    tavo::ui::Messages().showMessage(DueChangedMessage(*due), kCheckTitle);
                if (hooks.accountRead)
                    hooks.accountRead(reading.account);
                const std::optional<CheckoutPayment> payment =
                    takePayment(claims, input, progress, reading.account, hooks, result);
                if (!payment)
                    return result;
                progress.payment = payment;
                progress.entries.clear();
                progress.resumed = true;
            }
        }
    }
    CheckoutCommit commit(api, m_login, m_clock, m_backlog);
    CheckoutCommit::ClaimWatch watch;
    watch.held = [&claims] { return claims.renewIfDue(); };
    watch.takenOver = [&claims] { return claims.takenOver(); };
    watch.leaseRanOut = [&claims] { return claims.leaseRanOut(); };
    commit.setClaimWatch(watch);
    if (!claims.tookOver())
        commit.setReadDepartures(reading.departures);
    result.outcome = commit.Run(input, progress, dept, handler);
    result.settled = true;
    result.claimLost = result.outcome.claimLost;
    if (claims.lost()) {
        withdrawLate(input.folio, progress, result.outcome);
        // The folio is the other desk's: nothing of this settlement is
        // gone on with here (its writes still unconfirmed stay kept under
        // the folio, settled before its next check-out reads it).
        if (!result.outcome.finished && claims.takenOver())
            progress = CheckoutProgress{};
    }
    return result;
}

std::optional<CheckoutPayment> CheckoutConfirm::takePayment(FolioClaims& claims, CheckoutInput& input,
                                                            CheckoutProgress& progress, FolioAccount account,
                                                            const CheckoutConfirmHooks& hooks,
                                                            CheckoutConfirmResult& result)
{
    ProtocolApi& api = claims.api();
    const auto alive = [&hooks] { return !hooks.alive || hooks.alive(); };
    for (bool shown = true;; shown = false) {
        if (!shown && hooks.accountRead)
            hooks.accountRead(account);
        if (!alive())
            return std::nullopt;
        // The due from the account as it stands under the claim: every
        // charge posted before it is paid too.
        const std::optional<tavo::Money> due =
            account.complete() ? DueAsItStands(account, input.rows, progress) : std::nullopt;
        if (!due) {
            tavo::ui::Messages().showMessage(kIncompleteDueMessage, kCheckTitle);
            return std::nullopt;
        }
        // The dialog may have waited past the lease on a desk that froze
        // meanwhile: another desk may have taken the folio over and settled
        // it. The money is recorded only while the claim holds, and the
        // account read again is decided on only while it held through the
        // reads too.
        const auto claimLost = [&] {
            if (claims.renewIfDue())
                return false;
            result.claimLost = true;
            tavo::ui::Messages().showMessage(PaymentClaimLostMessage(input.folio), kCheckTitle);
            return true;
        };
        // No dialog opens on a due read under a claim that is gone (the desk
        // froze after its reads): the clerk would take money for a folio
        // another desk settled.
        if (claimLost())
            return std::nullopt;
        const std::optional<CheckoutPayment> payment = hooks.takePayment ? hooks.takePayment(*due) : std::nullopt;
        if (!alive() || !payment)
            return std::nullopt;
        if (claimLost())
            return std::nullopt;
        // A charge posted at another desk while the dialog was open (a
        // posting takes no claim) changes the due: the payment is recorded
        // only on the due it was taken for.
        FolioAccount again(api);
        again.load(input.folio);
        if (!alive() || claimLost())
            return std::nullopt;
        if (again.state() == FolioState::Closed) {
            tavo::ui::Messages().showMessage(kFolioNotOpenMessage, kCheckTitle);
            return std::nullopt;
        }
        // What the resumed 结账信息 leaves unfinished, as the folio stands
        // now: an entry of it that landed meanwhile (its desk's one late
        // request) is no longer to be written from it.
        const FinishingRead finishing = ReadFinishing(api, input.folio, again, progress);
        if (!alive() || claimLost())
            return std::nullopt;
        if (!finishing.read) {
            tavo::ui::Messages().showMessage(kIncompleteDueMessage, kCheckTitle);
            return std::nullopt;
        }
        progress.finishing = finishing.finishing;
        for (const CheckoutProgress::PostedEntry& entry : finishing.entries)
            progress.counted.insert(RecordId(FolioChargeDb(input.folio), ChargeItemName(entry.kind), entry.key));
        // A fee of a departure this settlement is to charge, written late
        // meanwhile by the desk it took over from, is withdrawn after the
        // settlement: never in the due.
        const std::optional<tavo::Money> late = LateDepartureFees(account, again, input.rows, progress);
        const std::optional<tavo::Money> asItStands =
            again.complete() ? DueAsItStands(again, input.rows, progress) : std::nullopt;
        const std::optional<tavo::Money> now = asItStands && late ? asItStands->minus(*late) : std::nullopt;
        if (!now) {
            tavo::ui::Messages().showMessage(kIncompleteDueMessage, kCheckTitle);
            return std::nullopt;
        }
        account = again;
        if (!(*now == *due)) {
            tavo::ui::Messages().showMessage(DueChangedMessage(*now), kCheckTitle);
            continue;
        }
        if (hooks.accountRead)
            hooks.accountRead(account);
        // The log names the amounts the due was computed from, and an entry
        // the due did not hold is found after closing.
        input.charges = account.charges().toString();
        input.received = account.received().toString();
        input.roomFees = FeesToPost(input.rows, progress).value_or(tavo::Money()).toString();
        input.accountKnown = true;
        input.accountEntries = AccountEntryIds(account);
        return payment;
    }
}

QStringList CheckoutConfirm::FoliosClosingKept()
{
    QStringList folios;
    for (const KeptWrite& entry : ProgramWriteKeeper().entries())
        if (IsKeptClosing(entry) && !folios.contains(entry.key))
            folios.append(entry.key);
    return folios;
}

CheckoutConfirm::ClosingListed CheckoutConfirm::ListClosing(const QString& folio)
{
    ClosingListed listed;
    const auto ownClosing = [&folio](const KeptWrite& entry) { return IsKeptClosing(entry) && entry.key == folio; };
    const auto stillKept = [&] {
        const QList<KeptWrite> kept = UnconfirmedWrites(FolioScope(folio)).entries();
        return std::any_of(kept.cbegin(), kept.cend(), ownClosing);
    };
    FolioClaims claims(m_api, m_login);
    if (claims.take({folio}) != ClaimTake::Taken) {
        listed.unsettled = stillKept();
        return listed;
    }
    ProtocolApi& api = claims.api();
    CheckoutProgress progress;
    progress.bind(folio);
    // This workstation's closing of it first: found gone through, listed,
    // then told and logged as its click would have.
    for (const UnconfirmedWrites::Entry& entry : progress.unconfirmed.entries()) {
        if (!ownClosing(entry))
            continue;
        const std::optional<WriteSettlement> settled = progress.unconfirmed.settle(api, entry.database, entry.item, entry.key);
        if (!settled || settled->state == WriteState::Unknown)
            continue;
        if (!settled->written()) {
            listed.found.append(KeptClosingFound(m_login, entry, false));
            continue;
        }
        if (FolioRegister(api, m_login, m_clock, &progress.unconfirmed)
                .ListClosedOnce(folio, ClosingDay(entry.subject))
                .isEmpty()) {
            progress.unconfirmed.keepAgain(entry);
            continue;
        }
        listed.found.append(KeptClosingFound(m_login, entry, true));
    }
    listed.unsettled = stillKept();
    const CheckedRead registered = ReadChecked(api, FolioRegisterDb(), kRegisterItem, folio);
    if (registered.outcome == ReadOutcome::Missing ||
        (registered.outcome == ReadOutcome::Found && tavo::TrimBlanks(registered.value).isEmpty()))
        ListSettledClosing(api, m_login, m_clock, folio);
    return listed;
}

void CheckoutConfirm::withdrawLate(const QString& folio, CheckoutProgress& progress, const CheckoutOutcome& outcome)
{
    // The claim is gone: another desk took the folio over after the lease,
    // its reading saw every entry of this settlement that stood by then (and
    // wrote the journal copies they lacked). Only a write whose answer came
    // after the lease ran out (the one request that passed the claim's check
    // before this desk froze) or never came may have landed after that
    // reading; any other was counted, and stays whatever the account says.
    ChargeLedger ledger(m_api, m_login, m_clock, m_backlog);
    ledger.DropCopiesStanding(folio);
    const QString db = FolioChargeDb(folio);
    QList<CheckoutProgress::PostedEntry> late;
    const std::optional<CheckoutProgress::PostedEntry> last =
        progress.lastPosted ? progress.lastPosted : outcome.lastPosted;
    if (last && last->late)
        late.append(*last);
    // This settlement's postings whose answer never came, found standing.
    for (const UnconfirmedWrites::Entry& kept : progress.keptEntries()) {
        const std::optional<ChargeKind> kind = ChargeKindOfItem(kept.item);
        if (kept.database != db || !kind || kept.operation != KeptOperation::Claim)
            continue;
        const CheckedRead read = ReadChecked(m_api, db, kept.item, kept.key);
        if (!read.found() || !kept.sentIs(read.value))
            continue;
        CheckoutProgress::PostedEntry entry{*kind, kept.key, read.value, EntryLabel(kept.item, read.value)};
        entry.late = true;
        late.append(entry);
    }
    for (const CheckoutProgress::PostedEntry& entry : late) {
        const LateWrite judged = judgeLate(folio, entry);
        if (judged == LateWrite::Withdrawn || judged == LateWrite::WithdrawnElsewhere) {
            progress.posted.remove(EntryId(entry.kind, entry.key));
            progress.entries.remove(entry.name);
            progress.feeLines.remove(entry.row);
            if (progress.lastPosted && progress.lastPosted->key == entry.key && progress.lastPosted->kind == entry.kind)
                progress.lastPosted.reset();
            progress.unconfirmed.drop(db, ChargeItemName(entry.kind), entry.key);
            // Its money is not recorded: the clerk gives it back.
            tavo::ui::Messages().showMessage(WithdrawnMessage(folio, entry.name), kCheckTitle);
        }
    }
    // The copies of what stands in the folio as the other desk counted it.
    ledger.WriteKeptCopies();
}

CheckoutConfirm::LateWrite CheckoutConfirm::judgeLate(const QString& folio, const CheckoutProgress::PostedEntry& entry)
{
    const QString db = FolioChargeDb(folio);
    const QString item = ChargeItemName(entry.kind);
    const auto keptBecause = [&](const QString& why) {
        m_login.SaveLogRec(LateWriteKeptMessage(folio, entry.name), why);
        return LateWrite::Kept;
    };
    const CheckedRead stands = ReadChecked(m_api, db, item, entry.key);
    if (!stands.answered())
        return keptBecause(QStringLiteral("读取失败"));
    if (!stands.found() || !tavo::SameRecordValue(stands.value, entry.record)) {
        // Taken back already by the desk that took the folio over: its copy
        // waiting here is owed no more.
        m_backlog.drop(db, item, entry.key, false, entry.record);
        return LateWrite::WithdrawnElsewhere;
    }
    // It stands: counted by the other desk, its journal copy may have
    // landed beside the one that desk wrote for it; this desk's own copy
    // goes then.
    withdrawSurplusCopy(folio, entry);
    const CheckedRead registered = ReadChecked(m_api, FolioRegisterDb(), kRegisterItem, folio);
    if (!registered.answered())
        return keptBecause(QStringLiteral("读取失败"));
    if (registered.found() && !tavo::TrimBlanks(registered.value).isEmpty())
        return keptBecause(QStringLiteral("结账号未结清"));
    // Settled at the other desk: withdrawn only when that settlement did not
    // count it, that is when the closed account balances without it and
    // does not balance with it (every settlement credit counted, the other
    // desk's discount included). A closed folio is never left owing by a
    // withdrawal.
    FolioAccount account(m_api);
    if (!account.load(folio) || !account.complete())
        return keptBecause(QStringLiteral("读取失败"));
    bool withIt = false;
    bool withoutIt = false;
    if (entry.kind == ChargeKind::Group) {
        // The unit's account balances when it holds what the folio's group
        // settlements credited, no more.
        const ChargeList units = LoadChargeList(m_api, folio, item);
        if (units.failed)
            return keptBecause(QStringLiteral("读取失败"));
        tavo::Money signed_, billed;
        for (const ChargeEntry& deposit : account.entries(ChargeKind::Deposit))
            if (tavo::TrimBlanks(tavo::GetTagValue(deposit.record, QStringLiteral("信用保证种类"))) == kGroupSettlementDeposit)
                signed_ = signed_.plus(tavo::Money::Parse(tavo::GetTagValue(deposit.record, QStringLiteral("信用金额")))
                                           .value_or(tavo::Money()))
                              .value_or(signed_);
        for (const ChargeEntry& unit : units.entries)
            billed = billed.plus(tavo::Money::Parse(tavo::GetTagValue(unit.record, QStringLiteral("金额"))).value_or(tavo::Money()))
                         .value_or(billed);
        const tavo::Money own = tavo::Money::Parse(tavo::GetTagValue(entry.record, QStringLiteral("金额"))).value_or(tavo::Money());
        withIt = billed == signed_;
        withoutIt = billed.minus(own).value_or(billed) == signed_;
    } else {
        withIt = SettledAccount(account);
        FolioAccount without = account;
        without.removeEntry(entry.kind, entry.key);
        withoutIt = SettledAccount(without);
    }
    if (withIt || !withoutIt)
        return keptBecause(withIt ? QStringLiteral("其他工作站的结账已经计入") : QStringLiteral("撤回后账务仍不平衡"));
    bool withdrawn = false;
    if (m_backlog.holds(db, item, entry.key, false, entry.record)) {
        // Its journal copy was never written: the entry alone goes.
        withdrawn = DeleteSettled(m_api, db, item, entry.key, entry.record).written();
        if (withdrawn)
            m_backlog.drop(db, item, entry.key, false, entry.record);
    } else {
        ChargeLedger ledger(m_api, m_login, m_clock, m_backlog);
        withdrawn = ledger.DelBills(folio, int(entry.kind), entry.key).folioWritten;
    }
    if (!withdrawn)
        return keptBecause(QStringLiteral("撤回失败"));
    return LateWrite::Withdrawn;
}

void CheckoutConfirm::withdrawSurplusCopy(const QString& folio, const CheckoutProgress::PostedEntry& entry)
{
    if (entry.journalKey.isEmpty())
        return;
    const QString item = ChargeItemName(entry.kind);
    const CheckedRead folioEntries = ReadChecked(m_api, FolioChargeDb(folio), QString(), item);
    const CheckedRead journal = ReadChecked(m_api, entry.journalDb, QString(), item);
    if (!folioEntries.answered() || !journal.answered())
        return;
    const QString number = QStringLiteral("序号");
    qsizetype equal = 0;
    for (const auto& [key, value] : RecordsOf(folioEntries.value))
        equal += SameRecordBut(value, entry.record, {number}) ? 1 : 0;
    const QString copy = tavo::ClientTag::SetTagValue(entry.record, QStringLiteral("结账号"), folio);
    qsizetype copies = 0;
    QString own;
    for (const auto& [key, value] : RecordsOf(journal.value)) {
        if (!SameRecordBut(value, copy, {number}))
            continue;
        ++copies;
        if (key == entry.journalKey)
            own = value;
    }
    if (copies <= equal || own.isEmpty())
        return;
    const GuardedWrite out = WriteGuarded(m_api, m_login, entry.journalDb, item, entry.journalKey, own,
                                          [&own](const QString& current) -> std::optional<QString> {
                                              if (!tavo::SameRecordValue(current, own))
                                                  return std::nullopt;
                                              return QString();
                                          });
    if (out.written())
        m_login.SaveLogRec(OwnLateWriteWithdrawnMessage(folio, entry.name + QStringLiteral("的日记账")), QString());
}

}  // namespace hostra::folios
