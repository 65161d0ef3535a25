// Posting and reversing a folio's charges: an entry goes into the folio's own
// database under the item of its kind, and a copy into the journal of its
// kind and day; a deletion takes it out and appends a reversal, with every
// amount negated, to the journal of the day of deletion.
//
// The journal copy is written only once the folio's change went through, so
// a posting tried again never lands in the journal twice. A copy the journal
// refused is kept in the program's backlog, in the workstation's keeper
// (WriteKeeper.h), and written, into the journal of the day it belongs to,
// before the ledger's next journal write, in this run or after a restart
// (the program writes the backlog after each login, before any posting).
//
// A write whose answer never came is settled by reading its key before
// anything is told or sent again (SettledWrite.h). An entry that still cannot
// be settled is kept as the save's unconfirmed write, under its folio's scope
// (FolioScope): the posting is told as unconfirmed, and whoever reads the
// folio next settles it and tells what it found (SettledEarlier), in one
// box: the fee window or the charge slips opening the folio or posting to
// it, the check-out reading it, or the login when the folio was settled
// meanwhile. A posting found standing and told is remembered as told until
// the end of the day (KeptRetry.h): a window's posting to that folio of the
// same fee or payment kind and amount, whatever its remark or receipt
// number (PostingEqualDigest), asks before it posts, and 否 posts nothing.
// Nothing is taken for the clerk's retry in silence: a window's posting is
// always a posting of its own once asked. Only an operation that keeps its
// own progress (a settlement's pending writes) takes a kept posting of its
// own for the step it resumes (IsRetryOf). A posting's journal copy (or the
// reversal of a deletion that could not be settled) waits in the backlog
// until the folio shows whether the entry stands; a copy whose own answer
// never came waits there with its number, settled before it is written
// again.
//
// The backlog writes only what its kind writes, and only what is missing: a
// copy goes only into the journal of its kind of its entry's own day (its
// 日期), of an entry of a folio's own database, only once that entry is
// found standing with the kept digest, and only when that journal holds no
// copy of it (as the guarded path looks, CopyIfMissing), so that a copy
// whose removal the keeper's file could not record (a read-only folder, a
// full disk) is never written twice; a reversal likewise once the entry is
// found gone, and only when the journal holds the copy it reverses and not
// yet its reversal. Its value is built from the entry as stored (a
// reversal: from the entry its kept reversal proves to be the one of that
// digest), never taken from the file as it stands. Any other entry is
// dropped and logged, never written (the file may have been written by
// another account).
//
// Whoever looks for a missing copy and writes it does so under the folio's
// claim (FolioClaims.h), so that two desks never both find a copy missing
// and both write it (a settlement looks for every entry's copy too): the
// walk of the backlog takes each folio's claim before it looks for that
// folio's copies and gives it back after writing them, one folio at a
// time; a folio whose claim is busy at another desk (or cannot be taken
// now; a dead desk's claim is never taken over by a walk: it marks the
// folio half done for the operation that takes it over) keeps its copies
// kept, untold, for the holder or the next walk. A
// walk inside an operation that holds the claim (the ledger writes through
// its procedures or was told its claims, or an operation of this desk holds
// it: FolioClaims::HeldHere) uses that claim. The guarded path
// (CopyIfMissing) does the same: busy, it looks at nothing and keeps the
// copies guarded in the backlog.
#pragma once

#include "client/common/rules/FolioClaims.h"
#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/KeptSettling.h"
#include "client/common/rules/KnownStore.h"
#include "client/common/rules/SettledWrite.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/core/ProtocolApi.h"
#include "client/common/rules/RecordNumbering.h"
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/FolioAccount.h"
#include "client/frontdesk/rules/FolioRegisterApi.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace hostra::folios {

