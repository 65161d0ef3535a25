// The database tree editor's store at the client: the protocol procedures of
// a connection. The account editor, the database browser and the print-format
// editor edit server databases through it.
//
// Every write, delete and item creation is settled as every write of the
// client is (SettledWrite.h): a lost answer is read back before it counts
// as refused. Writes are whole records under their keys, so a save done
// again after one that could not be settled writes the same value, never a
// second copy; such writes are counted (unconfirmed) for the window to tell.
#pragma once

#include "client/common/rules/SettledWrite.h"
#include "shared/tree/TreeStore.h"

#include <QStringList>

namespace hostra {

class ServApi;

class ProtocolTreeStore : public tavo::TreeStore {
public:
    explicit ProtocolTreeStore(ServApi& api) : m_api(api) {}

    ServApi& api() const { return m_api; }

    QString GetItemName(const QString& database, int n) override;
    QString GetRecordName(const QString& database, const QString& item, int n) override;
    QString ReadRecordBuffered(const QString& database, const QString& item, const QString& key) override;
    // What the last of the three reads learned.
    bool LastReadAnswered() const override;
    int WriteRecord(const QString& database, const QString& item, const QString& key,
                    const QString& value) override;
    int DeleteRecord(const QString& database, const QString& item, const QString& key) override;
    // Gone counts as deleted, whichever try took it.
    int DeleteItem(const QString& database, const QString& item) override;
    void YieldEvents() override;

    // Appends an item to the database; 0 when the database now lists it.
    virtual int CreateItem(const QString& database, const QString& item);

    // Writes, deletes and creations so far whose outcome could not be
    // settled.
    int unconfirmed() const override { return m_unconfirmed; }
    // The name of the server's user database (its 用户库 setting).
    virtual QString UserDatabase();

private:
    int counted(WriteState state);

    ServApi& m_api;
    int m_unconfirmed = 0;
    // The item list of the last walk, from position 1.
    QStringList m_items;
    QString m_itemsOf;
    bool m_itemsAnswered = true;
    bool m_lastReadWasItems = false;
};

}  // namespace hostra
