// The whole-file read cache of the record store: kEntries texts keyed by the
// file's real path, each valid while the file keeps its nanosecond
// modification time, size, inode and device; the entry used longest ago makes
// room for a new file.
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

    // The file system must outlive the cache.
    explicit ReadCache(FileSystem& fs);
    ~ReadCache();
    ReadCache(const ReadCache&) = delete;
    ReadCache& operator=(const ReadCache&) = delete;

    // The file's text, from its entry when the file is unchanged, else from
    // the disk (then held in its entry). `known`: the file's stat when the
    // caller has just taken it. null when it is no regular file or cannot be
    // read; no entry is left for it then.
    std::shared_ptr<const StoreText> read(const QString& realPath, const FileStat* known = nullptr);
    // The file's text to splice for a write: the entry's own when nobody
    // else holds it (no copy of the file is made), else a copy. null when the
    // file has no entry. The caller must hold no other reference to it.
    std::shared_ptr<StoreText> textToEdit(const QString& realPath);
    // After a write: the file's entry, if it has one, holds the new text.
    void store(const QString& realPath, std::shared_ptr<StoreText> text);
    // Forgets the file's entry.
    void drop(const QString& realPath);

    // Reads served from the disk / from a valid entry.
    qint64 readCount() const { return m_readCount; }
    qint64 readBuffCnt() const { return m_readBuffCnt; }
    // Called after every read with the two counters (the server window shows them).
    void setCounterListener(std::function<void(qint64 readCount, qint64 readBuffCnt)> listener);

private:
    struct Entry;
    void countRead(bool fromDisk);

    FileSystem& m_fs;
    std::unique_ptr<std::array<Entry, kEntries>> m_entries;
    quint64 m_useClock = 0;
    qint64 m_readCount = 0;
    qint64 m_readBuffCnt = 0;
    std::function<void(qint64, qint64)> m_counterListener;
};

}  // namespace tavo