// What the windows show when an entry stands in the folio but its journal
// copy was refused and is still to be written: the entry must not be posted
// again (JournalCopyNotice).
inline const QString kJournalMissingMessage = QStringLiteral("已记入账户，日记账写入失败");
// A journal copy (or a deletion's reversal) whose write got no answer and
// could not be settled: kept with its number, settled before it is written
// again, at the next journal write or login (title kSaveUnconfirmedTitle).
inline const QString kJournalUnconfirmedMessage =
    QStringLiteral("已记入账户，日记账记录未确认：系统会在下次记账或登录时先核对再补记，不会重复记入");
inline const QString kReversalUnconfirmedMessage =
    QStringLiteral("已从账户删除，日记账冲销记录未确认：系统会在下次记账或登录时先核对再补记，不会重复记入");
// The same when the workstation could not note it in its keeper's file.
inline const QString kJournalUnnotedMessage = QStringLiteral("已记入账户，日记账记录未确认，且本机无法记下待核对的内容");
inline const QString kReversalUnnotedMessage =
    QStringLiteral("已从账户删除，日记账冲销记录未确认，且本机无法记下待核对的内容");

// The operation log's content for a journal copy or reversal of the
// keeper's file that is not written (its remark says why and where it
// would have gone).
inline const QString kDroppedCopyLog = QStringLiteral("丢弃本机待补记的日记账记录");
// The operation log's content for a journal copy the backlog wrote after its
// folio's claim ran out (another desk took the folio over meanwhile): taken
// out again as a second copy, or not to be looked at again.
inline const QString kLateCopyWithdrawnLog = QStringLiteral("撤回重复的日记账记录");
inline const QString kLateCopyUncheckedLog = QStringLiteral("日记账记录可能重复，未能核对");

// An entry as the clerk knows it: its name and amount ("中餐 80.00"; a
// deposit its kind and amount; room service its category, detail and
// amount). `item` names the entry's kind (ChargeItemName).
QString EntryLabel(const QString& item, const QString& record);
// An earlier click's unconfirmed save of a folio's entry (a posting of
// another value, or a deletion) that a posting or deletion settled on its
// way: what it found is told (KeptSaveFoundText, KeptSaveNotFoundText, the
// entry named by its label), and a posting found standing is shown only
// with that telling.
struct SettledEarlier {
    QString folio;
    ChargeKind kind = ChargeKind::Deposit;
    QString key;    // the entry's 序号
    QString label;  // the entry as the clerk knows it, "删除 " before it for a deletion
    bool deletion = false;
    // Found standing (a deletion: found gone from the folio).
    bool saved = false;
    // A posting found standing: the entry as it stands; a deletion: the
    // entry as it stood (from its reversal).
    QString record;
    // The operator who made the kept posting (deletion).
    QString operatorName;
    // What the clerk is told; `where` names the folio when it is not the
    // one the clerk has in front of him ("" when it is).
    QString text(const QString& where = QString()) const
    {
        const QString named = where.isEmpty() ? label : where + QLatin1Char(' ') + label;
        return saved ? KeptSaveFoundText(named) : KeptSaveNotFoundText(named);
    }
    // "结账号…": the folio named, for a clerk who has another in front of him.
    QString folioNamed() const { return QStringLiteral("结账号") + folio; }
    // The entry as told to a clerk who has folio `shown` in front of him.
    QString labelFor(const QString& shown) const
    {
        return folio == shown ? label : folioNamed() + QLatin1Char(' ') + label;
    }
};

// What a posting finds of its folio once its entry stands (SaveBills asks
// it before the journal copy): the folio's standing, and whether the folio
// was found settled with the entry in its due (out of the register, its
// account balancing with it): that settlement, having closed the folio,
// looks for every entry's journal copy and may have written this one's.
struct PostingStanding {
    FolioStanding standing = FolioStanding::Unknown;
    bool settledWithIt = false;
    PostingStanding(FolioStanding folio = FolioStanding::Unknown, bool settled = false)
        : standing(folio), settledWithIt(settled)
    {
    }
    bool operator==(FolioStanding other) const { return standing == other; }
};

