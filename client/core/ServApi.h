// The protocol procedures: one per server command the client uses. Each
// builds its request, sends it through the command channel and turns the
// reply into what callers need: a result code for commands that change data
// (0 when the reply holds "<SUCCESS>", else 1), a value for commands that read
// one, and for lists the n-th entry, served from a cache that position 0 or 1
// (or another key) refills, so callers walk a list with a counter.
//
// The caches are shared by all callers of one ServApi: walks of one list do
// not interleave.
//
// ServApi is the ProtocolApi of a connection. Procedures outside that
// interface (the user list and record) join it when a caller outside the
// core needs them.
#pragma once

#include "client/core/CommandExchange.h"
#include "client/core/ListCache.h"
#include "client/core/ProtocolApi.h"
#include "client/core/RequestBuilder.h"
#include "client/core/Timing.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <array>

namespace hostra {

class ServApi : public ProtocolApi {
public:
    // Entries the list caches keep at most.
    static constexpr int kUserLines = 1024;  // lines of 用户清单 examined
    static constexpr int kItemEntries = 3000;
    static constexpr int kRecordEntries = 32000;
    static constexpr int kDatabaseEntries = 3000;
    static constexpr int kCachedRecords = 10;

    explicit ServApi(CommandChannel& channel, const Timing& timing = {});

    CommandChannel& channel() { return m_channel; }

    // Sends a built request, or returns kRefusedRequestReply without sending.
    QString Send(const RequestBuilder& request);

    // Changing data.
    int CreateDatabase(const QString& database) override;
    int CreateItem(const QString& database, const QString& item, const QString& initialValue) override;
    int DeleteItem(const QString& database, const QString& item) override;
    // 2 for an empty key, without sending.
    int WriteRecord(const QString& database, const QString& item, const QString& key,
                    const QString& value) override;
    int CreateRecord(const QString& database, const QString& item, const QString& key,
                     const QString& value) override;
    int DeleteRecord(const QString& database, const QString& item, const QString& key) override;

    // 替换记录: writes like WriteRecord and tells what the record held before
    // ("" for a new record).
    ReplaceOutcome ReplaceRecord(const QString& database, const QString& item, const QString& key,
                                 const QString& value) override;
    CompareWrite ReplaceRecordIf(const QString& database, const QString& item, const QString& key,
                                 const QString& value, const QString& expected) override;

    // Reading one value.
    // The record's value; the whole reply when that is empty or missing.
    QString ReadRecord(const QString& database, const QString& item, const QString& key) override;
    QString ReadUserRecord(const QString& userName);
    // The key's value, mostly from the last 缓冲读取记录 reply; "" when missing.
    QString ReadRecordBuffered(const QString& database, const QString& item, const QString& key) override;
    // 检查结果, or "-1".
    QString CheckDatabase(const QString& database, int functionCode) override;
    QString GetServerDate() override;
    QString GetServerTime() override;
    QString GetUserFileName();

    // Lists: the n-th entry (from 1), or "".
    QString GetUserName(int n);
    QString GetItemName(const QString& database, int n) override;
    QString GetRecordName(const QString& database, const QString& item, int n) override;
    QString FindRecords(const QString& database, const QString& item, const QString& required,
                        const QString& optional, const QString& excluded, int n) override;
    QString GetDatabaseName(const QString& folder, const QString& description, int n) override;
    QString QueryRecords(const QString& database, const QString& item, const QString& conditions,
                         int n) override;
    bool QueryAnswered() const override { return m_queryAnswered; }
    bool QueryCut() const override { return m_queried.cut; }
    ReadOutcome LastRead() const override { return m_lastRead; }
    QString QueryKnownRecords(const QString& database, const QString& item, const QString& conditions,
                              int n) override;
    // The query on a record text held in memory (FindRecordsInText), no request.
    QString FindRecordsInText(const QString& text, const QString& query, int n) override;

    // The client's YieldEvents.
    void YieldEvents() override;

    // File transfer: DownloadFile 0 or -1; UploadFile 0, 1 (no local file) or -1.
    int DownloadFile(const QString& serverName, const QString& localName) override;
    int UploadFile(const QString& localName, const QString& serverName) override;

    // One element of a database, kept in a small cache and served again while
    // younger than maxAgeSeconds or while the file's stamp is unchanged.
    QString ReadRecordCached(const QString& database, const QString& key, int maxAgeSeconds) override;

    // The buffer of ReadRecordBuffered is dropped by every change made here.
    void dropRecordBuffer() { m_buffer = RecordBuffer(); }

private:
    // The whole reply of 检查数据库.
    QString CheckReply(const QString& database, int functionCode);
    struct RecordBuffer {
        QString database, item, key;
        QString reply;
        QString value;
        qint64 usedAtMs = -1;
    };
    struct CachedRecord {
        QString database, key;
        QString stamp;
        double checkTime = 0;  // whole seconds since midnight
        int hits = 0;
        int maxAge = 0;
        QString value;
    };

    int change(const RequestBuilder& request);
    // A list reply's outcome; the server's "数据库操作错误" is a missing
    // database when the database's check says so.
    ReadOutcome listOutcome(const QString& reply, const QString& listTag, const QString& database);
    bool DatabaseMissing(const QString& reply, const QString& database);
    QString queryRecords(const QString& database, const QString& item, const QString& conditions, int n,
                         bool checkFirst);
    bool bufferFresh() const;
    QString readIntoCache(int index, const QString& database, const QString& key, int maxAgeSeconds);
    static double SecondsSinceMidnight();

    CommandChannel& m_channel;
    Timing m_timing;
    QElapsedTimer m_monotonic;

    ListCache m_users, m_items, m_records, m_found, m_databases, m_queried;
    bool m_queryAnswered = true;
    ReadOutcome m_lastRead = ReadOutcome::Failed;
    RecordBuffer m_buffer;
    std::array<CachedRecord, kCachedRecords> m_cached;
};

// The entries of a list reply: the lines after the first opening list tag, up
// to the line holding the closing tag, without empty lines, at most `most`; a
// last line without its CR LF is not taken. True when the list is cut: the
// reply held a name past the `most` taken.
bool ReadList(const QString& reply, const QString& tag, int most, QStringList& entries);

}  // namespace hostra
