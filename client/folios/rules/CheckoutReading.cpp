#include "client/folios/rules/CheckoutReading.h"

#include "client/common/rules/ReadChecked.h"
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/CheckoutDepartures.h"
#include "client/folios/rules/CheckoutListing.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/folios/rules/RoomFeeLine.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QDateTime>

#include <algorithm>

namespace hostra::folios {

namespace {

using tavo::GetTagValue;
using tavo::TrimBlanks;

// A date with a time "HH:mm:ss" or "HH:mm" (a time that is no time counts as
// the day's start); invalid without a date.
QDateTime Stamp(const QString& date, const QString& time)
{
    const QDate day = QDate::fromString(TrimBlanks(date), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return QDateTime();
    QTime at = QTime::fromString(TrimBlanks(time).left(5), QStringLiteral("HH:mm"));
    return QDateTime(day, at.isValid() ? at : QTime(0, 0));
}

// The row's guest is still the folio's there: a room row's room is still
// in the folio's register record, a bed row's guest still in the room's beds
// there. A check-out or a room change made at another desk takes them out
// of it as its last step; one a dead desk left half done has not, and its
// guests are released by this settlement (the rest of its work).
bool StillStands(const QStringList& row, const QString& record)
{
    const QString room = row.value(kRoomCol);
    if (!FolioRooms(record).contains(room))
        return false;
    if (!IsBedRow(row))
        return true;
    const QString guest = TrimBlanks(row.value(kGuestCol));
    for (const auto& [bed, entry] : RecordsOf(GetTagValue(record, room)))
        if (TrimBlanks(GetTagValue(entry, QStringLiteral("客人姓名"))) == guest)
            return true;
    return false;
}

// Something of the row was done by this settlement already: it stays in it,
// whatever its room holds now (its guests may have left by this very
// settlement).
bool RowBegun(const QStringList& row, const CheckoutProgress& progress)
{
    const QString id = RowId(row);
    const QString room = row.value(kRoomCol);
    if (progress.feeLines.contains(id) || progress.releasedRooms.contains(room))
        return true;
    for (const QString& step : progress.steps) {
        const QString what = step.section(QLatin1Char('|'), 1);
        if (what == id || what == room || what.startsWith(room + QLatin1Char('|')))
            return true;
    }
    return false;
}

// A room-fee entry of the row's departure: a check-out's fee of that room and
// guest, posted at or after the guest's arrival (one before it is an earlier
// stay's).
bool FeeOfDeparture(const QString& entry, const QStringList& row)
{
    return IsFeeOfDeparture(entry, row.value(kRoomCol), row.value(kGuestCol),
                            TrimBlanks(row.value(kArrivalDateCol)) + QLatin1Char(' ') +
                                TrimBlanks(row.value(kArrivalTimeCol)));
}

// A write of the settlement whose answer never came may stand under that
// key: it is this settlement's own, settled by the commit itself.
bool KeptOwn(const CheckoutProgress& progress, const QString& db, const QString& item, const QString& key)
{
    return progress.unconfirmed.find(db, item, key).has_value();
}

// An amount element of an entry (0 when it holds none).
tavo::Money AmountOf(const QString& record, const QString& tag)
{
    return tavo::Money::Parse(GetTagValue(record, tag)).value_or(tavo::Money());
}

// What of a 结账信息 another desk wrote no entry of its date and time
// stands for: its discount, and a group's unit account. std::nullopt when
// nothing is left.
std::optional<CheckoutProgress::Finishing> Unfinished(const QString& record,
                                                      const QList<CheckoutProgress::PostedEntry>& entries)
{
    const QString credit = QStringLiteral("信用金额");
    // The discount as typed, worked out as the dialog works it out.
    tavo::Money discount = FeeValue(GetTagValue(record, QStringLiteral("折扣金额"))).value_or(tavo::Money());
    tavo::Money unit;
    bool signedFor = false;
    bool billed = false;
    bool discounted = false;
    QString discountName;
    for (const CheckoutProgress::PostedEntry& entry : entries) {
        const QString kind = TrimBlanks(GetTagValue(entry.record, QStringLiteral("信用保证种类")));
        if (entry.kind == ChargeKind::Group) {
            billed = true;
        } else if (kind == kCheckoutDiscountDeposit || kind == kGroupDiscountDeposit) {
            discount = discount.minus(AmountOf(entry.record, credit)).value_or(discount);
            discountName = kind;
            discounted = true;
        } else if (kind == kGroupSettlementDeposit) {
            // What the group signed for (a refund to the unit as well).
            unit = unit.plus(AmountOf(entry.record, credit)).value_or(unit);
            signedFor = true;
            discountName = kGroupDiscountDeposit;
        } else if (kind == QStringLiteral("结账实收") && discountName.isEmpty()) {
            discountName = kCheckoutDiscountDeposit;
        }
    }
    const tavo::Money none;
    // The unit's account is owed only while none of its entries stands.
    CheckoutProgress::Finishing finishing;
    finishing.record = record;
    finishing.discount = none < discount ? discount : none;
    finishing.discountName = discountName;
    finishing.discountEntryMissing = !discounted;
    finishing.unitMissing = signedFor && !billed;
    if (finishing.unitMissing)
        finishing.unit = unit;
    if (finishing.discount.isZero() && !finishing.unitMissing && !finishing.discountEntryMissing)
        return std::nullopt;
    return finishing;
}

// The entries of a 结账信息 another desk wrote (of its very date and time)
// that stand, this settlement's own aside, and what of the record they
// leave unfinished (its own entries posted from it counted too).
struct RecordPayment {
    QList<CheckoutProgress::PostedEntry> entries;
    std::optional<CheckoutProgress::Finishing> finishing;
};
RecordPayment PaymentOfRecord(const QString& record, const QList<ChargeEntry>& deposits,
                              const QList<ChargeEntry>& groups, const CheckoutProgress& progress)
{
    const auto when = [](const QString& text) {
        return TrimBlanks(GetTagValue(text, QStringLiteral("日期"))) + QLatin1Char(' ') +
               TrimBlanks(GetTagValue(text, QStringLiteral("时间")));
    };
    const QString at = when(record);
    RecordPayment payment;
    QList<CheckoutProgress::PostedEntry> own;
    for (const ChargeEntry& deposit : deposits) {
        const QString kind = TrimBlanks(GetTagValue(deposit.record, QStringLiteral("信用保证种类")));
        const bool paid = kind == QStringLiteral("结账实收") || kind == kCheckoutDiscountDeposit ||
                          kind == kGroupSettlementDeposit || kind == kGroupDiscountDeposit;
        if (!paid || when(deposit.record) != at)
            continue;
        const bool ours = progress.posted.contains(EntryId(ChargeKind::Deposit, deposit.key));
        (ours ? own : payment.entries).append({ChargeKind::Deposit, deposit.key, deposit.record, kind});
    }
    for (const ChargeEntry& group : groups) {
        if (when(group.record) != at)
            continue;
        const bool ours = progress.posted.contains(EntryId(ChargeKind::Group, group.key));
        (ours ? own : payment.entries).append({ChargeKind::Group, group.key, group.record, kGroupUnitEntryName});
    }
    payment.finishing = Unfinished(record, payment.entries + own);
    return payment;
}

}  // namespace

FinishingRead ReadFinishing(ProtocolApi& api, const QString& folio, const FolioAccount& account,
                            const CheckoutProgress& progress)
{
    FinishingRead read;
    if (!progress.resumed || progress.settlementKey.isEmpty()) {
        read.read = true;
        return read;
    }
    const CheckedRead record = ReadChecked(api, FolioChargeDb(folio), kSettlementItem, progress.settlementKey);
    const ChargeList groups = LoadChargeList(api, folio, ChargeItemName(ChargeKind::Group));
    if (!record.answered() || groups.failed)
        return read;
    read.read = true;
    if (record.found()) {
        const RecordPayment payment =
            PaymentOfRecord(record.value, account.entries(ChargeKind::Deposit), groups.entries, progress);
        read.finishing = payment.finishing;
        read.entries = payment.entries;
    }
    return read;
}

QString ResumedSettlementMessage(const QString& folio)
{
    return QStringLiteral("结账号%1有未完成的结账，本次只补做其余项目").arg(folio);
}

QString DueChangedMessage(const tavo::Money& due)
{
    return QStringLiteral("应收金额已变为%1，请重新收款").arg(due.toString());
}

QString DroppedRowsMessage(const QStringList& dropped)
{
    return QStringLiteral("以下房间床位的客人已经退房或换房，本次不再结算：") + dropped.join(QStringLiteral("、"));
}

QString WithdrawnMessage(const QString& folio, const QString& entry)
{
    return QStringLiteral("结账号%1已在其他工作站结清，本工作站刚记入的%2已经撤回").arg(folio, entry);
}

QString LateWriteKeptMessage(const QString& folio, const QString& entry)
{
    return QStringLiteral("结账号%1：本工作站迟到的%2没有撤回").arg(folio, entry);
}

QString OwnLateWriteWithdrawnMessage(const QString& folio, const QString& what)
{
    return QStringLiteral("结账号%1：本工作站迟到的%2已经撤回").arg(folio, what);
}

QString RelistedMessage(const QStringList& guests)
{
    return QStringLiteral("以下客人已经换房或新入住，请核对房费后重新确认：%1").arg(guests.join(QStringLiteral("、")));
}

QString PaymentClaimLostMessage(const QString& folio)
{
    return QStringLiteral("结账号%1已在其他工作站处理，本工作站没有记入任何款项，请刷新").arg(folio);
}

QString UnlistedGuest::text() const
{
    const QString name = TrimBlanks(guest.name);
    return from.isEmpty() ? guest.room + name : from + name + QStringLiteral("→") + guest.room;
}

CheckoutReading ReadCheckoutFolio(ProtocolApi& api, LoginState& login, const QString& folio,
                                  const QList<QStringList>& rows, const CheckoutProgress& progress,
                                  const QDate& today)
{
    CheckoutReading reading(api);
    reading.rows = rows;
    FrontdeskFolioRegister folios(&api);
    const CheckoutListing listing = LoadCheckoutListing(api, login, folio, today, &folios);
    if (!listing.complete())
        return reading;
    reading.registered = listing.source == ListingSource::Register;
    const QString db = FolioChargeDb(folio);
    const ChargeList settlements = LoadChargeList(api, folio, kSettlementItem);
    if (settlements.failed || !reading.account.load(folio)) {
        reading.outcome = CheckoutReading::Outcome::AccountFailed;
        return reading;
    }
    reading.outcome = CheckoutReading::Outcome::Read;
    if (!reading.registered)
        return reading;

    // A 结账信息 another desk wrote: this settlement resumes it (found now),
    // or resumed it at an earlier confirm.
    const bool resumedBefore = progress.settlementRecord && progress.resumed && !progress.settlementKey.isEmpty();
    for (const ChargeEntry& entry : settlements.entries) {
        if (progress.settlementRecord && !(resumedBefore && entry.key == progress.settlementKey))
            continue;
        if (TrimBlanks(entry.record).isEmpty() || KeptOwn(progress, db, kSettlementItem, entry.key))
            continue;
        if (!resumedBefore)
            reading.earlierSettlement = entry.key;
        const ChargeList groups = LoadChargeList(api, folio, ChargeItemName(ChargeKind::Group));
        if (groups.failed) {
            reading.outcome = CheckoutReading::Outcome::AccountFailed;
            return reading;
        }
        const RecordPayment payment =
            PaymentOfRecord(entry.record, reading.account.entries(ChargeKind::Deposit), groups.entries, progress);
        reading.finishing = payment.finishing;
        reading.earlierEntries += payment.entries;
        break;
    }
    const QString feeItem = ChargeItemName(ChargeKind::RoomFee);
    reading.standing = listing.rows;
    reading.guests = listing.guests;
    // Each guest the stays hold is listed where he stands by a row of his
    // own there, or by the room's row, which stands for the whole room,
    // unless a row of another room names him: he moved from there.
    for (const StandingGuest& guest : listing.guests) {
        const QString name = TrimBlanks(guest.name);
        QString from;
        bool named = false;
        bool roomRow = false;
        for (const QStringList& row : rows) {
            const QString room = row.value(kRoomCol);
            const bool his = TrimBlanks(row.value(kGuestCol)) == name;
            if (room == guest.room) {
                named = named || his;
                roomRow = roomRow || !IsBedRow(row);
            } else if (his && !room.isEmpty() && from.isEmpty()) {
                from = room;
            }
        }
        if (named || (roomRow && !guest.perGuest && from.isEmpty()))
            continue;
        reading.unlisted.append({guest, from});
    }
    reading.rows.clear();
    for (const QStringList& row : rows) {
        const bool decided = !IsTicked(row) || row.value(kRoomCol).isEmpty() || RowBegun(row, progress);
        if (!decided && !StillStands(row, listing.record)) {
            reading.dropped.append(row.value(kRoomCol) + row.value(kGuestCol));
            reading.droppedRows.append(row);
            continue;
        }
        reading.rows.append(row);
        if (!IsTicked(row) || progress.feeLines.contains(RowId(row)))
            continue;
        for (const ChargeEntry& entry : reading.account.entries(ChargeKind::RoomFee)) {
            if (KeptOwn(progress, db, feeItem, entry.key) || !FeeOfDeparture(entry.record, row))
                continue;
            reading.feesStanding.insert(RowId(row));
            reading.earlierEntries.append({ChargeKind::RoomFee, entry.key, entry.record, QString(), RowId(row)});
            break;
        }
    }

    // What the rows' departures already did, as their records hold it: the
    // departures of the rows' days (and today's, and those the folio's
    // records name) and the folio's stay history, this settlement's own
    // writes whose answer never came aside (the commit settles those).
    QList<QDate> days;
    for (const QStringList& row : reading.rows)
        days.append(QDate::fromString(TrimBlanks(row.value(kCheckoutDateCol)), Qt::ISODate));
    days.append(QDate::fromString(progress.date, Qt::ISODate));
    DepartureRecords departures =
        ReadDepartureRecords(api, folio, days, today, &settlements, &reading.account.entries(ChargeKind::RoomFee));
    if (!departures.read) {
        reading.outcome = CheckoutReading::Outcome::AccountFailed;
        return reading;
    }
    reading.departures = departures;
    departures.departures.removeIf([&](const DepartureRecords::Listed& listed) {
        return KeptOwn(progress, DeparturesDayDb(listed.day), kDeparturesItem, listed.key);
    });
    departures.stays.removeIf(
        [&](const DepartureRecords::Kept& kept) { return KeptOwn(progress, db, kRoomStayItem, kept.key); });
    const auto found = [&](const std::optional<DepartureRecords::Listed>& listed,
                           const std::optional<DepartureRecords::Kept>& kept) {
        if (listed)
            reading.recordsFound.insert(RecordId(DeparturesDayDb(listed->day), kDeparturesItem, listed->key));
        if (kept)
            reading.recordsFound.insert(RecordId(db, kRoomStayItem, kept->key));
    };
    for (const QStringList& row : reading.rows) {
        const QString room = row.value(kRoomCol);
        const QString name = TrimBlanks(row.value(kGuestCol));
        if (!IsTicked(row) || room.isEmpty())
            continue;
        const QString id = RowId(row);
        QList<StandingGuest> inRoom;
        for (const StandingGuest& guest : listing.guests)
            if (guest.room == room)
                inRoom.append(guest);
        const auto standing = std::find_if(inRoom.cbegin(), inRoom.cend(), [&](const StandingGuest& guest) {
            return TrimBlanks(guest.name) == name;
        });
        const bool elsewhere = std::any_of(listing.guests.cbegin(), listing.guests.cend(), [&](const StandingGuest& g) {
            return g.room != room && TrimBlanks(g.name) == name;
        });
        const bool bedRow = IsBedRow(row) || (standing != inRoom.cend() && standing->perGuest);
        if (bedRow) {
            if (standing != inRoom.cend()) {
                const QString arrival = ArrivalOf(standing->block);
                const auto listed = departures.listed(room, name, arrival);
                const auto kept = departures.kept(room, name, arrival);
                found(listed, kept);
                if (listed) {
                    reading.stepsMade.insert(QStringLiteral("departure|") + id);
                    reading.feesDecided.insert(id);
                }
                if (kept)
                    reading.stepsMade.insert(QStringLiteral("stayhistory|") + id);
            } else if (IsReleased(row) || departures.released(room, name, elsewhere)) {
                found(departures.listed(room, name, QString()), departures.kept(room, name, QString()));
                for (const char* step : {"stayhistory|", "departure|", "stay|"})
                    reading.stepsMade.insert(QLatin1String(step) + id);
                reading.feesDecided.insert(id);
            }
            continue;
        }
        // A room row: each guest of the folio in the room departs with it.
        bool rowDeparted = false;
        for (const StandingGuest& guest : inRoom) {
            const QString arrival = ArrivalOf(guest.block);
            const auto listed = departures.listed(room, TrimBlanks(guest.name), arrival);
            const auto kept = departures.kept(room, TrimBlanks(guest.name), arrival);
            found(listed, kept);
            if (listed)
                reading.stepsMade.insert(QStringLiteral("departure|") + room + QLatin1Char('|') + guest.slot);
            if (kept)
                reading.stepsMade.insert(QStringLiteral("stayhistory|") + room);
            rowDeparted = rowDeparted || (listed && TrimBlanks(guest.name) == name);
        }
        if (inRoom.isEmpty() && (IsReleased(row) || departures.released(room, name, elsewhere))) {
            found(departures.listed(room, name, QString()), departures.kept(room, name, QString()));
            reading.stepsMade.insert(QStringLiteral("stay|") + room);
            rowDeparted = true;
        }
        if (rowDeparted)
            reading.feesDecided.insert(id);
    }

    // This settlement's own payment entries that stand: posted with its
    // date and time (one found by another window's posting of the folio,
    // its answer never having come here).
    if (progress.payment && !progress.date.isEmpty()) {
        // Known by their kind, date, time and amounts.
        const QList<CheckoutCommit::Entry> entries =
            CheckoutCommit::PaymentEntries(*progress.payment, {}, progress.date, progress.time, {}, {});
        const auto same = [](const QString& stored, const QString& posted) {
            for (const char16_t* tag : {u"信用保证种类", u"日期", u"时间", u"实收金额", u"信用金额", u"金额"}) {
                const QString name = QString::fromUtf16(tag);
                if (TrimBlanks(GetTagValue(stored, name)) != TrimBlanks(GetTagValue(posted, name)))
                    return false;
            }
            return true;
        };
        QList<ChargeEntry> groups;
        for (const CheckoutCommit::Entry& entry : entries) {
            if (entry.kind != int(ChargeKind::Group))
                continue;
            const ChargeList list = LoadChargeList(api, folio, ChargeItemName(ChargeKind::Group));
            if (list.failed) {
                reading.outcome = CheckoutReading::Outcome::AccountFailed;
                return reading;
            }
            groups = list.entries;
        }
        for (const CheckoutCommit::Entry& entry : entries) {
            const ChargeKind kind = ChargeKind(entry.kind);
            const QList<ChargeEntry>& stored = kind == ChargeKind::Group ? groups : reading.account.entries(kind);
            for (const ChargeEntry& candidate : stored) {
                const QString id = EntryId(kind, candidate.key);
                if (same(candidate.record, entry.text) && !reading.paymentStanding.contains(id) &&
                    !KeptOwn(progress, db, ChargeItemName(kind), candidate.key)) {
                    reading.paymentStanding.insert(id, entry.name);
                    break;
                }
            }
        }
    }
    return reading;
}

bool TakeReadingIntoProgress(const CheckoutReading& reading, CheckoutProgress& progress)
{
    const QString db = FolioChargeDb(progress.folio);
    progress.feeLines.unite(reading.feesStanding);
    progress.feeLines.unite(reading.feesDecided);
    progress.steps.unite(reading.stepsMade);
    progress.counted.unite(reading.recordsFound);
    for (const CheckoutProgress::PostedEntry& entry : reading.earlierEntries) {
        progress.counted.insert(RecordId(db, ChargeItemName(entry.kind), entry.key));
        const bool known = std::any_of(progress.standing.cbegin(), progress.standing.cend(),
                                       [&](const CheckoutProgress::PostedEntry& e) {
                                           return e.kind == entry.kind && e.key == entry.key;
                                       });
        if (!known)
            progress.standing.append(entry);
    }
    for (auto it = reading.paymentStanding.cbegin(); it != reading.paymentStanding.cend(); ++it) {
        progress.entries.insert(it.value());
        progress.posted.insert(it.key());
        const ChargeKind kind = it.key().startsWith(QString::number(int(ChargeKind::Group)) + QLatin1Char('|'))
                                    ? ChargeKind::Group
                                    : ChargeKind::Deposit;
        progress.counted.insert(RecordId(db, ChargeItemName(kind), it.key().section(QLatin1Char('|'), 1)));
    }
    progress.finishing = reading.finishing;
    if (reading.earlierSettlement.isEmpty())
        return false;
    progress.settlementRecord = true;
    progress.settlementKey = reading.earlierSettlement;
    progress.counted.insert(RecordId(db, kSettlementItem, reading.earlierSettlement));
    progress.resumed = true;
    return true;
}

std::optional<tavo::Money> FeesToPost(const QList<QStringList>& rows, const CheckoutProgress& progress)
{
    std::optional<tavo::Money> fees = tavo::Money();
    for (const QStringList& row : rows) {
        if (!IsTicked(row) || IsReleased(row) || progress.feeLines.contains(RowId(row)))
            continue;
        const std::optional<tavo::Money> fee = FeeValue(row.value(kFeeCol));
        if (!fee || !fees)
            return std::nullopt;
        fees = fees->plus(*fee);
    }
    return fees;
}

std::optional<tavo::Money> SettlementCredits(const FolioAccount& account)
{
    std::optional<tavo::Money> credited = tavo::Money();
    for (const ChargeEntry& entry : account.entries(ChargeKind::Deposit)) {
        const QString kind = TrimBlanks(GetTagValue(entry.record, QStringLiteral("信用保证种类")));
        if (kind != kCheckoutDiscountDeposit && kind != kGroupSettlementDeposit && kind != kGroupDiscountDeposit)
            continue;
        const std::optional<tavo::Money> credit = tavo::Money::Parse(GetTagValue(entry.record, QStringLiteral("信用金额")));
        if (credit && credited)
            credited = credited->plus(*credit);
    }
    return credited;
}

std::optional<tavo::Money> OwedAsItStands(const FolioAccount& account)
{
    // What a settlement credited pays the folio as money received does (a
    // discount, a group's signature): an earlier desk's counts as paid.
    const std::optional<tavo::Money> credited = SettlementCredits(account);
    const std::optional<tavo::Money> paid = credited ? credited->plus(account.received()) : std::nullopt;
    return paid ? account.charges().minus(*paid) : std::nullopt;
}

std::optional<tavo::Money> DueAsItStands(const FolioAccount& account, const QList<QStringList>& rows,
                                         const CheckoutProgress& progress)
{
    const std::optional<tavo::Money> due = OwedAsItStands(account);
    const std::optional<tavo::Money> fees = FeesToPost(rows, progress);
    std::optional<tavo::Money> owed = due && fees ? due->plus(*fees) : std::nullopt;
    // The discount the earlier 结账信息 granted is no more to be paid.
    if (owed && progress.finishing)
        owed = owed->minus(progress.finishing->discount);
    return owed;
}

std::optional<tavo::Money> PaymentStillToPost(const CheckoutProgress& progress)
{
    std::optional<tavo::Money> left = tavo::Money();
    if (!progress.payment)
        return left;
    for (const CheckoutCommit::Entry& entry : CheckoutCommit::PaymentEntries(*progress.payment, {}, {}, {}, {}, {})) {
        if (progress.entries.contains(entry.name) || entry.kind != int(ChargeKind::Deposit))
            continue;
        for (const QString& tag : {QStringLiteral("实收金额"), QStringLiteral("信用金额")}) {
            const QString text = GetTagValue(entry.text, tag);
            if (text.isEmpty())
                continue;
            const std::optional<tavo::Money> amount = tavo::Money::Parse(text);
            left = amount && left ? left->plus(*amount) : std::nullopt;
        }
    }
    return left;
}

QList<QStringList> RowsListedAgain(const CheckoutReading& reading, const QList<UnlistedGuest>& guests, bool tick,
                                   const QDateTime& now,
                                   const std::function<std::optional<QString>(const QStringList&)>& feeOf,
                                   const CheckoutProgress* progress)
{
    // A row of a room where no guest of the folio stands (the room the
    // guest moved out of, a move stopped before the register let go of it;
    // a row of no room) is no longer listed: a fee typed into it would be
    // charged for nobody. A row already done, or begun by this settlement,
    // stays.
    QList<QStringList> rows;
    for (const QStringList& row : reading.rows) {
        const QString room = row.value(kRoomCol);
        const bool stands = !room.isEmpty() && std::any_of(reading.guests.cbegin(), reading.guests.cend(),
                                                            [&room](const StandingGuest& guest) { return guest.room == room; });
        if (stands || IsReleased(row) || (progress && RowBegun(row, *progress)))
            rows.append(row);
    }
    QSet<QString> listed;
    for (const QStringList& row : rows)
        listed.insert(RowId(row));
    for (const UnlistedGuest& unlisted : guests) {
        for (const QStringList& standing : reading.standing) {
            if (standing.value(kRoomCol) != unlisted.guest.room)
                continue;
            const bool his = TrimBlanks(standing.value(kGuestCol)) == TrimBlanks(unlisted.guest.name);
            if (!his && IsBedRow(standing))
                continue;
            if (listed.contains(RowId(standing)))
                break;
            QStringList row = TickedForCheckout({standing}, now).constFirst();
            if (!tick)
                row[kTickCol].clear();
            row[kFeeCol] = feeOf ? feeOf(row).value_or(QString()) : QString();
            listed.insert(RowId(row));
            rows.append(row);
            break;
        }
    }
    return rows;
}

std::optional<tavo::Money> LateDepartureFees(const FolioAccount& before, const FolioAccount& now,
                                             const QList<QStringList>& rows, const CheckoutProgress& progress)
{
    QSet<QString> known;
    for (const ChargeEntry& entry : before.entries(ChargeKind::RoomFee))
        known.insert(entry.key);
    std::optional<tavo::Money> late = tavo::Money();
    for (const ChargeEntry& entry : now.entries(ChargeKind::RoomFee)) {
        if (known.contains(entry.key))
            continue;
        const bool ofRow = std::any_of(rows.cbegin(), rows.cend(), [&](const QStringList& row) {
            return IsTicked(row) && !IsReleased(row) && !progress.feeLines.contains(RowId(row)) &&
                   FeeOfDeparture(entry.record, row);
        });
        if (!ofRow)
            continue;
        const std::optional<tavo::Money> amount = tavo::Money::Parse(GetTagValue(entry.record, QStringLiteral("金额")));
        late = amount && late ? late->plus(*amount) : std::nullopt;
    }
    return late;
}

bool PaymentRecorded(const CheckoutProgress& progress)
{
    if (!progress.entries.isEmpty())
        return true;
    const QString deposits = ChargeItemName(ChargeKind::Deposit);
    const QString groups = ChargeItemName(ChargeKind::Group);
    for (const UnconfirmedWrites::Entry& entry : progress.keptEntries())
        if (entry.item == deposits || entry.item == groups)
            return true;
    return false;
}

}  // namespace hostra::folios