struct PostingResult {
    // The entry is not in the folio (a deletion that found nothing): nothing
    // was to be done.
    bool missing = false;
    // The folio was found closed once the entry stood in it: the entry left
    // the folio again (folioWritten false) and no journal copy was written;
    // when it could not be taken out, it stands with its copy.
    bool folioClosed = false;
    // The folio's change went through: the entry written, or deleted.
    bool folioWritten = false;
    // Its journal copy (or reversal) was written.
    bool journalWritten = false;
    // The entry's write (or its deletion) got no answer and its key could
    // not be read: whether it stands is not known. It is kept (the posting's
    // keeper, or the backlog for a deletion's reversal) and settled first by
    // the next click; the clerk is told SaveUnconfirmedText.
    bool unconfirmed = false;
    QString key;         // the entry's 序号 in the folio
    QString journalKey;  // the 序号 of the copy or reversal in the journal
    // The entry as it stands in the folio (a posting that went through): the
    // one an earlier click wrote when its answer was lost and it was settled
    // now.
    QString record;
    // Another posting of an earlier click, kept unconfirmed and found
    // standing now (key, entry): it stays, beside this one.
    std::optional<QPair<QString, QString>> earlierEntry;
    // Every earlier unconfirmed save this call settled on its way (the
    // posting above among them), in the order settled: each is told.
    QList<SettledEarlier> settledEarlier;
    // A settlement's own kept posting found standing and resumed (nothing
    // was written again), or a deletion kept unconfirmed, found made by the
    // clerk's deletion of that entry (`record`: the entry as it stood): the
    // window tells it found (RetryTakenName, KeptSaveFoundText) and logs it
    // as it logs a deletion.
    bool retryTaken = false;
    // A deletion's result (its reversal is the journal's record).
    bool deletion = false;
    // The journal copy's (reversal's) own write got no answer and could
    // not be settled: it is kept with its number (journalMissing()).
    bool journalUnconfirmed = false;
    // The copy was not looked for: the folio's claim was held at another
    // desk (the settlement that closed it, which looks for every entry's
    // copy, or another desk's backlog). It waits in the backlog, guarded,
    // for the next walk, which writes it only where still missing. Nothing
    // failed: the clerk is not told (JournalCopyNotice).
    bool journalWaits = false;
    // The entry's folio database and item.
    QString database, item;

    // The entry stands in the folio but the journal lacks its copy (kept
    // for the next journal write).
    bool journalMissing() const { return folioWritten && !journalWritten; }
    // The integer the callers test: 0 when both writes went through (or
    // nothing was to be deleted), else one for each write that did not.
    int code() const { return missing ? 0 : int(!folioWritten) + int(!journalWritten); }
};

// The entry a retry was taken for (PostingResult::retryTaken), as the clerk
// is told of it: "中餐 80.00", a deletion's "删除 中餐 80.00".
QString RetryTakenName(const PostingResult& result);

// What makes two postings of a folio the same for a clerk (an EqualDigest,
// KeptRetry.h): the folio, the kind of entry, its fee (a deposit's 信用保证种类,
// room service's category and detail, any other's 费用名称) and its amount,
// whatever its remark, receipt number, moment or operator. "" for an entry
// that names neither.
QString PostingEqualDigest(const QString& folio, const QString& item, const QString& record);
// What earlier unconfirmed saves a settling found, as the clerk is told
// them in one box (KeptFound, KeptSettling.h): each named as the clerk who
// has folio `shown` in front of him knows it (SettledEarlier::labelFor), and
// a posting found standing remembered as told under its folio's scope.
QList<KeptFound> FoundOf(const QList<SettledEarlier>& settled, const QString& shown);
// Takes out of what a click's settling found the postings found not
// written that the click posts again (its fee and amount, on that folio and
// of that kind): the click makes it, it is not told to be made again.
void DropRemadeByClick(QList<SettledEarlier>& settled, const QString& folio, ChargeKind kind, const QString& record);
// Whether the folio's item still holds an entry equal to the told one (any
// entry whose PostingEqualDigest is the told write's), read at the click: the
// told entry deleted, here or at another desk, leaves nothing to ask about.
StandingCheck FolioHoldsEqualEntry(ProtocolApi& api, const QString& folio, const QString& item);
// The question a window's posting equal to one told is asked
// (AnotherEntryQuestion), before it posts anything, while the folio still
// holds an entry equal to it (FolioHoldsEqualEntry): true when it may post
// (nothing equal told or standing, or 是). False, told, when whether it
// stands could not be read.
bool MayPostAgain(ProtocolApi& api, const QString& folio, const QString& item, const QString& record,
                  QObject* parent = nullptr);
