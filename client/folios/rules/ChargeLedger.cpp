#include "client/folios/rules/ChargeLedger.h"

#include "client/common/rules/FolioClaims.h"
#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/KeptSettling.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/RecordNumbering.h"
#include "client/folios/rules/ChargeEntries.h"
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/FolioAccount.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/KeptRecords.h"
#include "shared/text/Money.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QMap>

#include <algorithm>
#include <memory>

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

// What tells a settlement's kept posting from its other postings of the
// item as it resumes: the entry with its number and the moment it was built
// blanked (RetryDigest).
QString PostingRetryDigest(const QString& record)
{
    return RetryDigest(record, NumberAndMomentTags(kNumberTag));
}

// What a kept posting's entry in the keeper names it by: the entry as the
// clerk knows it (told when it is settled), its fee and amount only.
// Nothing of the guest.
const QChar kSubjectSeparator = QLatin1Char('\t');
QString PostingSubject(const QString& item, const QString& record) { return EntryLabel(item, record); }
// (Entries of an older program add a digest after a tab.)
QString SubjectLabel(const QString& subject) { return subject.section(kSubjectSeparator, 0, 0); }

// The label of a kept posting: its subject's, else (kept by an older
// program) its kind and number.
QString KeptLabel(const KeptWrite& kept)
{
    const QString label = SubjectLabel(kept.subject);
    return label.isEmpty() ? kept.item + QStringLiteral("第") + kept.key + QStringLiteral("号") : label;
}

// A posting an older program kept "as told" (found standing by another
// posting and told saved: a write of the value found over that same value)
// so that the clerk's retry of it would be taken for it. Told already, it is
// no longer kept: it is dropped wherever it is met, and never matched.
bool IsToldPosting(const KeptWrite& kept)
{
    return kept.operation == KeptOperation::Write && kept.beforeRead() && kept.before == kept.sent;
}

void DropToldPostings(UnconfirmedWrites& pending)
{
    for (const KeptWrite& kept : pending.entries())
        if (IsToldPosting(kept))
            pending.drop(kept.database, kept.item, kept.key);
}

