#include "client/folios/rules/FolioRegister.h"

#include "client/common/rules/DecimalDigits.h"
#include "client/common/rules/FolioClaims.h"
#include "client/common/rules/QueryCondition.h"
#include "client/common/rules/RecordNumbering.h"
#include "client/folios/rules/ChargeLedger.h"
#include "client/folios/rules/FolioAccount.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/FolioViewRows.h"
#include "client/folios/rules/KeptRecords.h"
#include "client/frontdesk/rules/FolioNumber.h"
#include "client/frontdesk/rules/GuestBlock.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace hostra::folios {

QStringList SearchFolioRegister(ProtocolApi& api, const QString& text, const std::function<bool()>& stop,
                                bool* answered)
{
    const QString terms = tavo::SanitizeFieldText(text);
    // The hits come in one request; the window may have gone meanwhile.
    const CheckedList found = FindChecked(api, FolioRegisterDb(), kRegisterItem, terms, QString(), QString());
    if (answered)
        *answered = found.answered();
    QStringList hits;
    if (stop && stop())
        return hits;
    for (qsizetype n = 0; n < found.entries.size() && n < kFolioCheckLimit; ++n) {
        if (FolioNumber::valid(found.entries.at(n)))
            hits.append(found.entries.at(n));
    }
    return hits;
}

namespace {

using tavo::GetTagValue;
using tavo::ClientTag::GetTagNameAt;
using tavo::ClientTag::SetTagValue;

const QString kBasicInfo = QStringLiteral("基本信息");
const QString kBedBlockTags[] = {QStringLiteral("客人姓名"), QStringLiteral("散住"), QStringLiteral("付费客人"),
                                 QStringLiteral("证件号码")};

QString GuestSlot(int n) { return QStringLiteral("客人%1").arg(n, 2, 10, QLatin1Char('0')); }

bool HasNoElement(const QString& record) { return GetTagNameAt(record, 1).isEmpty(); }

// Keys are whole numbers of any length: the last one is the next less one
// ("" when there is none, or the next number is no number).
QString KeyBefore(const QString& next)
{
    bool digits = !next.isEmpty();
    for (const QChar c : next)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    return digits ? WithoutLeadingZeros(DecrementedDigits(next)) : QString();
}

}  // namespace

QString BedBlock(const QString& guest)
{
    QString block;
    for (const QString& tag : kBedBlockTags)
        block = SetTagValue(block, tag, GetTagValue(guest, tag));
    return block;
}

QString BedTag(const QString& bed)
{
    const double number = std::round(tavo::Val(bed));
    if (!(std::abs(number) < 1e15))
        return QString();
    const qint64 n = qint64(number);
    const QString digits = QString::number(n < 0 ? -n : n).rightJustified(2, QLatin1Char('0'));
    return QStringLiteral("床位") + (n < 0 ? QStringLiteral("-") : QString()) + digits;
}

bool FolioOccupied(const QString& record)
{
    for (int m = 1; m <= kFolioCheckLimit; ++m) {
        const QString tag = GetTagNameAt(record, m);
        if (tag.isEmpty())
            return false;
        if (tag != kBasicInfo && !tavo::TrimBlanks(GetTagValue(record, tag)).isEmpty())
            return true;
    }
    return false;
}

QStringList FolioRooms(const QString& record)
{
    QStringList rooms;
    for (int m = 1; m <= kFolioCheckLimit; ++m) {
        const QString tag = GetTagNameAt(record, m);
        if (tag.isEmpty())
            break;
        if (tag != kBasicInfo && !tavo::TrimBlanks(GetTagValue(record, tag)).isEmpty())
            rooms.append(tag);
    }
    return rooms;
}

WriteScope FolioRegisterScope()
{
    return {QStringLiteral("folio register"), QString()};
}

FolioRegister::FolioRegister(ProtocolApi& api, LoginState& login, ClockService& clock, UnconfirmedWrites* pending)
    : m_api(api), m_login(login), m_clock(clock), m_pending(pending)
{
}

CheckedRead FolioRegister::readFolio(const QString& folio)
{
    return ReadChecked(m_api, FolioRegisterDb(), kRegisterItem, folio);
}

GuardedWrite FolioRegister::changeFolio(const QString& folio, const QString& read, const RecordChange& change)
{
    return WriteGuarded(m_api, m_login, FolioRegisterDb(), kRegisterItem, folio, read, change);
}

int FolioRegister::EnterIntoOpenFolios(const QString& stay, const QString& room)
{
    return enterGuests(stay, room);
}

