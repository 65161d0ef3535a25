// The one rule for a write whose answer never came.
//
// A write is written, not written, or unknown: its reply (and its re-send's)
// lost or refused says nothing of what the server did. An unknown write is
// settled by reading its key before anything is told or retried: the key
// holding this write's own value means written; holding what stood before
// means not written; holding any other value means another desk wrote
// meanwhile, so this write counts as not written and is never retried over
// that value. The read is tried again while it gets no answer, within the
// operation's time (WriteSettleTiming). A write that still cannot be settled
// is kept by its operation as its own unconfirmed write (UnconfirmedWrites,
// in the workstation's keeper, WriteKeeper.h): the clerk is told that it is
// not known whether the save went through, and the next click, in this
// window, another or after a restart, settles that key first, so nothing is
// ever stored twice.
//
// Every write, delete and numbered record of the client goes through here or
// through the compare-and-set (GuardedWrite.h, RecordNumbering.h), which use
// the same settling read.
#pragma once

#include "client/common/rules/WriteKeeper.h"
#include "client/core/ProtocolApi.h"
#include "client/core/RecordWriter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace hostra {

enum class WriteState {
    Written,     // the key holds this write's value
    NotWritten,  // the key holds what stood before it: nothing of it stands
    Conflict,    // the key holds another desk's value: this write counts as not written
    Unknown,     // the key could not be read within the operation's time
};

struct WriteSettlement {
    WriteState state = WriteState::Unknown;
    // What the settling read found ("" for a record that is not there).
    QString current;
    // The settling read found no database: a write into it was refused for sure.
    bool noDatabase = false;
    bool written() const { return state == WriteState::Written; }
};

// How long an unknown write is settled for: the key is read up to `reads`
// times while it gets no answer, `pauseMs` apart (the events run meanwhile).
struct SettleTiming {
    int reads = 3;
    int pauseMs = 400;
};
SettleTiming& WriteSettleTiming();

// Reads the key to settle a write of `own` ("" removes the record) whose
// answer never came. `before` is what the key held when the write was made
// (std::nullopt when the writer did not read it: any other value is then
// taken as not written, as a blind write would have replaced it anyway).
WriteSettlement SettleByReading(ProtocolApi& api, const QString& database, const QString& item, const QString& key,
                                const QString& own, const std::optional<QString>& before);

// 修改记录 under the rule: a success answer is Written; any other answer is
// settled by reading the key; a write known not to have landed is sent once
// more (the second try every write gets); a conflict is never written over.
// An empty value removes the record.
WriteSettlement WriteSettled(ProtocolApi& api, const QString& database, const QString& item, const QString& key,
                             const QString& value, const std::optional<QString>& before = std::nullopt);

// 删除记录 under the same rule: a record found gone is deleted, whether this
// deletion or its lost first try took it.
WriteSettlement DeleteSettled(ProtocolApi& api, const QString& database, const QString& item, const QString& key,
                              const std::optional<QString>& before = std::nullopt);

// What the clerk is told of a save that could not be settled: the promise
// that the next click checks it first when the workstation's keeper noted
// it (WriteKeeper.h); else that it could not be noted. Every teller asks
// SaveUnconfirmedText at the moment it tells.
inline const QString kSaveUnconfirmedNoted =
    QStringLiteral("服务器没有应答，不能确定这次保存是否成功。请稍后再操作一次：系统会先核对上次保存的内容；已经保存的，会先问您是否再保存一次。");
inline const QString kSaveUnconfirmedUnnoted = QStringLiteral("保存未确认，且本机无法记下待核对的内容");
inline const QString kSaveUnconfirmedTitle = QStringLiteral("保存未确认");
QString SaveUnconfirmedText();

// What a later save tells of an earlier one it settled (a save left
// unconfirmed, found by reading its record), naming that record as the clerk
// knows it (its number and name): it stands, or it was not written and must
// be made again. Never settled in silence.
inline const QString kKeptSettledPrefix = QStringLiteral("上次未确认的保存已经核对：");
QString KeptSaveFoundText(const QString& record);     // "上次未确认的保存已经核对：%1 已经保存"
QString KeptSaveNotFoundText(const QString& record);  // "上次未确认的保存已经核对：%1 没有保存，请重新操作"
// What a click was told when it took a kept save found standing for the
// clerk's retry in silence (IsRetryOf, KeptRetry.h): nothing was stored
// again. Only the owners not yet moved to the told writes and their question
// (AskBeforeStoringAgain, KeptRetry.h) still tell it; it goes once every
// owner moved.
// "上次未确认的保存已经核对：%1 已经保存，本次没有重复保存"
QString KeptRetryFoundText(const QString& record);

// SettleByReading with the digests of a kept write (WriteKeeper.h): `sent`
// the value written, `before` what stood (kDigestNotRead when not read).
// With elements, the write is judged by those elements alone
// (KeptWrite::elements, the digests their ElementDigest): holding what it
// wrote, it stands whatever else of the record changed; a record gone does
// not hold it.
WriteSettlement SettleByDigest(ProtocolApi& api, const QString& database, const QString& item, const QString& key,
                               const QString& sent, const QString& before, const QStringList& elements = {});