// Whether a posting of that kind this workstation made on the folio is still
// kept unsettled (its key could not be read): a window posts nothing of
// that kind until it is settled.
bool HasUnsettledPosting(const QString& folio, ChargeKind kind);

// The scope of the writes kept for a folio (its postings whose answer never
// came): every window and rule posting to that folio shares it.
WriteScope FolioScope(const QString& folio);

// Journal copies still to be written: the workstation's, kept by its keeper
// (WriteKeeper.h) with their values in full, as they are written from there.
class JournalBacklog {
public:
    struct Copy {
        QString database;  // the journal of the day the entry was posted
        QString item;
        QString record;  // the copy; its 序号 becomes the journal's key
        // The folio entry it copies (or reverses): its folio database and
        // key, and the digest of its value as posted (before the deletion,
        // for a reversal: ValueDigest).
        QString entryDb, entryKey, entryDigest;
        bool reversal = false;
        // Written only once the entry is found standing with that value (a
        // copy) or gone (a reversal); dropped when found otherwise. For an
        // entry whose write or deletion could not be settled.
        bool guarded = false;
        // The number of the copy's own claim in the journal that got no
        // answer ("" when none): settled before the copy is written again.
        QString claimKey;
        // The copy's entry in the keeper ("" before it is kept).
        QString id;
        // A reversal of a deletion whose clerk was told it is not confirmed
        // (the deletion's answer, or the reversal's own, never came): the
        // entry as the clerk knows it (EntryLabel), told when it is settled.
        QString label;
    };

    // The backlog of `keeper` (the program's keeper at each use when none).
    explicit JournalBacklog(WriteKeeper* keeper = nullptr);

    void add(const Copy& copy);
    // The copy kept again as changed (its place kept).
    void update(const Copy& copy);
    QList<Copy> copies() const;
    bool isEmpty() const { return copies().isEmpty(); }
    Copy first() const { return copies().first(); }
    void removeFirst();
    // Drops the copies kept under those ids, in one change of the keeper's file.
    void dropIds(const QSet<QString>& ids);
    // Drops the copies `which` picks, in one change of the keeper's file
    // (`which` must hold what it needs: it may be asked again later).
    void dropIf(const std::function<bool(const Copy&)>& which);
    // A copy (reversal) of that entry is kept: of that value, when given.
    bool holds(const QString& entryDb, const QString& item, const QString& key, bool reversal,
               const std::optional<QString>& value = std::nullopt) const;
    // Drops the kept copies (reversals) of that entry, of that value when given.
    void drop(const QString& entryDb, const QString& item, const QString& key, bool reversal,
              const std::optional<QString>& value = std::nullopt);
    // Drops the copies of that entry that wait for it to be found standing
    // (its posting's answer never came): the entry is known not to stand.
    void dropWaiting(const QString& entryDb, const QString& item, const QString& key);
    // The same as drop, of the entry whose value has that digest.
    void dropDigest(const QString& entryDb, const QString& item, const QString& key, bool reversal,
                    const QString& digest);
    // A deletion of an entry of that folio database is unsettled: its
    // reversal waits for the entry to be found gone, or for its own answer
    // (its clerk was told the deletion is not confirmed).
    bool holdsWaitingDeletion(const QString& entryDb) const;
    // Every change is in the keeper's file (WriteKeeper::allInFile).
    bool noted() const;

private:
    WriteKeeper& keeper() const;
    WriteKeeper* m_keeper;
};