int FolioRegister::ReturnIntoOpenFolios(const QString& stay, const QString& room)
{
    return enterGuests(stay, room, true);
}

namespace {

// A complete guest of a stay as the register files them: under their folio,
// in their bed of the room.
struct RegisteredGuest {
    QString block, folio, bedTag;
    // A folio number and a bed the register can hold as tags.
    bool fits() const { return FolioNumber::valid(folio) && tavo::IsValidTagName(bedTag); }
};

// The complete guest of the stay's slot n, std::nullopt for none.
std::optional<RegisteredGuest> CompleteGuestAt(const QString& stay, int n)
{
    const QString guest = GetTagValue(stay, GuestSlot(n));
    if (tavo::TrimBlanks(guest).isEmpty() || testKrJbxxFail(guest) != 0)
        return std::nullopt;
    return RegisteredGuest{guest, tavo::TrimBlanks(GetTagValue(guest, QStringLiteral("结账号"))),
                           BedTag(GetTagValue(guest, QStringLiteral("床位")))};
}

}  // namespace

int FolioRegister::UpdateJzhByRmRec(const QString& stay, const QString& room)
{
    if (!tavo::IsValidTagName(room))
        return kRegisterUnfit;
    // The guests by folio, in stay order: a folio is made whole, with all of
    // them, by the one write that claims its number.
    QList<QPair<QString, QList<RegisteredGuest>>> byFolio;
    bool unfit = false;
    for (int n = 1; n <= 10; ++n) {
        const std::optional<RegisteredGuest> entry = CompleteGuestAt(stay, n);
        if (!entry)
            continue;
        if (!entry->fits()) {
            unfit = true;
            continue;
        }
        auto at = std::find_if(byFolio.begin(), byFolio.end(), [&](const auto& f) { return f.first == entry->folio; });
        if (at == byFolio.end())
            byFolio.append({entry->folio, {*entry}});
        else
            at->second.append(*entry);
    }
    bool failed = false;
    bool taken = false;
    for (const auto& [folio, guests] : byFolio) {
        // The guests entered under the room, made on what stands.
        const auto entered = [&](const QString& current) {
            QString record = current;
            for (const RegisteredGuest& guest : guests) {
                const QString bedBlock = BedBlock(guest.block);
                record = SetTagValue(record, room, SetTagValue(GetTagValue(record, room), guest.bedTag, bedBlock));
                if (tavo::Val(GetTagValue(bedBlock, QStringLiteral("付费客人"))) > 0 &&
                    tavo::TrimBlanks(GetTagValue(record, kBasicInfo)).isEmpty())
                    record = SetTagValue(record, kBasicInfo, bedBlock);
            }
            return record;
        };
        // What stands there is this check-in's own only when it holds one of
        // these guests in this room (a claim of an earlier click whose
        // answer was lost), or, holding no room, one of them as its 基本信息
        // (a take-back kept it open for money posted on it).
        const auto ours = [&](const QString& current) {
            const QString roomValue = GetTagValue(current, room);
            const QString basic = tavo::TrimBlanks(GetTagValue(current, kBasicInfo));
            const bool roomless = FolioRooms(current).isEmpty();
            return std::any_of(guests.cbegin(), guests.cend(), [&](const RegisteredGuest& guest) {
                const QString bedBlock = tavo::TrimBlanks(BedBlock(guest.block));
                return tavo::TrimBlanks(GetTagValue(roomValue, guest.bedTag)) == bedBlock ||
                       (roomless && !basic.isEmpty() && basic == bedBlock);
            });
        };
        // Never a folio made over a record that could not be read.
        CheckedRead read = readFolio(folio);
        if (read.outcome == ReadOutcome::Failed) {
            failed = true;
            continue;
        }
        if (read.outcome == ReadOutcome::Missing || tavo::TrimBlanks(read.value).isEmpty()) {
            // The number is claimed over the absent record: a folio another
            // desk made under it meanwhile is never written into.
            const ClaimResult claim =
                ClaimRecordKey(m_api, m_login, FolioRegisterDb(), kRegisterItem, folio, entered(QString()));
            if (claim == ClaimResult::Claimed)
                continue;
            if (claim != ClaimResult::Taken) {
                failed = true;
                continue;
            }
            read = readFolio(folio);
            if (read.outcome != ReadOutcome::Found || tavo::TrimBlanks(read.value).isEmpty()) {
                failed = true;
                continue;
            }
        }
        if (!ours(read.value)) {
            taken = true;
            continue;
        }
        const GuardedWrite write = changeFolio(folio, read.value, [&](const QString& current) -> std::optional<QString> {
            if (tavo::TrimBlanks(current).isEmpty() || !ours(current))
                return std::nullopt;
            return entered(current);
        });
        if (!write.written())
            failed = true;
    }
    return failed ? kRegisterFailed : taken ? kRegisterTaken : unfit ? kRegisterUnfit : kRegisterEntered;
}

