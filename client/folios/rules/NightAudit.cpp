#include "client/folios/rules/NightAudit.h"

#include "client/common/rules/FolioClaims.h"
#include "client/common/rules/GuardedWrite.h"
#include "client/common/rules/ReadChecked.h"
#include "client/core/ParameterSet.h"
#include "client/folios/rules/ChargeEntries.h"
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/folios/rules/PostingChecks.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QPair>
#include <QTime>

#include <optional>

namespace hostra::folios {

namespace {

using tavo::GetTagValue;
using tavo::TrimBlanks;
using tavo::ClientTag::SetTagValue;

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kStampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString kSettledTag = QStringLiteral("结算日期");
const QString kFolioTag = QStringLiteral("结账号");
const QString kGuestTag = QStringLiteral("客人姓名");
const QString kIdTag = QStringLiteral("证件号码");
const QString kFeeSuffix = QStringLiteral("房费");
const QString kEmptyRoom = QStringLiteral("空房");

const char16_t* const kStepTexts[] = {
    u"",
    u"1:结算房费：",
    u"2:检查结账号",
    u"3:次日离店客人检查",
    u"4:计算常客积分",
    u"5:预订检查处理",
    u"6:数据检查校对",
    u"7:统计每日指标",
    u"8:自动延住",
    u"9:数据备份",
};

QString GuestSlot(int n) { return QStringLiteral("客人%1").arg(n, 2, 10, QLatin1Char('0')); }

QDate ParseDate(const QString& text)
{
    const QString trimmed = TrimBlanks(text);
    for (const QString& format : {kDateFormat, QStringLiteral("yyyy-M-d")}) {
        const QDate date = QDate::fromString(trimmed, format);
        if (date.isValid())
            return date;
    }
    return QDate();
}

// When the stay began: 入住日期 and 入住时间 (a time that is no time counts as
// the day's start); invalid without a date.
QDateTime ArrivalTime(const QString& block)
{
    const QDate day = ParseDate(GetTagValue(block, QStringLiteral("入住日期")));
    if (!day.isValid())
        return QDateTime();
    const QTime time = QTime::fromString(NormalisedClock(GetTagValue(block, QStringLiteral("入住时间"))),
                                         QStringLiteral("HH:mm"));
    return QDateTime(day, time.isValid() ? time : QTime(0, 0));
}

// When an entry was posted: its 日期 and 时间 ("HH:mm:ss" or "HH:mm"); invalid
// without a date, and the day's start for a time that is no time.
QDateTime EntryTime(const QString& entry)
{
    const QDate day = ParseDate(GetTagValue(entry, QStringLiteral("日期")));
    if (!day.isValid())
        return QDateTime();
    const QString text = TrimBlanks(GetTagValue(entry, QStringLiteral("时间")));
    QTime time = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        time = QTime::fromString(text, QStringLiteral("HH:mm"));
    return QDateTime(day, time.isValid() ? time : QTime(0, 0));
}

// A guest's night as one run bills it: folio, guest, ID and fee name; "" for
// a guest without an ID number, who cannot be told from another of the
// name in another room.
QString NightKey(const QString& block, const QString& feeName)
{
    const QString id = TrimBlanks(GetTagValue(block, QStringLiteral("证件号码")));
    if (id.isEmpty())
        return QString();
    return QStringList{TrimBlanks(GetTagValue(block, QStringLiteral("结账号"))),
                       TrimBlanks(GetTagValue(block, QStringLiteral("客人姓名"))),
                       TrimBlanks(GetTagValue(block, QStringLiteral("证件种类"))), id, feeName}
        .join(QLatin1Char('|'));
}

// A guest's folio, room and name as the entries name them.
QString GuestKey(const QString& block, const QString& room)
{
    return TrimBlanks(GetTagValue(block, QStringLiteral("结账号"))) + QLatin1Char('|') + room + QLatin1Char('|') +
           TrimBlanks(tavo::SanitizeFieldText(GetTagValue(block, QStringLiteral("客人姓名"))));
}

// The folios of the stay's guests, in the order met.
QStringList StayFolios(const QString& stay)
{
    QStringList folios;
    for (int n = 1; n <= 10; ++n) {
        const QString folio = TrimBlanks(GetTagValue(GetTagValue(stay, GuestSlot(n)), kFolioTag));
        if (!folio.isEmpty() && !folios.contains(folio))
            folios.append(folio);
    }
    return folios;
}

}  // namespace

QString AuditMarkerDb() { return ParaTexts().Text(QStringLiteral("KzxxLj")) + QStringLiteral("ysbj.rvl"); }

UnconfirmedWrites& ProgramAuditWrites()
{
    static UnconfirmedWrites kept(WriteScope{QStringLiteral("night audit"), QString()});
    return kept;
}

QString NightAudit::AuditDate(const QDateTime& now)
{
    const bool evening = now.time().toString(QStringLiteral("HH:mm:ss")) > QStringLiteral("18:00:00");
    return (evening ? now.date().addDays(1) : now.date()).toString(kDateFormat);
}

QString NightAudit::StampedLine(const QDateTime& now, const QString& text)
{
    return now.toString(QStringLiteral("MM-dd-yyyy HH:mm:ss")) + text;
}

NightAudit::NightAudit(ProtocolApi& api, NightAuditSetup setup, LoginState& login, ClockService& clock,
                       JournalBacklog& backlog, UnconfirmedWrites& kept)
    : m_api(api),
      m_setup(std::move(setup)),
      m_login(login),
      m_clock(clock),
      m_ledger(api, login, clock, backlog),
      m_kept(kept)
{
}

void NightAudit::AddAuditLine(int indent, const QString& text)
{
    const QString line = QString(qMax(indent, 0), QLatin1Char(' ')) + text;
    m_log.append(line);
    if (lineAdded)
        lineAdded(line);
}

int NightAudit::RunStep()
{
    if (m_step.isEmpty())
        return -1;
    const int step = m_step.toInt();
    if (step == 0) {
        AddAuditLine(0, StampedLine(m_clock.now(), QStringLiteral("夜审开始：")));
        AddAuditLine(0, QString());
        claimMarker();
    } else if (step < kLastStep) {
        AddAuditLine(2, QString::fromUtf16(kStepTexts[step]));
        AddAuditLine(0, QString());
        if (step == 1 && !m_yielded && !m_setup.billableRead)
            AddAuditLine(2, kBillableUnread);
        else if (step == 1 && !m_yielded) {
            // The journal copies an earlier run (or posting) kept are written
            // first, each once its entry is found standing.
            if (!m_ledger.WriteKeptCopies())
                AddAuditLine(2, QStringLiteral("保留的日记账记录写入失败，以后再写"));
            SelectBillableRooms();
        }
        if (step == 2 && !m_yielded && !FolioRegister(m_api, m_login, m_clock, &m_kept).Jzhjc())
            AddAuditLine(4, QStringLiteral("检查结账号失败，没有房间的结账号可能没有关闭"));
    } else {
        // Ended before the end lines, so that a marker left running says so
        // among them.
        finishMarker();
        AddAuditLine(0, QString());
        // A run that left rooms unbilled does not end as if all went well.
        if (m_roomsUnread)
            AddAuditLine(0, kAuditRoomsUnread);
        if (!m_unbilled.isEmpty())
            AddAuditLine(0, kAuditIncomplete + m_unbilled.join(QLatin1Char(',')));
        const QString end = BilledNoRoom() ? kAuditUnbilledEnd : QStringLiteral("夜审结束！");
        AddAuditLine(0, StampedLine(m_clock.now(), end) + QStringLiteral("\r\n"));
        AddAuditLine(0, QString());
    }
    m_step = step < kLastStep ? QString::number(step + 1) : QString();
    return step;
}

QString NightAudit::markerValue(const QString& state) const
{
    QString value;
    value = SetTagValue(value, QStringLiteral("经手人"), tavo::SanitizeFieldText(m_setup.handler));
    value = SetTagValue(value, QStringLiteral("工作站"), tavo::SanitizeFieldText(m_setup.workstation));
    value = SetTagValue(value, QStringLiteral("开始时间"), m_markerStart);
    value = SetTagValue(value, QStringLiteral("状态"), state);
    return value;
}

void NightAudit::claimMarker()
{
    const QString db = AuditMarkerDb();
    // A record write into a missing database is refused.
    m_api.CreateDatabase(db);
    m_api.CreateItem(db, kAuditMarkerItem, QString());
    m_markerStart = m_clock.now().toString(kStampFormat);
    const QString mine = markerValue(kAuditRunning);
    const QDateTime now = m_clock.now();
    // An earlier audit of this program whose end could not be settled is
    // settled first: its marker found still running is its own, not another
    // workstation's.
    // (Its digest: the marker it could not end, as the keeper holds it.)
    std::optional<QString> ownEarlier;
    if (const std::optional<UnconfirmedWrites::Entry> kept = m_kept.find(db, kAuditMarkerItem, m_setup.date)) {
        const std::optional<WriteSettlement> settled = m_kept.settle(m_api, db, kAuditMarkerItem, m_setup.date);
        if (settled && settled->state == WriteState::NotWritten && kept->beforeRead())
            ownEarlier = kept->before;
    }
    // Another audit of the date started less than the hold ago and not ended.
    const auto runningElsewhere = [&now, &ownEarlier](const QString& value) {
        if (ownEarlier && ValueDigest(value) == *ownEarlier)
            return false;
        const QDateTime started =
            QDateTime::fromString(TrimBlanks(GetTagValue(value, QStringLiteral("开始时间"))), kStampFormat);
        return TrimBlanks(GetTagValue(value, QStringLiteral("状态"))) == kAuditRunning && started.isValid() &&
               started.secsTo(now) < kAuditMarkerHoldSecs;
    };
    // Written over the value judged only: two audits starting together
    // cannot both hold it, and a lost answer is settled by reading it back.
    const CheckedRead read = ReadChecked(m_api, db, kAuditMarkerItem, m_setup.date);
    GuardedWrite claim;
    if (read.outcome != ReadOutcome::Failed)
        claim = WriteGuarded(m_api, m_login, db, kAuditMarkerItem, m_setup.date,
                             read.outcome == ReadOutcome::Found ? read.value : QString(),
                             [&](const QString& current) -> std::optional<QString> {
                                 if (runningElsewhere(current))
                                     return std::nullopt;
                                 return mine;
                             });
    switch (claim.outcome) {
    case GuardedOutcome::Written:
        m_markerHeld = true;
        return;
    case GuardedOutcome::Refused:
        m_yielded = true;
        AddAuditLine(2, kAuditElsewhere);
        return;
    case GuardedOutcome::Failed:
        // The write may have landed unconfirmed: the end sets it done where
        // this audit's value stands, and leaves any other alone.
        m_markerUnsure = true;
        break;
    }
    // Not held: the folio check still keeps every night from being billed
    // twice, and the next audit writes the marker.
    AddAuditLine(2, QStringLiteral("夜审标记保存失败"));
}

void NightAudit::finishMarker()
{
    if (!m_markerHeld && !m_markerUnsure)
        return;
    // Ended only where this audit's marker still stands (one that ran past
    // the hold may have been taken over).
    const QString db = AuditMarkerDb();
    const QString mine = markerValue(kAuditRunning);
    const GuardedWrite end = WriteGuarded(m_api, m_login, db, kAuditMarkerItem, m_setup.date, mine,
                                          [&](const QString& current) -> std::optional<QString> {
                                              if (!SameRecordValue(current, mine))
                                                  return std::nullopt;
                                              return markerValue(kAuditDone);
                                          });
    if (end.outcome != GuardedOutcome::Failed)
        return;
    // Still running, or ended unseen: the next audit of the date settles it
    // first, and takes a marker still running with this value for its own.
    m_kept.keep({db, kAuditMarkerItem, m_setup.date, markerValue(kAuditDone), mine});
    AddAuditLine(2, QStringLiteral("夜审标记保存失败"));
}

void NightAudit::SelectBillableRooms()
{
    QString billable;
    for (const QString& status : m_setup.billableStatuses)
        billable += QLatin1Char(',') + status;
    const CheckedRead rooms = ReadChecked(m_api, RoomDatabase(), QString(), kRoomItem);
    if (rooms.outcome == ReadOutcome::Failed) {
        AddAuditLine(2, QStringLiteral("读取客房数据失败，房费没有结算"));
        m_roomsUnread = true;
    }
    if (rooms.outcome != ReadOutcome::Found)
        return;
    readClaimsAtStart();
    // Every room of the item whose status is billable, in the order it holds
    // them.
    QStringList billed;
    for (const auto& [room, record] : RecordsOf(rooms.value)) {
        QString status = TrimBlanks(GetTagValue(record, kRoomStatusTag));
        if (status.isEmpty())
            status = kEmptyRoom;
        if (billable.contains(status))
            billed.append(room);
    }
    // Their stays read as every decider reads one: every stay first, then
    // each of their guests' folios once. A guest his folio does not name in
    // that room (a dead desk's late write) is taken out and logged, never
    // billed there.
    FrontdeskFolioRegister folios(&m_api);
    const QMap<QString, CheckedRead> stays = RoomStayService(m_api, m_login).ReadStaysOfFolios(billed, folios);
    // A room a desk is working on is tried again at the end.
    QStringList deferred;
    for (const QString& room : billed) {
        if (settleRoom(room, false, stays.value(room)) == RoomOutcome::Deferred)
            deferred.append(room);
        m_api.YieldEvents();
    }
    for (const QString& room : deferred) {
        settleRoom(room, true);
        m_api.YieldEvents();
    }
}

void NightAudit::SettleRoomFee(const QString& room) { settleRoom(room, true); }

void NightAudit::unbilled(const QString& room)
{
    if (!m_unbilled.contains(room))
        m_unbilled.append(room);
}

std::optional<QStringList> NightAudit::claimedFolios(const QString& stay)
{
    const QStringList folios = StayFolios(stay);
    if (folios.isEmpty())
        return QStringList();
    const CheckedRead claims = ReadChecked(m_api, FolioClaimDb(), QString(), kFolioClaimItem);
    if (claims.outcome == ReadOutcome::Failed)
        return std::nullopt;
    QStringList claimed;
    if (claims.outcome == ReadOutcome::Missing)
        return claimed;
    for (const auto& [folio, value] : RecordsOf(claims.value))
        if (folios.contains(folio) && !TrimBlanks(value).isEmpty() && !claimed.contains(folio))
            claimed.append(folio);
    return claimed;
}

void NightAudit::readClaimsAtStart()
{
    const CheckedRead claims = ReadChecked(m_api, FolioClaimDb(), QString(), kFolioClaimItem);
    if (claims.outcome == ReadOutcome::Failed)
        return;  // no claim is judged by this run
    QMap<QString, QString> standing;
    if (claims.outcome == ReadOutcome::Found)
        for (const auto& [folio, value] : RecordsOf(claims.value))
            standing.insert(folio, value);
    FolioClaims::NoteSeen(m_login, standing);
    m_claimsReadAt = ClaimSteadyNow();
}

bool NightAudit::takeOverDead(const QString& room, const QStringList& folios, FolioClaims& claims)
{
    const QString whose = QStringLiteral("客房：") + room + QStringLiteral("的结账号") + folios.join(QLatin1Char(','));
    const QString unbilledLine = whose + QStringLiteral("仍在其他工作站处理，房费没有结算");
    if (!m_claimsReadAt) {
        AddAuditLine(2, unbilledLine);
        return false;
    }
    // A live desk renews its claim every third of the lease: one seen
    // unchanged for a whole lease is a dead desk's.
    if (!m_leaseWaited) {
        m_leaseWaited = true;
        WaitOnClaimClock(*m_claimsReadAt + FolioClaimTiming().leaseMs - ClaimSteadyNow());
    }
    if (claims.take(folios) != ClaimTake::Taken) {
        AddAuditLine(2, unbilledLine);
        return false;
    }
    // Billed only where nothing is half done: an open folio without a
    // settlement record.
    for (const QString& folio : folios) {
        const CheckedRead registered = ReadChecked(m_api, FolioRegisterDb(), kRegisterItem, folio);
        const ChargeList settlements = LoadChargeList(m_api, folio, kSettlementItem);
        bool settling = settlements.failed;
        for (const ChargeEntry& entry : settlements.entries)
            settling = settling || !TrimBlanks(entry.record).isEmpty();
        if (registered.outcome != ReadOutcome::Found || TrimBlanks(registered.value).isEmpty() || settling) {
            // Its other rooms stay unbilled too, the claim given back or not.
            m_leftToDesks.insert(folio);
            claims.release();
            AddAuditLine(2, unbilledLine);
            return false;
        }
    }
    AddAuditLine(2, whose + QStringLiteral("的占用已过期，由夜审接管结算"));
    return true;
}

NightAudit::RoomOutcome NightAudit::settleRoom(const QString& room, bool lastTry, std::optional<CheckedRead> read)
{
    if (!read) {
        FrontdeskFolioRegister folios(&m_api);
        read = RoomStayService(m_api, m_login).ReadStayOfFolios(room, folios);
    }
    const CheckedRead stay = *read;
    if (stay.outcome == ReadOutcome::Failed) {
        AddAuditLine(2, QStringLiteral("读取") + room + QStringLiteral("房间的入住数据失败，房费没有结算"));
        unbilled(room);
    }
    if (stay.outcome != ReadOutcome::Found)
        return RoomOutcome::Settled;
    const QDate auditDate = ParseDate(m_setup.date);
    if (!auditDate.isValid())
        return RoomOutcome::Settled;
    // A check-out or room change under way at a desk decides on these
    // guests: the room waits for the end of the run, and is not billed
    // while it still does then, unless the desk is found dead.
    for (const QString& folio : StayFolios(stay.value)) {
        if (!m_leftToDesks.contains(folio))
            continue;
        AddAuditLine(2, QStringLiteral("客房：") + room + QStringLiteral("的结账号") + folio +
                            QStringLiteral("仍在其他工作站处理，房费没有结算"));
        unbilled(room);
        return RoomOutcome::Settled;
    }
    const std::optional<QStringList> claimed = claimedFolios(stay.value);
    FolioClaims takenOver(m_api, m_login);
    // The journal copies its postings write first of the backlog's, of a
    // folio taken over here, are looked for under that claim.
    struct ClaimsInUse {
        ChargeLedger& ledger;
        FolioClaims* before;
        ~ClaimsInUse() { ledger.useClaims(before); }
    } const inUse{m_ledger, m_ledger.claims()};
    m_ledger.useClaims(&takenOver);
    if (!claimed || !claimed->isEmpty()) {
        const QString whose = QStringLiteral("客房：") + room +
                              (claimed ? QStringLiteral("的结账号") + claimed->join(QLatin1Char(','))
                                       : QStringLiteral("的结账号占用"));
        if (!lastTry) {
            AddAuditLine(2, whose + (claimed ? QStringLiteral("正在其他工作站处理，留到最后结算")
                                             : QStringLiteral("读取失败，留到最后结算")));
            return RoomOutcome::Deferred;
        }
        if (!claimed)
            AddAuditLine(2, whose + QStringLiteral("读取失败，房费没有结算"));
        if (!claimed || !takeOverDead(room, *claimed, takenOver)) {
            unbilled(room);
            return RoomOutcome::Settled;
        }
    }
    const QString nightStart = NormalisedClock(m_setup.times.nightHalfStart);
    const QString dayStart = NormalisedClock(m_setup.times.dayStart);
    // The guests an earlier run settled already, by folio, name and the date
    // they were settled to: their entries stand in the folio among the ones
    // a guest of the same name finds.
    m_settledBefore.clear();
    for (int n = 1; n <= 10; ++n) {
        const QString block = GetTagValue(stay.value, GuestSlot(n));
        const QString date = TrimBlanks(GetTagValue(block, kSettledTag));
        if (!date.isEmpty())
            ++m_settledBefore[GuestKey(block, room) + QLatin1Char('|') + date];
    }
    // Bills the night, the guest then being settled to the date.
    const auto bill = [&](const QString& block, const QString& tag, double factor, const QDate& to) {
        m_billingTo = to.toString(kDateFormat);
        const PostOutcome outcome = PostAuditRoomFee(block, room, tag, factor);
        m_billingTo.clear();
        if (!Billed(outcome))
            unbilled(room);
        return Billed(outcome);
    };
    QList<Settled> settled;
    for (int n = 1; n <= 10; ++n) {
        const QString tag = GuestSlot(n);
        const QString block = GetTagValue(stay.value, tag);
        if (TrimBlanks(block).isEmpty())
            continue;
        const QString previous = TrimBlanks(GetTagValue(block, kSettledTag));
        std::optional<QDate> next;
        if (!previous.isEmpty()) {
            // A date that is no date is left alone rather than guessed at.
            const QDate settledTo = ParseDate(previous);
            if (settledTo.isValid() && settledTo < auditDate && bill(block, tag, 1.0, settledTo.addDays(1)))
                next = settledTo.addDays(1);
        } else {
            const QDate arrival = ParseDate(GetTagValue(block, QStringLiteral("入住日期")));
            const QString arrivedAt = NormalisedClock(GetTagValue(block, QStringLiteral("入住时间")));
            if (!arrival.isValid()) {
                // No date to settle from.
            } else if (arrivedAt < nightStart) {
                if (bill(block, tag, 1.0, arrival))
                    next = arrival;
            } else if (arrivedAt <= dayStart) {
                if (bill(block, tag, 0.5, arrival))
                    next = arrival;
            } else if (arrival < auditDate) {
                if (bill(block, tag, 1.0, arrival.addDays(1)))
                    next = arrival.addDays(1);
            } else {
                // Arrived on the settlement date after the day's start: that
                // night is not billed yet.
                next = arrival;
            }
        }
        if (next)
            settled.append({tag, TrimBlanks(GetTagValue(block, kFolioTag)), TrimBlanks(GetTagValue(block, kGuestTag)),
                            next->toString(kDateFormat), TrimBlanks(GetTagValue(block, kIdTag)), previous});
        // A room not billed guest by guest is billed once, through its first guest.
        if (!IsPerGuestRoom(block))
            break;
    }
    if (!settled.isEmpty())
        writeBack(room, settled);
    return RoomOutcome::Settled;
}

void NightAudit::writeBack(const QString& room, const QList<Settled>& settled)
{
    const QString db = RoomStayDatabase(room);
    // Only the dates of the guests settled here change, in the stay as it
    // stands: a guest checked in or out at another desk meanwhile stays so.
    // The guests no longer in the room as it stands (checked out, or moved).
    QList<const Settled*> gone;
    const RecordChange settle = [&settled, &gone](const QString& current) -> std::optional<QString> {
        gone.clear();
        QString stay = current;
        for (const Settled& guest : settled) {
            const QString block = GetTagValue(stay, guest.tag);
            if (TrimBlanks(GetTagValue(block, kFolioTag)) != guest.folio ||
                TrimBlanks(GetTagValue(block, kGuestTag)) != guest.guest) {
                gone.append(&guest);  // checked out, moved, or another guest in the slot
                continue;
            }
            stay = SetTagValue(stay, guest.tag, SetTagValue(block, kSettledTag, guest.date));
        }
        return stay;
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Read afresh: a check-in or check-out made since the first read stays.
        const CheckedRead fresh = ReadChecked(m_api, db, QString(), hostra::kRoomStayItem);
        if (fresh.outcome == ReadOutcome::Missing) {
            // Everybody left the room meanwhile.
            for (const Settled& guest : settled)
                followMoved(room, guest);
            return;
        }
        if (fresh.outcome == ReadOutcome::Failed)
            continue;
        // The guarded write tries twice itself: a failure is final.
        if (WriteGuarded(m_api, m_login, db, QString(), hostra::kRoomStayItem, fresh.value, settle).written()) {
            for (const Settled* guest : gone)
                followMoved(room, *guest);
            return;
        }
        break;
    }
    AddAuditLine(0, QStringLiteral("更新") + room + QStringLiteral("房间的结算日期失败"));
}

void NightAudit::followMoved(const QString& room, const Settled& guest)
{
    if (guest.previous == guest.date)
        return;  // nothing was billed: the date did not move
    // The guest's block as read here, wherever it stands now.
    const auto sameGuest = [&guest](const QString& block) {
        return TrimBlanks(GetTagValue(block, kFolioTag)) == guest.folio &&
               TrimBlanks(GetTagValue(block, kGuestTag)) == guest.guest &&
               TrimBlanks(GetTagValue(block, kIdTag)) == guest.id &&
               TrimBlanks(GetTagValue(block, kSettledTag)) == guest.previous;
    };
    // The guest's new room could not be looked for: the night is billed and
    // its date stays behind, which the log says.
    const auto unfollowed = [&] {
        AddAuditLine(0, QStringLiteral("更新") + guest.guest + QStringLiteral("换房后的结算日期失败，结账号") +
                            guest.folio + QStringLiteral("的房间数据读取失败"));
    };
    const CheckedRead folio = ReadChecked(m_api, FolioRegisterDb(), kRegisterItem, guest.folio);
    if (folio.outcome == ReadOutcome::Failed) {
        unfollowed();
        return;
    }
    if (folio.outcome != ReadOutcome::Found)
        return;  // settled meanwhile: the guest has left
    bool unread = false;
    for (const QString& other : FolioRooms(folio.value)) {
        if (other == room)
            continue;
        const QString db = RoomStayDatabase(other);
        const CheckedRead stay = ReadChecked(m_api, db, QString(), hostra::kRoomStayItem);
        unread = unread || stay.outcome == ReadOutcome::Failed;
        if (stay.outcome != ReadOutcome::Found)
            continue;
        bool there = false;
        for (int n = 1; n <= 10 && !there; ++n)
            there = sameGuest(GetTagValue(stay.value, GuestSlot(n)));
        if (!there)
            continue;
        const GuardedWrite write =
            WriteGuarded(m_api, m_login, db, QString(), hostra::kRoomStayItem, stay.value,
                         [&](const QString& current) -> std::optional<QString> {
                             for (int n = 1; n <= 10; ++n) {
                                 const QString block = GetTagValue(current, GuestSlot(n));
                                 if (sameGuest(block))
                                     return SetTagValue(current, GuestSlot(n),
                                                        SetTagValue(block, kSettledTag, guest.date));
                             }
                             return current;  // moved on again, or settled there meanwhile
                         });
        if (write.written())
            AddAuditLine(4, guest.guest + QStringLiteral("已从") + room + QStringLiteral("房间换到") + other +
                                QStringLiteral("房间，结算日期随客人更新"));
        else
            AddAuditLine(0, QStringLiteral("更新") + other + QStringLiteral("房间的结算日期失败"));
        return;
    }
    // Not found in the rooms that could be read: it may stand in one that
    // could not.
    if (unread)
        unfollowed();
}

int NightAudit::postedFor(const QString& folio, const QString& name, const QString& room, const QString& guest,
                          const QDateTime& arrived, bool* failed)
{
    *failed = false;
    const QString db = FolioChargeDb(folio);
    const QString item = ChargeItemName(ChargeKind::RoomFee);
    const CheckedRead entries = ReadChecked(m_api, db, QString(), item);
    if (entries.outcome == ReadOutcome::Failed) {
        *failed = true;
        return 0;
    }
    if (entries.outcome == ReadOutcome::Missing)
        return 0;
    // The folio's database and its room-fee item are there: the posting
    // need not make sure of them.
    m_ledger.known().noteItem(db, item);
    int matching = 0;
    for (const auto& [key, entry] : RecordsOf(entries.value)) {
        Q_UNUSED(key);
        if (TrimBlanks(GetTagValue(entry, QStringLiteral("备注"))) != kAuditRemark ||
            TrimBlanks(GetTagValue(entry, QStringLiteral("房间号"))) != room ||
            TrimBlanks(GetTagValue(entry, QStringLiteral("客人"))) != guest ||
            TrimBlanks(GetTagValue(entry, QStringLiteral("费用名称"))) != name)
            continue;
        // An entry posted before this stay began belongs to an earlier one.
        if (arrived.isValid() && !(EntryTime(entry) >= arrived))
            continue;
        ++matching;
    }
    return matching;
}

NightAudit::PostOutcome NightAudit::PostAuditRoomFee(const QString& block, const QString& room, const QString& tag,
                                                     double factor)
{
    const QString folio = TrimBlanks(GetTagValue(block, kFolioTag));
    const QString previous = TrimBlanks(GetTagValue(block, kSettledTag));
    const QString line = QStringLiteral("结算") + room + QStringLiteral("房间的") + tag + QStringLiteral("的");
    const QString night = line + previous;
    if (folio.size() != 12) {
        AddAuditLine(2, QStringLiteral("客房：") + room + QStringLiteral("的") + tag +
                            QStringLiteral("没有结账号，或结账号错误？"));
        return PostOutcome::NoFolio;
    }
    const QString name = previous + kFeeSuffix;
    const QString guest = GetTagValue(block, kGuestTag);
    const QString storedGuest = TrimBlanks(tavo::SanitizeFieldText(guest));
    // A fee of this night an earlier run could not settle (kept by this
    // workstation) is settled first and told: found standing it is counted
    // below as billed, found absent the night is billed now.
    bool sure = true;
    const QList<SettledEarlier> kept = m_ledger.SettleKeptPostings(
        folio, ChargeKind::RoomFee, [&](const QString& label) { return label.startsWith(name + QLatin1Char(' ')); },
        &sure);
    for (const SettledEarlier& found : kept)
        AddAuditLine(4, found.saved ? found.text()
                                    : QStringLiteral("上次未确认的保存已经核对：%1 没有保存，本次夜审重新记账").arg(found.label));
    if (!sure) {
        AddAuditLine(4, night + QStringLiteral("房费保存未确认，下次夜审先核对"));
        return PostOutcome::Unconfirmed;
    }
    bool readFailed = false;
    const int posted = postedFor(folio, name, room, storedGuest, ArrivalTime(block), &readFailed);
    if (readFailed) {
        AddAuditLine(4, night + QStringLiteral("房费保存失败"));
        return PostOutcome::Failed;
    }
    // Billed in another room by this run: the guest moved meanwhile.
    const QString nightKey = NightKey(block, name);
    const auto billedIn = m_nightRoom.constFind(nightKey);
    if (!nightKey.isEmpty() && billedIn != m_nightRoom.constEnd() && billedIn.value() != room) {
        AddAuditLine(4, night + QStringLiteral("房费已记账"));
        return PostOutcome::AlreadyPosted;
    }
    const auto billedHere = [&] {
        if (!nightKey.isEmpty() && !m_nightRoom.contains(nightKey))
            m_nightRoom.insert(nightKey, room);
    };
    // Guests of one name in one room and folio share the entries: each one
    // this run billed or found billed before has had one of them, and so has
    // each that an earlier run settled to the date this guest is billed to.
    int& met = m_guestsMet[folio + QLatin1Char('|') + room + QLatin1Char('|') + name + QLatin1Char('|') + storedGuest];
    const int settledBefore =
        m_billingTo.isEmpty() ? 0 : m_settledBefore.value(GuestKey(block, room) + QLatin1Char('|') + m_billingTo);
    if (posted > met + settledBefore) {
        ++met;
        billedHere();
        AddAuditLine(4, night + QStringLiteral("房费已记账"));
        return PostOutcome::AlreadyPosted;
    }
    // Evaluated and rounded as at check-out.
    const std::optional<tavo::Money> fee =
        OrdinaryFee(GetTagValue(block, QStringLiteral("确认房价")), factor < 1.0 ? FeeBand::Half : FeeBand::Full);
    if (!fee) {
        AddAuditLine(4, line + QStringLiteral("确认房价无效"));
        return PostOutcome::BadPrice;
    }
    const QString record =
        RoomFeeRecord({name, room, guest, *fee, kAuditRemark}, Clerk{m_setup.dept, m_setup.handler}, m_clock.now());
    // The register is read once the fee stands in the folio: a folio settled
    // at a desk meanwhile (or never open) gets the fee taken out again.
    const PostingResult result = m_ledger.SaveBills(folio, int(ChargeKind::RoomFee), record,
                                                    [&] { return ReadFolioStanding(m_api, folio); });
    // Another posting an earlier click of this workstation could not
    // settle, settled on the way: told.
    for (const SettledEarlier& found : result.settledEarlier)
        AddAuditLine(4, found.text());
    if (result.unconfirmed) {
        // Stored or not, it is not known: the night is not moved on, and the
        // next run finds the fee when it stands.
        AddAuditLine(4, night + QStringLiteral("房费保存未确认，下次夜审先核对"));
        return PostOutcome::Unconfirmed;
    }
    if (result.folioClosed && !result.folioWritten) {
        AddAuditLine(2, QStringLiteral("客房：") + room + QStringLiteral("的") + tag + kFolioNotOpenMessage);
        return PostOutcome::FolioClosed;
    }
    if (result.folioClosed)
        AddAuditLine(2, QStringLiteral("客房：") + room + QStringLiteral("的") + tag + kFolioNotOpenMessage);
    if (!result.folioWritten) {
        AddAuditLine(4, night + QStringLiteral("房费保存失败"));
        return PostOutcome::Failed;
    }
    ++met;
    billedHere();
    if (!result.journalWritten) {
        // Kept in the backlog, written before the next journal write: a copy
        // refused is told failed, one whose answer never came unconfirmed,
        // and one the same run wrote since nothing.
        const std::optional<JournalNotice> notice = JournalCopyNotice(result, m_ledger.backlog());
        if (!notice)
            AddAuditLine(4, night + QStringLiteral("房费成功"));
        else if (notice->unconfirmed)
            AddAuditLine(4, night + QStringLiteral("房费成功，日记账记录未确认，以后先核对再补记"));
        else
            AddAuditLine(4, night + QStringLiteral("房费成功，日记账写入失败"));
        return PostOutcome::JournalMissing;
    }
    AddAuditLine(4, night + QStringLiteral("房费成功"));
    return PostOutcome::Posted;
}

}  // namespace hostra::folios