// The program's backlog.
JournalBacklog& ProgramJournalBacklog();
// A journal copy (reversal) the backlog held, as the clerk is told of it
// when the keeper's file holding it was moved aside at start
// (HeldWriteNamer, WriteKeeper.h): "结账号270310120000 中餐 80.00 的日记账记录"
// ("…的日记账冲销记录"); "" for any other kept write.
QString HeldJournalCopyName(const KeptWrite& kept);
// Writes the program's backlog (after a login, before any posting): false
// when a copy is still kept. A deletion whose answer never came that it
// settles on the way (its reversal waited for the entry to be found gone)
// is told through the message seam in one box (KeptSaveFoundText,
// KeptSaveNotFoundText), and logged when it was made (DeletionLog); with
// `settled` given, it is handed back there instead of told.
bool WriteJournalBacklog(ProtocolApi& api, LoginState& login = CurrentLogin(), ClockService& clock = Clock(),
                         QList<SettledEarlier>* settled = nullptr);

// The folio's kept postings a window made (of every kind, named by their
// label; those `which` picks, when given), settled as the folio is read (a window opens it, the check-out
// reads it, a posting finds it settled): each found standing or not leaves
// the keeper and is handed back, with the deletions waiting in the backlog
// that this settles too, for the caller to show, tell and log; one still
// unknown stays kept. A told posting an older program kept is dropped.
QList<SettledEarlier> SettleFolioKeptPostings(ProtocolApi& api, const QString& folio, LoginState& login = CurrentLogin(),
                                              ClockService& clock = Clock(),
                                              const std::function<bool(const KeptWrite&)>& which = {});
// Tells them through the message seam in one box, each folio named, the
// postings found standing remembered as told, and logs what was found made
// as its click would have logged it (PostingLog, DeletionLog).
void TellSettledEarlier(const QList<SettledEarlier>& settled, LoginState& login);
// Logs what was found made as its click would have logged it.
void LogSettledEarlier(const QList<SettledEarlier>& settled, LoginState& login);
// For a reader that shows none of them (the check-out): the folio's kept
// postings but those whose keeper ids are `own` (the reader's own kept
// writes) settled and told (TellSettledEarlier).
void SettleKeptPostingsOnRead(ProtocolApi& api, LoginState& login, ClockService& clock, const QString& folio,
                              const QSet<QString>& own = {});
// After a login: the kept postings the clerk logged in kept on folios that
// are no longer open (settled meanwhile, maybe at another desk, so that no
// reading of the folio here would settle them) are settled, logged and
// handed back to be told to him. Those of an open folio wait for its next
// reading or posting.
QList<SettledEarlier> SettleKeptPostingsOfClosedFolios(ProtocolApi& api, LoginState& login = CurrentLogin(),
                                                       ClockService& clock = Clock());
// The folios' part of the login (SetKeptLoginSettler, KeptSettling.h; set
// by RegisterFolios): SettleKeptPostingsOfClosedFolios, then the backlog
// written (WriteJournalBacklog, what it settles handed back too), before
// anything is posted. `written` (when given) says whether the backlog was
// written whole.
QList<KeptFound> SettleFolioKeptAtLogin(ProtocolApi& api, LoginState& login = CurrentLogin(),
                                        ClockService& clock = Clock(), bool* written = nullptr);
// The folios' part of the login on its own, what it found told in one box
// (TellKeptFound): the backlog written whole.
bool SettleKeptAtLogin(ProtocolApi& api, LoginState& login = CurrentLogin(), ClockService& clock = Clock());

// Whether the folio has an entry this workstation posted or deleted whose
// write could not be settled (kept under FolioScope, or a deletion whose
// reversal waits in the backlog): its totals are not sure until it is.
bool FolioHasUnsettled(const QString& folio, JournalBacklog& backlog = ProgramJournalBacklog());

