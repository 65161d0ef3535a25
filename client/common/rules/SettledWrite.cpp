/*
 * Sends record writes and deletes, and settles those without a success answer by comparing digests
 * of what the key now holds with what was sent and what stood before. WriteSettled and
 * DeleteSettled share one send-and-settle loop, whose reads end in SettleByDigest.
 * UnconfirmedWrites holds what stayed unknown, either in a keeper under its scope or in its own
 * list, and later judges it by the same digests, one key at a time or many together. Later writes
 * wait on a kept claim: they go when the claim proves not written, and stay for their owner to
 * make when it stands.
 */
#include "client/common/rules/SettledWrite.h"

#include "client/common/rules/ReadChecked.h"
#include "client/core/EventPump.h"

#include "shared/text/ElementWalker.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QHash>
#include <QSet>

namespace hostra {

namespace {

// Sends of a write known not to have landed: the first and its second try.
constexpr int kSends = 2;

using Send = std::function<int()>;

// Sends at most twice. Only a write read back as NotWritten, with its database there, is sent
// again; Unknown and Conflict return at once, because a second send could store the value twice or
// replace another desk's.
WriteSettlement WriteUnderRule(ProtocolApi& api, const QString& database, const QString& item, const QString& key,
                               const QString& own, const std::optional<QString>& before, const Send& send)
{
    WriteSettlement settled;
    for (int attempt = 0; attempt < kSends; ++attempt) {
        // A success answer is taken without a read, so current is the value sent rather than one
        // read back.
        if (send() == 0)
            return {WriteState::Written, own};
        settled = SettleByReading(api, database, item, key, own, before);
        // A database that is not there refuses the second try as surely as
        // the first: the caller makes it, or tells.
        if (settled.state != WriteState::NotWritten || settled.noDatabase)
            return settled;
    }
    return settled;
}

// What a record found says of a write: its digest is the value sent
// (written), the value before (not written), or another desk's.
WriteState JudgedByDigest(const QString& found, const QString& sent, const QString& before)
{
    // The sent value is compared first, so a write that changes nothing (sent equal to before)
    // counts as written. With A before and B sent, finding B is Written, A is NotWritten and C is
    // Conflict. When before was not read, C is NotWritten, and WriteUnderRule then sends again
    // over it.
    if (found == sent)
        return WriteState::Written;
    if (before != kDigestNotRead && found != before)
        return WriteState::Conflict;
    return WriteState::NotWritten;
}

}  // namespace

QStringList RevisedElements(const std::optional<QString>& before, const QString& after, const QStringList& unjudged)
{
    // An empty list makes the digest cover the whole record, which is what an added record needs.
    if (!before || tavo::TrimBlanks(*before).isEmpty())
        return {};
    QStringList names;
    // The record after the change is walked first, so its order leads and the elements found only
    // in the old one follow. With A=1, B=2 before and A=1, B=3, C=4 after, the result is B, C.
    for (const QString* record : {&after, &*before}) {
        tavo::ForEachElement(QStringView(*record), {}, [&](const tavo::Element& e) {
            const QString name = e.name.toString();
            // Closing tags come with a leading slash and are passed over, and a repeated name is
            // listed once.
            if (!name.isEmpty() && !name.startsWith(QLatin1Char('/')) && !names.contains(name))
                names.append(name);
            return true;
        });
    }
    QStringList changed;
    for (const QString& name : std::as_const(names)) {
        if (unjudged.contains(name))
            continue;
        if (tavo::TrimBlanks(tavo::GetTagValue(*before, name)) != tavo::TrimBlanks(tavo::GetTagValue(after, name)))
            changed.append(name);
    }
    return changed;
}

// One object for the whole program, handed out by reference: a change to it applies to every
// settling after it, uploads included.
SettleTiming& WriteSettleTiming()
{
    static SettleTiming timing;
    return timing;
}

// Reads until one read is answered and judges that one; an answer is not asked for again, whatever
// it says. With 3 reads and 400 ms, a silent server costs two pauses, 800 ms, on top of the reads
// themselves.
WriteSettlement SettleByDigest(ProtocolApi& api, const QString& database, const QString& item, const QString& key,
                               const QString& sent, const QString& before, const QStringList& elements)
{
    const SettleTiming& timing = WriteSettleTiming();
    for (int read = 0; read < std::max(1, timing.reads); ++read) {
        if (read > 0 && timing.pauseMs > 0)
            WaitUntil([] { return false; }, timing.pauseMs);
        const CheckedRead now = ReadChecked(api, database, item, key);
        if (!now.answered())
            continue;
        // An absent record is judged as the empty string, the same value a delete is settled with,
        // so a record found gone proves the delete.
        const QString current = now.found() ? now.value : QString();
        const QString found = JudgedDigest(current, elements);
        return {JudgedByDigest(found, sent, before), current, now.noDatabase};
    }
    // No read was answered: the default settlement is Unknown, with an empty current that says
    // nothing about the record.
    return {};
}

WriteSettlement SettleByReading(ProtocolApi& api, const QString& database, const QString& item, const QString& key,
                                const QString& own, const std::optional<QString>& before)
{
    return SettleByDigest(api, database, item, key, ValueDigest(own), BeforeDigest(before));
}

WriteSettlement WriteSettled(ProtocolApi& api, const QString& database, const QString& item, const QString& key,
                             const QString& value, const std::optional<QString>& before)
{
    // Without a key nothing is sent or read, and the write is reported as not written.
    if (key.isEmpty())
        return {WriteState::NotWritten};
    return WriteUnderRule(api, database, item, key, value, before,
                          [&] { return api.WriteRecord(database, item, key, value); });
}

WriteSettlement DeleteSettled(ProtocolApi& api, const QString& database, const QString& item, const QString& key,
                              const std::optional<QString>& before)
{
    if (key.isEmpty())
        return {WriteState::NotWritten};
    // The empty own value stands for the removed record, both in the settling read and in the
    // current handed back on success.
    return WriteUnderRule(api, database, item, key, QString(), before,
                          [&] { return api.DeleteRecord(database, item, key); });
}

QString SaveUnconfirmedText()
{
    // Asks the program's keeper as it stands at this moment, even for a view that was given
    // another keeper.
    return ProgramWriteKeeper().allInFile() ? kSaveUnconfirmedNoted : kSaveUnconfirmedUnnoted;
}

QString KeptSaveFoundText(const QString& record)
{
    return kKeptSettledPrefix + record + QStringLiteral(" 已经保存");
}

QString KeptSaveNotFoundText(const QString& record)
{
    return kKeptSettledPrefix + record + QStringLiteral(" 没有保存，请重新操作");
}

QString KeptRetryFoundText(const QString& record)
{
    return kKeptSettledPrefix + record + QStringLiteral(" 已经保存，本次没有重复保存");
}

UnconfirmedWrites::UnconfirmedWrites(WriteScope scope, WriteKeeper* keeper) : m_scope(std::move(scope)), m_keeper(keeper)
{
}

WriteKeeper& UnconfirmedWrites::keeper() const
{
    return m_keeper ? *m_keeper : ProgramWriteKeeper();
}

// Sent writes and later writes together, from wherever this scope keeps them; callers filter out
// the kind they do not want.
QList<UnconfirmedWrites::Entry> UnconfirmedWrites::all() const
{
    return m_scope.memoryOnly ? m_memory : keeper().entries(m_scope);
}

// Each way of keeping an entry ends here, and the view's own scope replaces whatever scope the
// entry carried.
bool UnconfirmedWrites::put(Entry entry)
{
    entry.scope = m_scope;
    if (!m_scope.memoryOnly)
        return keeper().put(std::move(entry));
    // A sent write and a later write of the same key may stand side by side; only one of the same
    // kind is replaced. The new one goes to the end, so replacing also changes the order kept.
    m_memory.removeIf([&](const Entry& old) {
        return old.database == entry.database && old.item == entry.item && old.key == entry.key &&
               (old.operation == KeptOperation::LaterWrite) == (entry.operation == KeptOperation::LaterWrite);
    });
    m_memory.append(std::move(entry));
    return true;
}

void UnconfirmedWrites::dropIf(const std::function<bool(const Entry&)>& which)
{
    if (m_scope.memoryOnly) {
        m_memory.removeIf(which);
        return;
    }
    // The keeper may hold the predicate and ask it again after this call, so scope and which are
    // captured by value. Predicates passed in must own what they use for the same reason, as those
    // of drop and dropLater do.
    const WriteScope scope = m_scope;
    keeper().dropIf([scope, which](const Entry& e) { return e.scope == scope && which(e); });
}

bool UnconfirmedWrites::keep(const Write& write, std::optional<KeptOperation> operation, const QString& subject,
                             const QString& retryDigest)
{
    Entry entry;
    entry.database = write.database;
    entry.item = write.item;
    entry.key = write.key;
    // An empty value means a removal, so it is noted as Delete unless the caller names the
    // operation.
    entry.operation = operation.value_or(write.value.isEmpty() ? KeptOperation::Delete : KeptOperation::Write);
    entry.subject = subject;
    entry.retryDigest = retryDigest;
    // Each named once, none empty: the digests are made over the list as kept.
    for (const QString& element : write.elements)
        if (!element.isEmpty() && !entry.elements.contains(element))
            entry.elements.append(element);
    // Must come after the elements are filled in: both digests have to cover the same elements
    // that the settling read will be judged by.
    entry.sent = entry.digestOf(write.value);
    // An unread before is marked as such rather than digested as empty, which would make any other
    // value found look like a conflict.
    entry.before = write.before ? entry.digestOf(*write.before) : kDigestNotRead;
    return put(std::move(entry));
}

bool UnconfirmedWrites::keepAgain(const Entry& entry)
{
    Entry again = entry;
    // Settled entries are dropped by id (DroppedAfter), so an entry kept again under its old id
    // could still match the drop made for the earlier one.
    again.id.clear();
    return put(std::move(again));
}

QList<UnconfirmedWrites::Entry> UnconfirmedWrites::entries() const
{
    QList<Entry> sent = all();
    sent.removeIf([](const Entry& e) { return e.operation == KeptOperation::LaterWrite; });
    return sent;
}

// Hands back a copy, so the entry stays usable after it is dropped. Later writes are not seen
// here, even under the same key.
std::optional<UnconfirmedWrites::Entry> UnconfirmedWrites::find(const QString& database, const QString& item,
                                                                const QString& key) const
{
    for (const Entry& e : entries()) {
        if (e.database == database && e.item == item && e.key == key)
            return e;
    }
    return std::nullopt;
}

void UnconfirmedWrites::drop(const QString& database, const QString& item, const QString& key)
{
    dropIf([=](const Entry& e) {
        return e.operation != KeptOperation::LaterWrite && e.database == database && e.item == item && e.key == key;
    });
}

void UnconfirmedWrites::clear()
{
    dropIf([](const Entry&) { return true; });
}

// The write's own key and the claim's key are separate: the entry is stored under the first, while
// database, item and key name the claim it waits for. The value is held in full because a digest
// could not be sent.
bool UnconfirmedWrites::keepLater(const Write& write, const QString& database, const QString& item,
                                  const QString& key)
{
    Entry entry;
    entry.database = write.database;
    entry.item = write.item;
    entry.key = write.key;
    entry.operation = KeptOperation::LaterWrite;
    entry.sent = ValueDigest(write.value);
    entry.before = BeforeDigest(write.before);
    entry.value = write.value;
    entry.follows = KeptWrite::Follows{database, item, key, QString()};
    return put(std::move(entry));
}

QList<UnconfirmedWrites::Entry> UnconfirmedWrites::laterWrites(const QString& database, const QString& item,
                                                               const QString& key) const
{
    QList<Entry> later = all();
    later.removeIf([&](const Entry& e) {
        return e.operation != KeptOperation::LaterWrite || !e.follows || e.follows->database != database ||
               e.follows->item != item || e.follows->key != key;
    });
    return later;
}

void UnconfirmedWrites::dropLater(const QString& database, const QString& item, const QString& key)
{
    dropIf([=](const Entry& e) {
        return e.operation == KeptOperation::LaterWrite && e.follows && e.follows->database == database &&
               e.follows->item == item && e.follows->key == key;
    });
}

// Reads the key once through the shared timing, then changes what is kept according to the result.
// Written drops the claim but leaves its later writes for the owner to make; NotWritten and
// Conflict drop both; Unknown changes nothing, so the next call tries again.
std::optional<WriteSettlement> UnconfirmedWrites::settle(ProtocolApi& api, const QString& database,
                                                         const QString& item, const QString& key)
{
    const std::optional<Entry> kept = find(database, item, key);
    if (!kept)
        return std::nullopt;
    const WriteSettlement settled = SettleByDigest(api, database, item, key, kept->sent, kept->before, kept->elements);
    if (settled.state != WriteState::Unknown)
        drop(database, item, key);
    // What was to follow a write that does not stand is never made.
    if (settled.state == WriteState::NotWritten || settled.state == WriteState::Conflict)
        dropLater(database, item, key);
    return settled;
}

bool UnconfirmedWrites::settleEach(ProtocolApi& api,
                                   const std::function<bool(const Entry&, const WriteSettlement&)>& settled)
{
    // Walks a copy, since settle drops entries while the loop runs and the callback may keep or
    // drop others.
    const QList<Entry> kept = entries();
    for (const Entry& e : kept) {
        const std::optional<WriteSettlement> outcome = settle(api, e.database, e.item, e.key);
        // The entry has already left the kept writes when the callback sees it, so a callback that
        // still needs it must keep it again. An entry dropped meanwhile gives no outcome and is
        // passed over; stopping leaves the rest kept.
        if (outcome && outcome->state != WriteState::Unknown && !settled(e, *outcome))
            return false;
    }
    return true;
}

namespace {

// What a walk over many kept writes found: each settled, and what the
// keeper drops of them (their ids, and the keys of those not written, whose
// later writes go too).
struct Judged {
    QList<UnconfirmedWrites::Settled> settled;
    QSet<QString> done;
    QSet<QString> notWritten;
};

// The scope is part of the key because two scopes may hold claims on the same record. The
// separator keeps neighbouring parts apart, so "ab" with "c" differs from "a" with "bc".
QString LaterKey(const WriteScope& scope, const QString& database, const QString& item, const QString& key)
{
    return QStringList{scope.kind, scope.record, database, item, key}.join(QChar(0x1F));
}

// Judges without dropping anything; the caller removes what is listed in done and notWritten. With
// three kept writes in one item and one in another, the first item is read whole once and the
// other write is read by its own key.
Judged JudgeKept(ProtocolApi& api, const QList<KeptWrite>& kept)
{
    // The items holding several of them, each read whole once.
    QHash<QString, int> perItem;
    const auto itemOf = [](const KeptWrite& e) { return e.database + QChar(0x1F) + e.item; };
    for (const KeptWrite& e : kept)
        ++perItem[itemOf(e)];
    // An item whose read got no answer is stored as nullopt, so it is not read whole again for its
    // other entries; an item that answered but holds nothing is an empty table.
    QHash<QString, std::optional<QHash<QString, QString>>> items;
    Judged judged;
    for (const KeptWrite& e : kept) {
        std::optional<WriteSettlement> found;
        if (perItem.value(itemOf(e)) > 1 && !e.item.isEmpty()) {
            auto read = items.constFind(itemOf(e));
            if (read == items.constEnd()) {
                std::optional<QHash<QString, QString>> records;
                // The item is itself read as a key, with no item given, and its value is then
                // split into records.
                const CheckedRead whole = ReadChecked(api, e.database, QString(), e.item);
                if (whole.answered()) {
                    records.emplace();
                    if (whole.found())
                        for (const auto& [key, value] : RecordsOf(whole.value))
                            records->insert(key, value);
                }
                read = items.insert(itemOf(e), records);
            }
            // A key the item lacks is read by itself, as any settling reads.
            if (read.value() && read.value()->contains(e.key)) {
                const QString current = read.value()->value(e.key);
                // The same judgement as in SettleByDigest, with the digest taken over this entry's
                // own elements.
                found = WriteSettlement{JudgedByDigest(e.digestOf(current), e.sent, e.before), current};
            }
        }
        if (!found)
            found = SettleByDigest(api, e.database, e.item, e.key, e.sent, e.before, e.elements);
        // Left out of done, so the entry stays kept, and out of the result, so the caller is not
        // told of it.
        if (found->state == WriteState::Unknown)
            continue;
        judged.done.insert(e.id);
        // Conflict counts here as well: what follows a claim that another desk's value replaced
        // must not be made.
        if (found->state != WriteState::Written)
            judged.notWritten.insert(LaterKey(e.scope, e.database, e.item, e.key));
        judged.settled.append({e, *found});
    }
    return judged;
}

// Whether the keeper drops the entry after the walk: a settled one, or a
// later write of one that proved not written.
bool DroppedAfter(const Judged& judged, const KeptWrite& e)
{
    if (e.operation != KeptOperation::LaterWrite)
        return judged.done.contains(e.id);
    return e.follows &&
           judged.notWritten.contains(LaterKey(e.scope, e.follows->database, e.follows->item, e.follows->key));
}

}  // namespace

QList<UnconfirmedWrites::Settled> SettleKeptWrites(ProtocolApi& api, const QList<KeptWrite>& kept, WriteKeeper* keeper)
{
    const Judged judged = JudgeKept(api, kept);
    if (!judged.done.isEmpty()) {
        // One change of the file for all of them: what was to follow a
        // write that does not stand is never made. (Held and asked again
        // when the file cannot take it now: it keeps what it needs.)
        const QSet<QString> done = judged.done;
        // Copied into the predicate, which may outlive this call; settled is left empty there, as
        // DroppedAfter does not look at it.
        const QSet<QString> notWritten = judged.notWritten;
        (keeper ? *keeper : ProgramWriteKeeper()).dropIf([done, notWritten](const KeptWrite& e) {
            return DroppedAfter({{}, done, notWritten}, e);
        });
    }
    return judged.settled;
}

QList<UnconfirmedWrites::Settled> UnconfirmedWrites::settleMany(ProtocolApi& api,
                                                                const std::function<bool(const Entry&)>& which)
{
    QList<Entry> kept = entries();
    // An empty which picks every sent write, and calling it unset would throw.
    if (which)
        kept.removeIf([&](const Entry& e) { return !which(e); });
    if (!m_scope.memoryOnly)
        return SettleKeptWrites(api, kept, &keeper());
    const Judged judged = JudgeKept(api, kept);
    m_memory.removeIf([&](const Entry& e) { return DroppedAfter(judged, e); });
    return judged.settled;
}

bool UnconfirmedWrites::settleAll(ProtocolApi& api)
{
    const QList<Entry> kept = entries();
    for (const Entry& e : kept)
        settle(api, e.database, e.item, e.key);
    // Only sent writes count: later writes of a claim that proved written may still be waiting
    // when this returns true.
    return isEmpty();
}

RecordWriter SettledRecordWriter(ProtocolApi& api, UnconfirmedWrites* kept)
{
    // The writer holds api by reference and kept as a plain pointer, so both must live as long as
    // the writer is used.
    return [&api, kept](const QString& database, const QString& item, const QString& key, const QString& value,
                        const std::optional<QString>& before) {
        switch (WriteSettled(api, database, item, key, value, before).state) {
        case WriteState::Written: return RecordWriteOutcome::Written;
        case WriteState::Unknown:
            // Unknown is returned with or without a place to keep the write. When before was not
            // read or was blank, RevisedElements gives no names and the write is later judged
            // whole.
            if (kept)
                kept->keep({database, item, key, value, before, RevisedElements(before, value)});
            return RecordWriteOutcome::Unknown;
        case WriteState::NotWritten:
        case WriteState::Conflict: break;
        }
        return RecordWriteOutcome::NotWritten;
    };
}

}  // namespace hostra
