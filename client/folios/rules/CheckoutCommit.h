// The settlement of a check-out: the ticked rows of the check-out list are
// settled, with the payment taken for a full settlement. In order: the
// settlement record and the payment entries (full only), the room-fee lines,
// then the guest history, the guests out of their rooms with the departures
// and the stay history, the rooms' occupants and status, and the register
// (the settled beds and rooms out of the folio, or, last, the folio closed).
//
// A full settlement closes the folio only once every room its register
// names is released: a room no row of the settlement released is released
// when it holds none of the folio's guests; one holding a guest keeps the
// folio open (told, UnsettledRoomsMessage), as he had no fee decided here,
// and the next confirm lists his room with its fee (CheckoutConfirm). Once
// the folio is closed and no entry posted meanwhile opened it again, the
// clerk is told "账务已经结清" (and, for a group, "团队账务已经保存"), a
// resumed settlement too.
//
// The settlement runs under the folio's claim (CheckoutConfirm), and reads
// the folio's register record before its first write: a new settlement of
// a folio that is not open posts nothing; a settlement resumed after its
// folio left the register posts nothing more, sees that the closing is
// listed among the day's closed folios, and ends.
//
// The folio writes come first, and one that fails stops the settlement
// before any guest leaves. A later step that fails leaves its room for
// later and the folio open, and is told with what is left. The progress
// records every step that went through, and the next run for the folio
// makes only the missing ones, with the same payment. A journal copy that
// could not be written is kept by the ledger and reported; it does not stop
// the settlement. Once a full settlement has closed the folio, the copy of
// every entry it counted, whoever posted it (a desk may have died between
// an entry and its copy), is looked for and written where missing.
//
// A numbered write (the settlement record, a payment entry, a room fee, a
// departure, a stay's history, a snapshot, the closed folio's listing) whose
// answer never came and whose key could not be read stops the settlement
// too: it is kept in the progress, the clerk is told that it is not known
// whether the save went through (SaveUnconfirmedText), and the next run settles
// it before writing it again, so nothing is stored twice.
#pragma once

#include "client/core/ClockService.h"
#include "client/core/ProtocolApi.h"
#include "client/common/rules/KeptSettling.h"
#include "client/common/rules/SettledWrite.h"
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/ChargeLedger.h"
#include "client/folios/rules/FolioAccount.h"
#include "client/folios/rules/CheckoutDepartures.h"
#include "client/folios/rules/FolioRegister.h"
#include "shared/text/Money.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace hostra {
class HeldMessages;
}

