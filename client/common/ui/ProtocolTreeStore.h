// The database tree editor's store at the client: the protocol procedures of
// a connection. The account editor, the database browser and the print-format
// editor edit server databases through it.
#pragma once

#include "shared/tree/TreeStore.h"

namespace hostra {

class ServApi;

class ProtocolTreeStore : public tavo::TreeStore {
public:
    explicit ProtocolTreeStore(ServApi& api) : m_api(api) {}

    ServApi& api() const { return m_api; }

    QString GetItemName(const QString& database, int n) override;
    QString GetRecordName(const QString& database, const QString& item, int n) override;
    QString ReadRecordBuffered(const QString& database, const QString& item, const QString& key) override;
    // What the connection's last read learned (ProtocolApi::LastRead).
    bool LastReadAnswered() const override;
    int WriteRecord(const QString& database, const QString& item, const QString& key,
                    const QString& value) override;
    int DeleteRecord(const QString& database, const QString& item, const QString& key) override;
    int DeleteItem(const QString& database, const QString& item) override;
    void YieldEvents() override;

    // Appends an item to the database; 0 when the server created it.
    virtual int CreateItem(const QString& database, const QString& item);
    // The name of the server's user database (its 用户库 setting).
    virtual QString UserDatabase();

private:
    ServApi& m_api;
};

}  // namespace hostra
