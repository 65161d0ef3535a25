// What a check-out reads of its folio under the folio's claim, before the
// partial question or the payment dialog (CheckoutConfirm), and decides on:
// the folio's rooms and beds as their stays hold them now, the folio's
// settlement records (结账信息) and its account, room fees included. The
// window's rows were listed when it was opened; another desk may have
// checked a guest out or moved one since, and a desk whose claim is gone may
// have left a settlement half done.
//  - A ticked row whose guest left its room or moved out of it meanwhile is
//    dropped from the settlement: no room fee is posted for it and nothing
//    is released for it (the clerk is told which).
//  - A 结账信息 of the folio that this settlement did not write makes the
//    settlement a resumed one: no second 结账信息 is written, the due is the
//    account as it stands (a payment the earlier desk posted included), and
//    the clerk is told before the payment dialog.
//  - A row whose room fee for this departure stands already (posted at or
//    after the guest's arrival) gets none again.
//  - A guest of the folio the window did not list where he stands now
//    (moved from another of the folio's rooms, or entered into the folio
//    meanwhile) is named: a settlement that would release him stops and
//    lists the folio again as it stands (CheckoutConfirm).
//  - What each departure of the rows already did is read from its records
//    (CheckoutDepartures.h): its departure record and stay history written,
//    its guest released from his stay. Those steps count as done, and a
//    row whose departure record stands, or whose guest was released, has
//    its fee decided: none is posted again.
// The same reading serves a retry at the same desk, a window opened anew
// and the program started again: what stands in the folio is what the
// settlement's progress counts as done.
#pragma once

#include "client/core/LoginState.h"
#include "client/core/ProtocolApi.h"
#include "client/folios/rules/CheckoutCommit.h"
#include "client/folios/rules/CheckoutDepartures.h"
#include "client/folios/rules/CheckoutListing.h"
#include "client/folios/rules/FolioAccount.h"
#include "shared/text/Money.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace hostra::folios {

// Told before the payment dialog of a settlement resumed from what the folio
// holds.
QString ResumedSettlementMessage(const QString& folio);
// Told when the due read again after the payment dialog is not the one the
// dialog took: nothing is recorded and the dialog opens again.
QString DueChangedMessage(const tavo::Money& due);
// Told for the ticked rows whose guests left or moved since the window
// listed them ("101张三、102李四").
QString DroppedRowsMessage(const QStringList& dropped);
// Told when a desk that lost the folio's claim took back the entry it had
// just posted on a folio another desk settled meanwhile.
QString WithdrawnMessage(const QString& folio, const QString& entry);
// Logged when a desk that lost the folio's claim keeps a write of its own
// whose answer came late (the settlement at the other desk counted it, or
// the account would not balance without it either): "结账号%1：本工作站迟到的%2没有撤回".
QString LateWriteKeptMessage(const QString& folio, const QString& entry);
// Logged when such a desk took back its own late journal copy beside the
// one the other desk wrote: "结账号%1：本工作站迟到的%2已经撤回".
QString OwnLateWriteWithdrawnMessage(const QString& folio, const QString& what);
// Told when the settlement stopped, or takes a further payment, for guests
// the window did not list where they stand ("104乙客→105", "105丙客").
QString RelistedMessage(const QStringList& guests);
// Told when the payment dialog returned on a folio whose claim another desk
// took over meanwhile: nothing of the payment was recorded.
QString PaymentClaimLostMessage(const QString& folio);

// A guest of the folio that the window's rows do not list where he stands.
struct UnlistedGuest {
    StandingGuest guest;
    // The room a row of the window lists him in ("": none, he is new).
    QString from;
    // As the clerk is told it: "104乙客→105", or "105丙客".
    QString text() const;
};

struct CheckoutReading {
    enum class Outcome {
        Read,              // everything answered
        ListingFailed,     // the register, a room or a stay could not be read
        AccountFailed,     // the account or the settlement records could not be read
    };
    Outcome outcome = Outcome::ListingFailed;
    // The folio stands in the register.
    bool registered = false;
    FolioAccount account;
    // The rows given, those dropped left out.
    QList<QStringList> rows;
    // The rows dropped, as the clerk is told them (room and guest), and
    // the rows themselves.
    QStringList dropped;
    QList<QStringList> droppedRows;
    // The folio's rows as its rooms' stays hold them now, not ticked
    // (CheckoutListing), and its guests there.
    QList<QStringList> standing;
    QList<StandingGuest> guests;
    // The guests the window's rows do not list where they stand.
    QList<UnlistedGuest> unlisted;
    // The rows whose room fee for this departure stands (RowId).
    QSet<QString> feesStanding;
    // The rows whose fee was decided at a departure that stands already
    // (its departure record written, or its guest released): no fee is
    // posted for them (RowId).
    QSet<QString> feesDecided;
    // The steps of the rows' departures that their records show made
    // (CheckoutProgress::steps' names), and those records (RecordId).
    QSet<QString> stepsMade;
    QSet<QString> recordsFound;
    // The payment entries of this settlement's own payment that stand
    // (posted, their answer lost, and found by another window's posting):
    // EntryId -> the entry's name.
    QMap<QString, QString> paymentStanding;
    // The key of a 结账信息 this settlement did not write ("" for none).
    QString earlierSettlement;
    // The entries another desk posted for this departure: the room fees
    // that stand, and the payment of the earlier settlement (its entries of
    // the 结账信息's date and time).
    QList<CheckoutProgress::PostedEntry> earlierEntries;
    // What of that earlier 结账信息 no entry stands for (its discount, a
    // group's unit account): finished from it (CheckoutProgress::Finishing).
    std::optional<CheckoutProgress::Finishing> finishing;
    // The folio's departures as read (CheckoutDepartures.h), this
    // settlement's own unconfirmed writes among them: kept for the look after
    // the settlement's last write (CheckoutCommit::setReadDepartures).
    DepartureRecords departures;

