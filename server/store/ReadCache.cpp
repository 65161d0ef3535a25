#include "server/store/ReadCache.h"

namespace tavo {

struct ReadCache::Entry {
    QString path;  // resolved real path; empty = unused
    std::shared_ptr<StoreText> text;
    qint64 mtimeNs = 0;
    qint64 size = 0;
    quint64 inode = 0;
    quint64 device = 0;
    quint64 lastUse = 0;

    bool matches(const FileStat& st) const
    {
        return st.mtimeNs == mtimeNs && st.size == size && st.inode == inode && st.device == device;
    }
    void take(const FileStat& st)
    {
        mtimeNs = st.mtimeNs;
        size = st.size;
        inode = st.inode;
        device = st.device;
    }
    void clear() { *this = Entry(); }
};

ReadCache::ReadCache(FileSystem& fs) : m_fs(fs), m_entries(std::make_unique<std::array<Entry, kEntries>>()) {}

ReadCache::~ReadCache() = default;

void ReadCache::setCounterListener(std::function<void(qint64, qint64)> listener)
{
    m_counterListener = std::move(listener);
}

void ReadCache::countRead(bool fromDisk)
{
    if (fromDisk)
        ++m_readCount;
    else
        ++m_readBuffCnt;
    if (m_counterListener)
        m_counterListener(m_readCount, m_readBuffCnt);
}

std::shared_ptr<const StoreText> ReadCache::read(const QString& realPath, const FileStat* known)
{
    auto& entries = *m_entries;
    const FileStat st = known ? *known : m_fs.stat(realPath);
    Entry* entry = nullptr;
    for (Entry& e : entries) {
        if (e.path == realPath) {
            entry = &e;
            break;
        }
    }
    if (entry && st.isFile && entry->matches(st)) {
        entry->lastUse = ++m_useClock;
        countRead(false);
        return entry->text;
    }
    if (!entry) {
        // The entry used longest ago; unused ones have 0, ties go to the lowest number.
        entry = &entries[0];
        for (Entry& e : entries) {
            if (e.lastUse < entry->lastUse)
                entry = &e;
        }
    }
    QByteArray bytes;
    if (!st.isFile || !m_fs.readFile(realPath, bytes)) {
        entry->clear();
        return nullptr;
    }
    entry->path = realPath;
    entry->text = std::make_shared<StoreText>(std::move(bytes));
    entry->take(st);
    entry->lastUse = ++m_useClock;
    countRead(true);
    return entry->text;
}

std::shared_ptr<StoreText> ReadCache::textToEdit(const QString& realPath)
{
    for (Entry& e : *m_entries) {
        if (e.path != realPath || !e.text)
            continue;
        if (e.text.use_count() == 1)
            return e.text;
        // A reader still holds this text: it keeps it as it is.
        return std::shared_ptr<StoreText>(e.text->clone());
    }
    return nullptr;
}

void ReadCache::store(const QString& realPath, std::shared_ptr<StoreText> text)
{
    for (Entry& e : *m_entries) {
        if (e.path != realPath)
            continue;
        const FileStat st = m_fs.stat(realPath);
        if (!st.isFile) {
            e.clear();
            return;
        }
        e.text = std::move(text);
        e.take(st);
        e.lastUse = ++m_useClock;
        return;
    }
}

void ReadCache::drop(const QString& realPath)
{
    for (Entry& e : *m_entries) {
        if (e.path == realPath) {
            e.clear();
            return;
        }
    }
}

}  // namespace tavo
