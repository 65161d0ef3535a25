// Databases and items known to exist within one run of work that writes to
// the same ones again and again (the night audit, a ledger posting entry
// after entry), so that their existence is not asked again for each record.
// A fact is learnt only from a definite answer: a record of the item read, a
// write into it that went through, or a creation answered with success; a
// refused or lost answer teaches nothing.
#pragma once

#include <QSet>
#include <QString>

namespace hostra {

class KnownStore {
public:
    bool hasDatabase(const QString& database) const { return m_databases.contains(database); }
    bool hasItem(const QString& database, const QString& item) const { return m_items.contains(itemKey(database, item)); }

    void noteDatabase(const QString& database) { m_databases.insert(database); }
    // An item's existence also tells its database's.
    void noteItem(const QString& database, const QString& item)
    {
        m_databases.insert(database);
        m_items.insert(itemKey(database, item));
    }

    // An item this run created (its creation answered success): it holds no
    // record, so its first number is 1 without a search. Taken once: the
    // first claim fills it (a number another desk took meanwhile is found
    // by the claim itself).
    void noteCreatedItem(const QString& database, const QString& item)
    {
        noteItem(database, item);
        m_created.insert(itemKey(database, item));
    }
    bool takeCreatedItem(const QString& database, const QString& item) { return m_created.remove(itemKey(database, item)); }

private:
    static QString itemKey(const QString& database, const QString& item) { return database + QLatin1Char('|') + item; }

    QSet<QString> m_databases;
    QSet<QString> m_items;
    QSet<QString> m_created;
};

}  // namespace hostra
