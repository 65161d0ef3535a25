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

ReadCache::ReadCache(FileSystem& fs, qint64 budgetBytes)
    : m_fs(fs), m_entries(std::make_unique<std::array<Entry, kEntries>>()), m_budget(budgetBytes)
{
}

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

ReadCache::Entry* ReadCache::find(const QString& realPath) const
{
    for (Entry& e : *m_entries) {
        if (e.text && e.path == realPath)
            return &e;
    }
    return nullptr;
}

void ReadCache::setBudget(qint64 bytes)
{
    m_budget = bytes;
    trim();
}

qint64 ReadCache::heldBytes() const
{
    qint64 held = 0;
    for (const Entry& e : *m_entries) {
        if (e.text)
            held += e.text->heldBytes();
    }
    return held;
}

int ReadCache::heldEntries() const
{
    int n = 0;
    for (const Entry& e : *m_entries)
        n += e.text ? 1 : 0;
    return n;
}

bool ReadCache::holds(const QString& realPath) const
{
    return find(realPath) != nullptr;
}

ReadCache::Entry* ReadCache::largeEntry() const
{
    Entry* large = nullptr;
    for (Entry& e : *m_entries) {
        if (e.text && e.text->heldBytes() > m_budget && (!large || e.lastUse > large->lastUse))
            large = &e;
    }
    return large;
}

qint64 ReadCache::largeTextBytes() const
{
    const Entry* large = largeEntry();
    return large ? large->text->heldBytes() : 0;
}

void ReadCache::trimOthers(qint64 room, const Entry* large)
{
    for (;;) {
        qint64 held = 0;
        Entry* oldest = nullptr;
        for (Entry& e : *m_entries) {
            if (!e.text || &e == large)
                continue;
            held += e.text->heldBytes();
            if (!oldest || e.lastUse < oldest->lastUse)
                oldest = &e;
        }
        if (held <= room || !oldest)
            return;
        oldest->clear();
    }
}

void ReadCache::trim()
{
    const Entry* large = largeEntry();
    // One text over the budget at a time: another one (its index or a
    // write took it past the budget) goes, the one used last stays.
    for (Entry& e : *m_entries) {
        if (e.text && &e != large && e.text->heldBytes() > m_budget)
            e.clear();
    }
    trimOthers(m_budget, large);
}

std::shared_ptr<const StoreText> ReadCache::read(const QString& realPath, const FileStat* known)
{
    const FileStat st = known ? *known : m_fs.stat(realPath);
    Entry* entry = find(realPath);
    if (entry && st.isFile && entry->matches(st)) {
        entry->lastUse = ++m_useClock;
        countRead(false);
        std::shared_ptr<const StoreText> text = entry->text;
        trim();
        return text;
    }
    // A changed file's entry holds nothing worth keeping.
    if (entry)
        entry->clear();
    if (!st.isFile)
        return nullptr;
    // Room for the text before it is read: a file that may take more than
    // the budget takes the large text's place (the memory never holds two
    // texts over the budget); a smaller one takes room among the others.
    const qint64 most = StoreText::heldBytesBound(st.size);
    Entry* large = largeEntry();
    if (most > m_budget) {
        if (large)
            large->clear();
    } else {
        trimOthers(m_budget - most, large);
    }
    QByteArray bytes;
    if (!m_fs.readFile(realPath, bytes))
        return nullptr;
    auto text = std::make_shared<StoreText>(std::move(bytes));
    countRead(true);
    // An unused entry, else the one used longest ago apart from the large
    // text (unused ones have 0, ties go to the lowest number).
    large = largeEntry();
    entry = nullptr;
    for (Entry& e : *m_entries) {
        if (&e != large && (!entry || e.lastUse < entry->lastUse))
            entry = &e;
    }
    entry->clear();
    entry->path = realPath;
    entry->text = text;
    entry->take(st);
    entry->lastUse = ++m_useClock;
    trim();
    return text;
}

std::shared_ptr<StoreText> ReadCache::textToEdit(const QString& realPath, std::shared_ptr<const StoreText> read)
{
    if (!read)
        return nullptr;
    if (Entry* e = find(realPath); e && e->text == read) {
        read.reset();
        if (e->text.use_count() == 1)
            return e->text;
        // A reader still holds this text: it keeps it as it is.
        return std::shared_ptr<StoreText>(e->text->clone());
    }
    // Not held: the text was made for this read alone (every text the cache
    // hands out is made here, as a text to edit), so unless a reader still
    // holds it, it is the writer's.
    if (read.use_count() == 1)
        return std::const_pointer_cast<StoreText>(std::move(read));
    return std::shared_ptr<StoreText>(read->clone());
}

void ReadCache::store(const QString& realPath, std::shared_ptr<StoreText> text)
{
    Entry* e = find(realPath);
    if (!e)
        return;
    const FileStat st = m_fs.stat(realPath);
    if (!st.isFile || !text) {
        e->clear();
        return;
    }
    e->text = std::move(text);
    e->take(st);
    e->lastUse = ++m_useClock;
    trim();
}

void ReadCache::drop(const QString& realPath)
{
    if (Entry* e = find(realPath))
        e->clear();
}

}  // namespace tavo