int FolioRegister::enterGuests(const QString& stay, const QString& room, bool keepStanding)
{
    if (!tavo::IsValidTagName(room))
        return kRegisterUnfit;
    bool failed = false;
    bool unfit = false;
    bool closed = false;
    for (int n = 1; n <= 10; ++n) {
        const std::optional<RegisteredGuest> entry = CompleteGuestAt(stay, n);
        if (!entry)
            continue;
        const QString& guest = entry->block;
        const QString& folio = entry->folio;
        const QString& bedTag = entry->bedTag;
        if (!entry->fits()) {
            unfit = true;
            continue;
        }
        const CheckedRead read = readFolio(folio);
        if (read.outcome == ReadOutcome::Failed) {
            // Never start the folio afresh over a record that could not be read.
            failed = true;
            continue;
        }
        const QString bedBlock = BedBlock(guest);
        const GuardedWrite write =
            changeFolio(folio, read.outcome == ReadOutcome::Found ? read.value : QString(),
                        [&](const QString& current) -> std::optional<QString> {
                            // A folio settled meanwhile: its guest has left.
                            if (tavo::TrimBlanks(current).isEmpty())
                                return std::nullopt;
                            QString record = current;
                            if (keepStanding && !tavo::TrimBlanks(GetTagValue(GetTagValue(record, room), bedTag)).isEmpty())
                                return record;
                            const QString roomValue = SetTagValue(GetTagValue(record, room), bedTag, bedBlock);
                            record = SetTagValue(record, room, roomValue);
                            if (tavo::Val(GetTagValue(bedBlock, QStringLiteral("付费客人"))) > 0 &&
                                tavo::TrimBlanks(GetTagValue(record, kBasicInfo)).isEmpty())
                                record = SetTagValue(record, kBasicInfo, bedBlock);
                            return record;
                        });
        if (write.outcome == GuardedOutcome::Refused)
            closed = true;
        else if (write.outcome == GuardedOutcome::Failed)
            failed = true;
    }
    return failed ? kRegisterFailed : closed ? kRegisterClosed : unfit ? kRegisterUnfit : kRegisterEntered;
}

std::optional<QStringList> FolioRegister::postedOn(const QString& folio)
{
    // Under the folio's claim, so that no deposit or credit (each posted
    // under it) lands between this look and the write that decides on it:
    // the operation's own when it holds it, else one taken for the look.
    FolioClaims* const through = FolioClaims::WritingThrough(m_api);
    std::optional<FolioClaims> own;
    if (!(through && through->holds(folio) && !through->lost()) && !FolioClaims::HeldHere(m_login, folio)) {
        own.emplace(through ? through->direct() : m_api, m_login);
        if (own->take({folio}) != ClaimTake::Taken)
            return std::nullopt;
    }
    ProtocolApi& api = own ? own->api() : m_api;
    QStringList posted;
    for (int code = 0; code <= 6; ++code) {
        const QString item = ChargeItemName(*ChargeKindOf(code));
        const ChargeList list = LoadChargeList(api, folio, item);
        if (list.failed)
            return std::nullopt;
        for (const ChargeEntry& entry : list.entries)
            posted.append(EntryLabel(item, entry.record));
    }
    return posted;
}