namespace hostra::folios {

class FolioAccount;

inline const QString kFeeMissingMessage = QStringLiteral("某个或某些房间的结账房价还没有确定,费用无法结清!");
inline const QString kNothingTickedMessage = QStringLiteral("没有任何房间或床位要结账!?");
inline const QString kCheckTitle = QStringLiteral("请正确操作");
inline const QString kPartialQuestion = QStringLiteral("只结清部分房间床位,保留其余账务,以后处理?");
inline const QString kPartialTitle = QStringLiteral("请确认");
inline const QString kListingIncompleteMessage =
    QStringLiteral("房间数据读取不完整，请重新读取该结账号后再结账");
// Shown in place of the amount due while the folio's charges are not all
// read; a full settlement is not made on it.
inline const QString kIncompleteDueMessage = QStringLiteral("费用数据读取不完整，请刷新后再结账");
// The register could not be read before the settlement's first write.
inline const QString kRegisterUnreadMessage = QStringLiteral("结账号信息读取失败，结账没有进行，请稍后再按确认");
// A resumed settlement found its folio out of the register already.
inline const QString kClosedAlreadyMessage = QStringLiteral("结账号已经关闭，结账到此结束。");
// The statuses a room may take once empty (使用后房态) could not be read: no
// room is given a status guessed from an empty list.
inline const QString kAfterUseUnread = QStringLiteral("使用后房态读取失败，没有结账，请重试！");
inline const QString kReadFailedTitle = QStringLiteral("错误");

// The payment of a full settlement, as confirmed in the payment dialog.
struct CheckoutPayment {
    QString method;        // 支付方式
    QString dueText;       // 应收金额 as shown
    QString discountText;  // 折扣金额 as typed
    QString remark;        // 收款备注, the unit's name for a group
    QString groupNumber;   // 团队编号
    tavo::Money due, discount, received, change;
    // A group or corporate customer signs for the bill.
    bool isGroup() const { return groupNumber.size() == 8 && !remark.isEmpty(); }
};

// What the settlement takes from the check-out window.
struct CheckoutInput {
    QString folio;
    QList<QStringList> rows;  // the grid's data rows (CheckoutListing.h)
    bool listingComplete = true;
    QString guest;           // Krxm
    QString afterUseStatus;  // Yhft: a room's status once empty
    // Zhxfe, Zssje and Jzff as shown before the settlement, for the log.
    QString charges, received, roomFees;
    // The entries ("kind|序号", EntryId) of the account the due of a full
    // settlement was computed from: any other entry found after closing,
    // that the settlement did not post itself, was posted meanwhile.
    bool accountKnown = false;
    QSet<QString> accountEntries;
};

// An entry's identity in an account: its kind and its 序号.
QString EntryId(ChargeKind kind, const QString& key);
// The identities of every entry the account holds.
QSet<QString> AccountEntryIds(const FolioAccount& account);

// Told when the account read after closing holds entries the due did not
// cover: the folio is open again for them. What the guest owes is told as
// new charges; a balance in the guest's favour (a deposit posted meanwhile)
// as new receipts, with the amount received.
QString LateChargesMessage(const tavo::Money& owed);
// The name of a group settlement's entry in the unit's account (kind 5).
inline const QString kGroupUnitEntryName = QStringLiteral("团队结算信息");
// The boxes of a settled folio, shown once it is closed.
inline const QString kSettledMessage = QStringLiteral("账务已经结清");
inline const QString kGroupSavedMessage = QStringLiteral("团队账务已经保存");
// Told when the closing found rooms of the register that hold guests of the
// folio whom this settlement gave no fee: the folio stays open.
QString UnsettledRoomsMessage(const QString& folio, const QStringList& rooms);
// Told when that account could not be read: the settlement stands, and
// whether anything was posted meanwhile is not known.
inline const QString kLateEntriesUnreadMessage =
    QStringLiteral("结账后费用核对读取失败，请查看该结账号有无新增费用");

// The checks before anything is written.
struct CheckoutCheck {
    enum class Outcome { Ready, FeeMissing, NothingTicked, ListingIncomplete };
    Outcome outcome = Outcome::Ready;
    int row = 0;           // FeeMissing: the first such row, from 1
    bool partial = false;  // fewer rows ticked than listed
};
// A ticked row whose fee is empty or does not evaluate stops the settlement.
CheckoutCheck CheckCheckoutRows(const QList<QStringList>& rows, bool listingComplete);

// What a settlement of a folio has written so far; kept by the window for
// its next click. What stands in the records is read again at every click
// (CheckoutReading) and taken into it, so a window opened anew, or another
// desk, goes on from the records alone.
struct CheckoutProgress {
    QString folio;
    std::optional<CheckoutPayment> payment;  // taken once per settlement
    QString date, time;                      // of the settlement's entries
    bool settlementRecord = false;
    QSet<QString> entries;   // the payment entries posted, by name
    QSet<QString> feeLines;  // the rows whose fee is posted or decided (RowId)
    // The steps made after the money: each guest's history, each room's
    // stay history, departures, stay, room record and register, by name.
    QSet<QString> steps;
    // The rooms whose guests of the folio have left in this settlement.
    QSet<QString> releasedRooms;
    // The entries the settlement posted (EntryId).
    QSet<QString> posted;
    // The folio's closing, sent and not confirmed (its answer lost and not
    // judged, or its listing failed): the next run finding the folio out of
    // the register lists it among the closed folios of the settlement's date
    // and ends as closed by itself. Kept in the keeper too (KeepClosing),
    // so that the program started again lists it.
    std::optional<SentClosing> closingSent;
    // The writes sent without learning whether they stand: a view of the
    // workstation's keeper under the folio's scope (FolioScope, shared with
    // the folio's postings), bound by bind(). The next click settles them
    // before writing them again; a new settlement of the folio (a window
    // opened anew, the program started again) settles every one of them
    // before it reads the folio.
    UnconfirmedWrites unconfirmed{WriteScope::InMemory(QStringLiteral("check-out"))};
    // The keeper's entries this settlement kept (their ids): the others of
    // the folio's scope are another window's.
    QSet<QString> kept;
    // The settlement resumes one another desk began (its 结账信息 stands): a
    // payment entry of no amount is not posted, as no money was taken for it.
    bool resumed = false;
    // The entry the settlement posted last (kind, key and record as
    // written), its name as the clerk is told it: a desk that lost the
    // folio's claim takes it back when another desk settled the folio.
    struct PostedEntry {
        ChargeKind kind = ChargeKind::Deposit;
        QString key, record, name;
        QString row;  // a room fee's row (RowId)
        // Its answer came only after the claim's lease had run out: it may
        // have landed after another desk took the folio over and read it.
        bool late = false;
        // Its journal copy as written ("" when none was).
        QString journalDb, journalKey;
    };
    std::optional<PostedEntry> lastPosted;
    // Entries of this departure another desk posted (its room fees, its
    // payment) that stand: their journal copies are written where missing
    // before this settlement posts anything.
    QList<PostedEntry> standing;
    // The 结账信息 this settlement counts (its own, or the one it resumed):
    // another one found after closing is a late one.
    QString settlementKey;
    // What of the 结账信息 another desk wrote (the one this settlement
    // resumes) no entry stands for yet, read from the folio at each confirm:
    // its discount (折扣金额 less the discount entries of its date and time),
    // and for a group the unit's account (its 团队结算 less its unit
    // entries). Written from that record, with its date and time, before
    // this settlement's own payment entries; the due asked is what the
    // record leaves owing.
    struct Finishing {
        QString record;  // the 结账信息 as it stands
        tavo::Money discount, unit;
        // Its 团队结算 stands and no unit entry: `unit` is owed to the unit.
        bool unitMissing = false;
        // The discount's entry when the record's own entries show its kind
        // (结账折扣 or 团队折扣); "" leaves it to this settlement's payment.
        QString discountName;
        // No discount entry of the record stands: a settlement posts its
        // discount entry even when the discount is 0.00, so one of no amount
        // is still owed (written where the settlement's own would stand).
        bool discountEntryMissing = false;
    };
    std::optional<Finishing> finishing;
    // The records this settlement counts as its departures' (RecordId): its
    // own, and those another desk wrote for them that its reading found (a
    // settlement record, payment entries, room fees, departure records,
    // stay histories). Another record of the same departure found after the
    // settlement's last write is the late write of the desk it took over
    // from, and is withdrawn.
    QSet<QString> counted;

