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
// is kept by its operation as its own unconfirmed write (UnconfirmedWrites):
// the clerk is told that it is not known whether the save went through, and
// the next click settles that key first, so nothing is ever stored twice.
//
// Every write, delete and numbered record of the client goes through here or
// through the compare-and-set (GuardedWrite.h, RecordNumbering.h), which use
// the same settling read.
#pragma once

#include "client/core/ProtocolApi.h"

#include <QList>
#include <QString>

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

// What the clerk is told of a save that could not be settled.
inline const QString kSaveUnconfirmed =
    QStringLiteral("服务器没有应答，不能确定这次保存是否成功。请稍后再操作一次：系统会先核对上次保存的内容，不会重复保存。");
inline const QString kSaveUnconfirmedTitle = QStringLiteral("保存未确认");

// The writes an operation could not settle, kept for its next click. The
// operation (a window's save, a ledger) owns one and asks it before it writes
// again.
class UnconfirmedWrites {
public:
    struct Entry {
        QString database, item, key;
        QString value;                  // what was sent ("" for a deletion)
        std::optional<QString> before;  // what stood before, when known
    };

    void keep(const Entry& entry);
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QList<Entry>& entries() const { return m_entries; }
    // The kept write of that key.
    std::optional<Entry> find(const QString& database, const QString& item, const QString& key) const;
    void drop(const QString& database, const QString& item, const QString& key);
    void clear() { m_entries.clear(); }

    // Settles the kept write of that key by reading it: a settled one is
    // dropped; one still unknown stays (std::nullopt when none is kept).
    std::optional<WriteSettlement> settle(ProtocolApi& api, const QString& database, const QString& item,
                                          const QString& key);
    // Settles every kept write; true when none is left unknown.
    bool settleAll(ProtocolApi& api);
    // Settles every kept write in the order kept, handing each one settled
    // (written or not; one still unknown stays kept and is not handed on)
    // to `settled`, which answers false to stop (its window has gone).
    // False when stopped.
    bool settleEach(ProtocolApi& api, const std::function<bool(const Entry&, const WriteSettlement&)>& settled);

private:
    QList<Entry> m_entries;
};

}  // namespace hostra
