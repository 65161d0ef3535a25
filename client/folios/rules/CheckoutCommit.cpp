#include "client/folios/rules/CheckoutCommit.h"

#include "client/common/rules/FolioClaims.h"
#include "client/common/rules/GuardedWrite.h"
#include "client/common/rules/HeldMessages.h"
#include "client/common/rules/ReadChecked.h"
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/CheckoutDepartures.h"
#include "client/folios/rules/CheckoutListing.h"
#include "client/folios/rules/FolioAccount.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/folios/rules/GuestHistory.h"
#include "client/folios/rules/KeptRecords.h"
#include "client/folios/rules/PostingChecks.h"
#include "client/folios/rules/RoomFeeLine.h"
#include "client/folios/rules/RoomFeeRules.h"
#include "client/frontdesk/rules/GuestBlock.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QMap>

#include <algorithm>
#include <functional>
#include <utility>

namespace hostra::folios {

namespace {

using tavo::GetTagValue;
using tavo::ClientTag::SetTagValue;

constexpr int kGuestSlots = 10;
const QString kFolioTag = QStringLiteral("结账号");
const QString kNameTag = QStringLiteral("客人姓名");
const QString kDoneTitle = QStringLiteral("处理完成");
const QString kFailureTitle = QStringLiteral("意外失误");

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

// Notes, at every end of a run, the keeper's entries of the folio that are
// the settlement's own: those it kept before that are still there, and
// those kept since the run began. A progress cleared (the settlement
// ended) keeps none.
struct KeptNote {
    CheckoutProgress& progress;
    const QSet<QString>& others;
    ~KeptNote()
    {
        if (progress.folio.isEmpty())
            return;
        QSet<QString> own;
        for (const UnconfirmedWrites::Entry& entry : progress.unconfirmed.entries())
            if (!others.contains(entry.id))
                own.insert(entry.id);
        progress.kept = own;
    }
};

// Whether the journal of the entry's day holds a copy for each of the
// folio's entries equal to it (序号 aside): the entries given are the
// folio's of its kind. std::nullopt when the journal could not be read.
std::optional<bool> JournalCopiesAll(ProtocolApi& api, const QString& folio, ChargeKind kind, const QString& record,
                                     const QList<ChargeEntry>& entries)
{
    const QString number = QStringLiteral("序号");
    qsizetype equal = 0;
    for (const ChargeEntry& entry : entries)
        equal += SameRecordBut(entry.record, record, {number}) ? 1 : 0;
    QDate day = QDate::fromString(tavo::TrimBlanks(GetTagValue(record, QStringLiteral("日期"))), Qt::ISODate);
    const QString item = ChargeItemName(kind);
    const CheckedRead journal = ReadChecked(api, ChargeJournalDb(item, day), QString(), item);
    if (journal.outcome == ReadOutcome::Failed)
        return std::nullopt;
    const QString copy = SetTagValue(record, kFolioTag, folio);
    qsizetype copies = 0;
    for (const auto& [key, value] : RecordsOf(journal.value))
        copies += SameRecordBut(value, copy, {number}) ? 1 : 0;
    return copies >= equal;
}

// The date and time an entry or a settlement record names.
QString StampOf(const QString& record)
{
    return tavo::TrimBlanks(GetTagValue(record, QStringLiteral("日期"))) + QLatin1Char(' ') +
           tavo::TrimBlanks(GetTagValue(record, QStringLiteral("时间")));
}

// A settlement's payment entry as the clerk is told it (its deposit kind, or
// the unit's account); "" for any other entry.
QString PaymentEntryName(ChargeKind kind, const QString& record)
{
    if (kind == ChargeKind::Group)
        return kGroupUnitEntryName;
    const QString name = tavo::TrimBlanks(GetTagValue(record, QStringLiteral("信用保证种类")));
    const bool payment = name == QStringLiteral("结账实收") || name == kCheckoutDiscountDeposit ||
                         name == kGroupSettlementDeposit || name == kGroupDiscountDeposit;
    return kind == ChargeKind::Deposit && payment ? name : QString();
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

QString RecordId(const QString& database, const QString& item, const QString& key)
{
    return database.toUpper() + QLatin1Char('|') + item + QLatin1Char('|') + key;
}

QString LateWriteWithdrawnMessage(const QString& folio, const QString& what)
{
    return QStringLiteral("结账号%1：其他工作站迟到的%2已经撤回").arg(folio, what);
}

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
        // A released row's fee was decided at its departure.
        if (IsReleased(rows.at(r)))
            continue;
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

void CheckoutProgress::bind(const QString& folioNumber)
{
    folio = folioNumber;
    if (unconfirmed.scope() != FolioScope(folioNumber))
        unconfirmed = UnconfirmedWrites(FolioScope(folioNumber));
}

QList<UnconfirmedWrites::Entry> CheckoutProgress::keptEntries() const
{
    QList<UnconfirmedWrites::Entry> own = unconfirmed.entries();
    own.removeIf([this](const UnconfirmedWrites::Entry& entry) { return !kept.contains(entry.id); });
    return own;
}

namespace {

const QString kClosingPrefix = QStringLiteral("closing ");
// "yyyy-MM-dd"
constexpr qsizetype kClosingDayLength = 10;

}  // namespace

QString ClosingSubject(const QDate& day, const QString& logRemark)
{
    const QString subject = kClosingPrefix + day.toString(Qt::ISODate);
    return logRemark.isEmpty() ? subject : subject + QLatin1Char(' ') + logRemark;
}

QDate ClosingDay(const QString& subject)
{
    if (!subject.startsWith(kClosingPrefix))
        return {};
    return QDate::fromString(subject.mid(kClosingPrefix.size(), kClosingDayLength), Qt::ISODate);
}

QString ClosingLogRemark(const QString& subject)
{
    if (!subject.startsWith(kClosingPrefix))
        return {};
    return subject.mid(kClosingPrefix.size() + kClosingDayLength + 1);
}

QString CheckoutLogContent(const QString& folio, bool full)
{
    return folio + (full ? QStringLiteral(" 结账退房") : QStringLiteral(" 退房"));
}

QString CheckoutLogRemark(const CheckoutInput& input, bool full)
{
    return full ? QStringLiteral("费用:") + input.charges + QStringLiteral(",") + input.received + QStringLiteral(",") +
                      input.roomFees + QStringLiteral(", 实收:")
                : QStringLiteral("房费:") + input.roomFees;
}

bool IsKeptClosing(const KeptWrite& entry)
{
    return entry.scope.kind == FolioScope(QString()).kind && entry.database == FolioRegisterDb() &&
           entry.item == kRegisterItem && entry.operation == KeptOperation::Delete &&
           entry.subject.startsWith(kClosingPrefix);
}

KeptFound KeptClosingFound(LoginState& login, const KeptWrite& closing, bool saved)
{
    // Only a full settlement closes its folio.
    if (saved)
        login.SaveLogRec(CheckoutLogContent(closing.key, true), ClosingLogRemark(closing.subject));
    return KeptFound{CheckoutLogContent(closing.key, true), saved, std::nullopt};
}

namespace {

// A kept write as the clerk is told it.
QString KeptWriteName(const UnconfirmedWrites::Entry& entry)
{
    if (entry.database == FolioRegisterDb() && entry.item == kRegisterItem)
        return entry.subject.startsWith(kClosingPrefix) ? QStringLiteral("结账号关闭")
                                                                    : QStringLiteral("结账号登记");
    return entry.item.isEmpty() ? entry.key : entry.item + QLatin1Char(' ') + entry.key;
}

}  // namespace

bool SettleKeptWrites(ProtocolApi& api, LoginState& login, ClockService& clock, CheckoutProgress& progress)
{
    // The folio's postings a window left unconfirmed: settled and told.
    SettleKeptPostingsOnRead(api, login, clock, progress.folio, progress.kept);
    QStringList unknown;
    // An earlier window's closing settled here is told as found, as the
    // window opening on it would have told it.
    QList<KeptFound> closings;
    const QList<UnconfirmedWrites::Entry> kept = progress.unconfirmed.entries();
    for (const UnconfirmedWrites::Entry& entry : kept) {
        if (progress.kept.contains(entry.id))
            continue;
        const std::optional<WriteSettlement> outcome =
            progress.unconfirmed.settle(api, entry.database, entry.item, entry.key);
        if (!outcome || outcome->state == WriteState::Unknown) {
            unknown.append(KeptWriteName(entry));
            continue;
        }
        // A closing that went through: listed once among its day's closed
        // folios (its listing never came).
        if (!IsKeptClosing(entry))
            continue;
        if (!outcome->written()) {
            closings.append(KeptClosingFound(login, entry, false));
            continue;
        }
        if (FolioRegister(api, login, clock, &progress.unconfirmed).ListClosedOnce(entry.key, ClosingDay(entry.subject)).isEmpty()) {
            progress.unconfirmed.keepAgain(entry);
            unknown.append(QStringLiteral("结账号关闭的清单"));
            continue;
        }
        closings.append(KeptClosingFound(login, entry, true));
    }
    TellKeptFound(closings);
    // The clerk learns which of them could not be settled, never a confirm
    // that does nothing.
    if (!unknown.isEmpty())
        tavo::ui::Messages().showMessage(KeptWritesUnsettledMessage(unknown), kSaveUnconfirmedTitle);
    return unknown.isEmpty();
}

QString KeptWritesUnsettledMessage(const QStringList& writes)
{
    return QStringLiteral("结账没有完成：上次未确认的保存（%1）还不能核对。").arg(writes.join(QStringLiteral("、"))) +
           SaveUnconfirmedText();
}

bool ListSettledClosing(ProtocolApi& api, LoginState& login, ClockService& clock, const QString& folio)
{
    const ChargeList settlements = LoadChargeList(api, folio, kSettlementItem);
    if (settlements.failed)
        return false;
    QDate day;
    for (const ChargeEntry& entry : settlements.entries) {
        const QDate on = QDate::fromString(tavo::TrimBlanks(GetTagValue(entry.record, QStringLiteral("日期"))), Qt::ISODate);
        if (on.isValid())
            day = on;
    }
    if (!day.isValid())
        return true;
    for (const QDate& listed : {day, clock.today()}) {
        const CheckedRead closed = ReadChecked(api, ClosedFolioDb(listed), QString(), kRegisterItem);
        if (closed.outcome == ReadOutcome::Failed)
            return false;
        for (const auto& [key, value] : RecordsOf(closed.value))
            if (tavo::TrimBlanks(value) == folio)
                return true;
    }
    return !FolioRegister(api, login, clock).ListClosedOnce(folio, day).isEmpty();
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
            Entry{kGroupUnitEntryName, int(ChargeKind::Group),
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

QList<CheckoutCommit::Entry> CheckoutCommit::FinishingEntries(const CheckoutProgress::Finishing& finishing,
                                                              const CheckoutPayment& payment)
{
    const auto field = [&finishing](const char16_t* tag) { return GetTagValue(finishing.record, QString::fromUtf16(tag)); };
    QList<Entry> entries;
    if (!finishing.discount.isZero())
        entries.append(RecordDiscountEntry(finishing, payment));
    // The unit's account needs the unit's number, which only a group's
    // payment gives.
    if (finishing.unitMissing && payment.isGroup())
        entries.append({kGroupUnitEntryName, int(ChargeKind::Group),
                        BuildChargeRecord(ChargeKind::Group, {{QStringLiteral("团队编号"), payment.groupNumber},
                                                              {QStringLiteral("单位名称"), field(u"备注")},
                                                              {QStringLiteral("客人"), field(u"客人")},
                                                              {QStringLiteral("日期"), field(u"日期")},
                                                              {QStringLiteral("时间"), field(u"时间")},
                                                              {QStringLiteral("金额"), finishing.unit.toString()},
                                                              {QStringLiteral("备注"), field(u"备注")},
                                                              {QStringLiteral("经办单位"), field(u"经办单位")},
                                                              {QStringLiteral("经办人"), field(u"经办人")}})});
    return entries;
}

CheckoutCommit::Entry CheckoutCommit::RecordDiscountEntry(const CheckoutProgress::Finishing& finishing,
                                                          const CheckoutPayment& payment)
{
    const auto field = [&finishing](const char16_t* tag) { return GetTagValue(finishing.record, QString::fromUtf16(tag)); };
    // Its kind as the record's own entries show it, else as this
    // settlement's payment is made.
    const QString name = !finishing.discountName.isEmpty() ? finishing.discountName
                         : payment.isGroup()               ? kGroupDiscountDeposit
                                                           : kCheckoutDiscountDeposit;
    return {name, int(ChargeKind::Deposit),
                        BuildChargeRecord(ChargeKind::Deposit, {{QStringLiteral("信用保证种类"), name},
                                                                {QStringLiteral("支付方式"), field(u"支付方式")},
                                                                {QStringLiteral("客人"), field(u"客人")},
                                                                {QStringLiteral("日期"), field(u"日期")},
                                                                {QStringLiteral("时间"), field(u"时间")},
                                                                {QStringLiteral("信用金额"), finishing.discount.toString()},
                                                                {QStringLiteral("备注"), field(u"备注")},
                                                                {QStringLiteral("经办单位"), field(u"经办单位")},
                                                                {QStringLiteral("经办人"), field(u"经办人")}})};
}

CheckoutOutcome CheckoutCommit::Run(const CheckoutInput& input, CheckoutProgress& progress, const QString& dept,
                                    const QString& handler)
{
    m_lostTold = false;
    m_releaseUnconfirmed = false;
    // What the steps tell waits until the settlement knows whether its
    // claim held: a write refused because another desk took the folio over
    // is told only as that (lostToAnother, claimLostAtEnd).
    HeldMessages held;
    m_held = &held;
    CheckoutOutcome outcome = run(input, progress, dept, handler);
    m_held = nullptr;
    if (m_lostTold && !outcome.claimLost) {
        // A write refused for the claim another desk took: nothing more was
        // written, and what this desk posted last is its caller's to judge.
        outcome.claimLost = true;
        outcome.lastPosted = progress.lastPosted;
    }
    return outcome;
}

bool CheckoutCommit::lostToAnother(const CheckoutInput& input)
{
    if (m_lostTold)
        return true;
    if (!m_claim.held || m_claim.held() || !m_claim.takenOver || !m_claim.takenOver())
        return false;
    // The failures the refusals caused here are not the clerk's to hear.
    if (m_held)
        m_held->dropFailures();
    tavo::ui::Messages().showMessage(FolioHandledElsewhereMessage(input.folio), kFailureTitle);
    m_lostTold = true;
    return true;
}

CheckoutOutcome CheckoutCommit::run(const CheckoutInput& input, CheckoutProgress& progress, const QString& dept,
                                    const QString& handler)
{
    CheckoutOutcome outcome;
    progress.bind(input.folio);
    // The folio's kept writes this settlement did not keep are another
    // window's; what this run keeps is the settlement's, noted at every end.
    m_others.clear();
    for (const UnconfirmedWrites::Entry& entry : progress.unconfirmed.entries())
        if (!progress.kept.contains(entry.id))
            m_others.insert(entry.id);
    const KeptNote note{progress, m_others};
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
    // The entries of the folio the closing settlement counted, as read after
    // closing (by kind; a kind not read there is read for its journals).
    QMap<ChargeKind, QList<ChargeEntry>> counted;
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
            progress.unconfirmed.drop(FolioRegisterDb(), kRegisterItem, input.folio);
            if (closing.unconfirmed) {
                // Kept by the workstation too: the program started again
                // lists the folio once it finds it closed.
                const QDate day = QDate::fromString(progress.date, Qt::ISODate);
                progress.closingSent = SentClosing{closing.record, day};
                progress.unconfirmed.keep({FolioRegisterDb(), kRegisterItem, input.folio, QString(), closing.record},
                                          KeptOperation::Delete, ClosingSubject(day, CheckoutLogRemark(input, full)));
            }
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
            // A closing whose answer never came may stand: told as not known,
            // never as a folio left open; the next confirm (or the window
            // opened again) finds it and tells it done. One refused, or a
            // folio that still holds what may not be closed, is a failure.
            if (closing.unconfirmed) {
                if (!lostToAnother(input))
                    tavo::ui::Messages().showMessage(SaveUnconfirmedText(), kSaveUnconfirmedTitle);
                return outcome;
            }
            left(QStringLiteral("结账号关闭失败。"), input, progress);
            return outcome;
        }
        // A charge posted at another desk while this settlement ran is
        // found in the account read after closing: the folio opens again for
        // it (a posting reads the register after writing, so one of the two
        // sees the other).
        // Not settled when entries were posted meanwhile, nor known to be
        // while those after closing are unread.
        const std::optional<bool> late = reopenForLateEntries(input, progress, closing, outcome.reopened, &counted);
        unsettled = late.value_or(true);
    } else if (!withdrawLateDuplicates(input, progress)) {
        // What the desk this settlement took over from wrote late for the
        // departures settled here is taken back; the folio stays open.
        tavo::ui::Messages().showMessage(kLateEntriesUnreadMessage, kReadFailedTitle);
    }
    if (claimLostAtEnd(input, progress, outcome))
        return outcome;
    // The folio is closed: no desk that died between an entry and its
    // journal copy will post to it again, so every day's journal gets what
    // the folio's entries owe it now.
    if (full)
        completeJournals(input, progress, counted);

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
    if (!m_lostTold && (!m_claim.held || m_claim.held()))
        return false;
    // Another desk took the folio over after the lease: what this desk
    // wrote last may have met its work. Nothing more is written and no
    // success told; the clerk looks at what stands.
    if (!m_lostTold) {
        if (m_held)
            m_held->dropFailures();
        tavo::ui::Messages().showMessage(FolioTakenOverMessage(input.folio), kFailureTitle);
    }
    m_lostTold = true;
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

bool CheckoutCommit::occupancySaved(int result)
{
    // A write that could not be settled was told as unconfirmed by the
    // write itself.
    m_releaseUnconfirmed = m_releaseUnconfirmed || result == kStayWriteUnconfirmed;
    return result == 0;
}

bool CheckoutCommit::registerLetGo(const QString& folio, const QString& room, const QString& bed)
{
    // The register's write failed or got no answer: what stands tells. A
    // room (bed) out of the folio, or a folio out of the register, is done;
    // a register that cannot be read leaves it unknown.
    const CheckedRead read = ReadChecked(m_api, FolioRegisterDb(), kRegisterItem, folio);
    if (!read.answered()) {
        if (!m_releaseUnconfirmed)
            tavo::ui::Messages().showMessage(QStringLiteral("结账没有完成：") + SaveUnconfirmedText(),
                                             kSaveUnconfirmedTitle);
        m_releaseUnconfirmed = true;
        return false;
    }
    if (!read.found() || tavo::TrimBlanks(read.value).isEmpty())
        return true;
    if (!read.value.contains(tavo::OpenTag(room)))
        return true;
    return !bed.isEmpty() && tavo::TrimBlanks(GetTagValue(GetTagValue(read.value, room), BedTag(bed))).isEmpty();
}

void CheckoutCommit::releaseFailed(const CheckoutInput& input, const CheckoutProgress& progress,
                                   const CheckoutOutcome& outcome)
{
    // Told unconfirmed already: whether the write stands is not known, and
    // the next confirm settles it from what the records hold.
    if (m_releaseUnconfirmed && outcome.skippedRooms.isEmpty() && !lostToAnother(input))
        return;
    left(outcome.skippedRooms.isEmpty()
             ? QStringLiteral("退房数据保存失败。")
             : QStringLiteral("以下房间的入住数据读取失败，其客人没有退房，请检查：") +
                   outcome.skippedRooms.join(QStringLiteral(",")) + QStringLiteral("。"),
         input, progress);
}

void CheckoutCommit::writeLog(const CheckoutInput& input, bool full)
{
    m_login.SaveLogRec(CheckoutLogContent(input.folio, full), CheckoutLogRemark(input, full));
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
    // The postings whose journal copy was not written when they returned:
    // told once the settlement's folio writes are done, as they stand then
    // (a later write of this click may have written the copy from the
    // backlog, or its answer was lost: JournalCopyNotice).
    QList<PostingResult> copiesMissing;
    // Notes what a posting left: its entry as the settlement posted it, and
    // whether its answer came after the claim's lease ran out.
    const auto posted = [&](const PostingResult& result, ChargeKind kind, const QString& name, const QString& row) {
        CheckoutProgress::PostedEntry entry{kind, result.key, result.record, name, row};
        entry.late = m_claim.leaseRanOut && m_claim.leaseRanOut();
        if (result.journalWritten) {
            entry.journalDb = ChargeJournalDb(ChargeItemName(kind), m_clock.today());
            entry.journalKey = result.journalKey;
        }
        progress.posted.insert(EntryId(kind, result.key));
        progress.counted.insert(RecordId(FolioChargeDb(input.folio), ChargeItemName(kind), result.key));
        progress.lastPosted = entry;
        if (result.journalMissing())
            copiesMissing.append(result);
    };
    const auto tellCopies = [&] {
        std::optional<JournalNotice> told;
        for (const PostingResult& result : copiesMissing) {
            const std::optional<JournalNotice> notice = JournalCopyNotice(result, m_backlog);
            if (notice && (!told || (notice->unconfirmed && !told->unconfirmed)))
                told = notice;
        }
        if (!told && journalGap)
            told = JournalNotice{kJournalMissingMessage, false};
        if (told)
            tavo::ui::Messages().showMessage(told->text, told->unconfirmed ? kSaveUnconfirmedTitle : kFailureTitle);
    };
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
            const QString key =
                FolioRegister(m_api, m_login, m_clock, &progress.unconfirmed).SaveJzhJzRec(input.folio, record);
            if (key.isEmpty()) {
                stopped(kSettlementItem, progress, input);
                return false;
            }
            progress.settlementRecord = true;
            progress.settlementKey = key;
            progress.counted.insert(RecordId(FolioChargeDb(input.folio), kSettlementItem, key));
        }
        // What the 结账信息 this settlement resumed granted and no entry
        // holds yet is written from it, as its own desk would have: its
        // discount, and a group's unit account. A discount of no amount is
        // posted all the same, as every settlement posts it, in the place of
        // this settlement's own (below), so the folio ends as undisturbed.
        std::optional<Entry> owedDiscount;
        if (progress.finishing && progress.finishing->discountEntryMissing && progress.finishing->discount.isZero())
            owedDiscount = RecordDiscountEntry(*progress.finishing, payment);
        if (progress.finishing) {
            for (const Entry& entry : FinishingEntries(*progress.finishing, payment)) {
                const PostingResult result = ledger.SaveBills(input.folio, entry.kind, entry.text);
                if (!result.folioWritten) {
                    tellCopies();
                    stopped(entry.name, progress, input);
                    return false;
                }
                posted(result, ChargeKind(entry.kind), entry.name, QString());
                if (entry.kind == int(ChargeKind::Group))
                    progress.finishing->unitMissing = false;
                else
                    progress.finishing->discount = tavo::Money();
            }
            if (progress.finishing->unitMissing)
                m_login.SaveLogRec(QStringLiteral("结账号%1：%2 %3没有补记，缺少团队编号")
                                       .arg(input.folio, kGroupUnitEntryName, progress.finishing->unit.toString()),
                                   QString());
            progress.finishing.reset();
        }
        const QList<Entry> entries = PaymentEntries(payment, input.guest, progress.date, progress.time, dept, handler);
        for (int i = 0; i < entries.size(); ++i) {
            const Entry& entry = entries.at(i);
            Entry written = entry;
            // A resumed settlement records only the money its own clerk
            // took, and the discount entry the record it resumed still owes.
            if (progress.resumed && !progress.entries.contains(entry.name) && NoAmount(entry.text)) {
                const bool discount = entry.name == kCheckoutDiscountDeposit || entry.name == kGroupDiscountDeposit;
                if (discount && owedDiscount)
                    written = *std::exchange(owedDiscount, std::nullopt);
                else
                    progress.entries.insert(entry.name);
            }
            if (!progress.entries.contains(entry.name)) {
                const PostingResult result = ledger.SaveBills(input.folio, written.kind, written.text);
                if (!result.folioWritten) {
                    tellCopies();
                    stopped(entry.name, progress, input);
                    return false;
                }
                progress.entries.insert(entry.name);
                posted(result, ChargeKind(written.kind), written.name, QString());
            }
        }
    }
    for (const QStringList& row : input.rows) {
        const std::optional<tavo::Money> fee = FeeValue(row.value(kFeeCol));
        if (!IsTicked(row) || IsReleased(row) || !fee || fee->isZero() || progress.feeLines.contains(RowId(row)))
            continue;
        const PostingResult result = SaveRoomFeeLine(ledger, input.folio, row, dept, handler);
        if (!result.folioWritten) {
            tellCopies();
            // An unconfirmed fee was told as such already.
            if (!result.unconfirmed)
                stopped(FeeLineName(row), progress, input);
            return false;
        }
        progress.feeLines.insert(RowId(row));
        // The fee line tells its own copy's fate (SaveRoomFeeLine).
        posted(result, ChargeKind::RoomFee, FeeLineName(row), RowId(row));
        copiesMissing.removeIf([&](const PostingResult& missing) {
            return missing.item == result.item && missing.key == result.key;
        });
    }
    tellCopies();
    return true;
}

void CheckoutCommit::stopped(const QString& failed, const CheckoutProgress& progress, const CheckoutInput& input)
{
    if (lostToAnother(input) || toldUnconfirmed(progress))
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
    FrontdeskFolioRegister folios(&m_api);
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
    const auto departed = [&](const QString& block) {
        if (!GuestHistory::HasDepartureDay(block))
            return true;
        const QString key = history.SaveDtldKrQd(block);
        if (!key.isEmpty())
            progress.counted.insert(
                RecordId(DeparturesDayDb(QDate::fromString(tavo::TrimBlanks(GetTagValue(block, QStringLiteral("结账日期"))),
                                                          Qt::ISODate)),
                         kDeparturesItem, key));
        return !key.isEmpty();
    };
    const auto stayKept = [&](const QString& room, const QString& text) {
        const QString key = folioRegister.SaveRmLsToJzh(folio, room, text);
        if (!key.isEmpty())
            progress.counted.insert(RecordId(FolioChargeDb(folio), kRoomStayItem, key));
        return !key.isEmpty();
    };
    for (const QStringList& row : rows) {
        const QString room = row.value(kRoomCol);
        if (!IsTicked(row) || room.isEmpty())
            continue;
        const QString rowId = RowId(row);
        if (progress.steps.contains(QStringLiteral("released|") + rowId))
            continue;
        // A phantom (a guest his folio does not name here) is out before
        // the room's guests are released and counted.
        const CheckedRead stayRead = stays.ReadStayToWrite(room, folios);
        const CheckedRead roomRead = stays.ReadRoom(room);
        if (stayRead.outcome == ReadOutcome::Failed || roomRead.outcome == ReadOutcome::Failed) {
            // Nothing is known of the room: its guests stay where they are.
            outcome.skippedRooms.append(room);
            return false;
        }
        const QString stay = stayRead.outcome == ReadOutcome::Found ? stayRead.value : QString();
        const bool roomKnown = roomRead.outcome == ReadOutcome::Found && !roomRead.value.isEmpty();
        const QString roomRecord = roomKnown ? roomRead.value : QString();
        // The room's record counts the stay's guests as it stands after this
        // row's write. Emptied, the room takes the after-use status only
        // over the status it showed them with: one set meanwhile that shows
        // no guests (the board's) stays.
        RoomEmptying emptying(room, roomRecord, StayGuestCount(stay) > 0, StayGuestStatuses(stay), input.afterUseStatus);
        const auto counted = [&](int result) {
            if (!occupancySaved(result))
                return false;
            emptying.logKept(m_login);
            return true;
        };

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
        // guest already out of the stay; a row released before (by this
        // settlement's desk or the one it took over from) is out of it too.
        const bool releasedBefore = IsReleased(row);
        bool bedBegun = false;
        for (const char* step : {"stayhistory|", "departure|", "stay|"})
            bedBegun = bedBegun || progress.steps.contains(QLatin1String(step) + rowId);
        if (releasedBefore && !bedBegun && tavo::Val(row.value(kSharedCol)) == 0 && !IsBedRow(row))
            progress.steps.insert(QStringLiteral("stay|") + room);
        bedBegun = bedBegun || (releasedBefore && IsBedRow(row));
        const bool bedRow = bedBegun || (!listed.isEmpty() && IsPerGuestRoom(listed)) ||
                            tavo::Val(row.value(kSharedCol)) != 0;
        bool done = true;

        if (bedRow) {
            const QString stayStep = QStringLiteral("stay|") + rowId;
            if (!listed.isEmpty()) {
                const QString block = Departed(listed, row);
                done = once(QStringLiteral("stayhistory|") + rowId,
                            [&] { return stayKept(room, SetTagValue(QString(), slot, block)); }) &&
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
                           m_releaseUnconfirmed = m_releaseUnconfirmed || write.unknown;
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
                    return counted(stays.SaveOccupancy(room, roomRecord, [&](const QString& record, int guests) {
                        return emptying.counted(record, guests, QStringLiteral("0"));
                    }));
                });
            }
            if (done && !full)
                done = folioRegister.DelKrFromJzh(folio, room, row.value(kBedCol)) ||
                       registerLetGo(folio, room, row.value(kBedCol));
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
                    done = once(QStringLiteral("stayhistory|") + room, [&] { return stayKept(room, stayHistory); });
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
                        m_releaseUnconfirmed = m_releaseUnconfirmed || write.unknown;
                        return write.outcome != GuardedOutcome::Failed;
                    });
                }
            }
            if (done && roomKnown) {
                done = once(QStringLiteral("room|") + room, [&] {
                    // An empty room loses its count.
                    return counted(stays.SaveOccupancy(room, roomRecord, [&](const QString& record, int guests) {
                        return emptying.counted(record, guests, QString());
                    }));
                });
            }
            if (done && !full)
                done = folioRegister.DelRmFromJzh(folio, room) || registerLetGo(folio, room, QString());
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
    FrontdeskFolioRegister folios(&m_api);
    QStringList left;
    for (const QString& room : FolioRooms(record))
        if (!progress.releasedRooms.contains(room))
            left.append(room);
    // A room held only by a phantom is vacated.
    const QMap<QString, StayRead> stayReads = stays.ReadStaysToWrite(left, folios);
    QStringList vacated;
    for (const QString& room : left) {
        const CheckedRead stay = stayReads.value(room);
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

std::optional<QSet<QString>> CheckoutCommit::withdrawLateDuplicates(const CheckoutInput& input,
                                                                     CheckoutProgress& progress)
{
    const QString& folio = input.folio;
    const QString db = FolioChargeDb(folio);
    QSet<QString> withdrawn;
    // The settlement's own writes whose answer never came may be any of them.
    const auto keptOwn = [&](const QString& database, const QString& item, const QString& key) {
        return progress.unconfirmed.find(database, item, key).has_value();
    };
    const auto logged = [&](const QString& what) {
        m_login.SaveLogRec(LateWriteWithdrawnMessage(folio, what), QString());
    };
    // A record taken out only as it was found: by compare-and-set.
    const auto takeOut = [&](const QString& database, const QString& item, const QString& key, const QString& found) {
        return WriteGuarded(m_api, m_login, database, item, key, found,
                            [&found](const QString& current) -> std::optional<QString> {
                                if (!tavo::SameRecordValue(current, found))
                                    return std::nullopt;
                                return QString();
                            })
            .written();
    };
    // The departures this settlement settled: the rows it released, with
    // their guests' arrival.
    struct Departure {
        QString room, guest, arrival;
    };
    QList<Departure> settled;
    QList<QDate> days;
    for (const QStringList& row : input.rows) {
        if (!IsTicked(row) || row.value(kRoomCol).isEmpty() || row.value(kGuestCol).isEmpty() ||
            !progress.steps.contains(QStringLiteral("released|") + RowId(row)))
            continue;
        settled.append({row.value(kRoomCol), tavo::TrimBlanks(row.value(kGuestCol)),
                        tavo::TrimBlanks(row.value(kArrivalDateCol)) + QLatin1Char(' ') +
                            tavo::TrimBlanks(row.value(kArrivalTimeCol))});
        days.append(QDate::fromString(tavo::TrimBlanks(row.value(kCheckoutDateCol)), Qt::ISODate));
    }
    days.append(QDate::fromString(progress.date, Qt::ISODate));

    // A second settlement record.
    QString settledAt;
    if (progress.payment && !progress.settlementKey.isEmpty()) {
        const ChargeList settlements = LoadChargeList(m_api, folio, kSettlementItem);
        if (settlements.failed)
            return std::nullopt;
        for (const ChargeEntry& entry : settlements.entries) {
            if (entry.key == progress.settlementKey)
                settledAt = StampOf(entry.record);
            if (entry.key == progress.settlementKey || tavo::TrimBlanks(entry.record).isEmpty() ||
                keptOwn(db, kSettlementItem, entry.key))
                continue;
            if (takeOut(db, kSettlementItem, entry.key, entry.record))
                logged(kSettlementItem);
        }
    }
    // A payment entry of the settlement this one counts (of its date and
    // time) that it did not count: the desk it took over from posted it
    // after this settlement read the folio and took the due. The payment
    // this settlement recorded stands; that one is withdrawn, never a
    // second payment kept or a receipt the folio opens again for.
    ChargeLedger ledger(m_api, m_login, m_clock, m_backlog, &progress.unconfirmed);
    if (!settledAt.trimmed().isEmpty()) {
        for (const ChargeKind kind : {ChargeKind::Deposit, ChargeKind::Group}) {
            const QString item = ChargeItemName(kind);
            const ChargeList list = LoadChargeList(m_api, folio, item);
            if (list.failed)
                return std::nullopt;
            for (const ChargeEntry& entry : list.entries) {
                const QString id = EntryId(kind, entry.key);
                const QString name = PaymentEntryName(kind, entry.record);
                if (name.isEmpty() || StampOf(entry.record) != settledAt || progress.posted.contains(id) ||
                    progress.counted.contains(RecordId(db, item, entry.key)) || keptOwn(db, item, entry.key) ||
                    (input.accountKnown && input.accountEntries.contains(id)))
                    continue;
                const std::optional<bool> copied = JournalCopiesAll(m_api, folio, kind, entry.record, list.entries);
                if (!copied)
                    return std::nullopt;
                const bool out = *copied ? ledger.DelBills(folio, int(kind), entry.key).folioWritten
                                         : takeOut(db, item, entry.key, entry.record);
                if (out) {
                    withdrawn.insert(id);
                    logged(name);
                }
            }
        }
    }
    if (settled.isEmpty())
        return withdrawn;
    days.append(m_clock.today());
    const DepartureRecords records = m_readDepartures && m_readDepartures->covers(days)
                                         ? *m_readDepartures
                                         : ReadDepartureRecords(m_api, folio, days, m_clock.today());
    if (!records.read)
        return std::nullopt;
    const QString feeItem = ChargeItemName(ChargeKind::RoomFee);
    for (const Departure& departure : settled) {
        // A second room fee of the departure: the one the settlement counts
        // stays (a fee it decided as nothing leaves none to count).
        for (const ChargeEntry& fee : records.fees) {
            const QString id = RecordId(db, feeItem, fee.key);
            if (progress.counted.contains(id) || keptOwn(db, feeItem, fee.key) ||
                !IsFeeOfDeparture(fee.record, departure.room, departure.guest, departure.arrival))
                continue;
            // Withdrawn with its journal copy, as a deletion is: reversed
            // where its copy stands; taken out alone where the late desk
            // never got to write one (its one request was the entry).
            const std::optional<bool> copied = JournalCopiesAll(m_api, folio, ChargeKind::RoomFee, fee.record, records.fees);
            if (!copied)
                return std::nullopt;
            const bool out = *copied ? ledger.DelBills(folio, int(ChargeKind::RoomFee), fee.key).folioWritten
                                     : takeOut(db, feeItem, fee.key, fee.record);
            if (out) {
                withdrawn.insert(EntryId(ChargeKind::RoomFee, fee.key));
                logged(departure.room + QStringLiteral("房间") + departure.guest + QStringLiteral("的结账房费"));
            }
        }
        // A second departure record of the guest.
        QList<DepartureRecords::Listed> listed;
        for (const DepartureRecords::Listed& entry : records.departures)
            if (tavo::TrimBlanks(GetTagValue(entry.block, kNameTag)) == departure.guest &&
                tavo::TrimBlanks(GetTagValue(entry.block, QStringLiteral("房间号"))) == departure.room &&
                ArrivalOf(entry.block) == departure.arrival)
                listed.append(entry);
        if (listed.size() > 1) {
            const auto ours = [&](const DepartureRecords::Listed& entry) {
                return progress.counted.contains(RecordId(DeparturesDayDb(entry.day), kDeparturesItem, entry.key));
            };
            const bool anyOurs = std::any_of(listed.cbegin(), listed.cend(), ours);
            for (qsizetype i = 0; i < listed.size(); ++i) {
                const DepartureRecords::Listed& entry = listed.at(i);
                const QString dayDb = DeparturesDayDb(entry.day);
                // None counted: the first stays.
                if (ours(entry) || (!anyOurs && i == 0) || keptOwn(dayDb, kDeparturesItem, entry.key))
                    continue;
                if (takeOut(dayDb, kDeparturesItem, entry.key, entry.block))
                    logged(kDeparturesItem);
            }
        }
    }
    // A second stay history of a room's departures: the entries that keep
    // the same departed guests of the folio.
    QMap<QString, QList<QString>> histories;  // departed guests -> keys
    for (const DepartureRecords::Kept& kept : records.stays) {
        const bool ofSettled = std::any_of(settled.cbegin(), settled.cend(), [&](const Departure& d) {
            return d.room == kept.room;
        });
        if (!ofSettled)
            continue;
        const QString who = kept.room + QLatin1Char('|') + tavo::TrimBlanks(GetTagValue(kept.block, kNameTag)) +
                            QLatin1Char('|') + ArrivalOf(kept.block);
        if (!histories[who].contains(kept.key))
            histories[who].append(kept.key);
    }
    QSet<QString> dropped;
    for (auto it = histories.cbegin(); it != histories.cend(); ++it) {
        const QList<QString>& keys = it.value();
        if (keys.size() < 2)
            continue;
        const auto ours = [&](const QString& key) { return progress.counted.contains(RecordId(db, kRoomStayItem, key)); };
        const bool anyOurs = std::any_of(keys.cbegin(), keys.cend(), ours);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const QString& key = keys.at(i);
            if (ours(key) || (!anyOurs && i == 0) || keptOwn(db, kRoomStayItem, key) || dropped.contains(key))
                continue;
            const CheckedRead found = ReadChecked(m_api, db, kRoomStayItem, key);
            if (!found.found())
                continue;
            dropped.insert(key);
            if (takeOut(db, kRoomStayItem, key, found.value))
                logged(kRoomStayItem);
        }
    }
    return withdrawn;
}