    // The progress is for the folio, its kept writes under the folio's scope.
    void bind(const QString& folioNumber);
    // The entries of the keeper this settlement kept that are still there.
    QList<UnconfirmedWrites::Entry> keptEntries() const;
    bool started() const
    {
        return settlementRecord || !entries.isEmpty() || !feeLines.isEmpty() || !steps.isEmpty() ||
               closingSent.has_value() || !kept.isEmpty();
    }
};

// A row's identity across reloads and sorts: room and guest slot.
QString RowId(const QStringList& row);
// A record's identity: its database, item and key.
QString RecordId(const QString& database, const QString& item, const QString& key);

// Logged when a settlement withdrew what the desk it took over from wrote
// late for the departures it settled ("结账信息", "住宿信息", "离店客人记录",
// "101房间张三的结账房费").
QString LateWriteWithdrawnMessage(const QString& folio, const QString& what);

// The subject under which a settlement keeps its folio's closing whose
// answer never came, naming the day whose closed folios list it and the
// remark its log line carries (CheckoutLogRemark), so that the closing
// found standing later is logged as its click would have logged it.
QString ClosingSubject(const QDate& day, const QString& logRemark = QString());
// The day and the log remark a closing's subject names (a subject kept by
// an older program names the day alone: its remark is "").
QDate ClosingDay(const QString& subject);
QString ClosingLogRemark(const QString& subject);

// The check-out's operation-log line: "<folio> 结账退房" for a full
// settlement, "<folio> 退房" for a partial one, and its remark (the
// figures the window showed as the settlement began).
QString CheckoutLogContent(const QString& folio, bool full);
QString CheckoutLogRemark(const CheckoutInput& input, bool full);

// The folio's kept closing as the clerk is told it once settled
// ("270310120000 结账退房"), found standing (saved) or not; one found
// standing is logged as its click would have logged it. No told write is
// remembered: a folio is closed once, no later click is equal to it.
KeptFound KeptClosingFound(LoginState& login, const KeptWrite& closing, bool saved);
// A kept closing of the folio register.
bool IsKeptClosing(const KeptWrite& entry);

// Before a settlement reads its folio: every write the workstation's keeper
// holds under the folio's scope that this settlement did not keep itself
// (a window closed or a program stopped meanwhile, or a posting to the
// folio) is settled by reading it. A closing found gone through is listed
// among the closed folios of its day, when they do not name it. False
// while one is still not known (told, KeptWritesUnsettledMessage, naming
// each one).
bool SettleKeptWrites(ProtocolApi& api, LoginState& login, ClockService& clock, CheckoutProgress& progress);
// "结账没有完成：上次未确认的保存（信用押金信息 2、结账号关闭）还不能核对。" and
// SaveUnconfirmedText.
QString KeptWritesUnsettledMessage(const QStringList& writes);

// A folio out of the register whose settlement record stands was closed by
// that settlement: listed among the closed folios of the settlement's day
// when neither they nor today's name it (a closing whose listing never
// came, its desk stopped). False when that could not be read or written.
bool ListSettledClosing(ProtocolApi& api, LoginState& login, ClockService& clock, const QString& folio);

struct CheckoutOutcome {
    // The settlement was a full one (with the payment).
    bool full = false;
    // Every write went through: the guests left, the folio was closed (full)
    // or lost the settled rooms and beds (partial), and the log was written.
    bool finished = false;
    // The rooms whose stay or room could not be read: their guests stayed.
    QStringList skippedRooms;
    // A full settlement found charges posted meanwhile after closing the
    // folio, and opened it again for them (told).
    bool reopened = false;
    // A new settlement found the folio not open: nothing was written (told).
    bool notOpen = false;
    // The folio left the register before this settlement closed it: nothing
    // more was posted and the settlement ended (told; finished is true).
    bool closedBefore = false;
    // The entry the settlement posted last, kept when it finished (its
    // progress is cleared then).
    std::optional<CheckoutProgress::PostedEntry> lastPosted;
    // The folio's claim was found lost after the settlement's last write
    // (told, FolioTakenOverMessage): nothing more was written, no success
    // told, and the progress is cleared.
    bool claimLost = false;
};

class CheckoutCommit {
public:
    // The operation log is written through the login state.
    explicit CheckoutCommit(ProtocolApi& api, LoginState& login = CurrentLogin(), ClockService& clock = Clock(),
                            JournalBacklog& backlog = ProgramJournalBacklog());