bool FolioRegister::WithdrawGuests(const QString& stay, const QString& room, QList<FolioKeptOpen>* keptOpen)
{
    if (!tavo::IsValidTagName(room))
        return false;
    bool ok = true;
    for (int n = 1; n <= 10; ++n) {
        const std::optional<RegisteredGuest> entry = CompleteGuestAt(stay, n);
        if (!entry || !entry->fits())
            continue;
        const QString& guest = entry->block;
        const QString& folio = entry->folio;
        const QString& bedTag = entry->bedTag;
        const CheckedRead read = readFolio(folio);
        if (read.outcome == ReadOutcome::Failed) {
            ok = false;
            continue;
        }
        if (read.outcome == ReadOutcome::Missing)
            continue;
        const QString bedBlock = BedBlock(guest);
        const auto ours = [&bedBlock](const QString& entry) {
            return tavo::TrimBlanks(entry) == tavo::TrimBlanks(bedBlock);
        };
        // What else stands on the folio, looked at only when the take-back
        // would leave it with nothing: money posted meanwhile keeps it open.
        std::optional<QStringList> posted;
        bool unread = false;
        const GuardedWrite write = changeFolio(folio, read.value, [&](const QString& current) -> std::optional<QString> {
            QString record = current;
            const QString roomValue = GetTagValue(record, room);
            if (ours(GetTagValue(roomValue, bedTag))) {
                QString rest = SetTagValue(roomValue, bedTag, QString());
                if (tavo::TrimBlanks(rest).isEmpty())
                    rest.clear();
                record = SetTagValue(record, room, rest);
            }
            const QString kept = record;
            if (ours(GetTagValue(record, kBasicInfo)) && !FolioOccupied(record))
                record = SetTagValue(record, kBasicInfo, QString());
            if (!HasNoElement(record))
                return record;
            // Nothing left: the folio held only these guests, who never
            // stayed, unless something was posted on it since.
            if (!posted) {
                posted = postedOn(folio);
                unread = !posted;
            }
            if (unread)
                return std::nullopt;
            if (posted->isEmpty())
                return QString();
            // Kept open with its 基本信息 (his entry, when it had none), for
            // the clerk to register on it again or settle it.
            return HasNoElement(kept) ? SetTagValue(kept, kBasicInfo, bedBlock) : kept;
        });
        ok = ok && write.written() && !unread;
        if (write.written() && posted && !posted->isEmpty() && keptOpen &&
            std::none_of(keptOpen->cbegin(), keptOpen->cend(), [&folio](const FolioKeptOpen& k) { return k.folio == folio; }))
            keptOpen->append({folio, *posted});
    }
    return ok;
}

bool FolioRegister::DelRmFromJzh(const QString& folio, const QString& room)
{
    if (!FolioNumber::valid(folio) || !tavo::IsValidTagName(room))
        return false;
    const CheckedRead read = readFolio(folio);
    if (read.outcome == ReadOutcome::Failed)
        return false;
    // Out of the register: closed by an earlier run of the caller whose
    // listing may not have gone through, which is settled now.
    if (read.outcome == ReadOutcome::Missing || tavo::TrimBlanks(read.value).isEmpty())
        return settleKeptListing(folio);
    // A room already out of the folio: done, without another snapshot.
    if (!read.value.contains(tavo::OpenTag(room)))
        return true;
    if (snapshotOnce(folio, read.value).isEmpty())
        return false;
    return storeOrClose(folio, read.value,
                        [&room](const QString& current) -> std::optional<QString> {
                            return SetTagValue(current, room, QString());
                        });
}

bool FolioRegister::DelKrFromJzh(const QString& folio, const QString& room, const QString& bed)
{
    const QString bedTag = BedTag(bed);
    if (!FolioNumber::valid(folio) || !tavo::IsValidTagName(room) || !tavo::IsValidTagName(bedTag))
        return false;
    const CheckedRead read = readFolio(folio);
    if (read.outcome == ReadOutcome::Failed)
        return false;
    if (read.outcome == ReadOutcome::Missing || read.value.isEmpty())
        return settleKeptListing(folio);
    // A bed that is not there leaves the room's other beds, whose guests stay.
    if (GetTagValue(GetTagValue(read.value, room), bedTag).isEmpty())
        return true;
    if (snapshotOnce(folio, read.value).isEmpty())
        return false;
    return storeOrClose(folio, read.value, [&](const QString& current) -> std::optional<QString> {
        const QString roomValue = GetTagValue(current, room);
        if (GetTagValue(roomValue, bedTag).isEmpty())
            return current;
        QString rest = SetTagValue(roomValue, bedTag, QString());
        // Line breaks alone are no bed: the room goes with its last one.
        if (tavo::TrimBlanks(rest).isEmpty())
            rest.clear();
        return SetTagValue(current, room, rest);
    });
}

bool FolioRegister::storeOrClose(const QString& folio, const QString& read, const RecordChange& change)
{
    const GuardedWrite write = changeFolio(folio, read, [&](const QString& current) -> std::optional<QString> {
        // A folio closed meanwhile stays closed.
        if (tavo::TrimBlanks(current).isEmpty())
            return std::nullopt;
        const std::optional<QString> record = change(current);
        // Nothing left: the record goes (the store deletes a record written
        // empty) and the folio is listed as closed below, never vanishing
        // without a trace.
        if (record && HasNoElement(*record))
            return QString();
        return record;
    });
    if (write.outcome == GuardedOutcome::Refused)
        return true;
    if (!write.written())
        return false;
    return !tavo::TrimBlanks(write.value).isEmpty() || !listClosed(folio, m_clock.today()).isEmpty();
}

