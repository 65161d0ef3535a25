#include "client/folios/rules/ChargeLedger.h"

#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/RecordNumbering.h"
#include "client/folios/rules/ChargeEntries.h"
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/KeptRecords.h"
#include "shared/text/Money.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

namespace hostra::folios {

namespace {

using tavo::GetTagValue;
using tavo::ClientTag::SetTagValue;

const QString kNumberTag = QStringLiteral("序号");
const QString kFolioTag = QStringLiteral("结账号");
const QString kAmountTag = QStringLiteral("金额");

std::optional<QString> Negated(const QString& amount)
{
    const std::optional<tavo::Money> value = tavo::Money::Parse(amount);
    if (!value)
        return std::nullopt;
    const std::optional<tavo::Money> negated = value->negated();
    if (!negated)
        return std::nullopt;
    return negated->toString();
}

QString Trimmed(const QString& record, const QString& tag) { return tavo::TrimBlanks(GetTagValue(record, tag)); }

// The kind whose item the name is.
std::optional<ChargeKind> KindOfItem(const QString& item)
{
    for (int code = 0;; ++code) {
        const std::optional<ChargeKind> kind = ChargeKindOf(code);
        if (!kind)
            return std::nullopt;
        if (ChargeItemName(*kind) == item)
            return kind;
    }
}

// The same posting clicked again: equal but for its number and the moment
// it was built.
bool SamePosting(const QString& a, const QString& b)
{
    return SameRecordBut(a, b, {kNumberTag, QStringLiteral("日期"), QStringLiteral("时间")});
}

// What a kept posting's entry in the keeper names it by: the entry as the
// clerk knows it (told when it is settled) and, after a tab, a digest of the
// posting as SamePosting compares it (a retry of the same posting is no
// other one). Names of fees and amounts only: nothing of the guest.
const QChar kSubjectSeparator = QLatin1Char('\t');
QString PostingSubject(const QString& item, const QString& record)
{
    QString plain = record;
    for (const QString& tag : {kNumberTag, QStringLiteral("日期"), QStringLiteral("时间")})
        plain = SetTagValue(plain, tag, QString());
    return EntryLabel(item, record) + kSubjectSeparator + ValueDigest(plain);
}
QString SubjectLabel(const QString& subject) { return subject.section(kSubjectSeparator, 0, 0); }

// The label of a kept posting: its subject's, else (kept by an older
// program) its kind and number.
QString KeptLabel(const KeptWrite& kept)
{
    const QString label = SubjectLabel(kept.subject);
    return label.isEmpty() ? kept.item + QStringLiteral("第") + kept.key + QStringLiteral("号") : label;
}

// A posting found standing by another posting and told saved, kept so
// that the clerk's retry of it is taken for it: a write of the value it
// found over that same value (nothing to write, nothing unsettled).
bool IsToldPosting(const KeptWrite& kept)
{
    return kept.operation == KeptOperation::Write && kept.beforeRead() && kept.before == kept.sent;
}

std::optional<KeptWrite> ToldPosting(const UnconfirmedWrites& pending, const QString& database, const QString& item)
{
    for (const KeptWrite& kept : pending.entries())
        if (kept.database == database && kept.item == item && IsToldPosting(kept))
            return kept;
    return std::nullopt;
}

}  // namespace

QString EntryLabel(const QString& item, const QString& record)
{
    QStringList parts;
    const std::optional<ChargeKind> kind = KindOfItem(item);
    if (kind == ChargeKind::Deposit) {
        parts << Trimmed(record, QStringLiteral("信用保证种类"));
        const QString received = Trimmed(record, QStringLiteral("实收金额"));
        parts << (received.isEmpty() ? Trimmed(record, QStringLiteral("信用金额")) : received);
    } else if (kind == ChargeKind::RoomService) {
        parts << Trimmed(record, QStringLiteral("服务类别")) << Trimmed(record, QStringLiteral("服务明细"))
              << Trimmed(record, kAmountTag);
    } else {
        parts << Trimmed(record, QStringLiteral("费用名称")) << Trimmed(record, kAmountTag);
    }
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

WriteScope FolioScope(const QString& folio)
{
    return {QStringLiteral("folio"), folio};
}

JournalBacklog& ProgramJournalBacklog()
{
    static JournalBacklog backlog;
    return backlog;
}

bool WriteJournalBacklog(ProtocolApi& api, LoginState& login, ClockService& clock)
{
    ChargeLedger ledger(api, login, clock);
    const bool written = ledger.WriteKeptCopies();
    // No window shows these: the clerk who logs in is told, and a deletion
    // found made is logged (its click could not log it).
    for (const SettledEarlier& found : ledger.takeSettled()) {
        tavo::ui::Messages().showMessage(found.text(found.folioNamed()), QStringLiteral("提示"),
                                         tavo::ui::MsgButtons::Ok,
                                         found.saved ? tavo::ui::MsgIcon::Information : tavo::ui::MsgIcon::Warning);
        const std::optional<DeletionLogText> log =
            found.deletion && found.saved ? DeletionLog(found.kind, found.record) : std::nullopt;
        if (log)
            login.SaveLogRec(log->content, log->remark);
    }
    return written;
}

QList<SettledEarlier> SettleWaitingDeletions(ProtocolApi& api, const QString& folio, LoginState& login,
                                             ClockService& clock)
{
    if (!ProgramJournalBacklog().holdsWaitingDeletion(FolioChargeDb(folio)))
        return {};
    ChargeLedger ledger(api, login, clock);
    ledger.WriteKeptCopies();
    return ledger.takeSettled();
}

bool FolioHasUnsettled(const QString& folio, JournalBacklog& backlog)
{
    for (const KeptWrite& kept : UnconfirmedWrites(FolioScope(folio)).entries())
        if (!IsToldPosting(kept))
            return true;
    return backlog.holdsWaitingDeletion(FolioChargeDb(folio));
}

std::optional<JournalNotice> JournalCopyNotice(const PostingResult& result, JournalBacklog& backlog)
{
    if (!result.journalMissing())
        return std::nullopt;
    // Written since from the backlog, by a later write of the same click.
    if (!result.database.isEmpty() &&
        !backlog.holds(result.database, result.item, result.key, result.deletion,
                       result.deletion ? std::nullopt : std::optional<QString>(result.record)))
        return std::nullopt;
    if (!result.journalUnconfirmed)
        return JournalNotice{kJournalMissingMessage, false};
    if (backlog.noted())
        return JournalNotice{result.deletion ? kReversalUnconfirmedMessage : kJournalUnconfirmedMessage, true};
    return JournalNotice{result.deletion ? kReversalUnnotedMessage : kJournalUnnotedMessage, true};
}

namespace {

// The keeper's scope of the journal backlog.
const WriteScope& BacklogScope()
{
    static const WriteScope scope{QStringLiteral("journal backlog"), QString()};
    return scope;
}

bool IsCopyOf(const JournalBacklog::Copy& copy, const QString& entryDb, const QString& item, const QString& key,
              bool reversal, const std::optional<QString>& digest)
{
    return copy.entryDb == entryDb && copy.item == item && copy.entryKey == key && copy.reversal == reversal &&
           (!digest || copy.entryDigest == *digest);
}

std::optional<QString> DigestOf(const std::optional<QString>& value)
{
    return value ? std::optional<QString>(ValueDigest(*value)) : std::nullopt;
}

// The copy as the keeper holds it: the copy in full, the entry it follows
// by its digest, and the number of its claim that got no answer as its key.
KeptWrite KeptCopy(const JournalBacklog::Copy& copy)
{
    KeptWrite kept;
    kept.id = copy.id;
    kept.scope = BacklogScope();
    kept.database = copy.database;
    kept.item = copy.item;
    kept.key = copy.claimKey;
    kept.operation = copy.reversal ? KeptOperation::JournalReversal : KeptOperation::JournalCopy;
    kept.sent = ValueDigest(copy.claimKey.isEmpty() ? copy.record : SetTagValue(copy.record, kNumberTag, copy.claimKey));
    kept.before = kDigestAbsent;
    kept.value = copy.record;
    kept.follows = KeptWrite::Follows{copy.entryDb, copy.item, copy.entryKey, copy.entryDigest};
    kept.waitsForEntry = copy.guarded;
    kept.subject = copy.label;
    return kept;
}

JournalBacklog::Copy CopyOf(const KeptWrite& kept)
{
    JournalBacklog::Copy copy;
    copy.id = kept.id;
    copy.database = kept.database;
    copy.item = kept.item;
    copy.record = kept.value.value_or(QString());
    copy.claimKey = kept.key;
    copy.reversal = kept.operation == KeptOperation::JournalReversal;
    copy.guarded = kept.waitsForEntry;
    copy.label = kept.subject;
    if (kept.follows) {
        copy.entryDb = kept.follows->database;
        copy.entryKey = kept.follows->key;
        copy.entryDigest = kept.follows->digest;
    }
    return copy;
}

}  // namespace

JournalBacklog::JournalBacklog(WriteKeeper* keeper) : m_keeper(keeper) {}

WriteKeeper& JournalBacklog::keeper() const
{
    return m_keeper ? *m_keeper : ProgramWriteKeeper();
}

void JournalBacklog::add(const Copy& copy)
{
    Copy fresh = copy;
    fresh.id.clear();
    keeper().put(KeptCopy(fresh));
}

void JournalBacklog::update(const Copy& copy)
{
    keeper().put(KeptCopy(copy));
}

QList<JournalBacklog::Copy> JournalBacklog::copies() const
{
    QList<Copy> copies;
    for (const KeptWrite& kept : keeper().entries(BacklogScope()))
        copies.append(CopyOf(kept));
    return copies;
}

void JournalBacklog::removeFirst()
{
    const QList<KeptWrite> kept = keeper().entries(BacklogScope());
    if (!kept.isEmpty())
        keeper().drop(kept.first().id);
}

bool JournalBacklog::holds(const QString& entryDb, const QString& item, const QString& key, bool reversal,
                           const std::optional<QString>& value) const
{
    const std::optional<QString> digest = DigestOf(value);
    for (const Copy& copy : copies())
        if (IsCopyOf(copy, entryDb, item, key, reversal, digest))
            return true;
    return false;
}

void JournalBacklog::drop(const QString& entryDb, const QString& item, const QString& key, bool reversal,
                          const std::optional<QString>& value)
{
    const std::optional<QString> digest = DigestOf(value);
    // Asked again at a later change when the file cannot take this one:
    // everything it needs is its own.
    keeper().dropIf([=](const KeptWrite& kept) {
        return kept.scope == BacklogScope() && IsCopyOf(CopyOf(kept), entryDb, item, key, reversal, digest);
    });
}

void JournalBacklog::dropWaiting(const QString& entryDb, const QString& item, const QString& key)
{
    keeper().dropIf([=](const KeptWrite& kept) {
        const Copy copy = CopyOf(kept);
        return kept.scope == BacklogScope() && copy.guarded && IsCopyOf(copy, entryDb, item, key, false, std::nullopt);
    });
}

void JournalBacklog::dropDigest(const QString& entryDb, const QString& item, const QString& key, bool reversal,
                                const QString& digest)
{
    keeper().dropIf([=](const KeptWrite& kept) {
        return kept.scope == BacklogScope() && IsCopyOf(CopyOf(kept), entryDb, item, key, reversal, digest);
    });
}

bool JournalBacklog::holdsWaitingDeletion(const QString& entryDb) const
{
    for (const Copy& copy : copies())
        if (copy.reversal && (copy.guarded || !copy.label.isEmpty()) && copy.entryDb == entryDb)
            return true;
    return false;
}

bool JournalBacklog::noted() const { return keeper().allInFile(); }

ChargeLedger::ChargeLedger(ProtocolApi& api, LoginState& login, ClockService& clock, JournalBacklog& backlog,
                           UnconfirmedWrites* pending)
    : m_api(api), m_login(login), m_clock(clock), m_backlog(backlog), m_pending(pending)
{
}

PostingResult ChargeLedger::SaveBills(const QString& folio, int kind, const QString& text,
                                      const std::function<FolioStanding()>& standing)
{
    PostingResult result = saveBills(folio, kind, text, standing);
    result.settledEarlier += takeSettled();
    return result;
}

QList<SettledEarlier> ChargeLedger::takeSettled()
{
    QList<SettledEarlier> settled;
    settled.swap(m_settled);
    return settled;
}

PostingResult ChargeLedger::saveBills(const QString& folio, int kind, const QString& text,
                                      const std::function<FolioStanding()>& standing)
{
    PostingResult result;
    const std::optional<ChargeKind> chargeKind = ChargeKindOf(kind);
    const QString db = FolioChargeDb(folio);
    if (!chargeKind || db.isEmpty())
        return result;
    const QString item = ChargeItemName(*chargeKind);
    result.database = db;
    result.item = item;
    ensureItem(db, item);
    // The postings of this folio an earlier click could not settle: the
    // caller's, else the folio's in the program's keeper.
    std::optional<UnconfirmedWrites> folioKept;
    UnconfirmedWrites& pending = m_pending ? *m_pending : folioKept.emplace(FolioScope(folio));
    // The copy that follows an entry whose write could not be settled: into
    // today's journal once the entry is found standing.
    const auto following = [&](const QString& key, const QString& value) {
        JournalBacklog::Copy copy{ChargeJournalDb(item, m_clock.today()), item, SetTagValue(value, kFolioTag, folio),
                                  db, key, ValueDigest(value)};
        copy.guarded = true;
        return copy;
    };
    // A posting an earlier click could not settle is settled first, by the
    // claim: the same posting found standing is this one (nothing is
    // written again, its copy follows); another found standing stays (its
    // copy follows from the backlog) and this one claims a number of its
    // own; one found absent is forgotten. Judged on what the settling read
    // found: the kept entry holds no value.
    const std::optional<UnconfirmedWrites::Entry> kept = KeptRecord(pending, db, item);
    const QString subject = PostingSubject(item, text);
    // One claim per entry: its retry after a lost answer goes to the same
    // key, so the entry is never posted twice.
    const auto valueOf = [&](const QString& key) { return SetTagValue(text, kNumberTag, key); };
    NumberClaim claim;
    bool toldBefore = false;
    // A posting another posting found standing and told saved: the clerk
    // may still post it again, as the first click's message asked, and that
    // is this one. Only the item's next posting is asked. (The folio's
    // postings only: a caller that keeps its own settles its own.)
    std::optional<UnconfirmedWrites::Entry> told;
    if (!m_pending)
        told = ToldPosting(pending, db, item);
    if (told) {
        if (told->subject == subject) {
            const CheckedRead now = ReadChecked(m_api, db, item, told->key);
            if (!now.answered())
                return result;
            if (now.found() && told->sentIs(now.value)) {
                claim = NumberClaim{ClaimResult::Claimed, told->key, true, now.value};
                toldBefore = true;
            }
        }
        pending.drop(db, item, told->key);
    }
    if (!toldBefore)
        claim = ClaimNextRecordNo(m_api, m_login, db, item, valueOf, &m_known, &pending,
                                  [&](const QString& stored) { return SamePosting(stored, text); });
    if (claim.earlierRecord) {
        const NumberClaim::Found& found = *claim.earlierRecord;
        result.earlierEntry = qMakePair(found.key, found.record);
        result.settledEarlier.append({folio, *chargeKind, found.key, EntryLabel(item, found.record), false, true,
                                      found.record});
        // Kept as told: its retry is no posting of its own.
        if (!m_pending)
            pending.keep({db, item, found.key, found.record, found.record}, KeptOperation::Write,
                         PostingSubject(item, found.record));
    }
    // The kept posting proved not written (or not ours): its copy goes. A
    // posting other than this one is told: the clerk posts it again.
    if (kept && !claim.earlierRecord && !(claim.earlier && claim.key == kept->key)) {
        m_backlog.dropDigest(db, item, kept->key, false, kept->sent);
        if (kept->subject != PostingSubject(item, text))
            result.settledEarlier.append({folio, *chargeKind, kept->key, KeptLabel(*kept), false, false, QString()});
    }
    if (claim.result == ClaimResult::Unknown) {
        result.unconfirmed = true;
        result.key = claim.key;
        // This click's claim, kept by the claim itself: named, so that a
        // settling by another posting can tell what it finds.
        if (!claim.earlier) {
            if (std::optional<UnconfirmedWrites::Entry> mine = pending.find(db, item, claim.key)) {
                mine->subject = PostingSubject(item, text);
                pending.keepAgain(*mine);
            }
        }
        // This click's claim: its copy follows it. An earlier click's has
        // its copy in the backlog already.
        const QString value = valueOf(claim.key);
        if (!claim.earlier && !m_backlog.holds(db, item, claim.key, false, value))
            m_backlog.add(following(claim.key, value));
        return result;
    }
    if (!claim.claimed())
        return result;
    // A number claimed afresh was free: a posting under it whose answer
    // never came (this program's before a restart, or another window's)
    // never landed, and its copy waiting in the backlog is never owed.
    if (!claim.earlier)
        m_backlog.dropWaiting(db, item, claim.key);
    result.key = claim.key;
    result.record = claim.stored;
    result.folioWritten = true;
    result.toldBefore = toldBefore;
    if (standing) {
        const FolioStanding now = standing();
        result.folioClosed = now == FolioStanding::Closed;
        // Nothing may stay on a folio that is settled (or may be): the entry
        // leaves it before any journal copy exists, so the journal needs no
        // reversal.
        if (now != FolioStanding::Open) {
            const WriteSettlement out = DeleteSettled(m_api, db, item, result.key, result.record);
            if (out.written()) {
                m_backlog.drop(db, item, result.key, false, result.record);
                result.folioWritten = false;
                return result;
            }
            if (out.state == WriteState::Unknown) {
                // Whether it left the folio is not known: kept as this
                // posting's (the next click finds it, or posts afresh), its
                // copy following it.
                pending.keep({db, item, result.key, result.record, QString()}, KeptOperation::Claim,
                             PostingSubject(item, result.record));
                if (!m_backlog.holds(db, item, result.key, false, result.record))
                    m_backlog.add(following(result.key, result.record));
                result.folioWritten = false;
                result.unconfirmed = true;
                return result;
            }
        }
    }
    // An entry an earlier click wrote: its copy was kept in the backlog when
    // the answer never came, and follows from there (a journal write since
    // may have written it already): never a second one.
    if (claim.earlier) {
        if (m_backlog.holds(db, item, result.key, false, result.record))
            WriteKeptCopies();
        const QString digest = ValueDigest(result.record);
        for (const JournalBacklog::Copy& copy : m_backlog.copies()) {
            if (!copy.reversal && copy.entryDb == db && copy.item == item && copy.entryKey == result.key &&
                copy.entryDigest == digest)
                result.journalUnconfirmed = result.journalUnconfirmed || !copy.claimKey.isEmpty();
        }
        result.journalWritten = !m_backlog.holds(db, item, result.key, false, result.record);
        return result;
    }
    const QString copy = SetTagValue(result.record, kFolioTag, folio);
    writeJournal(item, copy, {QString(), item, QString(), db, result.key, ValueDigest(result.record)}, result);
    return result;
}

bool ChargeLedger::ReversalOf(const QString& record, const QString& folio, QString* reversal)
{
    // 序号 keeps its place for the journal's key.
    QString out = record;
    if (GetTagValue(out, kNumberTag).isEmpty())
        out = SetTagValue(out, kNumberTag, QStringLiteral("0"));
    out = SetTagValue(out, kFolioTag, folio);
    for (const QString& tag : ChargeAmountElements()) {
        const QString amount = GetTagValue(record, tag);
        // 金额 is always written, a deposit's as 0.00.
        if (tag != kAmountTag && tavo::TrimBlanks(amount).isEmpty())
            continue;
        const std::optional<QString> negated = Negated(amount);
        if (!negated)
            return false;
        out = SetTagValue(out, tag, *negated);
    }
    *reversal = out;
    return true;
}

PostingResult ChargeLedger::DelBills(const QString& folio, int kind, const QString& key)
{
    PostingResult result = delBills(folio, kind, key);
    result.settledEarlier += takeSettled();
    return result;
}

PostingResult ChargeLedger::delBills(const QString& folio, int kind, const QString& key)
{
    PostingResult result;
    result.key = key;
    result.deletion = true;
    const std::optional<ChargeKind> chargeKind = ChargeKindOf(kind);
    const QString db = FolioChargeDb(folio);
    if (!chargeKind || db.isEmpty() || !tavo::IsValidTagName(key))
        return result;
    const QString item = ChargeItemName(*chargeKind);
    result.database = db;
    result.item = item;
    const CheckedRead read = ReadChecked(m_api, db, item, key);
    if (read.outcome == ReadOutcome::Failed)
        return result;
    if (read.outcome == ReadOutcome::Missing || read.value.isEmpty()) {
        result.missing = true;
        // Gone by an earlier click's deletion whose answer never came: its
        // reversal follows now. That deletion is this one, not another to tell.
        if (m_backlog.holds(db, item, key, true)) {
            WriteKeptCopies();
            m_settled.removeIf([&](const SettledEarlier& found) {
                return found.deletion && found.folio == folio && found.kind == *chargeKind && found.key == key;
            });
            result.folioWritten = true;
            result.journalWritten = !m_backlog.holds(db, item, key, true);
        }
        return result;
    }
    // Still there: an earlier deletion of it did not land, and its reversal
    // never will be written.
    m_backlog.drop(db, item, key, true);
    QString reversal;
    if (!ReversalOf(read.value, folio, &reversal))
        return result;
    // The reversal follows the deletion only: an entry still in the folio
    // has nothing to reverse.
    const WriteSettlement deleted = DeleteSettled(m_api, db, item, key, read.value);
    if (deleted.state == WriteState::Unknown) {
        // Its reversal waits until the entry is found gone.
        JournalBacklog::Copy copy{ChargeJournalDb(item, m_clock.today()), item, reversal, db, key,
                                  ValueDigest(read.value), true};
        copy.guarded = true;
        copy.label = EntryLabel(item, read.value);
        m_backlog.add(copy);
        result.unconfirmed = true;
        return result;
    }
    if (!deleted.written())
        return result;
    result.folioWritten = true;
    JournalBacklog::Copy of{QString(), item, QString(), db, key, ValueDigest(read.value), true};
    of.label = EntryLabel(item, read.value);
    writeJournal(item, reversal, of, result);
    return result;
}

void ChargeLedger::ensureItem(const QString& database, const QString& item)
{
    if (m_known.hasItem(database, item))
        return;
    if (m_api.CreateItem(database, item, QString()) == 0)
        m_known.noteCreatedItem(database, item);
}

NumberClaim ChargeLedger::claimJournalKey(const QString& database, const QString& item, const QString& copy,
                                          UnconfirmedWrites* pending)
{
    ensureItem(database, item);
    return ClaimNextRecordNo(
        m_api, m_login, database, item, [&](const QString& number) { return SetTagValue(copy, kNumberTag, number); },
        &m_known, pending);
}

bool ChargeLedger::WriteKeptCopies()
{
    while (!m_backlog.isEmpty()) {
        JournalBacklog::Copy kept = m_backlog.first();
        if (kept.guarded) {
            // The entry tells whether the copy (reversal) is owed.
            const CheckedRead entry = ReadChecked(m_api, kept.entryDb, kept.item, kept.entryKey);
            if (!entry.answered())
                return false;
            const bool stands = entry.found() && ValueDigest(entry.value) == kept.entryDigest;
            // A deletion whose answer never came is settled here: told by
            // whoever gets the result.
            if (kept.reversal)
                noteDeletion(kept, !stands);
            if (stands == kept.reversal) {
                m_backlog.removeFirst();
                continue;
            }
            kept.guarded = false;
            kept.label.clear();
            m_backlog.update(kept);
        }
        // The copy's earlier claim that got no answer, settled first.
        UnconfirmedWrites earlier(WriteScope::InMemory(QStringLiteral("journal claim")));
        if (!kept.claimKey.isEmpty())
            earlier.keep({kept.database, kept.item, kept.claimKey, SetTagValue(kept.record, kNumberTag, kept.claimKey),
                          QString()},
                         KeptOperation::Claim);
        const NumberClaim claim = claimJournalKey(kept.database, kept.item, kept.record, &earlier);
        if (claim.claimed()) {
            // A reversal whose own answer never came, of a deletion told
            // not confirmed: it is done now.
            if (kept.reversal && !kept.label.isEmpty())
                noteDeletion(kept, true);
            m_backlog.removeFirst();
            continue;
        }
        // Kept: with the number whose claim got no answer, settled next time.
        kept.claimKey = claim.result == ClaimResult::Unknown ? claim.key : QString();
        m_backlog.update(kept);
        return false;
    }
    return true;
}

std::optional<bool> ChargeLedger::journalHolds(const QString& journal, const QString& item, const QString& copy)
{
    const CheckedRead read = ReadChecked(m_api, journal, QString(), item);
    if (read.outcome == ReadOutcome::Failed)
        return std::nullopt;
    if (read.outcome == ReadOutcome::Missing)
        return false;
    for (const auto& [key, record] : RecordsOf(read.value))
        if (SameRecordBut(record, copy, {kNumberTag}))
            return true;
    return false;
}

bool ChargeLedger::CopyIfMissing(const QString& folio, ChargeKind kind, const QString& key, const QString& record)
{
    const QString db = FolioChargeDb(folio);
    const QString item = ChargeItemName(kind);
    QDate day = QDate::fromString(tavo::TrimBlanks(GetTagValue(record, QStringLiteral("日期"))), Qt::ISODate);
    if (!day.isValid())
        day = m_clock.today();
    const QString journal = ChargeJournalDb(item, day);
    const QString copy = SetTagValue(record, kFolioTag, folio);
    if (!m_backlog.holds(db, item, key, false, record)) {
        const std::optional<bool> holds = journalHolds(journal, item, copy);
        if (!holds)
            return false;
        if (*holds)
            return true;
        JournalBacklog::Copy kept{journal, item, copy, db, key, ValueDigest(record)};
        kept.guarded = true;
        m_backlog.add(kept);
    }
    WriteKeptCopies();
    return !m_backlog.holds(db, item, key, false, record);
}

bool ChargeLedger::DropCopiesStanding(const QString& folio)
{
    const QString db = FolioChargeDb(folio);
    bool read = true;
    const QList<JournalBacklog::Copy> copies = m_backlog.copies();
    for (const JournalBacklog::Copy& copy : copies) {
        if (copy.entryDb != db || copy.reversal)
            continue;
        const std::optional<bool> holds = journalHolds(copy.database, copy.item, copy.record);
        if (!holds)
            read = false;
        else if (*holds)
            m_backlog.dropDigest(db, copy.item, copy.entryKey, false, copy.entryDigest);
    }
    return read;
}

void ChargeLedger::UnconfirmedAsAWhole(const QString& folio, PostingResult& result)
{
    if (!result.journalUnconfirmed || !result.folioWritten || result.unconfirmed)
        return;
    result.unconfirmed = true;
    // A deletion's retry finds the entry gone and the reversal in the
    // backlog: nothing more to keep.
    if (result.deletion)
        return;
    std::optional<UnconfirmedWrites> folioKept;
    UnconfirmedWrites& pending = m_pending ? *m_pending : folioKept.emplace(FolioScope(folio));
    pending.keep({result.database, result.item, result.key, result.record, QString()}, KeptOperation::Claim,
                 PostingSubject(result.item, result.record));
}

void ChargeLedger::noteDeletion(const JournalBacklog::Copy& reversal, bool gone)
{
    SettledEarlier found;
    found.folio = tavo::TrimBlanks(GetTagValue(reversal.record, kFolioTag));
    found.kind = KindOfItem(reversal.item).value_or(ChargeKind::Deposit);
    found.key = reversal.entryKey;
    found.deletion = true;
    found.saved = gone;
    // The entry as it stood: its amounts are the reversal's negated.
    QString entry;
    if (ChargeLedger::ReversalOf(reversal.record, found.folio, &entry))
        found.record = entry;
    // Kept by an older program without its label: named from the entry.
    found.label = QStringLiteral("删除 ") + (reversal.label.isEmpty() ? EntryLabel(reversal.item, entry) : reversal.label);
    m_settled.append(found);
}

std::optional<QList<SettledEarlier>> ChargeLedger::SettleKeptPostings(
    const QString& folio, ChargeKind kind, const std::function<bool(const QString& label)>& which)
{
    const QString db = FolioChargeDb(folio);
    const QString item = ChargeItemName(kind);
    UnconfirmedWrites pending(FolioScope(folio));
    QList<SettledEarlier> settled;
    bool sure = true;
    for (const UnconfirmedWrites::Entry& kept : pending.entries()) {
        if (kept.database != db || kept.item != item || kept.operation != KeptOperation::Claim ||
            !which(SubjectLabel(kept.subject)))
            continue;
        const std::optional<WriteSettlement> found = pending.settle(m_api, db, item, kept.key);
        if (!found)
            continue;
        if (found->state == WriteState::Unknown) {
            sure = false;
            continue;
        }
        if (!found->written())
            m_backlog.dropDigest(db, item, kept.key, false, kept.sent);
        settled.append({folio, kind, kept.key, KeptLabel(kept), false, found->written(),
                        found->written() ? found->current : QString()});
    }
    if (!sure)
        return std::nullopt;
    return settled;
}

void ChargeLedger::writeJournal(const QString& item, const QString& copy, const JournalBacklog::Copy& of,
                                PostingResult& result)
{
    WriteKeptCopies();
    const QString journal = ChargeJournalDb(item, m_clock.today());
    UnconfirmedWrites unsettled(WriteScope::InMemory(QStringLiteral("journal claim")));
    const NumberClaim claim = claimJournalKey(journal, item, copy, &unsettled);
    if (claim.claimed()) {
        result.journalKey = claim.key;
        result.journalWritten = true;
        return;
    }
    JournalBacklog::Copy kept = of;
    kept.database = journal;
    kept.item = item;
    kept.record = copy;
    if (claim.result == ClaimResult::Unknown) {
        kept.claimKey = claim.key;
        result.journalUnconfirmed = true;
    }
    // Only a reversal whose answer never came leaves its deletion to be
    // told when it is settled.
    if (claim.result != ClaimResult::Unknown || !kept.reversal)
        kept.label.clear();
    m_backlog.add(kept);
}

}  // namespace hostra::folios