    // Settles the ticked rows of the input, full when progress holds a
    // payment, handled by the operator given. progress is for this folio
    // (a progress of another folio is started afresh).
    CheckoutOutcome Run(const CheckoutInput& input, CheckoutProgress& progress, const QString& dept,
                        const QString& handler);
    // What the settlement asks of the folio's claim (FolioClaims); an
    // answer not given counts as the claim held, not lost, its lease
    // running.
    struct ClaimWatch {
        // Asked after a write failed and after the settlement's last write,
        // before any success is told or the log written: false when the
        // claim was lost (renewed when due, FolioClaims::renewIfDue).
        std::function<bool()> held;
        // The claim was lost to another desk (FolioClaims::takenOver): a
        // write it refused is told as the other desk's work
        // (FolioHandledElsewhereMessage), never as a failed save.
        std::function<bool()> takenOver;
        // Asked as each entry's posting returns: its answer came after the
        // claim's lease ran out (FolioClaims::leaseRanOut).
        std::function<bool()> leaseRanOut;
    };
    void setClaimWatch(ClaimWatch watch) { m_claim = std::move(watch); }
    void setClaimCheck(std::function<bool()> held) { m_claim.held = std::move(held); }
    // The departures the reading under this settlement's claim found
    // (CheckoutReading::departures): the look after the last write decides
    // on them instead of reading them again, for the days they cover. Not
    // given when the claim was taken over: the desk taken over from may
    // have written since, and they are read again.
    void setReadDepartures(DepartureRecords read) { m_readDepartures = std::move(read); }

