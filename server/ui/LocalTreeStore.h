// The server's bindings of the database tree editor: the six store calls and
// the event pump, answered from the server's own record store. The user
// editor's tree reads and writes the user database through them.
#pragma once

#include "server/store/StoreResult.h"
#include "shared/tree/TreeStore.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

namespace tavo {

class RecordStore;

class LocalTreeStore : public TreeStore {
public:
    static constexpr int kMaxListNames = 32000;
    // How long a record read stays answered from the held value.
    static constexpr qint64 kReadHoldMs = 3000;
    static constexpr int kPumpIntervalMs = 100;
    // What the tree's changes answer when the store refused or failed.
    static constexpr int kRefused = 1;

    // The store must outlive the bindings.
    explicit LocalTreeStore(RecordStore& store);

    // "<项目清单>" CRLF, every top-level element's name + CRLF (库说明
    // included), "</项目清单>" CRLF; the error block "数据库操作错误" for an
    // empty name or a missing file.
    QString ListItemsLocal(const QString& database);
    // The n-th item name (from 1), "" past the end or for 0. The list is made
    // anew when n <= 1 or it is empty; other positions answer from it, for
    // whichever database they name.
    QString GetItemNameLocal(const QString& database, int n);
    // The same for the record keys of an item, with a list of its own; empty
    // when the item has no records or does not exist.
    QString GetRecordNameLocal(const QString& database, const QString& item, int n);
    // The record's value, "" on an error. A read of the same database, item
    // and key less than 3 s after the last one is answered from the held value
    // (and renews it), even when the file changed meanwhile.
    QString ReadRecordLocal(const QString& database, const QString& item, const QString& key);
    // The record store's results: SetRecordInFile, DeleteRecordInFile,
    // DeleteItemInFile, with the names trimmed of blanks.
    RecordWrite WriteRecordLocal(const QString& database, const QString& item, const QString& key,
                                 const QString& value);
    RecordWrite DeleteRecordLocal(const QString& database, const QString& item, const QString& key);
    StoreError DeleteItemLocal(const QString& database, const QString& item);

    // TreeStore: the bindings above; the three changes answer 0 when the
    // store holds what was asked (written, created, or already gone) and
    // kRefused otherwise.
    QString GetItemName(const QString& database, int n) override;
    QString GetRecordName(const QString& database, const QString& item, int n) override;
    QString ReadRecordBuffered(const QString& database, const QString& item, const QString& key) override;
    int WriteRecord(const QString& database, const QString& item, const QString& key, const QString& value) override;
    int DeleteRecord(const QString& database, const QString& item, const QString& key) override;
    int DeleteItem(const QString& database, const QString& item) override;
    // Timers and sockets run, at most every 0.1 s; user input waits.
    void YieldEvents() override;

private:
    RecordStore& m_store;
    QStringList m_itemNames;
    QStringList m_recordNames;
    struct HeldRead {
        bool valid = false;
        QString database, item, key, value;
        qint64 lastUseMs = 0;
    } m_held;
    QElapsedTimer m_lastPump;
};

}  // namespace tavo