QString FolioRegister::listClosed(const QString& folio, const QDate& day)
{
    const QString closed = ClosedFolioDb(day);
    m_api.CreateDatabase(closed);
    m_api.CreateItem(closed, kRegisterItem, QString());
    const NumberClaim claim = ClaimNextRecordNo(m_api, m_login, closed, kRegisterItem, folio, m_pending);
    return claim.claimed() ? claim.key : QString();
}

bool FolioRegister::settleKeptListing(const QString& folio)
{
    if (!m_pending)
        return true;
    for (const UnconfirmedWrites::Entry& kept : m_pending->entries()) {
        if (kept.item != kRegisterItem || !kept.sentIs(folio))
            continue;
        // Found standing it is the listing; found absent it is made afresh.
        const UnconfirmedWrites::Entry listing = kept;
        return ClaimNextRecordNo(m_api, m_login, listing.database, kRegisterItem, folio, m_pending).claimed();
    }
    return true;
}

QString FolioRegister::saveHistory(const QString& folio, const QString& item, const QString* room,
                                   const QString& text, const QString* next)
{
    const QString db = FolioChargeDb(folio);
    if (db.isEmpty())
        return QString();
    m_api.CreateItem(db, item, QString());
    const QString stamp = m_clock.now().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    const auto valueOf = [&](const QString& key) {
        QString record = SetTagValue(text, QStringLiteral("序号"), key);
        if (room)
            record = SetTagValue(record, QStringLiteral("房间号"), *room);
        return SetTagValue(record, QStringLiteral("日期时间"), stamp);
    };
    // A record of the item an earlier run could not settle is settled first:
    // the same record found standing is this one, never written twice;
    // another found standing stays.
    const KeptClaimIsThisSave same = [&](const QString& stored) {
        return SameRecordBut(stored, valueOf(QString()), {QStringLiteral("序号"), QStringLiteral("日期时间")});
    };
    const NumberClaim claim = next ? ClaimRecordNoFrom(m_api, m_login, db, item, *next, valueOf, nullptr, m_pending, same)
                                   : ClaimNextRecordNo(m_api, m_login, db, item, valueOf, nullptr, m_pending, same);
    return claim.claimed() ? claim.key : QString();
}

QString FolioRegister::SaveJzhLsRec(const QString& folio, const QString& text)
{
    return saveHistory(folio, kSnapshotItem, nullptr, text);
}

QString FolioRegister::snapshotOnce(const QString& folio, const QString& text)
{
    const QString db = FolioChargeDb(folio);
    if (db.isEmpty())
        return QString();
    // A snapshot an earlier run could not settle is settled first: it is
    // this one when it holds the same state.
    if (m_pending) {
        const QList<UnconfirmedWrites::Entry> kept = m_pending->entries();
        for (const UnconfirmedWrites::Entry& entry : kept) {
            if (entry.database != db || entry.item != kSnapshotItem)
                continue;
            const std::optional<WriteSettlement> settled = m_pending->settle(m_api, db, kSnapshotItem, entry.key);
            if (settled && settled->state == WriteState::Unknown)
                return QString();
            if (!settled || !settled->written())
                continue;
            // Judged on the snapshot as it stands: the same state, whenever it was taken.
            const QString same = SetTagValue(SetTagValue(text, QStringLiteral("序号"), entry.key),
                                             QStringLiteral("日期时间"),
                                             GetTagValue(settled->current, QStringLiteral("日期时间")));
            if (tavo::SameRecordValue(same, settled->current))
                return entry.key;
        }
    }
    // The number found here is the one the snapshot is claimed from.
    const QString next = GetNextRecordNo(m_api, db, kSnapshotItem);
    const QString lastKey = KeyBefore(next);
    // An unread last snapshot decides nothing: one too many is kept rather
    // than one lost.
    if (!lastKey.isEmpty()) {
        const CheckedRead last = ReadChecked(m_api, db, kSnapshotItem, lastKey);
        if (last.outcome == ReadOutcome::Found) {
            const QString key = GetTagValue(last.value, QStringLiteral("序号"));
            const QString same = SetTagValue(SetTagValue(text, QStringLiteral("序号"), key),
                                             QStringLiteral("日期时间"), GetTagValue(last.value, QStringLiteral("日期时间")));
            if (!key.isEmpty() && tavo::SameRecordValue(same, last.value))
                return key;
        }
    }
    return saveHistory(folio, kSnapshotItem, nullptr, text, &next);
}