// What the clerk is told of a posting's journal copy (a deletion's
// reversal) once the entry stands in the folio (is gone from it): nothing
// when it was written, also when the same click wrote it later from the
// backlog; "未确认" (kJournalUnconfirmedMessage, title kSaveUnconfirmedTitle)
// when its write got no answer and could not be settled, unnoted when the
// workstation could not note it; kJournalMissingMessage when the journal
// refused it (it waits in the backlog, written before the next journal
// write); nothing either when it waits for the folio's claim
// (PostingResult::journalWaits).
struct JournalNotice {
    QString text;
    bool unconfirmed = false;  // told under kSaveUnconfirmedTitle
};
std::optional<JournalNotice> JournalCopyNotice(const PostingResult& result,
                                               JournalBacklog& backlog = ProgramJournalBacklog());

class ChargeLedger {
public:
    // `pending` keeps the postings that could not be settled for the next
    // click (a settlement's); when none is given, the posting's folio's
    // scope in the program's keeper (FolioScope) does.
    explicit ChargeLedger(ProtocolApi& api, LoginState& login = CurrentLogin(), ClockService& clock = Clock(),
                          JournalBacklog& backlog = ProgramJournalBacklog(), UnconfirmedWrites* pending = nullptr);

    // Posts the entry (the writer's elements of the kind) to the folio under
    // its next 序号, then its copy with the journal's own 序号 and 结账号 to
    // today's journal of the kind. A kind outside 0..6 or a folio that is not
    // twelve digits writes nothing.
    //
    // `standing`, when given, is asked once the entry stands in the folio and
    // before its copy: a check-out at another desk may have closed the folio
    // since the caller found it open, and a check-out reads the account only
    // after closing, so one of the two always sees the other. A folio found
    // closed, or whose standing is unknown, gets the entry taken out again
    // (folioClosed for a closed one) and no copy. A folio found settled with
    // the entry in its due gets the copy only where no journal of the
    // entry's day holds it yet (CopyIfMissing): the settlement may have
    // written it.
    //
    // A posting of the item kept unconfirmed by an earlier click is settled
    // first: the same posting found standing is this one (nothing is written
    // again, its copy follows); found absent, a number is claimed afresh;
    // still unknown, nothing is written (unconfirmed again). Another posting
    // kept so is settled by itself before this one is written.
    PostingResult SaveBills(const QString& folio, int kind, const QString& text,
                            const std::function<PostingStanding()>& standing = {});
    // Deletes the entry with that 序号 from the folio and appends its reversal
    // to today's journal. An entry that is not there gives code() 0 and
    // writes nothing; a read that fails deletes nothing. A deletion whose
    // answer never came and could not be settled is unconfirmed: its
    // reversal waits in the backlog, written once the entry is found gone
    // (the next click finds it missing and finishes there).
    PostingResult DelBills(const QString& folio, int kind, const QString& key);

    // For a window: a posting (deletion) whose journal copy (reversal) got
    // no answer and could not be settled is left unconfirmed as a whole,
    // like any other write not settled: the entry is kept under the folio's
    // scope as this click's, so the clerk's retry of the same posting finds
    // it standing and writes its copy once (a deletion's retry finds the
    // entry gone and writes its reversal once); `result` becomes
    // unconfirmed. Nothing for a result whose journal copy was settled.
    void UnconfirmedAsAWhole(const QString& folio, PostingResult& result);

    // Writes the kept journal copies (settling each one's earlier claim
    // first), each folio's under its claim. False when one could not be
    // written (a read or write that failed stops the walk); the copies of a
    // folio whose claim is held elsewhere stay kept, untold, and do not make
    // it false. A reversal that waited for its deletion to be settled is
    // noted among settled() (the deletion found gone or standing).
    bool WriteKeptCopies();
    // The earlier unconfirmed deletions WriteKeptCopies settled since the
    // last call, taken (SaveBills and DelBills hand theirs on in their
    // result).
    QList<SettledEarlier> takeSettled();