    explicit CheckoutReading(ProtocolApi& api) : account(api) {}
    bool read() const { return outcome == Outcome::Read; }
};

// Reads the folio as the check-out decides on it, given the window's rows
// and what this settlement has written so far (`today`: the departures of
// the day are read too). A folio out of the register drops no row (its
// rooms cannot be listed): the settlement then ends as the commit decides.
CheckoutReading ReadCheckoutFolio(ProtocolApi& api, LoginState& login, const QString& folio,
                                  const QList<QStringList>& rows, const CheckoutProgress& progress,
                                  const QDate& today = Clock().today());

// What of the 结账信息 a settlement resumed is unfinished, as the account
// given (read again) and the folio's unit entries stand: read false when
// those could not be read. Nothing for a settlement that resumed none.
struct FinishingRead {
    bool read = false;
    std::optional<CheckoutProgress::Finishing> finishing;
    // The record's entries that stand (another desk's): counted by the due
    // taken on this reading.
    QList<CheckoutProgress::PostedEntry> entries;
};
FinishingRead ReadFinishing(ProtocolApi& api, const QString& folio, const FolioAccount& account,
                            const CheckoutProgress& progress);

// The reading taken into the progress: the earlier settlement record counts
// as written (the settlement is a resumed one), the fees that stand as
// posted, the fees decided and the steps made as done. True when the
// settlement became a resumed one by it.
bool TakeReadingIntoProgress(const CheckoutReading& reading, CheckoutProgress& progress);

// The fees of the ticked rows whose fee is not posted yet; std::nullopt
// when one is no amount.
std::optional<tavo::Money> FeesToPost(const QList<QStringList>& rows, const CheckoutProgress& progress);

// The due as the account stands: the fees of the ticked rows whose fee is
// not posted yet, plus the charges, less what was received and what an
// earlier 结账信息 still credits (its discount not entered yet,
// CheckoutProgress::finishing). std::nullopt past the range of money.
std::optional<tavo::Money> DueAsItStands(const FolioAccount& account, const QList<QStringList>& rows,
                                         const CheckoutProgress& progress);

// The check-out room fees `now` holds, and `before` did not, for the
// departures of the ticked rows whose fee the settlement has still to post:
// the late writes of the desk it took over from (withdrawn after its last
// write), which the due never counts. std::nullopt past the range of money.
std::optional<tavo::Money> LateDepartureFees(const FolioAccount& before, const FolioAccount& now,
                                             const QList<QStringList>& rows, const CheckoutProgress& progress);

// Whether any of the progress's payment entries was posted, or may have
// been (a posting of the deposits whose answer was lost): its money is
// recorded, at least in part.
bool PaymentRecorded(const CheckoutProgress& progress);

// What the settlements' own credits pay the folio, as money received does:
// a discount, a group's signature and its discount (any settlement's).
// std::nullopt past the range of money.
std::optional<tavo::Money> SettlementCredits(const FolioAccount& account);
// What the folio owes as its account stands, the settlements' credits
// counted as paid: the charges less what was received and credited so.
std::optional<tavo::Money> OwedAsItStands(const FolioAccount& account);
// The payment entries of the progress's payment not posted yet: what they
// will credit the folio (their 实收金额 and 信用金额). std::nullopt past the
// range of money.
std::optional<tavo::Money> PaymentStillToPost(const CheckoutProgress& progress);

// The reading's rows with a row added where each of the guests given stands
// and they list none (the room's row, or his own bed row, as the stays hold
// them now): ticked when `tick`, stamped with `now`, its fee as `feeOf`
// decides ("" when it cannot). A row of a room where no guest of the folio
// stands is left out, unless it is done or begun by the settlement of
// `progress`.
QList<QStringList> RowsListedAgain(const CheckoutReading& reading, const QList<UnlistedGuest>& guests, bool tick,
                                   const QDateTime& now,
                                   const std::function<std::optional<QString>(const QStringList&)>& feeOf,
                                   const CheckoutProgress* progress = nullptr);

}  // namespace hostra::folios
