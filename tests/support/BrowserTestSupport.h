// A tree store over the in-memory protocol fake, for the browser windows'
// tests: the tree editor reads and writes the same databases the windows
// list through the protocol procedures. Writes can be refused on cue.
#pragma once

#include "tests/support/FakeRvlStore.h"
#include "shared/tree/TreeStore.h"

namespace hostra::test {

class FakeTreeStore final : public tavo::TreeStore {
public:
    explicit FakeTreeStore(FakeRvlStore& fake) : m_fake(fake) {}

    QString GetItemName(const QString& database, int n) override { return m_fake.GetItemName(database, n); }
    QString GetRecordName(const QString& database, const QString& item, int n) override
    {
        return m_fake.GetRecordName(database, item, n);
    }
    QString ReadRecordBuffered(const QString& database, const QString& item, const QString& key) override
    {
        return m_fake.ReadRecordBuffered(database, item, key);
    }
    int WriteRecord(const QString& database, const QString& item, const QString& key, const QString& value) override
    {
        ++writes;
        return refuseWrites ? 1 : m_fake.WriteRecord(database, item, key, value);
    }
    int DeleteRecord(const QString& database, const QString& item, const QString& key) override
    {
        ++deletes;
        return m_fake.DeleteRecord(database, item, key);
    }
    int DeleteItem(const QString& database, const QString& item) override
    {
        ++deletes;
        return m_fake.DeleteItem(database, item);
    }
    void YieldEvents() override { m_fake.YieldEvents(); }

    bool refuseWrites = false;
    int writes = 0;
    int deletes = 0;

private:
    FakeRvlStore& m_fake;
};

}  // namespace hostra::test