    // Settles the folio's kept postings of the kind that `which` picks (a
    // kept entry's subject: its label, EntryLabel, before a tab), by reading
    // them (one read of the item for several): found standing or not, each
    // leaves the keeper and is handed back; one still unknown stays kept,
    // and `sure` (when given) is set false.
    QList<SettledEarlier> SettleKeptPostings(const QString& folio, ChargeKind kind,
                                             const std::function<bool(const QString& label)>& which,
                                             bool* sure = nullptr);
    // The same, `which` picking the kept entries themselves.
    QList<SettledEarlier> SettleKeptEntries(const QString& folio, ChargeKind kind,
                                            const std::function<bool(const KeptWrite& kept)>& which,
                                            bool* sure = nullptr);

    // For a folio entry another desk posted (one that died or stalled
    // between the entry and its copy): its journal copy, written when the
    // journal of the entry's day (its 日期) holds none, looked for and
    // written under the folio's claim (the operation's, when it holds it).
    // False when that journal could not be read, or the copy is kept for
    // later (the claim busy: kept guarded without a look).
    bool CopyIfMissing(const QString& folio, ChargeKind kind, const QString& key, const QString& record);
    // The same for the folio's entries of a kind, whoever posted them: each
    // whose copy neither the journal of its day nor the next day's holds
    // (one journal record answering for one entry), nor the day before's or
    // any later one up to today (31 days at most: a copy of an older entry
    // is not looked for), is written as the backlog's guarded path writes
    // it, into the journal of its day, so that the backlog of the desk that
    // posted it, run later, finds it there and writes nothing twice. False
    // when a journal could not be read (nothing written or kept for that
    // entry) or a copy is kept for later (guarded, in the backlog).
    bool CopyIfMissing(const QString& folio, ChargeKind kind, const QList<ChargeEntry>& entries);
    // The kept copies of the folio's entries that their journal holds
    // already (written by a desk that took the folio over) are dropped.
    // False when a journal could not be read (those copies stay kept).
    bool DropCopiesStanding(const QString& folio);

    // The reversal of an entry as read: 序号 kept for the journal's key,
    // 结账号 set, and 金额 (added for a deposit) and every other amount it
    // holds negated, "#0.00". False when an amount is past the money range.
    static bool ReversalOf(const QString& record, const QString& folio, QString* reversal);

    // The claims of the operation the ledger works in: a walk uses them for
    // the folios they hold. Found by the ledger itself when it was made with
    // their procedures (FolioClaims::api()); nullptr: none.
    void useClaims(FolioClaims* claims) { m_claims = claims; }
    FolioClaims* claims() const { return m_claims; }

    // The folio databases, journals and items this ledger has seen exist:
    // not asked for again while the ledger lives (a caller that read an item
    // notes it here too).
    KnownStore& known() { return m_known; }
    // The backlog the ledger keeps its journal copies in.
    JournalBacklog& backlog() { return m_backlog; }

private:
    // Writes the kept copies, then this one (of the entry given); a copy
    // that fails is kept.
    void writeJournal(const QString& item, const QString& copy, const JournalBacklog::Copy& of,
                      PostingResult& result);
    // The copy claimed under the journal's next number; an earlier claim of
    // it kept in `pending` is settled first, and one that ends unknown is
    // kept there.
    NumberClaim claimJournalKey(ProtocolApi& api, const QString& database, const QString& item, const QString& copy,
                                UnconfirmedWrites* pending);
    // What a posting kept unconfirmed is named by in the keeper: its label
    // (EntryLabel) for a window's posting, nothing for a settlement's own
    // (a caller's pending), which only its settlement settles.
    QString KeptSubject(const QString& item, const QString& record) const;
    // Creates the item unless it is known to exist.
    void ensureItem(ProtocolApi& api, const QString& database, const QString& item);
    // Whether the journal holds that copy (equal but for its 序号);
    // std::nullopt when it could not be read.
    std::optional<bool> journalHolds(const QString& journal, const QString& item, const QString& copy);