QString FolioRegister::SaveJzhJzRec(const QString& folio, const QString& text)
{
    return saveHistory(folio, kSettlementItem, nullptr, text);
}

QString FolioRegister::SaveRmLsToJzh(const QString& folio, const QString& room, const QString& text)
{
    return saveHistory(folio, kRoomStayItem, &room, text);
}

CheckedRead FolioRegister::LoadJzhLastRec(const QString& folio, const QString& item)
{
    const QString db = FolioChargeDb(folio);
    if (db.isEmpty() || !tavo::IsValidTagName(item))
        return {ReadOutcome::Missing, {}};
    // The numbering as GetNextRecordNo finds it (a database made here holds
    // nothing), judged by its answer: a search that got none is no history
    // without records, which would make a closed folio pass for one never
    // used.
    if (m_api.CreateDatabase(db) == 0) {
        m_api.CreateItem(db, item, QString());
        return {ReadOutcome::Missing, {}};
    }
    const CheckedList highest = QueryChecked(m_api, db, item, NextRecordNoCondition());
    if (!highest.answered())
        return {};
    if (highest.entries.isEmpty())
        return {ReadOutcome::Missing, {}};
    const QString last = KeyBefore(NextRecordNoAfter(highest.entries.first()).value_or(QString()));
    if (last.isEmpty())
        return {ReadOutcome::Missing, {}};
    return ReadChecked(m_api, db, item, last);
}

QStringList FolioRegister::LoadJzhQd(bool* answered)
{
    const CheckedRead read = ReadChecked(m_api, FolioRegisterDb(), QString(), kRegisterItem);
    if (answered)
        *answered = read.outcome != ReadOutcome::Failed;
    QStringList folios;
    if (read.outcome != ReadOutcome::Found)
        return folios;
    for (const auto& [folio, record] : RecordsOf(read.value)) {
        if (folios.size() >= kFolioListLimit)
            break;
        folios.append(folio);
    }
    return folios;
}

bool FolioRegister::DelJzh(const QString& folio)
{
    const FolioClosing::Outcome outcome = CloseJzh(folio).outcome;
    return outcome == FolioClosing::Outcome::Closed || outcome == FolioClosing::Outcome::Gone;
}

FolioClosing FolioRegister::CloseJzh(const QString& folio, const std::function<bool(const QString& record)>& mayClose,
                                     const std::optional<SentClosing>& sent)
{
    if (!FolioNumber::valid(folio))
        return {};
    // Not judged yet, the earlier closing stays unconfirmed.
    const FolioClosing unjudged = sent ? FolioClosing{FolioClosing::Outcome::Failed, sent->record, {}, sent->day, true}
                                       : FolioClosing{};
    const CheckedRead read = readFolio(folio);
    if (read.outcome == ReadOutcome::Failed)
        return unjudged;
    if (read.outcome == ReadOutcome::Missing || tavo::TrimBlanks(read.value).isEmpty()) {
        if (!sent)
            return {FolioClosing::Outcome::Gone, {}, {}};
        // Taken out by the caller's own closing, which never got to list it.
        const QString key = ListClosedOnce(folio, sent->day);
        if (key.isEmpty())
            return unjudged;
        return {FolioClosing::Outcome::Closed, sent->record, key, sent->day};
    }
    if (mayClose && !mayClose(read.value))
        return {FolioClosing::Outcome::Kept, read.value, {}};
    if (snapshotOnce(folio, read.value).isEmpty())
        return {};
    return closeFolio(folio, read.value, mayClose);
}

FolioClosing FolioRegister::closeFolio(const QString& folio, const QString& read,
                                       const std::function<bool(const QString& record)>& mayClose)
{
    // Out of the register in one write that answers what it took out: a
    // folio changed at another desk since it was read is put back.
    const GuardedWrite write = changeFolio(folio, read, [&](const QString& current) -> std::optional<QString> {
        if (tavo::TrimBlanks(current).isEmpty() || (mayClose && !mayClose(current)))
            return std::nullopt;
        return QString();
    });
    const QDate day = m_clock.today();
    // The write may have taken the folio out without its answer coming back;
    // one the server refused for sure left it open.
    const FolioClosing unconfirmed{FolioClosing::Outcome::Failed, read, {}, day, true};
    if (write.outcome == GuardedOutcome::Failed)
        return write.unknown ? unconfirmed : FolioClosing{};
    if (write.outcome == GuardedOutcome::Refused) {
        // Closed at another desk meanwhile (listed there), or given a room.
        if (tavo::TrimBlanks(write.value).isEmpty())
            return {FolioClosing::Outcome::Gone, {}, {}};
        return {FolioClosing::Outcome::Kept, write.value, {}};
    }
    const QString key = listClosed(folio, day);
    if (key.isEmpty())
        return unconfirmed;
    return {FolioClosing::Outcome::Closed, read, key, day};
}

