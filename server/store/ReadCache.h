// The whole-file read cache of the record store: texts keyed by the file's
// real path, each valid while the file keeps its nanosecond modification
// time, size, inode and device. It holds at most kEntries files and at most
// its budget of memory (StoreText::heldBytes: bytes, characters and tag
// index together), the others making room for the text used last (those
// used longest ago first): that one stays held, with its tag index, even
// when it alone takes more than the budget (it is then held alone), so that
// requests after one another on one large file read and decode it once.
// Before a file is read from the disk the held texts are brought within the
// budget, that one included, so the memory stays within the budget plus the
// largest text in use with its tag index.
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

private:
    struct Entry;
    void countRead(bool fromDisk);
    Entry* find(const QString& realPath) const;
    // Drops the entries used longest ago until the held texts fit the
    // budget; the one used last stays (also alone over the budget) unless
    // spareLast is false (before a file is read from the disk).
    void trim(bool spareLast = true);

    FileSystem& m_fs;
    std::unique_ptr<std::array<Entry, kEntries>> m_entries;
    qint64 m_budget;
    quint64 m_useClock = 0;
    qint64 m_readCount = 0;
    qint64 m_readBuffCnt = 0;
    std::function<void(qint64, qint64)> m_counterListener;
};

}  // namespace tavo