    // The folio whose entry a kept copy (reversal) follows, when the copy
    // is one its kind writes: into the journal of its item, of an entry of
    // that folio's own database and item. std::nullopt for anything else.
    static std::optional<QString> TrustedFolio(const JournalBacklog::Copy& kept);
    // Logs a kept copy (reversal) taken out of the backlog unwritten.
    void logDropped(const JournalBacklog::Copy& kept, const QString& why);
    // The journals one walk of the backlog reads (WriteKeptCopies), for one
    // folio: read under its claim.
    struct JournalView;
    // The claim a look for a folio's missing copies and their writing are
    // made under.
    class FolioHold;
    // Holds the folio's claim in `hold`: the operation's, the one a look of
    // this ledger holds already, or one taken now and given back when
    // `hold` ends. False when it is held elsewhere or cannot be taken now
    // (or the operation's was lost).
    bool holdFolio(const QString& folio, FolioHold& hold);
    // WriteKeptCopies; the copies of `seenFolio` over journals read (and
    // records taken) already under its claim, held by the caller.
    bool writeKeptCopies(JournalView* seen = nullptr, const QString& seenFolio = QString());
    // One folio's kept copies, written through `api` under its claim; `done`
    // gets the ids of those that leave the backlog. False when the walk
    // stops (a read or a write that failed).
    bool writeFolioCopies(FolioClaims& claims, const QString& folio, const QList<JournalBacklog::Copy>& copies,
                          JournalView& journals, QSet<QString>& done);
    // A copy whose write was answered only after the claim's lease ran out
    // and whose claim was then found lost (`lost`): looked at again under
    // the claim taken afresh, and taken out of `journal` when the journals
    // of the entry's day hold more copies of `entry` than the folio holds
    // such entries (the desk that took the folio over wrote one too).
    void withdrawLateCopy(FolioClaims& lost, const QString& folio, const QString& item, const QString& journal,
                          const QString& key, const QString& stored, const QString& entry);
    // After a posting wrote its copy: a folio found closed since its standing
    // was read (settled at another desk, which then looked for the copy of
    // every entry it counted and may have written this one's meanwhile)
    // whose journals of the entry's day hold more copies of it than the
    // folio holds such entries has this posting's own copy taken out again.
    void withdrawCopyIfDoubled(const QString& folio, ChargeKind kind, PostingResult& result);
    // The key of a record of that journal's item equal to `record` but for
    // its 序号 that no kept copy was found to be yet; the item read once per
    // walk. `read` set false when it could not be read.
    std::optional<QString> journalRecord(ProtocolApi& api, JournalView& journals, const QString& journal,
                                         const QString& item, const QString& record, bool* read);
    // A reversal that waited for its deletion, found gone (or standing):
    // noted among the settled deletions.
    void noteDeletion(const JournalBacklog::Copy& reversal, bool gone);
    PostingResult saveBills(const QString& folio, int kind, const QString& text,
                            const std::function<PostingStanding()>& standing);
    PostingResult delBills(const QString& folio, int kind, const QString& key);

    ProtocolApi& m_api;
    LoginState& m_login;
    ClockService& m_clock;
    JournalBacklog& m_backlog;
    UnconfirmedWrites* m_pending;
    KnownStore m_known;
    // Deletions settled by WriteKeptCopies, not yet handed on.
    QList<SettledEarlier> m_settled;
    // The operation's claims (useClaims).
    FolioClaims* m_claims = nullptr;
    // The claims this ledger's looks took and hold now, by folio.
    QHash<QString, FolioClaims*> m_inHand;
    // The folios whose copies the last walk (or guarded look) left kept for
    // the holder of their claim.
    QSet<QString> m_leftToHolder;
};

}  // namespace hostra::folios