// The elements a revision of a record changes, for a kept revision judged
// by them alone (UnconfirmedWrites::Write::elements): the top-level elements
// of `before` and `after` whose values differ as ElementDigest sees them
// (blanks at either end aside), in the order `after` holds them (then those
// it dropped), `unjudged` left out (the reviser and the date a revision
// stamps: another desk's revision of another field stamps them too). None
// when `before` did not stand (not read, or no record: an add is judged
// whole) or nothing else changed (judged whole).
QStringList RevisedElements(const std::optional<QString>& before, const QString& after,
                            const QStringList& unjudged = {});

// The writes an operation could not settle, kept for its next click: a
// view of the program's keeper (WriteKeeper.h) under the scope of the
// record they belong to, so that the operation's window opened again,
// another window on that record, or the program started again finds them.
// The operation asks it before it writes that record again. A memory-only
// scope (an operator's password) keeps its writes in the view itself, for
// as long as it lives. The entries hold digests, never the value: what a
// settled write found stands in WriteSettlement::current.
class UnconfirmedWrites {
public:
    using Entry = KeptWrite;
    // A write as it was made: the value sent ("" removes the record) and
    // what stood before, when it was read.
    struct Write {
        QString database, item, key;
        QString value;
        std::optional<QString> before;
        // Judged by these elements alone when there are any (a revision of
        // named fields, KeptWrite::elements; RevisedElements); none judges
        // the whole record.
        QStringList elements;
    };

    // `keeper`: the program's keeper at each use when none is given.
    explicit UnconfirmedWrites(WriteScope scope, WriteKeeper* keeper = nullptr);

    const WriteScope& scope() const { return m_scope; }

    // Keeps the write, in place of the scope's kept write of that key.
    // The operation is Delete for an empty value, else Write, unless given.
    // `retryDigest` (RetryDigest, KeptRetry.h) lets the clerk's retry of the
    // same save be taken for it; "" matches no retry. False when the keeper
    // could not note it in its file (held in memory for this run:
    // SaveUnconfirmedText tells so).
    bool keep(const Write& write, std::optional<KeptOperation> operation = std::nullopt,
              const QString& subject = QString(), const QString& retryDigest = QString());
    // Keeps an entry again as it was found (a settling that must be made
    // once more).
    bool keepAgain(const Entry& entry);
    bool isEmpty() const { return entries().isEmpty(); }
    // The writes sent and kept, in the order kept (later writes aside).
    QList<Entry> entries() const;
    // The kept write of that key.
    std::optional<Entry> find(const QString& database, const QString& item, const QString& key) const;
    void drop(const QString& database, const QString& item, const QString& key);
    // Drops everything of the scope, later writes too.
    void clear();

    // A write a numbered add still has to make once its claim (the kept
    // write of this scope under that database, item and key) stands: held
    // in full, as it is made from the keeper. Replaces the later write of
    // the same key. Settling the claim as not written (or another desk's)
    // drops its later writes; the owner drops them once made (dropLater).
    bool keepLater(const Write& write, const QString& database, const QString& item, const QString& key);
    // The later writes that follow that claim, in the order kept.
    QList<Entry> laterWrites(const QString& database, const QString& item, const QString& key) const;
    void dropLater(const QString& database, const QString& item, const QString& key);

    // Settles the kept write of that key by reading it: a settled one is
    // dropped (with its later writes, when it proved not written); one
    // still unknown stays (std::nullopt when none is kept).
    std::optional<WriteSettlement> settle(ProtocolApi& api, const QString& database, const QString& item,
                                          const QString& key);
    // Settles every kept write; true when none is left unknown.
    bool settleAll(ProtocolApi& api);

    // A kept write settled, and what its settling found.
    struct Settled {
        Entry entry;
        WriteSettlement settlement;
    };
    // Settles the kept writes `which` picks (every one when none), as many
    // as a login or an opening window finds: the kept writes of one item
    // are judged on one read of the item when there are several (a key it
    // lacks, or an item read that gets no answer, read by itself, as
    // settle() reads), and every one settled leaves the keeper in one change
    // of its file (with the later writes of one that proved not written).
    // Those still unknown stay kept and are not handed back. In the order
    // kept.
    QList<Settled> settleMany(ProtocolApi& api, const std::function<bool(const Entry&)>& which = {});
    // Settles every kept write in the order kept, handing each one settled
    // (written or not; one still unknown stays kept and is not handed on)
    // to `settled`, which answers false to stop (its window has gone).
    // False when stopped.
    bool settleEach(ProtocolApi& api, const std::function<bool(const Entry&, const WriteSettlement&)>& settled);

private:
    WriteKeeper& keeper() const;
    QList<Entry> all() const;
    bool put(Entry entry);
    void dropIf(const std::function<bool(const Entry&)>& which);

    WriteScope m_scope;
    WriteKeeper* m_keeper;
    // A memory-only scope's writes.
    QList<Entry> m_memory;
};

// UnconfirmedWrites::settleMany over kept writes of any scopes of the
// keeper (the program's when none is given): the writes a login settles
// across many records, in one change of the keeper's file.
QList<UnconfirmedWrites::Settled> SettleKeptWrites(ProtocolApi& api, const QList<KeptWrite>& kept,
                                                   WriteKeeper* keeper = nullptr);

// The rule for writes (WriteSettled) as the core's RecordWriter: another
// desk's value found counts as not written; a write that could not be
// settled is kept in `kept` when given. A core save hands in a record made
// on the one it read (a password change sets 密码 on the operator's record):
// kept, it is judged by the elements it changed (RevisedElements), whole
// when it made a record that was not there.
RecordWriter SettledRecordWriter(ProtocolApi& api, UnconfirmedWrites* kept = nullptr);

}  // namespace hostra
