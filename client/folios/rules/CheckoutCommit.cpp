#include "client/folios/rules/CheckoutCommit.h"

#include "client/common/rules/FolioClaims.h"
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/CheckoutListing.h"
#include "client/folios/rules/FolioAccount.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/folios/rules/GuestHistory.h"
#include "client/folios/rules/PostingChecks.h"
#include "client/folios/rules/RoomFeeLine.h"
#include "client/folios/rules/RoomFeeRules.h"
#include "client/frontdesk/rules/GuestBlock.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <algorithm>
#include <functional>

namespace hostra::folios {

namespace {

using tavo::GetTagValue;
using tavo::ClientTag::SetTagValue;

constexpr int kGuestSlots = 10;
const QString kFolioTag = QStringLiteral("结账号");
const QString kNameTag = QStringLiteral("客人姓名");
const QString kDoneTitle = QStringLiteral("处理完成");
const QString kFailureTitle = QStringLiteral("意外失误");
const QString kGroupUnitEntry = QStringLiteral("团队结算信息");

QString SlotTag(int slot) { return QStringLiteral("客人%1").arg(slot, 2, 10, QLatin1Char('0')); }

bool IsSlotTag(const QString& tag)
{
    for (int slot = 1; slot <= kGuestSlots; ++slot)
        if (tag == SlotTag(slot))
            return true;
    return false;
}

bool OfFolio(const QString& block, const QString& folio)
{
    return !block.isEmpty() && tavo::TrimBlanks(GetTagValue(block, kFolioTag)) == folio;
}

// The departing guest's block: the check-out's fee, date and time set (an
// empty cell removes its element).
QString Departed(QString block, const QStringList& row)
{
    const QStringList& captions = CheckoutCaptions();
    for (const int col : {int(kFeeCol), int(kCheckoutDateCol), int(kCheckoutTimeCol)})
        block = SetTagValue(block, captions.at(col), row.value(col));
    return block;
}

QString Amount(const std::optional<tavo::Money>& money) { return money.value_or(tavo::Money()).toString(); }

const QString kResumeNote = QStringLiteral("结账号没有关闭，再按确认时只补做其余步骤。");

// Closing attempts whose register record named a room not yet released.
constexpr int kClosingRounds = 3;

QString FeeLineName(const QStringList& row)
{
    return row.value(kRoomCol) + QStringLiteral("房间") + row.value(kGuestCol) + QStringLiteral("的结账房费");
}

// A payment entry that moves no money: every amount it holds is zero.
bool NoAmount(const QString& entry)
{
    for (const char16_t* tag : {u"实收金额", u"信用金额", u"金额"}) {
        const std::optional<tavo::Money> amount = tavo::Money::Parse(GetTagValue(entry, QString::fromUtf16(tag)));
        if (amount && !amount->isZero())
            return false;
    }
    return true;
}

}  // namespace

QString EntryId(ChargeKind kind, const QString& key) { return QString::number(int(kind)) + QLatin1Char('|') + key; }

QSet<QString> AccountEntryIds(const FolioAccount& account)
{
    QSet<QString> ids;
    for (const ChargeGridLayout& layout : FeeGridLayouts())
        for (const ChargeEntry& entry : account.entries(layout.kind))
            ids.insert(EntryId(layout.kind, entry.key));
    return ids;
}

QString UnsettledRoomsMessage(const QString& folio, const QStringList& rooms)
{
    return QStringLiteral("结账号%1没有关闭：房间%2的客人本次没有结算房费。再按确认时列出该房间，补收房费后结账。")
        .arg(folio, rooms.join(QStringLiteral(",")));
}

QString LateChargesMessage(const tavo::Money& owed)
{
    if (owed < tavo::Money()) {
        const tavo::Money received = owed.negated().value_or(tavo::Money());
        return QStringLiteral("结账后发现新收款项 %1，请处理").arg(received.toString());
    }
    return QStringLiteral("结账后发现新增费用 ") + owed.toString() + QStringLiteral("，请处理");
}

CheckoutCheck CheckCheckoutRows(const QList<QStringList>& rows, bool listingComplete)
{
    CheckoutCheck check;
    int ticked = 0;
    for (int r = 0; r < rows.size(); ++r) {
        if (!IsTicked(rows.at(r)))
            continue;
        ++ticked;
        // A fee that does not evaluate is as unknown as an empty one.
        const QString fee = rows.at(r).value(kFeeCol);
        if (tavo::TrimBlanks(fee).isEmpty() || !FeeValue(fee)) {
            check.outcome = CheckoutCheck::Outcome::FeeMissing;
            check.row = r + 1;
            return check;
        }
    }
    if (ticked == 0) {
        check.outcome = CheckoutCheck::Outcome::NothingTicked;
        return check;
    }
    if (!listingComplete) {
        check.outcome = CheckoutCheck::Outcome::ListingIncomplete;
        return check;
    }
    check.partial = ticked < rows.size();
    return check;
}

QString RowId(const QStringList& row)
{
    return row.value(kRoomCol) + QLatin1Char('|') + row.value(kSlotCol) + QLatin1Char('|') + row.value(kGuestCol);
}

CheckoutCommit::CheckoutCommit(ProtocolApi& api, LoginState& login, ClockService& clock, JournalBacklog& backlog)
    : m_api(api), m_login(login), m_clock(clock), m_backlog(backlog)
{
}

QString CheckoutCommit::SettlementRecord(const CheckoutPayment& payment, const QString& guest, const QString& date,
                                         const QString& time, const QString& dept, const QString& handler)
{
    // The remark is typed: it must not add, close or forge an element.
    const QString remark = tavo::SanitizeFieldText(payment.remark);
    const QList<QPair<QString, QString>> elements{
        {QStringLiteral("客人"), guest},
        {QStringLiteral("日期"), date},
        {QStringLiteral("时间"), time},
        {QStringLiteral("支付方式"), payment.method},
        {QStringLiteral("应收金额"), payment.dueText},
        {QStringLiteral("折扣金额"), payment.discountText},
        {QStringLiteral("实收金额"), payment.received.toString()},
        {QStringLiteral("找赎金额"), payment.change.toString()},
        {QStringLiteral("备注"), remark},
        {QStringLiteral("经办单位"), dept},
        {QStringLiteral("经办人"), handler}};
    QString record;
    for (const auto& [tag, value] : elements)
        record = SetTagValue(record, tag, value);
    return record;
}

QList<CheckoutCommit::Entry> CheckoutCommit::PaymentEntries(const CheckoutPayment& payment, const QString& guest,
                                                            const QString& date, const QString& time,
                                                            const QString& dept, const QString& handler)
{
    // What the folio is paid is the due less the discount; the discount is
    // credited, so the folio's balance ends where its credit stood.
    const QString paid = Amount(payment.due.minus(payment.discount));
    const QString discount = payment.discount.toString();
    // The remark is typed: it must not add, close or forge an element.
    const QString remark = tavo::SanitizeFieldText(payment.remark);
    const auto deposit = [&](const QString& name, const QString& amountTag, const QString& amount) {
        return Entry{name, int(ChargeKind::Deposit),
                     BuildChargeRecord(ChargeKind::Deposit, {{QStringLiteral("信用保证种类"), name},
                                                             {QStringLiteral("支付方式"), payment.method},
                                                             {QStringLiteral("客人"), guest},
                                                             {QStringLiteral("日期"), date},
                                                             {QStringLiteral("时间"), time},
                                                             {amountTag, amount},
                                                             {QStringLiteral("备注"), remark},
                                                             {QStringLiteral("经办单位"), dept},
                                                             {QStringLiteral("经办人"), handler}})};
    };
    const QString credit = QStringLiteral("信用金额");
    if (!payment.isGroup())
        return {deposit(QStringLiteral("结账实收"), QStringLiteral("实收金额"), paid),
                deposit(kCheckoutDiscountDeposit, credit, discount)};
    return {deposit(kGroupSettlementDeposit, credit, paid), deposit(kGroupDiscountDeposit, credit, discount),
            Entry{kGroupUnitEntry, int(ChargeKind::Group),
                  BuildChargeRecord(ChargeKind::Group, {{QStringLiteral("团队编号"), payment.groupNumber},
                                                        {QStringLiteral("单位名称"), remark},
                                                        {QStringLiteral("客人"), guest},
                                                        {QStringLiteral("日期"), date},
                                                        {QStringLiteral("时间"), time},
                                                        {QStringLiteral("金额"), paid},
                                                        {QStringLiteral("备注"), remark},
                                                        {QStringLiteral("经办单位"), dept},
                                                        {QStringLiteral("经办人"), handler}})}};
}

CheckoutOutcome CheckoutCommit::Run(const CheckoutInput& input, CheckoutProgress& progress, const QString& dept,
                                    const QString& handler)
{
    CheckoutOutcome outcome;
    progress.folio = input.folio;
    const bool full = progress.payment.has_value();
    outcome.full = full;
    // Read under the folio's claim, before the first write: a folio settled
    // (or never opened) is not settled again.
    const CheckedRead registered = ReadChecked(m_api, FolioRegisterDb(), kRegisterItem, input.folio);
    if (registered.outcome == ReadOutcome::Failed) {
        tavo::ui::Messages().showMessage(kRegisterUnreadMessage, kFailureTitle);
        return outcome;
    }
    const bool gone = registered.outcome == ReadOutcome::Missing || tavo::TrimBlanks(registered.value).isEmpty();
    if (gone && !progress.started()) {
        tavo::ui::Messages().showMessage(kFolioNotOpenMessage, kCheckTitle);
        outcome.notOpen = true;
        return outcome;
    }
    // Gone after this settlement's own closing was sent: that closing is
    // settled below; gone otherwise: closed elsewhere, nothing more is done.
    if (gone && !progress.closingSent)
        return endClosed(input, progress, full, outcome);
    if (!gone && !settleRows(input, progress, dept, handler, full, outcome))
        return outcome;
    bool unsettled = false;
    if (full) {
        // Closed only while the register names no room whose guests have not
        // left in this settlement. A room the register names that no row of
        // the settlement released is released when none of the folio's
        // guests stands in it (a move stopped half-way left it); one holding
        // a guest keeps the folio open: he had no fee decided here, and he
        // is never released without one.
        FolioRegister folioRegister(m_api, m_login, m_clock, &progress.unconfirmed);
        const auto released = [&progress](const QString& record) {
            for (const QString& room : FolioRooms(record))
                if (!progress.releasedRooms.contains(room))
                    return false;
            return true;
        };
        FolioClosing closing;
        for (int round = 0; round < kClosingRounds; ++round) {
            closing = folioRegister.CloseJzh(input.folio, released, progress.closingSent);
            progress.closingSent.reset();
            if (closing.unconfirmed)
                progress.closingSent = SentClosing{closing.record, QDate::fromString(progress.date, Qt::ISODate)};
            if (closing.outcome != FolioClosing::Outcome::Kept)
                break;
            QStringList occupied;
            if (!releaseVacated(input, closing.record, progress, outcome, occupied)) {
                releaseFailed(input, progress, outcome);
                return outcome;
            }
            if (!occupied.isEmpty()) {
                if (!toldUnconfirmed(progress))
                    tavo::ui::Messages().showMessage(UnsettledRoomsMessage(input.folio, occupied), kFailureTitle);
                return outcome;
            }
        }
        if (closing.outcome == FolioClosing::Outcome::Gone)
            return endClosed(input, progress, full, outcome);
        if (closing.outcome != FolioClosing::Outcome::Closed) {
            left(QStringLiteral("结账号关闭失败。"), input, progress);
            return outcome;
        }
        // A charge posted at another desk while this settlement ran is
        // found in the account read after closing: the folio opens again for
        // it (a posting reads the register after writing, so one of the two
        // sees the other).
        // Not settled when entries were posted meanwhile, nor known to be
        // while those after closing are unread.
        const std::optional<bool> late = reopenForLateEntries(input, progress, closing, outcome.reopened);
        unsettled = late.value_or(true);
    }
    if (claimLostAtEnd(input, progress, outcome))
        return outcome;

    writeLog(input, full);
    outcome.finished = true;
    outcome.lastPosted = progress.lastPosted;
    const bool group = full && progress.payment->isGroup();
    progress = CheckoutProgress{};
    // The account is settled and the folio closed: told only now, so that
    // nothing posted before the box is left owing on a folio it calls
    // settled (a charge posted while it is shown finds the folio closed).
    if (full && !unsettled) {
        tavo::ui::Messages().showMessage(kSettledMessage, kDoneTitle);
        if (group)
            tavo::ui::Messages().showMessage(kGroupSavedMessage, kDoneTitle);
    }
    return outcome;
}

bool CheckoutCommit::claimLostAtEnd(const CheckoutInput& input, CheckoutProgress& progress, CheckoutOutcome& outcome)
{
    if (!m_claimHeld || m_claimHeld())
        return false;
    // Another desk took the folio over after the lease: what this desk
    // wrote last may have met its work. Nothing more is written and no
    // success told; the clerk looks at what stands.
    tavo::ui::Messages().showMessage(FolioTakenOverMessage(input.folio), kFailureTitle);
    outcome.claimLost = true;
    outcome.lastPosted = progress.lastPosted;
    progress = CheckoutProgress{};
    return true;
}

bool CheckoutCommit::settleRows(const CheckoutInput& input, CheckoutProgress& progress, const QString& dept,
                                const QString& handler, bool full, CheckoutOutcome& outcome)
{
    if (progress.date.isEmpty()) {
        const QDateTime now = m_clock.now();
        progress.date = now.toString(QStringLiteral("yyyy-MM-dd"));
        progress.time = now.toString(QStringLiteral("HH:mm:ss"));
    }
    if (!postFolioWrites(input, progress, dept, handler))
        return false;

    // Every step below is made once per settlement, row after row: the first
    // that fails stops the settlement with the folio open, and the next
    // click makes only what is missing.
    GuestHistory history(m_api, m_login, &progress.unconfirmed);
    for (const QStringList& row : input.rows) {
        if (!IsTicked(row))
            continue;
        const QString name = row.value(kGuestCol);
        const QString kind = row.value(kIdKindCol);
        const QString id = row.value(kIdNumberCol);
        const QString step = QStringLiteral("history|") + RowId(row);
        if (name.isEmpty() || kind.isEmpty() || id.isEmpty() || progress.steps.contains(step))
            continue;
        if (history.UpdateKrLsRec(name, kind, id, row.value(kCheckoutDateCol), input.folio) == HistoryOutcome::Failed) {
            left(QStringLiteral("客史资料保存失败。"), input, progress);
            return false;
        }
        progress.steps.insert(step);
    }
    // The folio closes last, and only once every ticked room is released.
    if (!releaseGuests(input, input.rows, full, progress, outcome)) {
        releaseFailed(input, progress, outcome);
        return false;
    }
    return true;
}

void CheckoutCommit::releaseFailed(const CheckoutInput& input, const CheckoutProgress& progress,
                                   const CheckoutOutcome& outcome)
{
    left(outcome.skippedRooms.isEmpty()
             ? QStringLiteral("退房数据保存失败。")
             : QStringLiteral("以下房间的入住数据读取失败，其客人没有退房，请检查：") +
                   outcome.skippedRooms.join(QStringLiteral(",")) + QStringLiteral("。"),
         input, progress);
}

void CheckoutCommit::writeLog(const CheckoutInput& input, bool full)
{
    const QString content = input.folio + (full ? QStringLiteral(" 结账退房") : QStringLiteral(" 退房"));
    const QString remark = full ? QStringLiteral("费用:") + input.charges + QStringLiteral(",") + input.received +
                                      QStringLiteral(",") + input.roomFees + QStringLiteral(", 实收:")
                                : QStringLiteral("房费:") + input.roomFees;
    m_login.SaveLogRec(content, remark);
}

CheckoutOutcome CheckoutCommit::endClosed(const CheckoutInput& input, CheckoutProgress& progress, bool full,
                                          CheckoutOutcome outcome)
{
    // Out of the register already: by this settlement's own closing whose
    // listing (or answer) did not come through, or at another desk. Nothing
    // more is posted; the closing is listed once.
    if (FolioRegister(m_api, m_login, m_clock, &progress.unconfirmed).ListClosedOnce(input.folio).isEmpty()) {
        left(QStringLiteral("结账号已不在登记中，关闭记录保存失败。"), input, progress);
        return outcome;
    }
    if (claimLostAtEnd(input, progress, outcome))
        return outcome;
    const QStringList rooms = roomsLeft(input, progress);
    writeLog(input, full);
    tavo::ui::Messages().showMessage(
        kClosedAlreadyMessage + (rooms.isEmpty() ? QString()
                                                 : QStringLiteral("还没有退房的房间：") +
                                                       rooms.join(QStringLiteral(",")) + QStringLiteral("，请检查。")),
        kFailureTitle);
    outcome.finished = true;
    outcome.closedBefore = true;
    outcome.lastPosted = progress.lastPosted;
    progress = CheckoutProgress{};
    return outcome;
}

bool CheckoutCommit::postFolioWrites(const CheckoutInput& input, CheckoutProgress& progress, const QString& dept,
                                     const QString& handler)
{
    ChargeLedger ledger(m_api, m_login, m_clock, m_backlog, &progress.unconfirmed);
    bool journalGap = false;
    // What another desk posted for this departure keeps its journal copy; a
    // copy that cannot be written now is kept, as any, and told below.
    for (qsizetype i = progress.standing.size() - 1; i >= 0; --i) {
        const CheckoutProgress::PostedEntry& entry = progress.standing.at(i);
        if (ledger.CopyIfMissing(input.folio, entry.kind, entry.key, entry.record))
            progress.standing.removeAt(i);
        else
            journalGap = true;
    }
    if (progress.payment) {
        const CheckoutPayment& payment = *progress.payment;
        if (!progress.settlementRecord) {
            const QString record = SettlementRecord(payment, input.guest, progress.date, progress.time, dept, handler);
            if (FolioRegister(m_api, m_login, m_clock, &progress.unconfirmed)
                    .SaveJzhJzRec(input.folio, record)
                    .isEmpty()) {
                stopped(kSettlementItem, progress, input);
                return false;
            }
            progress.settlementRecord = true;
        }
        const QList<Entry> entries = PaymentEntries(payment, input.guest, progress.date, progress.time, dept, handler);
        for (int i = 0; i < entries.size(); ++i) {
            const Entry& entry = entries.at(i);
            // A resumed settlement records only the money its own clerk took.
            if (progress.resumed && !progress.entries.contains(entry.name) && NoAmount(entry.text))
                progress.entries.insert(entry.name);
            if (!progress.entries.contains(entry.name)) {
                const PostingResult result = ledger.SaveBills(input.folio, entry.kind, entry.text);
                if (!result.folioWritten) {
                    stopped(entry.name, progress, input);
                    return false;
                }
                progress.posted.insert(EntryId(ChargeKind(entry.kind), result.key));
                progress.entries.insert(entry.name);
                progress.lastPosted = CheckoutProgress::PostedEntry{ChargeKind(entry.kind), result.key, result.record,
                                                                    entry.name};
                journalGap = journalGap || result.journalMissing();
            }
        }
    }
    for (const QStringList& row : input.rows) {
        const std::optional<tavo::Money> fee = FeeValue(row.value(kFeeCol));
        if (!IsTicked(row) || !fee || fee->isZero() || progress.feeLines.contains(RowId(row)))
            continue;
        const PostingResult result = SaveRoomFeeLine(ledger, input.folio, row, dept, handler);
        if (!result.folioWritten) {
            // An unconfirmed fee was told as such already.
            if (!result.unconfirmed)
                stopped(FeeLineName(row), progress, input);
            return false;
        }
        progress.posted.insert(EntryId(ChargeKind::RoomFee, result.key));
        progress.feeLines.insert(RowId(row));
        progress.lastPosted =
            CheckoutProgress::PostedEntry{ChargeKind::RoomFee, result.key, result.record, FeeLineName(row), RowId(row)};
    }
    if (journalGap)
        tavo::ui::Messages().showMessage(kJournalMissingMessage, kFailureTitle);
    return true;
}

void CheckoutCommit::stopped(const QString& failed, const CheckoutProgress& progress, const CheckoutInput& input)
{
    if (toldUnconfirmed(progress))
        return;
    QStringList done;
    if (progress.settlementRecord)
        done.append(kSettlementItem);
    if (progress.payment) {
        for (const Entry& entry : PaymentEntries(*progress.payment, {}, {}, {}, {}, {}))
            if (progress.entries.contains(entry.name))
                done.append(entry.name);
    }
    for (const QStringList& row : input.rows)
        if (progress.feeLines.contains(RowId(row)))
            done.append(FeeLineName(row));
    tavo::ui::Messages().showMessage(
        QStringLiteral("结账没有完成：") + failed + QStringLiteral("保存失败，客人没有退房。已经保存：") +
            (done.isEmpty() ? QStringLiteral("无") : done.join(QStringLiteral("、"))) +
            QStringLiteral("。再按确认时只补存其余项目。"),
        kFailureTitle);
}

bool CheckoutCommit::releaseGuests(const CheckoutInput& input, const QList<QStringList>& rows, bool full,
                                   CheckoutProgress& progress, CheckoutOutcome& outcome)
{
    RoomStayService stays(m_api, m_login);
    FolioRegister folioRegister(m_api, m_login, m_clock, &progress.unconfirmed);
    GuestHistory history(m_api, m_login, &progress.unconfirmed);
    const QString& folio = input.folio;
    // The steps of a row made once per settlement, by name.
    const auto once = [&progress](const QString& step, const std::function<bool()>& make) {
        if (progress.steps.contains(step))
            return true;
        if (!make())
            return false;
        progress.steps.insert(step);
        return true;
    };
    const auto departed = [&history](const QString& block) {
        return !GuestHistory::HasDepartureDay(block) || !history.SaveDtldKrQd(block).isEmpty();
    };
    for (const QStringList& row : rows) {
        const QString room = row.value(kRoomCol);
        if (!IsTicked(row) || room.isEmpty())
            continue;
        const QString rowId = RowId(row);
        if (progress.steps.contains(QStringLiteral("released|") + rowId))
            continue;
        const CheckedRead stayRead = stays.ReadStay(room);
        const CheckedRead roomRead = stays.ReadRoom(room);
        if (stayRead.outcome == ReadOutcome::Failed || roomRead.outcome == ReadOutcome::Failed) {
            // Nothing is known of the room: its guests stay where they are.
            outcome.skippedRooms.append(room);
            return false;
        }
        const QString stay = stayRead.outcome == ReadOutcome::Found ? stayRead.value : QString();
        const bool roomKnown = roomRead.outcome == ReadOutcome::Found && !roomRead.value.isEmpty();
        const QString roomRecord = roomKnown ? roomRead.value : QString();
        // The stay as it stands after this row's write: the room's record
        // counts its guests.
        QString stayNow = stay;

        // The guest the row was listed for: its slot, else the folio's guest
        // of that name (the stay may have changed since the listing).
        QString slot = row.value(kSlotCol);
        if (!IsSlotTag(slot) || !OfFolio(GetTagValue(stay, slot), folio)) {
            slot.clear();
            for (int s = 1; s <= kGuestSlots && slot.isEmpty(); ++s) {
                const QString block = GetTagValue(stay, SlotTag(s));
                if (OfFolio(block, folio) && GetTagValue(block, kNameTag) == row.value(kGuestCol))
                    slot = SlotTag(s);
            }
        }
        const QString listed = slot.isEmpty() ? QString() : GetTagValue(stay, slot);
        // A row settled as a bed stays one when the settlement resumes, its
        // guest already out of the stay.
        bool bedBegun = false;
        for (const char* step : {"stayhistory|", "departure|", "stay|"})
            bedBegun = bedBegun || progress.steps.contains(QLatin1String(step) + rowId);
        const bool bedRow = bedBegun || (!listed.isEmpty() && IsPerGuestRoom(listed)) ||
                            tavo::Val(row.value(kSharedCol)) != 0;
        bool done = true;

        if (bedRow) {
            const QString stayStep = QStringLiteral("stay|") + rowId;
            if (!listed.isEmpty()) {
                const QString block = Departed(listed, row);
                done = once(QStringLiteral("stayhistory|") + rowId,
                            [&] {
                                return !folioRegister.SaveRmLsToJzh(folio, room, SetTagValue(QString(), slot, block))
                                            .isEmpty();
                            }) &&
                       once(QStringLiteral("departure|") + rowId, [&] { return departed(block); }) &&
                       once(stayStep, [&] {
                           // The guest leaves the stay as it stands: a guest
                           // checked in meanwhile at another desk stays.
                           const GuardedWrite write =
                               stays.ChangeStay(room, stay, [&](const QString& current) -> std::optional<QString> {
                                   for (int s = 1; s <= kGuestSlots; ++s)
                                       if (SameGuest(GetTagValue(current, SlotTag(s)), listed))
                                           return SetTagValue(current, SlotTag(s), QString());
                                   return current;
                               });
                           stayNow = write.value;
                           return write.outcome != GuardedOutcome::Failed;
                       });
            } else if (bedBegun) {
                // Out of the stay already: by this settlement's own write,
                // whose answer never came, or at another desk. The room
                // counts the stay as it stands.
                progress.steps.insert(stayStep);
            }
            // The bed's guest leaves the room's count once, whenever the stay
            // took them out in this settlement.
            if (done && roomKnown && progress.steps.contains(stayStep)) {
                done = once(QStringLiteral("room|") + rowId, [&] {
                    return stays.SaveOccupancy(room, roomRecord, stayNow,
                                               [&](const QString& record, int guests) {
                                                   QString counted = record;
                                                   if (guests == 0)
                                                       counted = SetTagValue(counted, kRoomStatusTag,
                                                                             input.afterUseStatus);
                                                   return SetTagValue(counted, kRoomGuestsTag,
                                                                      QString::number(guests));
                                               }) == 0;
                });
            }
            if (done && !full)
                done = folioRegister.DelKrFromJzh(folio, room, row.value(kBedCol));
        } else {
            // A room row: every guest of the folio leaves, the others stay.
            QString stayHistory = stay;
            QList<QPair<QString, QString>> leaving;
            for (int s = 1; s <= kGuestSlots; ++s) {
                const QString tag = SlotTag(s);
                const QString guest = GetTagValue(stay, tag);
                if (!OfFolio(guest, folio))
                    continue;
                const QString block = Departed(guest, row);
                stayHistory = SetTagValue(stayHistory, tag, block);
                leaving.append({tag, block});
            }
            const QString stayStep = QStringLiteral("stay|") + room;
            if (!progress.steps.contains(stayStep)) {
                for (const auto& [tag, block] : leaving) {
                    if (done)
                        done = once(QStringLiteral("departure|") + room + QLatin1Char('|') + tag,
                                    [&] { return departed(block); });
                }
                // A room none of the folio's guests stand in any more (they
                // left at another desk, or by a settlement taken over) keeps
                // no stay history of others for this folio.
                if (done && !leaving.isEmpty())
                    done = once(QStringLiteral("stayhistory|") + room,
                                [&] { return !folioRegister.SaveRmLsToJzh(folio, room, stayHistory).isEmpty(); });
                if (done) {
                    done = once(stayStep, [&] {
                        // The folio's guests leave the stay as it stands:
                        // another desk's guests stay, and one of the folio
                        // moved in meanwhile leaves too.
                        const GuardedWrite write =
                            stays.ChangeStay(room, stay, [&](const QString& current) -> std::optional<QString> {
                                QString remaining = current;
                                for (int s = 1; s <= kGuestSlots; ++s)
                                    if (OfFolio(GetTagValue(current, SlotTag(s)), folio))
                                        remaining = SetTagValue(remaining, SlotTag(s), QString());
                                return StayHasGuest(remaining) ? remaining : QString();
                            });
                        stayNow = write.value;
                        return write.outcome != GuardedOutcome::Failed;
                    });
                }
            }
            if (done && roomKnown) {
                done = once(QStringLiteral("room|") + room, [&] {
                    return stays.SaveOccupancy(room, roomRecord, stayNow,
                                               [&](const QString& record, int guests) {
                                                   // An empty room loses its count and takes the status after use.
                                                   if (guests == 0)
                                                       return SetTagValue(SetTagValue(record, kRoomGuestsTag, QString()),
                                                                          kRoomStatusTag, input.afterUseStatus);
                                                   return SetTagValue(record, kRoomGuestsTag, QString::number(guests));
                                               }) == 0;
                });
            }
            if (done && !full)
                done = folioRegister.DelRmFromJzh(folio, room);
        }
        if (!done)
            return false;
        progress.steps.insert(QStringLiteral("released|") + rowId);
        progress.releasedRooms.insert(room);
    }
    return true;
}

bool CheckoutCommit::releaseVacated(const CheckoutInput& input, const QString& record, CheckoutProgress& progress,
                                    CheckoutOutcome& outcome, QStringList& occupied)
{
    RoomStayService stays(m_api, m_login);
    QStringList vacated;
    for (const QString& room : FolioRooms(record)) {
        if (progress.releasedRooms.contains(room))
            continue;
        const CheckedRead stay = stays.ReadStay(room);
        if (stay.outcome == ReadOutcome::Failed) {
            outcome.skippedRooms.append(room);
            return false;
        }
        if (stay.outcome == ReadOutcome::Found && !StandingGuestsOf(input.folio, room, stay.value).isEmpty())
            occupied.append(room);
        else
            vacated.append(room);
    }
    return releaseGuests(input, RoomRowsOf(vacated, progress), true, progress, outcome);
}

QList<QStringList> CheckoutCommit::RoomRowsOf(const QStringList& rooms, const CheckoutProgress& progress) const
{
    QList<QStringList> rows;
    for (const QString& room : rooms) {
        QStringList row(kCheckoutColCount);
        row[kTickCol] = kTicked;
        row[kRoomCol] = room;
        row[kSharedCol] = QStringLiteral("0");
        row[kCheckoutDateCol] = progress.date;
        row[kCheckoutTimeCol] = progress.time.left(5);
        rows.append(row);
    }
    return rows;
}

std::optional<bool> CheckoutCommit::reopenForLateEntries(const CheckoutInput& input, const CheckoutProgress& progress,
                                                         const FolioClosing& closing, bool& reopened)
{
    reopened = false;
    if (!input.accountKnown || closing.closedKey.isEmpty())
        return false;
    // Every kind an account sums, read after closing.
    FolioAccount late(m_api);
    bool found = false;
    for (const ChargeGridLayout& layout : FeeGridLayouts()) {
        const ChargeList list = LoadChargeList(m_api, input.folio, ChargeItemName(layout.kind));
        // Nothing known of the entries: an entry posted meanwhile may stand
        // in the closed folio unseen, which the cashier is told to look at.
        if (list.failed) {
            tavo::ui::Messages().showMessage(kLateEntriesUnreadMessage, kReadFailedTitle);
            return std::nullopt;
        }
        for (const ChargeEntry& entry : list.entries) {
            const QString id = EntryId(layout.kind, entry.key);
            if (input.accountEntries.contains(id) || progress.posted.contains(id))
                continue;
            late.addEntry(layout.kind, entry.key, entry.record);
            found = true;
        }
    }
    if (!found)
        return false;
    // The folio keeps its guest for the cashier; its rooms have been left.
    QString basic = GetTagValue(closing.record, QStringLiteral("基本信息"));
    for (const QString& room : FolioRooms(closing.record)) {
        if (!tavo::TrimBlanks(basic).isEmpty())
            break;
        const QString beds = GetTagValue(closing.record, room);
        basic = GetTagValue(beds, tavo::ClientTag::GetTagNameAt(beds, 1));
    }
    const QString record = SetTagValue(QString(), QStringLiteral("基本信息"), basic);
    const tavo::Money owed = tavo::Money().minus(late.balance()).value_or(tavo::Money());
    reopened =
        FolioRegister(m_api, m_login, m_clock).ReopenJzh(input.folio, record, closing.closedKey, closing.listedOn);
    tavo::ui::Messages().showMessage(LateChargesMessage(owed), kFailureTitle);
    return true;
}

QStringList CheckoutCommit::roomsLeft(const CheckoutInput& input, const CheckoutProgress& progress) const
{
    QStringList rooms;
    for (const QStringList& row : input.rows) {
        const QString room = row.value(kRoomCol);
        if (IsTicked(row) && !room.isEmpty() && !rooms.contains(room) &&
            !progress.steps.contains(QStringLiteral("released|") + RowId(row)))
            rooms.append(room);
    }
    return rooms;
}

bool CheckoutCommit::toldUnconfirmed(const CheckoutProgress& progress)
{
    if (progress.unconfirmed.isEmpty())
        return false;
    tavo::ui::Messages().showMessage(QStringLiteral("结账没有完成：") + SaveUnconfirmedText(), kSaveUnconfirmedTitle);
    return true;
}

void CheckoutCommit::left(const QString& failure, const CheckoutInput& input, const CheckoutProgress& progress)
{
    if (toldUnconfirmed(progress))
        return;
    const QStringList rooms = roomsLeft(input, progress);
    tavo::ui::Messages().showMessage(failure + QStringLiteral("还没有退房的房间：") +
                                         (rooms.isEmpty() ? QStringLiteral("无") : rooms.join(QStringLiteral(","))) +
                                         QStringLiteral("；") + kResumeNote,
                                     kFailureTitle);
}

}  // namespace hostra::folios
