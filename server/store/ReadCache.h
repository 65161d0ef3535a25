// The whole-file read cache of the record store: texts keyed by the file's
// real path, each valid while the file keeps its nanosecond modification
// time, size, inode and device. It holds at most kEntries files, and its
// memory (StoreText::heldBytes: bytes, characters and tag index together)
// is bounded by its budget in two parts:
// - the large text in use: one text that alone takes more than the budget
//   (a month's attendance database). It stays held while requests on other
//   files come, hits or reads from the disk, so that requests on it read
//   and decode it once whatever other desks read meanwhile. It goes only
//   when another text over the budget takes its place: a file that may
//   take more than the budget is about to be read (it goes before that
//   read, so two such texts are never held), or another held text passes
//   the budget (a write or its tag index grew it; the one used last stays);
// - the other texts, together within the budget, those used longest ago
//   dropped first. Before a file is read from the disk they make room for
//   the most it may take (StoreText::heldBytesBound).
// So the held texts take at most the budget plus one text over it.
#pragma once

#include "server/store/FileSystem.h"
#include "server/store/StoreText.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>

namespace tavo {

class ReadCache {
public:
    static constexpr int kEntries = 11;
    static constexpr qint64 kBudgetBytes = qint64(64) << 20;

    // The file system must outlive the cache.
    explicit ReadCache(FileSystem& fs, qint64 budgetBytes = kBudgetBytes);
    ~ReadCache();
    ReadCache(const ReadCache&) = delete;
    ReadCache& operator=(const ReadCache&) = delete;

    // The file's text, from its entry when the file is unchanged, else from
    // the disk (then held in an entry as the text used last). `known`:
    // the file's stat when the caller has just taken it. null when it is no
    // regular file or cannot be read; no entry is left for it then. A text
    // handed out stays valid while the caller holds it, whatever the cache
    // drops meanwhile.
    std::shared_ptr<const StoreText> read(const QString& realPath, const FileStat* known = nullptr);
    // The file's text to splice for a write. `read`: the text the caller has
    // just read for it, handed over (the caller keeps no other reference).
    // The entry's own text, or the text read when the file is not held, is
    // handed back to be edited in place when nobody else holds it (no copy of
    // the file is made), else a copy. null when `read` is null.
    std::shared_ptr<StoreText> textToEdit(const QString& realPath, std::shared_ptr<const StoreText> read);
    // After a write: the file's entry, if it has one, holds the new text as
    // the text used last.
    void store(const QString& realPath, std::shared_ptr<StoreText> text);
    // Forgets the file's entry.
    void drop(const QString& realPath);

    // The budget; a smaller one (tests) drops entries at once.
    qint64 budget() const { return m_budget; }
    void setBudget(qint64 bytes);
    // What the held texts take now, and how many there are.
    qint64 heldBytes() const;
    int heldEntries() const;
    bool holds(const QString& realPath) const;

    // Reads served from the disk / from a valid entry.
    qint64 readCount() const { return m_readCount; }
    qint64 readBuffCnt() const { return m_readBuffCnt; }
    // Called after every read with the two counters (the server window shows them).
    void setCounterListener(std::function<void(qint64 readCount, qint64 readBuffCnt)> listener);

    // What the large text in use (the one held over the budget) takes; 0
    // when none is held. The other texts take heldBytes() less this, at
    // most the budget.
    qint64 largeTextBytes() const;

private:
    struct Entry;
    void countRead(bool fromDisk);
    Entry* find(const QString& realPath) const;
    // The text over the budget used last, or null.
    Entry* largeEntry() const;
    // Keeps one text over the budget (the one used last) and the others
    // within the budget.
    void trim();
    // Drops the texts but `large`, those used longest ago first, until they
    // take at most `room`.
    void trimOthers(qint64 room, const Entry* large);

    FileSystem& m_fs;
    std::unique_ptr<std::array<Entry, kEntries>> m_entries;
    qint64 m_budget;
    quint64 m_useClock = 0;
    qint64 m_readCount = 0;
    qint64 m_readBuffCnt = 0;
    std::function<void(qint64, qint64)> m_counterListener;
};

}  // namespace tavo