    // The entries of a full settlement, in posting order: name, kind, text.
    struct Entry {
        QString name;
        int kind = 0;
        QString text;
    };
    static QList<Entry> PaymentEntries(const CheckoutPayment& payment, const QString& guest, const QString& date,
                                       const QString& time, const QString& dept, const QString& handler);
    // The entries that finish the 结账信息 another desk wrote (its
    // discount; a group's unit account, given this payment's unit number),
    // with its date, time and clerk.
    static QList<Entry> FinishingEntries(const CheckoutProgress::Finishing& finishing, const CheckoutPayment& payment);
    // The discount entry of that 结账信息, with its date, time and clerk.
    static Entry RecordDiscountEntry(const CheckoutProgress::Finishing& finishing, const CheckoutPayment& payment);
    static QString SettlementRecord(const CheckoutPayment& payment, const QString& guest, const QString& date,
                                    const QString& time, const QString& dept, const QString& handler);

private:
    bool postFolioWrites(const CheckoutInput& input, CheckoutProgress& progress, const QString& dept,
                         const QString& handler);
    // Everything before the closing: the folio writes, the guest history and
    // the ticked rows released. False when it stopped (told).
    bool settleRows(const CheckoutInput& input, CheckoutProgress& progress, const QString& dept,
                    const QString& handler, bool full, CheckoutOutcome& outcome);
    void releaseFailed(const CheckoutInput& input, const CheckoutProgress& progress, const CheckoutOutcome& outcome);
    // A room record's write (SaveOccupancy's result) went through; one left
    // unknown is noted as told unconfirmed.
    bool occupancySaved(int result);
    // After a register write of a partial settlement failed: the room (the
    // bed) is out of the folio as the register stands (the write stood, its
    // answer lost), or the folio out of the register. A register that cannot
    // be read is told unconfirmed (false).
    bool registerLetGo(const QString& folio, const QString& room, const QString& bed);
    // Each ticked row's guests out of their rooms (and, partial, the row out
    // of the folio), row after row; false at the first row that could not
    // be released (a room that could not be read goes to skippedRooms).
    bool releaseGuests(const CheckoutInput& input, const QList<QStringList>& rows, bool full,
                       CheckoutProgress& progress, CheckoutOutcome& outcome);
    // The rooms of the register record no row of the settlement released:
    // those holding none of the folio's guests released, those holding one
    // named in `occupied`. False when a release (or a stay's read) failed.
    bool releaseVacated(const CheckoutInput& input, const QString& record, CheckoutProgress& progress,
                        CheckoutOutcome& outcome, QStringList& occupied);
    // Ticked room rows for the rooms.
    QList<QStringList> RoomRowsOf(const QStringList& rooms, const CheckoutProgress& progress) const;
    // The claim asked after the last write: lost, told and the progress
    // cleared (true).
    bool claimLostAtEnd(const CheckoutInput& input, CheckoutProgress& progress, CheckoutOutcome& outcome);
    // After closing: the late writes of the desk this settlement took over
    // from withdrawn (withdrawLateDuplicates), then the entries posted
    // meanwhile at another desk, if any, told and the folio opened again
    // for them (`reopened`). True when there were; std::nullopt when they
    // could not be read (told).
    // `counted` takes the entries of each kind read there that the
    // settlement counted (all but those posted meanwhile).
    std::optional<bool> reopenForLateEntries(const CheckoutInput& input, CheckoutProgress& progress,
                                             const FolioClosing& closing, bool& reopened,
                                             QMap<ChargeKind, QList<ChargeEntry>>* counted);
    // After a full settlement closed the folio: each entry of the folio that
    // writes a journal copy, whoever posted it (another desk may have died
    // between an entry and its copy), gets its copy where neither the
    // journal of its day nor the next day's holds it, written as the
    // backlog's guarded path writes it (ChargeLedger::CopyIfMissing), so
    // that the dead desk's backlog, run later, writes nothing twice. The
    // kinds `counted` holds (read after closing) are taken from there; the
    // others are read. A copy found missing that could not be written is
    // told unconfirmed and waits in the backlog; a journal that could not be
    // read leaves its entries' copies unchecked.
    void completeJournals(const CheckoutInput& input, CheckoutProgress& progress,
                          const QMap<ChargeKind, QList<ChargeEntry>>& counted);
    // After the settlement's last write: a second 结账信息 of the folio, and
    // a second room fee, departure record or stay history of a departure
    // this settlement settled, found beside the one it counts, is the late
    // write of the desk it took over from (its one request after its claim
    // was lost): withdrawn by compare-and-set (a fee with its journal copy
    // and reversal, as DelBills does) and logged. The EntryIds of the
    // charges withdrawn; std::nullopt when the records could not be read.
    std::optional<QSet<QString>> withdrawLateDuplicates(const CheckoutInput& input, CheckoutProgress& progress);
    // The folio found out of the register: its closing listed once, the log
    // written and the settlement ended, telling the clerk.
    CheckoutOutcome endClosed(const CheckoutInput& input, CheckoutProgress& progress, bool full,
                              CheckoutOutcome outcome);
    void writeLog(const CheckoutInput& input, bool full);
    // The ticked rooms whose guests have not left in this settlement.
    QStringList roomsLeft(const CheckoutInput& input, const CheckoutProgress& progress) const;
    // Tells the failure with the rooms whose guests have not left yet.
    void left(const QString& failure, const CheckoutInput& input, const CheckoutProgress& progress);
    // A write of the settlement could not be settled: told so (true), in
    // place of the failure.
    bool toldUnconfirmed(const CheckoutProgress& progress) const;
    void stopped(const QString& failed, const CheckoutProgress& progress, const CheckoutInput& input);
    // A write that failed was refused because the claim was lost to another
    // desk: told so (FolioHandledElsewhereMessage) in place of the failure
    // (true).
    bool lostToAnother(const CheckoutInput& input);
    CheckoutOutcome run(const CheckoutInput& input, CheckoutProgress& progress, const QString& dept,
                        const QString& handler);

    ProtocolApi& m_api;
    LoginState& m_login;
    ClockService& m_clock;
    JournalBacklog& m_backlog;
    ClaimWatch m_claim;
    // The claim was found lost to another desk and the clerk told so
    // (lostToAnother): told once, and the outcome notes it.
    bool m_lostTold = false;
    // A release write (a stay, a room record, the register) got no answer
    // that could be settled: told unconfirmed, never as a failed save.
    bool m_releaseUnconfirmed = false;
    std::optional<DepartureRecords> m_readDepartures;
    // The boxes of the run under way, held until the claim is judged.
    HeldMessages* m_held = nullptr;
    // The folio's kept writes at the run's start that are not the
    // settlement's own (their ids).
    QSet<QString> m_others;
};

}  // namespace hostra::folios