// The folio's entry (db, item, key, as stored) owed its copy in the journal
// of `day`, kept guarded: the backlog writes it only once it finds the entry
// standing and no journal of its day holding the copy.
JournalBacklog::Copy GuardedCopy(const QString& folio, const QString& db, const QString& item, const QString& key,
                                 const QString& record, const QDate& day)
{
    JournalBacklog::Copy copy{ChargeJournalDb(item, day), item, SetTagValue(record, kFolioTag, folio),
                              db, key, ValueDigest(record)};
    copy.guarded = true;
    return copy;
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

QString RetryTakenName(const PostingResult& result)
{
    const QString label = EntryLabel(result.item, result.record);
    return result.deletion ? QStringLiteral("删除 ") + label : label;
}

QString PostingEqualDigest(const QString& folio, const QString& item, const QString& record)
{
    // An amount as a number: "80", "80.0" and "80.00" are one amount.
    const auto amount = [&](const QString& tag) {
        const QString text = Trimmed(record, tag);
        if (text.isEmpty())
            return text;
        const std::optional<tavo::Money> money = tavo::Money::Parse(text);
        return money ? money->toString() : text;
    };
    QStringList fee;
    QString money;
    const std::optional<ChargeKind> kind = KindOfItem(item);
    if (kind == ChargeKind::Deposit) {
        fee << Trimmed(record, QStringLiteral("信用保证种类"));
        money = Trimmed(record, QStringLiteral("实收金额")).isEmpty() ? amount(QStringLiteral("信用金额"))
                                                                   : amount(QStringLiteral("实收金额"));
    } else if (kind == ChargeKind::RoomService) {
        fee << Trimmed(record, QStringLiteral("服务类别")) << Trimmed(record, QStringLiteral("服务明细"));
        money = amount(kAmountTag);
    } else {
        fee << Trimmed(record, QStringLiteral("费用名称"));
        money = amount(kAmountTag);
    }
    if (std::all_of(fee.cbegin(), fee.cend(), [](const QString& part) { return part.isEmpty(); }) && money.isEmpty())
        return QString();
    return EqualDigest(QStringLiteral("folio entry"), QStringList{folio, item} + fee + QStringList{money});
}

QList<KeptFound> FoundOf(const QList<SettledEarlier>& settled, const QString& shown)
{
    QList<KeptFound> found;
    for (const SettledEarlier& s : settled) {
        KeptFound f{s.labelFor(shown), s.saved, std::nullopt};
        // A posting found standing: a posting equal to it asks first.
        if (s.saved && !s.deletion) {
            const QString item = ChargeItemName(s.kind);
            const QString equal = PostingEqualDigest(s.folio, item, s.record);
            if (!equal.isEmpty())
                f.told = ToldWrite{FolioScope(s.folio), equal,  s.operatorName, EntryLabel(item, s.record),
                                   QDate(),            FolioChargeDb(s.folio), item, s.key};
        }
        found.append(f);
    }
    return found;
}

void DropRemadeByClick(QList<SettledEarlier>& settled, const QString& folio, ChargeKind kind, const QString& record)
{
    const QString label = EntryLabel(ChargeItemName(kind), record);
    settled.removeIf([&](const SettledEarlier& found) {
        return !found.saved && !found.deletion && found.folio == folio && found.kind == kind && found.label == label;
    });
}

StandingCheck FolioHoldsEqualEntry(ProtocolApi& api, const QString& folio, const QString& item)
{
    // Not only the told entry's own number: the clerk may have deleted it and
    // kept an equal one he posted after 是, and a number freed by a deletion
    // may hold another entry now.
    return [&api, folio, item](const ToldWrite& told) {
        const ChargeList list = LoadChargeList(api, folio, item);
        if (list.failed)
            return Standing::NotRead;
        for (const ChargeEntry& entry : list.entries)
            if (PostingEqualDigest(folio, item, entry.record) == told.equal)
                return Standing::Stands;
        return Standing::Gone;
    };
}

bool MayPostAgain(ProtocolApi& api, const QString& folio, const QString& item, const QString& record, QObject* parent)
{
    return MayStoreAgain(FolioScope(folio), PostingEqualDigest(folio, item, record), AnotherEntryQuestion,
                         FolioHoldsEqualEntry(api, folio, item), parent);
}

bool HasUnsettledPosting(const QString& folio, ChargeKind kind)
{
    const QString db = FolioChargeDb(folio);
    const QString item = ChargeItemName(kind);
    for (const KeptWrite& kept : UnconfirmedWrites(FolioScope(folio)).entries())
        if (kept.database == db && kept.item == item && kept.operation == KeptOperation::Claim && !IsToldPosting(kept))
            return true;
    return false;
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

QString HeldJournalCopyName(const KeptWrite& kept)
{
    if ((kept.operation != KeptOperation::JournalCopy && kept.operation != KeptOperation::JournalReversal) ||
        !kept.value || !KindOfItem(kept.item))
        return QString();
    // From a file not trusted: only what names the entry, and not much of it.
    constexpr int kMostShown = 40;
    const QString folio = Trimmed(*kept.value, kFolioTag).left(kMostShown);
    const QString label = EntryLabel(kept.item, *kept.value).left(kMostShown);
    const QString kind = kept.operation == KeptOperation::JournalCopy ? QStringLiteral("的日记账记录")
                                                                      : QStringLiteral("的日记账冲销记录");
    return QStringLiteral("结账号%1 %2 %3").arg(folio, label, kind).simplified();
}

bool WriteJournalBacklog(ProtocolApi& api, LoginState& login, ClockService& clock, QList<SettledEarlier>* settled)
{
    ChargeLedger ledger(api, login, clock);
    const bool written = ledger.WriteKeptCopies();
    // A deletion found made is logged (its click could not log it).
    const QList<SettledEarlier> found = ledger.takeSettled();
    if (settled) {
        LogSettledEarlier(found, login);
        *settled += found;
    } else {
        TellSettledEarlier(found, login);
    }
    return written;
}

QList<SettledEarlier> SettleFolioKeptPostings(ProtocolApi& api, const QString& folio, LoginState& login,
                                              ClockService& clock, const std::function<bool(const KeptWrite&)>& which)
{
    const QString db = FolioChargeDb(folio);
    if (db.isEmpty())
        return {};
    UnconfirmedWrites pending(FolioScope(folio));
    DropToldPostings(pending);
    ChargeLedger ledger(api, login, clock);
    QList<SettledEarlier> settled;
    for (int code = 0;; ++code) {
        const std::optional<ChargeKind> kind = ChargeKindOf(code);
        if (!kind)
            break;
        // One still unknown stays kept, settled at the folio's next reading
        // or posting; those settled are told now.
        settled += ledger.SettleKeptEntries(
            folio, *kind, [&](const KeptWrite& kept) { return !kept.subject.isEmpty() && (!which || which(kept)); });
    }
    // What was found standing has its copy follow; a deletion whose answer
    // never came is settled with it.
    if (!settled.isEmpty() || ledger.backlog().holdsWaitingDeletion(db)) {
        ledger.WriteKeptCopies();
        settled += ledger.takeSettled();
    }
    return settled;
}

void TellSettledEarlier(const QList<SettledEarlier>& settled, LoginState& login)
{
    // No window shows these: the clerk is told, each folio named, and what
    // was found made is logged as its click would have logged it.
    TellKeptFound(FoundOf(settled, QString()));
    LogSettledEarlier(settled, login);
}

void LogSettledEarlier(const QList<SettledEarlier>& settled, LoginState& login)
{
    for (const SettledEarlier& found : settled) {
        const std::optional<DeletionLogText> log = !found.saved     ? std::nullopt
                                                   : found.deletion ? DeletionLog(found.kind, found.record)
                                                                    : PostingLog(found.kind, found.record);
        if (log)
            login.SaveLogRec(log->content, log->remark);
    }
}

void SettleKeptPostingsOnRead(ProtocolApi& api, LoginState& login, ClockService& clock, const QString& folio,
                              const QSet<QString>& own)
{
    TellSettledEarlier(
        SettleFolioKeptPostings(api, folio, login, clock, [&](const KeptWrite& kept) { return !own.contains(kept.id); }),
        login);
}

QList<SettledEarlier> SettleKeptPostingsOfClosedFolios(ProtocolApi& api, LoginState& login, ClockService& clock)
{
    (void)clock;
    const QString clerk = login.UserName();
    const auto his = [&](const KeptWrite& kept) {
        return kept.scope.kind == FolioScope(QString()).kind && kept.operation == KeptOperation::Claim &&
               !kept.subject.isEmpty() && KindOfItem(kept.item) && kept.database == FolioChargeDb(kept.scope.record) &&
               kept.operatorName == clerk && !IsToldPosting(kept);
    };
    QMap<QString, QList<KeptWrite>> byFolio;
    for (const KeptWrite& kept : ProgramWriteKeeper().entries())
        if (his(kept))
            byFolio[kept.scope.record].append(kept);
    // An open folio's are settled when it is next read or posted to; one no
    // longer in the register was settled meanwhile, maybe at another desk,
    // and nothing else will read it here. However many, they are settled
    // together: one change of the keeper's file, and their journal copies
    // written by the login's walk of the backlog after this.
    QList<KeptWrite> closed;
    for (auto folio = byFolio.cbegin(); folio != byFolio.cend(); ++folio) {
        const CheckedRead open = ReadChecked(api, FolioRegisterDb(), kRegisterItem, folio.key());
        if (open.outcome == ReadOutcome::Failed ||
            (open.outcome == ReadOutcome::Found && !tavo::TrimBlanks(open.value).isEmpty()))
            continue;
        closed += folio.value();
    }
    QList<SettledEarlier> settled;
    QSet<QString> notWritten;
    for (const UnconfirmedWrites::Settled& s : SettleKeptWrites(api, closed)) {
        const KeptWrite& kept = s.entry;
        const ChargeKind kind = *KindOfItem(kept.item);
        if (!s.settlement.written())
            notWritten.insert(QStringList{kept.database, kept.item, kept.key, kept.sent}.join(QChar(0x1F)));
        SettledEarlier earlier{kept.scope.record,
                               kind,
                               kept.key,
                               s.settlement.written() ? EntryLabel(kept.item, s.settlement.current) : KeptLabel(kept),
                               false,
                               s.settlement.written(),
                               s.settlement.written() ? s.settlement.current : QString()};
        earlier.operatorName = kept.operatorName;
        settled.append(earlier);
    }
    // The copies of those that never landed are never owed: dropped in one
    // change of the file.
    if (!notWritten.isEmpty())
        ProgramJournalBacklog().dropIf([notWritten](const JournalBacklog::Copy& copy) {
            return !copy.reversal &&
                   notWritten.contains(
                       QStringList{copy.entryDb, copy.item, copy.entryKey, copy.entryDigest}.join(QChar(0x1F)));
        });
    LogSettledEarlier(settled, login);
    return settled;
}

QList<KeptFound> SettleFolioKeptAtLogin(ProtocolApi& api, LoginState& login, ClockService& clock, bool* written)
{
    QList<SettledEarlier> settled = SettleKeptPostingsOfClosedFolios(api, login, clock);
    const bool whole = WriteJournalBacklog(api, login, clock, &settled);
    if (written)
        *written = whole;
    return FoundOf(settled, QString());
}

bool SettleKeptAtLogin(ProtocolApi& api, LoginState& login, ClockService& clock)
{
    bool written = false;
    TellKeptFound(SettleFolioKeptAtLogin(api, login, clock, &written));
    return written;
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
    // Left to the folio's claim holder or the next walk: nothing failed.
    if (!result.journalMissing() || result.journalWaits)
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

void JournalBacklog::dropIf(const std::function<bool(const Copy&)>& which)
{
    // Asked again at a later change when the file cannot take this one:
    // it keeps what it needs.
    const std::function<bool(const Copy&)> kept = which;
    keeper().dropIf([kept](const KeptWrite& entry) { return entry.scope == BacklogScope() && kept(CopyOf(entry)); });
}

void JournalBacklog::dropIds(const QSet<QString>& ids)
{
    keeper().dropIf([ids](const KeptWrite& kept) { return kept.scope == BacklogScope() && ids.contains(kept.id); });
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
    : m_api(api),
      m_login(login),
      m_clock(clock),
      m_backlog(backlog),
      m_pending(pending),
      m_claims(FolioClaims::WritingThrough(api))
{
}

PostingResult ChargeLedger::SaveBills(const QString& folio, int kind, const QString& text,
                                      const std::function<PostingStanding()>& standing)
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
                                      const std::function<PostingStanding()>& standing)
{
    PostingResult result;
    const std::optional<ChargeKind> chargeKind = ChargeKindOf(kind);
    const QString db = FolioChargeDb(folio);
    if (!chargeKind || db.isEmpty())
        return result;
    const QString item = ChargeItemName(*chargeKind);
    result.database = db;
    result.item = item;
    ensureItem(m_api, db, item);
    // The postings of this folio an earlier click could not settle: the
    // caller's, else the folio's in the program's keeper.
    std::optional<UnconfirmedWrites> folioKept;
    UnconfirmedWrites& pending = m_pending ? *m_pending : folioKept.emplace(FolioScope(folio));
    // The copy that follows an entry whose write could not be settled: into
    // today's journal once the entry is found standing.
    const auto following = [&](const QString& key, const QString& value) {
        return GuardedCopy(folio, db, item, key, value, m_clock.today());
    };
    // A posting an earlier click could not settle is settled first, by the
    // claim (a window settles its folio's before it asks and posts, so it
    // meets one only when another copy of the program kept it meanwhile).
    // Found standing, it is a settlement's own step only when the
    // settlement resumes it (its pending, the same entry, its number and
    // moment aside: IsRetryOf), and then nothing is written again and its
    // copy follows; any other found standing stays (its copy follows from
    // the backlog), is told, and this posting claims a number of its own;
    // one found absent is forgotten. A window's posting is never taken for
    // a kept one: it asked first (MayPostAgain).
    if (!m_pending)
        DropToldPostings(pending);
    const std::optional<UnconfirmedWrites::Entry> kept = KeptRecord(pending, db, item);
    const QString retry = PostingRetryDigest(text);
    const bool resumesOwn = m_pending && kept && IsRetryOf(*kept, retry);
    // One claim per entry: its retry after a lost answer goes to the same
    // key, so the entry is never posted twice.
    const auto valueOf = [&](const QString& key) { return SetTagValue(text, kNumberTag, key); };
    const NumberClaim claim = ClaimNextRecordNo(m_api, m_login, db, item, valueOf, &m_known, &pending,
                                                [&](const QString&) { return resumesOwn; });
    if (claim.earlierRecord) {
        const NumberClaim::Found& found = *claim.earlierRecord;
        result.earlierEntry = qMakePair(found.key, found.record);
        SettledEarlier earlier{folio, *chargeKind, found.key, EntryLabel(item, found.record), false, true, found.record};
        if (kept)
            earlier.operatorName = kept->operatorName;
        result.settledEarlier.append(earlier);
    }
    // The kept posting proved not written (or not ours): its copy goes. A
    // posting other than this one is told: the clerk posts it again.
    if (kept && !claim.earlierRecord && !(claim.earlier && claim.key == kept->key)) {
        m_backlog.dropDigest(db, item, kept->key, false, kept->sent);
        if (!resumesOwn)
            result.settledEarlier.append({folio, *chargeKind, kept->key, KeptLabel(*kept), false, false, QString()});
    }
    if (claim.result == ClaimResult::Unknown) {
        result.unconfirmed = true;
        result.key = claim.key;
        // This click's claim, kept by the claim itself, with its retry
        // digest (a settlement resumes it by that); a window's named too
        // (KeptSubject), so that whoever reads the folio settles it and
        // tells what it finds.
        if (!claim.earlier) {
            if (std::optional<UnconfirmedWrites::Entry> mine = pending.find(db, item, claim.key)) {
                mine->subject = KeptSubject(item, text);
                mine->retryDigest = retry;
                // Who made it: the clerk a later question names.
                mine->operatorName = m_login.UserName();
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
    // A settlement's own kept posting, found standing: resumed.
    result.retryTaken = claim.earlier;
    bool settledWithIt = false;
    if (standing) {
        const PostingStanding found = standing();
        const FolioStanding now = found.standing;
        settledWithIt = now == FolioStanding::Open && found.settledWithIt;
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
                             KeptSubject(item, result.record), PostingRetryDigest(result.record));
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
    // The copy as the backlog followed it: a copy still kept there is not
    // written, and one whose claim was sent may stand unconfirmed.
    const auto followedFromBacklog = [&] {
        const QString digest = ValueDigest(result.record);
        for (const JournalBacklog::Copy& copy : m_backlog.copies()) {
            if (!copy.reversal && copy.entryDb == db && copy.item == item && copy.entryKey == result.key &&
                copy.entryDigest == digest)
                result.journalUnconfirmed = result.journalUnconfirmed || !copy.claimKey.isEmpty();
        }
        result.journalWritten = !m_backlog.holds(db, item, result.key, false, result.record);
        // Not looked for: the folio's claim was held elsewhere.
        result.journalWaits = !result.journalWritten && m_leftToHolder.contains(folio);
        return result;
    };
    if (claim.earlier) {
        if (m_backlog.holds(db, item, result.key, false, result.record))
            WriteKeptCopies();
        return followedFromBacklog();
    }
    if (settledWithIt) {
        // The settlement that closed the folio meanwhile looks for the copy
        // of every entry it counted and writes the missing ones: written
        // here only where it has not been, as the backlog writes one.
        CopyIfMissing(folio, *chargeKind, QList<ChargeEntry>{{result.key, result.record}});
        return followedFromBacklog();
    }
    const QString copy = SetTagValue(result.record, kFolioTag, folio);
    writeJournal(item, copy, {QString(), item, QString(), db, result.key, ValueDigest(result.record)}, result);
    if (standing && result.journalWritten)
        withdrawCopyIfDoubled(folio, *chargeKind, result);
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
        // reversal follows now. That deletion is this one, not another to
        // tell: the clerk's retry of it, told so.
        if (m_backlog.holds(db, item, key, true)) {
            WriteKeptCopies();
            m_settled.removeIf([&](const SettledEarlier& found) {
                const bool mine =
                    found.deletion && found.folio == folio && found.kind == *chargeKind && found.key == key;
                if (mine && found.saved) {
                    result.retryTaken = true;
                    result.record = found.record;
                }
                return mine;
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
    // Its copy still owed is written first, while the entry stands: a copy
    // is written only of an entry found standing. Until the journal takes
    // it, the entry is not deleted (its reversal would reach the journal
    // without it).
    if (m_backlog.holds(db, item, key, false, read.value)) {
        WriteKeptCopies();
        if (m_backlog.holds(db, item, key, false, read.value))
            return result;
    }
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

QString ChargeLedger::KeptSubject(const QString& item, const QString& record) const
{
    // A settlement's own kept writes are its to settle and resume from the
    // folio's records (its pending): unnamed, no reader of the folio tells
    // them.
    return m_pending ? QString() : PostingSubject(item, record);
}

void ChargeLedger::ensureItem(ProtocolApi& api, const QString& database, const QString& item)
{
    if (m_known.hasItem(database, item))
        return;
    if (api.CreateItem(database, item, QString()) == 0)
        m_known.noteCreatedItem(database, item);
}

NumberClaim ChargeLedger::claimJournalKey(ProtocolApi& api, const QString& database, const QString& item,
                                          const QString& copy, UnconfirmedWrites* pending)
{
    ensureItem(api, database, item);
    return ClaimNextRecordNo(
        api, m_login, database, item, [&](const QString& number) { return SetTagValue(copy, kNumberTag, number); },
        &m_known, pending);
}

namespace {

// The day of the journal of the kind the database is (ChargeJournalDb), or
// an invalid date when it is no such journal.
QDate JournalDay(const QString& item, const QString& database)
{
    const QString file = database.section(QLatin1Char('\\'), -1);
    if (!file.endsWith(QStringLiteral(".rvl"), Qt::CaseInsensitive) || file.size() != 10)
        return {};
    const QString digits = file.left(6);
    for (const QChar c : digits)
        if (!c.isDigit())
            return {};
    const QDate day(2000 + digits.left(2).toInt(), digits.mid(2, 2).toInt(), digits.mid(4, 2).toInt());
    if (!day.isValid() || ChargeJournalDb(item, day).compare(database, Qt::CaseInsensitive) != 0)
        return {};
    return day;
}

// The folio whose own database it is (FolioChargeDb), or "".
QString FolioOfChargeDb(const QString& database)
{
    const QString folio = database.section(QLatin1Char('\\'), -1).section(QLatin1Char('.'), 0, 0);
    const QString db = FolioChargeDb(folio);
    return !db.isEmpty() && db.compare(database, Qt::CaseInsensitive) == 0 ? folio : QString();
}

// The entry a kept reversal reverses, as it stood, when its digest is the
// kept one: its amounts negated back, 结账号 taken out, 序号 its key (a
// deposit's 金额, which the reversal adds as 0.00, tried without).
std::optional<QString> EntryOfReversal(const JournalBacklog::Copy& kept)
{
    QString entry = SetTagValue(kept.record, kFolioTag, QString());
    for (const QString& tag : ChargeAmountElements()) {
        const QString amount = GetTagValue(entry, tag);
        if (tavo::TrimBlanks(amount).isEmpty())
            continue;
        const std::optional<QString> back = Negated(amount);
        if (!back)
            return std::nullopt;
        entry = SetTagValue(entry, tag, *back);
    }
    entry = SetTagValue(entry, kNumberTag, kept.entryKey);
    QStringList candidates{entry};
    if (tavo::Money::Parse(GetTagValue(entry, kAmountTag)) == tavo::Money())
        candidates.append(SetTagValue(entry, kAmountTag, QString()));
    for (const QString& candidate : candidates)
        if (ValueDigest(candidate) == kept.entryDigest)
            return candidate;
    return std::nullopt;
}

}  // namespace

std::optional<QString> ChargeLedger::TrustedFolio(const JournalBacklog::Copy& kept)
{
    // Only into the journal of its own kind, of an entry of a folio's own
    // database of that kind, named by a key the store takes.
    if (!KindOfItem(kept.item) || !JournalDay(kept.item, kept.database).isValid() ||
        !tavo::IsValidTagName(kept.entryKey) || (!kept.claimKey.isEmpty() && !tavo::IsValidTagName(kept.claimKey)) ||
        kept.entryDigest.isEmpty())
        return std::nullopt;
    const QString folio = FolioOfChargeDb(kept.entryDb);
    if (folio.isEmpty())
        return std::nullopt;
    return folio;
}

void ChargeLedger::logDropped(const JournalBacklog::Copy& kept, const QString& why)
{
    // The file may have been written by another account: nothing of it is
    // written, and the operation log keeps where it would have gone.
    m_login.SaveLogRec(kDroppedCopyLog,
                       tavo::SanitizeFieldText(QStringList{why, kept.database, kept.item, kept.entryDb, kept.entryKey,
                                                           kept.reversal ? QStringLiteral("冲销") : QStringLiteral("副本")}
                                                   .join(QLatin1Char(','))));
}

namespace {

// The day an entry was posted (its 日期), or an invalid date.
QDate EntryDay(const QString& record)
{
    return QDate::fromString(tavo::TrimBlanks(GetTagValue(record, QStringLiteral("日期"))), Qt::ISODate);
}

}  // namespace

// What the journals hold, read once per journal and item for one folio of a
// walk of the backlog (under that folio's claim: what was read before it was
// taken may have changed since), and the records of it that a kept copy was
// found to be (one journal record answers for one kept copy).
struct ChargeLedger::JournalView {
    struct Read {
        bool answered = false;
        QList<QPair<QString, QString>> records;
        QSet<QString> taken;
    };
    QHash<QString, Read> reads;
};

class ChargeLedger::FolioHold {
public:
    FolioHold() = default;
    FolioHold(const FolioHold&) = delete;
    FolioHold& operator=(const FolioHold&) = delete;
    ~FolioHold()
    {
        if (!m_own)
            return;
        m_ledger->m_inHand.remove(m_folio);
        m_own->release();
    }
    // Every request of the look and its writes: the writes renew the claim
    // when due and are refused once it is lost.
    ProtocolApi& api() const { return m_claims->api(); }

private:
    friend class ChargeLedger;
    ChargeLedger* m_ledger = nullptr;
    QString m_folio;
    FolioClaims* m_claims = nullptr;
    std::unique_ptr<FolioClaims> m_own;
};

bool ChargeLedger::holdFolio(const QString& folio, FolioHold& hold)
{
    hold.m_ledger = this;
    hold.m_folio = folio;
    // Claims held already are used as they stand (the look's writes go
    // through their procedures, which renew them when due and refuse every
    // write once they are lost): first those a look of this ledger holds
    // (the guarded path's walk).
    if (FolioClaims* inHand = m_inHand.value(folio)) {
        if (inHand->lost())
            return false;
        hold.m_claims = inHand;
        return true;
    }
    // The operation the ledger works in holds it (the ledger writes through
    // its procedures, or was told), or the operation of this desk whose
    // course it runs in: a second claim of this desk would find it busy.
    FolioClaims* operation = m_claims && m_claims->holds(folio) && !m_claims->lost()
                                 ? m_claims
                                 : FolioClaims::HeldHere(m_login, folio);
    if (operation) {
        hold.m_claims = operation;
        return true;
    }
    // Taken for the look, through the procedures the claims go to (never
    // through an operation's, which refuse every write once its own are
    // lost: this one could not be given back). A claim a dead desk left is
    // never taken over here: it marks the folio half done until the
    // operation that takes it over resumes that desk's work (and looks for
    // the copies then).
    hold.m_own = std::make_unique<FolioClaims>(m_claims ? m_claims->direct() : m_api, m_login);
    if (hold.m_own->takeIfFree({folio}) != ClaimTake::Taken) {
        hold.m_own.reset();
        return false;
    }
    hold.m_claims = hold.m_own.get();
    m_inHand.insert(folio, hold.m_claims);
    return true;
}

bool ChargeLedger::WriteKeptCopies()
{
    return writeKeptCopies();
}

bool ChargeLedger::writeKeptCopies(JournalView* seen, const QString& seenFolio)
{
    // Every copy written, found written, or dropped leaves the keeper in one
    // change of its file at the end: a removal the file could not record
    // (its folder read-only, the disk full) costs nothing, since the next
    // walk finds the copy in its journal and writes it no second time.
    QSet<QString> done;
    const auto finish = [&](bool whole) {
        if (!done.isEmpty())
            m_backlog.dropIds(done);
        return whole;
    };
    // The copies by the folio whose entry they follow, in the order kept (a
    // folio's copies keep theirs: a reversal after the copy it reverses).
    QStringList folios;
    QHash<QString, QList<JournalBacklog::Copy>> byFolio;
    for (const JournalBacklog::Copy& kept : m_backlog.copies()) {
        const std::optional<QString> folio = TrustedFolio(kept);
        if (!folio) {
            // Nothing of it is written: no claim is needed to drop it.
            done.insert(kept.id);
            logDropped(kept, QStringLiteral("不是日记账记录"));
            continue;
        }
        if (!byFolio.contains(*folio))
            folios.append(*folio);
        byFolio[*folio].append(kept);
    }
    m_leftToHolder.clear();
    for (const QString& folio : folios) {
        // One folio at a time, under its claim: looked for and written while
        // no other desk can look for the same copies (a settlement of the
        // folio, another desk's walk), the claim given back after.
        FolioHold hold;
        if (!holdFolio(folio, hold)) {
            // Busy elsewhere, or not to be had now: kept, untold, for the
            // holder (a settlement looks for every entry's copy) or the next
            // walk, which looks again before it writes.
            m_leftToHolder.insert(folio);
            continue;
        }
        JournalView fresh;
        JournalView& journals = seen && folio == seenFolio ? *seen : fresh;
        if (!writeFolioCopies(*hold.m_claims, folio, byFolio.value(folio), journals, done))
            return finish(false);
    }
    return finish(true);
}

bool ChargeLedger::writeFolioCopies(FolioClaims& claims, const QString& folio,
                                    const QList<JournalBacklog::Copy>& copies, JournalView& journals,
                                    QSet<QString>& done)
{
    ProtocolApi& api = claims.api();
    for (const JournalBacklog::Copy& before : copies) {
        JournalBacklog::Copy kept = before;
        const auto drop = [&](const QString& why) {
            done.insert(kept.id);
            logDropped(kept, why);
        };
        // The entry it follows, as the folio holds it, tells whether the
        // copy (reversal) is owed, and is what it is built from.
        const CheckedRead entry = ReadChecked(api, kept.entryDb, kept.item, kept.entryKey);
        if (!entry.answered())
            return false;
        const bool stands = entry.found() && ValueDigest(entry.value) == kept.entryDigest;
        // The entry as it stands (a copy) or stood (a reversal).
        std::optional<QString> was;
        std::optional<QString> built;
        if (!kept.reversal) {
            if (stands) {
                was = entry.value;
                built = SetTagValue(entry.value, kFolioTag, folio);
            }
        } else {
            was = EntryOfReversal(kept);
            QString reversal;
            if (was && ReversalOf(*was, folio, &reversal))
                built = reversal;
            else {
                drop(QStringLiteral("冲销记录与原记录不符"));
                continue;
            }
        }
        if (built)
            kept.record = *built;
        // A deletion whose answer never came is settled here: told by
        // whoever gets the result.
        if (kept.reversal && kept.guarded)
            noteDeletion(kept, !stands);
        if (stands == kept.reversal) {
            // Not owed: a posting that never landed, a deletion that did
            // not. One whose write was confirmed is no longer what the
            // folio holds: nothing can be built from it, and it is logged.
            if (kept.guarded)
                done.insert(kept.id);
            else
                drop(kept.reversal ? QStringLiteral("原记录仍在") : QStringLiteral("原记录已经不在"));
            continue;
        }
        // Only where it belongs: a copy into the journal of its entry's own
        // day (or, for an entry made just before midnight and posted after
        // it, the next day's, where its posting wrote it); a reversal into a
        // journal of its kind no earlier than that day (the day of its
        // deletion).
        const QDate entryDay = was ? EntryDay(*was) : QDate();
        if (!entryDay.isValid()) {
            drop(QStringLiteral("原记录没有日期"));
            continue;
        }
        const QStringList copyJournals{ChargeJournalDb(kept.item, entryDay),
                                       ChargeJournalDb(kept.item, entryDay.addDays(1))};
        if (!kept.reversal) {
            if (!copyJournals.contains(kept.database, Qt::CaseInsensitive))
                kept.database = copyJournals.first();
        } else {
            const QDate reversalDay = JournalDay(kept.item, kept.database);
            if (!reversalDay.isValid() || reversalDay < entryDay) {
                drop(QStringLiteral("冲销不在删除当天的日记账"));
                continue;
            }
        }
        // Only what is missing: a copy no journal of its day holds yet (one
        // written by an earlier walk whose removal was not recorded, or by
        // another desk); a reversal only of a copy such a journal holds, and
        // only once.
        const QString copyOfEntry = SetTagValue(*was, kFolioTag, folio);
        std::optional<QPair<QString, QString>> copyFound;
        bool read = true;
        for (const QString& journal : copyJournals) {
            const std::optional<QString> key = journalRecord(api, journals, journal, kept.item, copyOfEntry, &read);
            if (key) {
                copyFound = qMakePair(journal, *key);
                break;
            }
        }
        if (!read)
            return false;
        if (!kept.reversal && copyFound) {
            // Found there: written already.
            journals.reads[copyFound->first + QChar(0x1F) + kept.item].taken.insert(copyFound->second);
            done.insert(kept.id);
            continue;
        }
        if (kept.reversal) {
            if (!copyFound) {
                drop(QStringLiteral("日记账没有原记录的副本"));
                continue;
            }
            const std::optional<QString> reversalFound =
                journalRecord(api, journals, kept.database, kept.item, kept.record, &read);
            if (!read)
                return false;
            if (reversalFound) {
                journals.reads[kept.database + QChar(0x1F) + kept.item].taken.insert(*reversalFound);
                // A reversal whose own answer never came, of a deletion told
                // not confirmed: it is done.
                if (!kept.guarded && !kept.label.isEmpty())
                    noteDeletion(kept, true);
                done.insert(kept.id);
                continue;
            }
        }
        if (kept.guarded) {
            // Settled: told above, written now as any copy.
            kept.guarded = false;
            kept.label.clear();
        }
        // (Kept again as changed only when it stays: written, it leaves the
        // file at the end of the walk, and a walk that died before that finds
        // it in its journal.)
        // The copy's earlier claim that got no answer, settled first.
        UnconfirmedWrites earlier(WriteScope::InMemory(QStringLiteral("journal claim")));
        if (!kept.claimKey.isEmpty() && kept.database == before.database)
            earlier.keep({kept.database, kept.item, kept.claimKey, SetTagValue(kept.record, kNumberTag, kept.claimKey),
                          QString()},
                         KeptOperation::Claim);
        const NumberClaim claim = claimJournalKey(api, kept.database, kept.item, kept.record, &earlier);
        if (claim.claimed()) {
            // A reversal whose own answer never came, of a deletion told
            // not confirmed: it is done now.
            if (kept.reversal && !kept.label.isEmpty())
                noteDeletion(kept, true);
            JournalView::Read& held = journals.reads[kept.database + QChar(0x1F) + kept.item];
            held.records.append({claim.key, claim.stored});
            held.taken.insert(claim.key);
            done.insert(kept.id);
            // Its answer came after the claim's lease had run out and the
            // claim is gone: another desk took the folio over meanwhile and
            // may have written the copy too. Nothing more is written here.
            if (!kept.reversal && claims.leaseRanOut() && !claims.renewIfDue()) {
                withdrawLateCopy(claims, folio, kept.item, kept.database, claim.key, claim.stored, *was);
                return false;
            }
            continue;
        }
        // Kept: with the number whose claim got no answer, settled next time.
        kept.claimKey = claim.result == ClaimResult::Unknown ? claim.key : QString();
        m_backlog.update(kept);
        return false;
    }
    return true;
}

void ChargeLedger::withdrawLateCopy(FolioClaims& lost, const QString& folio, const QString& item,
                                    const QString& journal, const QString& key, const QString& stored,
                                    const QString& entry)
{
    const QString where = tavo::SanitizeFieldText(QStringList{folio, journal, item, key}.join(QLatin1Char(',')));
    // Looked at under the claim taken again: the desk that took the folio
    // over is done with it then.
    FolioClaims again(lost.direct(), m_login);
    if (again.takeIfFree({folio}) != ClaimTake::Taken) {
        m_login.SaveLogRec(kLateCopyUncheckedLog, where);
        return;
    }
    ProtocolApi& api = again.api();
    // One journal record answers for one entry: copies beyond the folio's
    // equal entries, in the journals of the entry's day and the next, are
    // surplus, and the surplus one is this late one.
    const ChargeList list = LoadChargeList(api, folio, item);
    const QDate day = EntryDay(entry);
    if (list.failed || !day.isValid()) {
        m_login.SaveLogRec(kLateCopyUncheckedLog, where);
        return;
    }
    const qsizetype entries = std::count_if(list.entries.cbegin(), list.entries.cend(), [&](const ChargeEntry& e) {
        return SameRecordBut(e.record, entry, {kNumberTag});
    });
    const QString copy = SetTagValue(entry, kFolioTag, folio);
    qsizetype copies = 0;
    for (const QDate& journalDay : {day, day.addDays(1)}) {
        const CheckedRead read = ReadChecked(api, ChargeJournalDb(item, journalDay), QString(), item);
        if (!read.answered()) {
            m_login.SaveLogRec(kLateCopyUncheckedLog, where);
            return;
        }
        for (const auto& [k, value] : RecordsOf(read.value))
            copies += SameRecordBut(value, copy, {kNumberTag}) ? 1 : 0;
    }
    if (copies <= entries)
        return;
    if (DeleteSettled(api, journal, item, key, stored).written())
        m_login.SaveLogRec(kLateCopyWithdrawnLog, where);
    else
        m_login.SaveLogRec(kLateCopyUncheckedLog, where);
}

std::optional<QString> ChargeLedger::journalRecord(ProtocolApi& api, JournalView& journals, const QString& journal,
                                                   const QString& item, const QString& record, bool* read)
{
    const QString at = journal + QChar(0x1F) + item;
    auto held = journals.reads.find(at);
    if (held == journals.reads.end()) {
        JournalView::Read fresh;
        const CheckedRead whole = ReadChecked(api, journal, QString(), item);
        fresh.answered = whole.answered();
        if (whole.found())
            fresh.records = RecordsOf(whole.value);
        held = journals.reads.insert(at, fresh);
    }
    if (!held->answered) {
        *read = false;
        return std::nullopt;
    }
    for (const auto& [key, value] : held->records)
        if (!held->taken.contains(key) && SameRecordBut(value, record, {kNumberTag}))
            return key;
    return std::nullopt;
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
    return CopyIfMissing(folio, kind, QList<ChargeEntry>{{key, record}});
}

namespace {

// The days after an entry's own whose journals are looked at for its copy
// (a settlement resumed that much later still finds the copies it wrote).
constexpr int kCopySearchDays = 31;

}  // namespace

bool ChargeLedger::CopyIfMissing(const QString& folio, ChargeKind kind, const QList<ChargeEntry>& entries)
{
    const QString db = FolioChargeDb(folio);
    const QString item = ChargeItemName(kind);
    if (db.isEmpty())
        return true;
    // Looked for and written under the folio's claim, as the backlog walks:
    // a desk holding it (the settlement that closed the folio, another
    // desk's walk) may be looking for the same copies.
    FolioHold hold;
    if (!holdFolio(folio, hold)) {
        // Busy: nothing is looked at here. Each copy waits in the backlog,
        // guarded, so that the next walk writes it only once it holds the
        // claim, finds the entry standing and no journal of its day holding
        // its copy (the holder may write it meanwhile).
        bool kept = false;
        for (const ChargeEntry& entry : entries) {
            const QDate day = EntryDay(entry.record);
            if (!day.isValid())
                continue;
            kept = true;
            if (m_backlog.holds(db, item, entry.key, false, entry.record))
                continue;
            m_backlog.add(GuardedCopy(folio, db, item, entry.key, entry.record, day));
        }
        m_leftToHolder.insert(folio);
        return !kept;
    }
    ProtocolApi& api = hold.api();
    // Where the backlog looks before it writes one: the journal of the
    // entry's day, and the next day's (an entry made just before midnight
    // posted after it). One journal record answers for one entry, so that
    // two equal entries need two copies.
    JournalView journals;
    QList<ChargeEntry> owed;
    bool looked = true;
    for (const ChargeEntry& entry : entries) {
        const QDate day = EntryDay(entry.record);
        // An entry with no day has no journal to go to (the backlog drops
        // such a copy too).
        if (!day.isValid())
            continue;
        if (m_backlog.holds(db, item, entry.key, false, entry.record)) {
            owed.append(entry);
            continue;
        }
        const QString copy = SetTagValue(entry.record, kFolioTag, folio);
        // Where the backlog looks first; then, for a copy not there, every
        // other journal it may stand in: a settlement resumed days later
        // copies its entries (dated the day it began) into the journal of
        // the day it writes them, and an entry may carry a day after the one
        // it was posted on. Only a copy looked for in all of them is
        // written; one whose days are too many to read is left alone.
        QList<QDate> journalDays{day, day.addDays(1), day.addDays(-1)};
        const QDate today = m_clock.today();
        for (QDate later = day.addDays(2); later <= today && later <= day.addDays(kCopySearchDays); later = later.addDays(1))
            journalDays.append(later);
        bool read = true;
        std::optional<QString> found;
        QString foundIn;
        for (const QDate& journalDay : journalDays) {
            foundIn = ChargeJournalDb(item, journalDay);
            found = journalRecord(api, journals, foundIn, item, copy, &read);
            if (found || !read)
                break;
        }
        if (found) {
            journals.reads[foundIn + QChar(0x1F) + item].taken.insert(*found);
            continue;
        }
        if (read && today > day.addDays(kCopySearchDays))
            continue;
        // Not known (a journal unread): nothing is written on a guess, nor
        // kept, as the backlog looks in fewer journals than this.
        if (!read) {
            looked = false;
            continue;
        }
        // Missing: kept guarded, so that the backlog writes it only once it
        // finds the entry standing and no journal of its day holding its
        // copy, now or, should this write fail, at the next login.
        m_backlog.add(GuardedCopy(folio, db, item, entry.key, entry.record, day));
        owed.append(entry);
    }
    if (owed.isEmpty())
        return looked;
    // The walk sees the journal records found above as taken by the entries
    // they answer for, and writes this folio's copies under the claim held
    // here.
    writeKeptCopies(&journals, folio);
    return looked && std::none_of(owed.cbegin(), owed.cend(), [&](const ChargeEntry& entry) {
        return m_backlog.holds(db, item, entry.key, false, entry.record);
    });
}

void ChargeLedger::withdrawCopyIfDoubled(const QString& folio, ChargeKind kind, PostingResult& result)
{
    // Still open: whatever settlement closes it later finds this copy.
    const CheckedRead registered = ReadChecked(m_api, FolioRegisterDb(), kRegisterItem, folio);
    if (!registered.answered() || (registered.found() && !tavo::TrimBlanks(registered.value).isEmpty()))
        return;
    // Closed since its standing was read: the settlement counted the entry
    // and may have written its copy while this one was on its way. Two
    // copies where the folio holds one such entry: this one goes.
    const QString item = ChargeItemName(kind);
    const QDate day = EntryDay(result.record);
    const ChargeList list = LoadChargeList(m_api, folio, item);
    if (list.failed || !day.isValid())
        return;
    const qsizetype entries = std::count_if(list.entries.cbegin(), list.entries.cend(), [&](const ChargeEntry& entry) {
        return SameRecordBut(entry.record, result.record, {kNumberTag});
    });
    const QString copy = SetTagValue(result.record, kFolioTag, folio);
    qsizetype copies = 0;
    for (const QDate& journalDay : {day, day.addDays(1)}) {
        const CheckedRead journal = ReadChecked(m_api, ChargeJournalDb(item, journalDay), QString(), item);
        if (!journal.answered())
            return;
        for (const auto& [key, value] : RecordsOf(journal.value))
            copies += SameRecordBut(value, copy, {kNumberTag}) ? 1 : 0;
    }
    if (copies <= entries)
        return;
    const QString own = ChargeJournalDb(item, m_clock.today());
    if (DeleteSettled(m_api, own, item, result.journalKey, SetTagValue(copy, kNumberTag, result.journalKey)).written())
        result.journalKey.clear();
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
                 KeptSubject(result.item, result.record), PostingRetryDigest(result.record));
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

QList<SettledEarlier> ChargeLedger::SettleKeptPostings(const QString& folio, ChargeKind kind,
                                                       const std::function<bool(const QString& label)>& which,
                                                       bool* sure)
{
    return SettleKeptEntries(
        folio, kind, [&](const KeptWrite& kept) { return which(SubjectLabel(kept.subject)); }, sure);
}

QList<SettledEarlier> ChargeLedger::SettleKeptEntries(const QString& folio, ChargeKind kind,
                                                      const std::function<bool(const KeptWrite& kept)>& which,
                                                      bool* sure)
{
    const QString db = FolioChargeDb(folio);
    const QString item = ChargeItemName(kind);
    UnconfirmedWrites pending(FolioScope(folio));
    const auto picked = [&](const UnconfirmedWrites::Entry& kept) {
        return kept.database == db && kept.item == item && kept.operation == KeptOperation::Claim && which(kept);
    };
    // However many: one read of the item, one change of the keeper's file.
    QList<SettledEarlier> settled;
    for (const UnconfirmedWrites::Settled& s : pending.settleMany(m_api, picked)) {
        const UnconfirmedWrites::Entry& kept = s.entry;
        const WriteSettlement& found = s.settlement;
        if (!found.written())
            m_backlog.dropDigest(db, item, kept.key, false, kept.sent);
        SettledEarlier earlier{folio,          kind,           kept.key,
                               found.written() ? EntryLabel(item, found.current) : KeptLabel(kept),
                               false,          found.written(), found.written() ? found.current : QString()};
        earlier.operatorName = kept.operatorName;
        settled.append(earlier);
    }
    // One still unknown stays kept.
    const QList<UnconfirmedWrites::Entry> left = pending.entries();
    if (sure && std::any_of(left.cbegin(), left.cend(), picked))
        *sure = false;
    return settled;
}

void ChargeLedger::writeJournal(const QString& item, const QString& copy, const JournalBacklog::Copy& of,
                                PostingResult& result)
{
    WriteKeptCopies();
    const QString journal = ChargeJournalDb(item, m_clock.today());
    UnconfirmedWrites unsettled(WriteScope::InMemory(QStringLiteral("journal claim")));
    const NumberClaim claim = claimJournalKey(m_api, journal, item, copy, &unsettled);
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
