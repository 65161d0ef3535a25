// FakeRvlStore: the protocol procedures over databases held in memory, for
// unit tests of everything that reaches the server through ProtocolApi.
//
// Each database is the text of its .rvl file (items are top-level elements,
// records the elements inside an item). The procedures answer as the server
// and the client core would:
//  - record writes create or replace the record in place, a new record going
//    first in its item, a missing item being appended with the record; an
//    empty value removes the record; a missing database refuses (1), and so
//    does a record the store's writer refuses (IsWritableRecord);
//  - an empty item name addresses the first element named by the key anywhere
//    in the database: read whole, replaced in place, removed by an empty
//    value, and inserted at the start of the file when there is none;
//  - the list procedures keep their lists like the core does (fetched at
//    position 0 or 1, for another key, or when empty), QueryRecords checks the
//    database first, and the buffered read serves keys from its last reply
//    until the next change;
//  - field and keyword searches run the shared query engines on the text;
//  - CheckDatabase knows function code 0 (the file's length in bytes) only,
//    so the cached read (ReadRecordCached) serves a copy by its age alone,
//    measured on the client's clock (Clock());
//  - the file store keeps files in memory by name (letter case and "/"
//    against "\" do not matter) and refuses the names the server's resolver
//    refuses (empty, absolute, ":", a ".." component, control characters);
//  - the folder listing (GetDatabaseName) names the databases and the stored
//    files of the folder that match the pattern;
//  - the server's date and time come from serverNow.
// Every request the real procedure would have sent is logged, in order.
// A scripted reply (per command word, for the next calls) or the interceptor
// answers a request in place of the store: the procedure then reads that
// reply exactly as the core reads a server's reply, and nothing changes.
#pragma once

#include "client/core/ListCache.h"
#include "client/core/ProtocolApi.h"
#include "shared/query/LocalQuery.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace hostra {

class FakeRvlStore final : public ProtocolApi {
public:
    // A request as the core would send it: its command word and its argument
    // elements in order.
    struct Request {
        QString command;
        QList<QPair<QString, QString>> args;  // a raw text (the query condition) has an empty tag
        QString text;                         // the request text as built
        // The value of the argument element, "" when absent.
        QString arg(const QString& tag) const;
    };

    // The text a new database starts with.
    static inline const QString kNewDatabaseText = QStringLiteral("<库说明>\r\n</库说明>\r\n");

    FakeRvlStore();

    // Databases by name; letter case and "/" against "\" do not matter.
    void setDatabase(const QString& database, const QString& text = kNewDatabaseText);
    bool hasDatabase(const QString& database) const;
    // The database's text, "" when missing.
    QString databaseText(const QString& database) const;
    void removeDatabase(const QString& database);
    // Adds an item holding the records (key, value) in that order, creating
    // the database when missing. No request is logged.
    void putItem(const QString& database, const QString& item, const QList<QPair<QString, QString>>& records);
    // The record's value as stored (std::nullopt when there is none); an empty
    // item reads the first element of that name anywhere.
    std::optional<QString> record(const QString& database, const QString& item, const QString& key) const;

    // The server's file store: a file by name, std::nullopt when missing.
    void putFile(const QString& name, const QByteArray& bytes);
    std::optional<QByteArray> file(const QString& name) const;
    QStringList fileNames() const;

    // The server's clock for 读取日期 and 读取时间; the current time when invalid.
    QDateTime serverNow;
    // A server whose clock runs while the client waits: each answer of
    // 读取日期 or 读取时间 moves a valid serverNow on by this many ms.
    int serverStepMs = 0;

    // The next `times` requests of that command word (times < 0: every one
    // from now on) get the reply instead of being served.
    void scriptReply(const QString& command, const QString& reply, int times = 1);
    // As scriptReply, but the store serves each of those requests first (and
    // changes) before the reply answers it: a reply lost after the store
    // changed.
    void scriptReplyAfterServing(const QString& command, const QString& reply, int times = 1);
    // The next request of that word is served and its answer lost; the
    // `count` requests after it are refused, whatever they are (the reads
    // that would settle it): its outcome cannot be told. Sets `interceptor`.
    void loseAndRefuseNext(const QString& command, int count);
    // Consulted after the scripted replies: a reply returned here answers the
    // request instead of the store.
    std::function<std::optional<QString>(const Request&)> interceptor;

    // Called by every YieldEvents.
    std::function<void()> onYield;
    int yieldCount() const { return m_yields; }

    const QList<Request>& requests() const { return m_requests; }
    // Requests of that command word sent so far.
    int requestCount(const QString& command) const;
    void clearRequests() { m_requests.clear(); }