QString FolioRegister::ListClosedOnce(const QString& folio, const QDate& day)
{
    if (!FolioNumber::valid(folio))
        return QString();
    const QDate listDay = day.isValid() ? day : m_clock.today();
    const CheckedRead listed = ReadChecked(m_api, ClosedFolioDb(listDay), QString(), kRegisterItem);
    if (listed.outcome == ReadOutcome::Failed)
        return QString();
    if (listed.outcome == ReadOutcome::Found) {
        for (const auto& [key, value] : RecordsOf(listed.value)) {
            if (tavo::TrimBlanks(value) != folio)
                continue;
            // A listing of it kept unconfirmed is settled: it stands.
            if (m_pending) {
                const QList<UnconfirmedWrites::Entry> kept = m_pending->entries();
                for (const UnconfirmedWrites::Entry& entry : kept)
                    if (entry.database == ClosedFolioDb(listDay) && entry.item == kRegisterItem &&
                        entry.sentIs(folio))
                        m_pending->drop(entry.database, entry.item, entry.key);
            }
            return key;
        }
    }
    return listClosed(folio, listDay);
}

bool FolioRegister::ReopenJzh(const QString& folio, const QString& record, const QString& closedKey,
                              const QDate& listedOn)
{
    if (!FolioNumber::valid(folio) || tavo::TrimBlanks(record).isEmpty())
        return false;
    const CheckedRead read = readFolio(folio);
    if (read.outcome != ReadOutcome::Missing)
        return false;
    const GuardedWrite write = changeFolio(folio, QString(), [&](const QString& current) -> std::optional<QString> {
        if (!tavo::TrimBlanks(current).isEmpty())
            return std::nullopt;
        return record;
    });
    if (!write.written())
        return false;
    return closedKey.isEmpty() ||
           DeleteChecked(m_api, ClosedFolioDb(listedOn.isValid() ? listedOn : m_clock.today()), kRegisterItem, closedKey);
}

bool FolioRegister::Jzhjc()
{
    bool ok = true;
    // The closings an earlier check could not settle, first: one that went
    // through is listed now; one that did not leaves the folio to this check.
    if (m_pending) {
        const QList<UnconfirmedWrites::Entry> kept = m_pending->entries();
        for (const UnconfirmedWrites::Entry& closing : kept) {
            if (closing.database != FolioRegisterDb() || closing.item != kRegisterItem ||
                closing.operation != KeptOperation::Delete)
                continue;
            const std::optional<WriteSettlement> settled =
                m_pending->settle(m_api, closing.database, closing.item, closing.key);
            if (!settled || settled->state == WriteState::Unknown) {
                ok = false;
                continue;
            }
            if (settled->written() && ListClosedOnce(closing.key).isEmpty()) {
                m_pending->keepAgain(closing);
                ok = false;
            }
        }
    }
    // The register read whole, once: a listing that failed is told, never
    // taken for an empty register.
    const CheckedRead all = ReadChecked(m_api, FolioRegisterDb(), QString(), kRegisterItem);
    if (all.outcome == ReadOutcome::Failed)
        return false;
    if (all.outcome == ReadOutcome::Missing)
        return ok;
    int checked = 0;
    const auto empty = [](const QString& record) { return !FolioOccupied(record); };
    for (const auto& [folio, record] : RecordsOf(all.value)) {
        if (++checked > kFolioCheckLimit)
            break;
        if (FolioOccupied(record))
            continue;
        // Read again right before closing: a room entered meanwhile keeps it
        // open, up to the closing write itself.
        const CheckedRead fresh = readFolio(folio);
        if (fresh.outcome == ReadOutcome::Failed) {
            ok = false;
            continue;
        }
        if (fresh.outcome == ReadOutcome::Missing || FolioOccupied(fresh.value))
            continue;
        if (snapshotOnce(folio, fresh.value).isEmpty()) {
            ok = false;
            continue;
        }
        FolioClosing closing = closeFolio(folio, fresh.value, empty);
        // A closing that may have gone through unseen is judged once more
        // now: a later run would no longer find the folio to list it.
        if (closing.unconfirmed)
            closing = CloseJzh(folio, empty, SentClosing{closing.record, closing.listedOn});
        if (closing.outcome == FolioClosing::Outcome::Failed)
            ok = false;
        // Still not known whether it went through: kept for the next check.
        if (closing.unconfirmed && m_pending)
            m_pending->keep({FolioRegisterDb(), kRegisterItem, folio, QString(), closing.record});
    }
    return ok;
}