std::optional<bool> CheckoutCommit::reopenForLateEntries(const CheckoutInput& input, CheckoutProgress& progress,
                                                         const FolioClosing& closing, bool& reopened,
                                                         QMap<ChargeKind, QList<ChargeEntry>>* counted)
{
    reopened = false;
    if (closing.closedKey.isEmpty())
        return false;
    // The late writes of the desk this settlement took over from are its
    // own to withdraw: never charges to collect.
    const std::optional<QSet<QString>> withdrawn = withdrawLateDuplicates(input, progress);
    if (!withdrawn) {
        tavo::ui::Messages().showMessage(kLateEntriesUnreadMessage, kReadFailedTitle);
        return std::nullopt;
    }
    if (!input.accountKnown)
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
        const QString db = FolioChargeDb(input.folio);
        QList<ChargeEntry>& countedOfKind = (*counted)[layout.kind];
        for (const ChargeEntry& entry : list.entries) {
            const QString id = EntryId(layout.kind, entry.key);
            if (input.accountEntries.contains(id) || progress.posted.contains(id) || withdrawn->contains(id) ||
                progress.counted.contains(RecordId(db, ChargeItemName(layout.kind), entry.key))) {
                countedOfKind.append(entry);
                continue;
            }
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

void CheckoutCommit::completeJournals(const CheckoutInput& input, CheckoutProgress& progress,
                                      const QMap<ChargeKind, QList<ChargeEntry>>& counted)
{
    ChargeLedger ledger(m_api, m_login, m_clock, m_backlog, &progress.unconfirmed);
    for (int code = 0; code <= int(ChargeKind::RoomService); ++code) {
        const ChargeKind kind = ChargeKind(code);
        QList<ChargeEntry> entries;
        if (counted.contains(kind)) {
            entries = counted.value(kind);
        } else {
            // Not read after closing (the group's unit account; or no
            // account the due was computed from): every entry it holds. A
            // group entry is posted only by a settlement, under the claim.
            // One that cannot be read is not checked (nothing is kept for
            // it; the clerk was told of an account unread after closing).
            const ChargeList list = LoadChargeList(m_api, input.folio, ChargeItemName(kind));
            entries = list.entries;
        }
        // Entries posted meanwhile at another desk are left to it: it either
        // takes them out of the closed folio or writes their copies itself.
        if (!entries.isEmpty())
            ledger.CopyIfMissing(input.folio, kind, entries);
    }
    // A copy found missing that could not be written waits in the backlog,
    // guarded: looked for again before it is written, at the next posting
    // or login. One whose journals could not be read is not looked for again.
    const QString db = FolioChargeDb(input.folio);
    const QList<JournalBacklog::Copy> waiting = m_backlog.copies();
    if (std::any_of(waiting.cbegin(), waiting.cend(), [&](const JournalBacklog::Copy& copy) {
            return copy.guarded && !copy.reversal && copy.entryDb == db;
        }))
        tavo::ui::Messages().showMessage(kJournalUnconfirmedMessage, kSaveUnconfirmedTitle);
}

QStringList CheckoutCommit::roomsLeft(const CheckoutInput& input, const CheckoutProgress& progress) const
{
    // A room whose guests have left its stay is no room the guests are
    // still in, though the register may still name it (its removal failed):
    // the next settlement of the folio takes it out.
    QStringList rooms;
    for (const QStringList& row : input.rows) {
        const QString room = row.value(kRoomCol);
        const QString id = RowId(row);
        const bool left = progress.steps.contains(QStringLiteral("released|") + id) ||
                          progress.steps.contains(QStringLiteral("stay|") + id) ||
                          progress.steps.contains(QStringLiteral("stay|") + room) || IsReleased(row);
        if (IsTicked(row) && !room.isEmpty() && !rooms.contains(room) && !left)
            rooms.append(room);
    }
    return rooms;
}

bool CheckoutCommit::toldUnconfirmed(const CheckoutProgress& progress) const
{
    // The closing is told where it is judged (kept only so that the program
    // started again lists it).
    const QList<UnconfirmedWrites::Entry> kept = progress.unconfirmed.entries();
    if (std::all_of(kept.cbegin(), kept.cend(), [this](const UnconfirmedWrites::Entry& entry) {
            return m_others.contains(entry.id) || entry.subject.startsWith(kClosingPrefix);
        }))
        return false;
    tavo::ui::Messages().showMessage(QStringLiteral("结账没有完成：") + SaveUnconfirmedText(), kSaveUnconfirmedTitle);
    return true;
}

void CheckoutCommit::left(const QString& failure, const CheckoutInput& input, const CheckoutProgress& progress)
{
    if (lostToAnother(input) || toldUnconfirmed(progress))
        return;
    const QStringList rooms = roomsLeft(input, progress);
    tavo::ui::Messages().showMessage(failure + QStringLiteral("还没有退房的房间：") +
                                         (rooms.isEmpty() ? QStringLiteral("无") : rooms.join(QStringLiteral(","))) +
                                         QStringLiteral("；") + kResumeNote,
                                     kFailureTitle);
}

}  // namespace hostra::folios