    ReadOutcome LastRead() const override { return m_lastRead; }
    bool QueryAnswered() const override { return Answered(m_queried.outcome); }
    bool QueryCut() const override { return m_queried.cut; }
    QString ReadRecord(const QString& database, const QString& item, const QString& key) override;
    QString ReadRecordBuffered(const QString& database, const QString& item, const QString& key) override;
    int WriteRecord(const QString& database, const QString& item, const QString& key, const QString& value) override;
    ReplaceOutcome ReplaceRecord(const QString& database, const QString& item, const QString& key,
                                 const QString& value) override;
    CompareWrite ReplaceRecordIf(const QString& database, const QString& item, const QString& key,
                                 const QString& value, const QString& expected) override;
    int CreateRecord(const QString& database, const QString& item, const QString& key, const QString& value) override;
    QString ReadRecordCached(const QString& database, const QString& key, int maxAgeSeconds) override;
    int DeleteRecord(const QString& database, const QString& item, const QString& key) override;
    int CreateDatabase(const QString& database) override;
    int CreateItem(const QString& database, const QString& item, const QString& initialValue) override;
    int DeleteItem(const QString& database, const QString& item) override;
    QString GetItemName(const QString& database, int n) override;
    QString GetRecordName(const QString& database, const QString& item, int n) override;
    QString GetDatabaseName(const QString& folder, const QString& pattern, int n) override;
    QString CheckDatabase(const QString& database, int functionCode) override;
    QString FindRecords(const QString& database, const QString& item, const QString& required,
                        const QString& optional, const QString& excluded, int n) override;
    QString QueryRecords(const QString& database, const QString& item, const QString& conditions, int n) override;
    QString QueryKnownRecords(const QString& database, const QString& item, const QString& conditions,
                              int n) override;
    QString FindRecordsInText(const QString& text, const QString& query, int n) override;
    int DownloadFile(const QString& serverName, const QString& localName) override;
    int UploadFile(const QString& localName, const QString& serverName) override;
    QString GetServerDate() override;
    QString GetServerTime() override;
    void YieldEvents() override;

private:
    struct Script {
        QString reply;
        int times = 0;
        bool serveFirst = false;
    };

    using Args = QList<QPair<QString, QString>>;
    // Builds the request as the core would; a request the core refuses is not
    // sent (kRefusedRequestReply). Otherwise logs it and answers with the
    // scripted or intercepted reply, else with serve().
    QString exchange(const QString& command, const Args& args, const std::function<QString()>& serve,
                     const QString& raw = {});
    QString* find(const QString& database);
    const QString* find(const QString& database) const;
    static QString NameKey(const QString& database);

    // The server's side of one request, as its reply (setRecord: the record
    // writer's code).
    QString serveRead(const QString& database, const QString& item, const QString& key) const;
    QString serveBufferedRead(const QString& database, const QString& item, const QString& key) const;
    int setRecord(const QString& database, const QString& item, const QString& key, const QString& value,
                  QString* previous);
    QString serveCreateDatabase(const QString& database);
    QString serveCreateItem(const QString& database, const QString& item, const QString& initialValue);
    QString serveDeleteItem(const QString& database, const QString& item);
    QString serveItemList(const QString& database) const;
    QString serveRecordList(const QString& database, const QString& item) const;
    QString serveDatabaseList(const QString& folder, const QString& pattern) const;
    QString serveCheck(const QString& database, int functionCode) const;
    QString serveFieldQuery(const QString& database, const QString& item, const QString& conditions) const;
    QString queryRecords(const QString& database, const QString& item, const QString& conditions, int n,
                         bool checkFirst);
    // As the core: a list's outcome, and the check that tells a missing
    // database from a damaged one behind "数据库操作错误".
    ReadOutcome listOutcome(const QString& reply, const QString& listTag, const QString& database);
    bool databaseMissing(const QString& reply, const QString& database);
    QString serveKeySearch(const QString& database, const QString& item, const QString& required,
                           const QString& optional, const QString& excluded) const;

    QString serveDownload(const QString& name) const;
    QString serveUpload(const QString& name, const QByteArray& bytes);
    QDateTime serverClock() const;

    QMap<QString, QPair<QString, QString>> m_databases;
    QMap<QString, QPair<QString, QByteArray>> m_files;  // name key -> (name as stored, bytes)  // name key -> (name as created, text)
    QHash<QString, QList<Script>> m_scripts;
    QList<Request> m_requests;
    int m_yields = 0;
    ReadOutcome m_lastRead = ReadOutcome::Failed;

    ListCache m_items, m_records, m_found, m_databaseNames, m_queried;
    struct {
        QString database, item, key, reply, value;
        bool held = false;
    } m_buffer;
    tavo::LocalQuery m_localQuery;
    struct CachedElement {
        QString database, key, value;
        QDateTime readAt;
    };
    QList<CachedElement> m_cached;  // at most ServApi::kCachedRecords, oldest first
};

}  // namespace hostra