int FrontdeskFolioRegister::UpdateJzhByRmRec(const QString& stay, const QString& room)
{
    return registerOps().UpdateJzhByRmRec(stay, room);
}

bool FrontdeskFolioRegister::DelRmFromJzh(const QString& folio, const QString& room)
{
    return registerOps().DelRmFromJzh(folio, room);
}

int FrontdeskFolioRegister::EnterIntoOpenFolios(const QString& stay, const QString& room)
{
    return registerOps().EnterIntoOpenFolios(stay, room);
}

int FrontdeskFolioRegister::ReturnIntoOpenFolios(const QString& stay, const QString& room)
{
    return registerOps().ReturnIntoOpenFolios(stay, room);
}

bool FrontdeskFolioRegister::WithdrawGuests(const QString& stay, const QString& room, QList<FolioKeptOpen>* keptOpen)
{
    return registerOps().WithdrawGuests(stay, room, keptOpen);
}

QStringList FrontdeskFolioRegister::LoadJzhQd(bool* answered)
{
    return registerOps().LoadJzhQd(answered);
}

ProtocolApi* FrontdeskFolioRegister::UseProtocol(ProtocolApi* protocol)
{
    return std::exchange(m_api, protocol);
}

std::optional<QStringList> FrontdeskFolioRegister::FolioRoomsNow(const QString& folio)
{
    const CheckedRead read = ReadChecked(api(), FolioRegisterDb(), kRegisterItem, folio);
    if (read.outcome == ReadOutcome::Failed)
        return std::nullopt;
    return read.outcome == ReadOutcome::Found ? FolioRooms(read.value) : QStringList();
}

FolioListing FrontdeskFolioRegister::FolioGuestsNow(const QString& folio)
{
    return FolioListingOf(ReadChecked(api(), FolioRegisterDb(), kRegisterItem, folio));
}

QMap<QString, FolioListing> FrontdeskFolioRegister::FolioGuestsOf(const QStringList& folios)
{
    // A few folios are read one by one; more, with the register whole.
    constexpr qsizetype kFewFolios = 4;
    QStringList asked;
    for (const QString& folio : folios)
        if (!asked.contains(folio))
            asked.append(folio);
    if (asked.size() <= kFewFolios)
        return FolioRegisterApi::FolioGuestsOf(asked);
    QMap<QString, FolioListing> listings;
    const CheckedRead all = ReadChecked(api(), FolioRegisterDb(), QString(), kRegisterItem);
    QMap<QString, QString> records;
    if (all.outcome == ReadOutcome::Found)
        for (const auto& [folio, record] : RecordsOf(all.value))
            records.insert(folio, record);
    for (const QString& folio : asked) {
        // Not answered: nothing is known of any; not there: not open.
        if (!all.answered())
            listings.insert(folio, FolioListingOf(CheckedRead{ReadOutcome::Failed, QString()}));
        else if (!records.contains(folio))
            listings.insert(folio, FolioListingOf(CheckedRead{ReadOutcome::Missing, QString()}));
        else
            listings.insert(folio, FolioListingOf(CheckedRead{ReadOutcome::Found, records.value(folio)}));
    }
    return listings;
}

FolioListing FrontdeskFolioRegister::FolioListingOf(const CheckedRead& read)
{
    FolioListing listing;
    listing.answered = read.answered();
    if (read.outcome != ReadOutcome::Found)
        return listing;
    for (const QString& room : FolioRooms(read.value)) {
        const QString beds = GetTagValue(read.value, room);
        QStringList& names = listing.rooms[room];
        for (int m = 1; m <= kFolioCheckLimit; ++m) {
            const QString bed = GetTagNameAt(beds, m);
            if (bed.isEmpty())
                break;
            const QString name = tavo::TrimBlanks(GetTagValue(GetTagValue(beds, bed), QStringLiteral("客人姓名")));
            if (!name.isEmpty())
                names.append(name);
        }
    }
    return listing;
}

FolioStanding FrontdeskFolioRegister::FolioStatus(const QString& folio)
{
    switch (LoadFolioViewSource(api(), folio).source) {
    case FolioSource::Register:
        return FolioStanding::Open;
    case FolioSource::Snapshot:
        return FolioStanding::Closed;
    case FolioSource::Failed:
        return FolioStanding::Unknown;
    case FolioSource::None:
        break;
    }
    return FolioStanding::Unused;
}

}  // namespace hostra::folios
