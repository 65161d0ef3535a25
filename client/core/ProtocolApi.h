// The protocol procedures as one interface: what the shared client services,
// the print subsystem and the features call to reach the server. ServApi
// implements it over the program's connection; unit tests bind FakeRvlStore
// (tests/support). The services take it together with the login state
// (LoginState.h) and the parameter texts (ParameterSet.h), included here.
//
// Results follow the core's procedures: a change returns 0 when the verdict
// block ending the server's reply is "<SUCCESS>", else 1 (WriteRecord also 2
// for an empty key, without a request); a transport failure comes back as
// "<ERROR>无法连接服务器</ERROR>" or "<ERROR>命令响应超时</ERROR>" and is
// treated like any other failed reply. A read hands back a string; what it
// learned (found, missing, or nothing) is LastRead(), judged by the reply's
// frame: a caller that decides on what it read asks that, never the string.
// Every procedure may let pending events run while it waits.
#pragma once

#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/core/ReadOutcome.h"

#include <QString>

namespace hostra {

// 替换记录's answer: the write's code and what the record held before ("" for
// a new record).
struct ReplaceOutcome {
    int code = 1;
    QString previous;
};

// How 替换记录 with 原记录值 (a compare-and-set) ended.
enum class CompareOutcome {
    Written,      // the record held the expected value and holds the new one now
    Changed,      // it held another value (current): nothing was written
    NoDatabase,   // the database is not there: nothing was written
    Failed,       // refused otherwise, or no answer: nothing is known
    NotCompared,  // a server that ignores the condition wrote without comparing
};

struct CompareWrite {
    CompareOutcome outcome = CompareOutcome::Failed;
    // Written: the value replaced; Changed: the value that stands ("" when
    // the record is absent).
    QString current;
    bool written() const { return outcome == CompareOutcome::Written; }
};

// What the clerk is told when the server wrote without the compare asked for.
inline const QString kServerCannotCompare = QStringLiteral("服务器不支持条件写入，请先升级服务器");

// The reply to a conditional 替换记录 of that key, judged by the verdict block
// that ends it (never by marks inside the value it echoes): the compare's own
// success text is Written, any other success NotCompared; its own error is
// Changed (with the value that stands, the key's element before the block), a
// missing database NoDatabase, any other reply Failed.
CompareWrite ReadCompareReply(const QString& reply, const QString& key);

class ProtocolApi {
public:
    virtual ~ProtocolApi() = default;

    // The outcome of the last read procedure called (ReadRecord,
    // ReadRecordBuffered, ReadRecordCached, the lists, CheckDatabase and the
    // searches; a list position served from the list held tells the outcome
    // of that list's fetch). Writes leave it as it is.
    virtual ReadOutcome LastRead() const = 0;

    // The record's value ("" for an empty record) when found; the whole reply
    // (which then holds "<ERROR>") when it is missing or the read failed.
    // With an empty item the first element named by the key anywhere in the
    // database: a whole item as one record.
    virtual QString ReadRecord(const QString& database, const QString& item, const QString& key) = 0;
    // The key's value, served from the last 缓冲读取记录 reply where it can be;
    // "" when missing or on any failure (never an error text). With an empty
    // item it reads as ReadRecord does, unbuffered.
    virtual QString ReadRecordBuffered(const QString& database, const QString& item, const QString& key) = 0;
    // Creates or replaces the record; an empty value removes it. With an empty
    // item: the first element named by the key anywhere in the database is
    // replaced (removed for an empty value), or inserted at the start of the
    // file when there is none. 0, 1, or 2 for an empty key (nothing sent).
    virtual int WriteRecord(const QString& database, const QString& item, const QString& key,
                            const QString& value) = 0;
    // 创建记录: the server creates the record or replaces its value, like
    // WriteRecord. 0 on success, 1 otherwise.
    virtual int CreateRecord(const QString& database, const QString& item, const QString& key,
                             const QString& value) = 0;
    // As WriteRecord, and tells what the record held before.
    virtual ReplaceOutcome ReplaceRecord(const QString& database, const QString& item, const QString& key,
                                         const QString& value) = 0;
    // ReplaceRecord only while the record holds `expected`, compared as the
    // store keeps values ("" expects the record absent); an empty value
    // removes it. Nothing is sent for an empty key or a value holding the
    // condition's own tags (Failed).
    virtual CompareWrite ReplaceRecordIf(const QString& database, const QString& item, const QString& key,
                                         const QString& value, const QString& expected) = 0;
    virtual int DeleteRecord(const QString& database, const QString& item, const QString& key) = 0;
    // 1 also when the database exists already.
    virtual int CreateDatabase(const QString& database) = 0;
    // Appends the item at the end of the database; 1 also when it exists.
    virtual int CreateItem(const QString& database, const QString& item, const QString& initialValue) = 0;
    virtual int DeleteItem(const QString& database, const QString& item) = 0;

    // One element of the database (the key names it anywhere in the file, so
    // an item's name reads the whole item), from a small client cache while
    // the copy held is younger than maxAgeSeconds; an older copy is read
    // afresh (or kept when the server tells the file is unchanged). The reply
    // (with "<ERROR>") when the element cannot be read.
    virtual QString ReadRecordCached(const QString& database, const QString& key, int maxAgeSeconds) = 0;

    // Lists by position (n from 1), "" past the end. Position 0 or 1, or
    // another key, fetches the list afresh; later positions are served from
    // the list held.
    virtual QString GetItemName(const QString& database, int n) = 0;
    virtual QString GetRecordName(const QString& database, const QString& item, int n) = 0;
    virtual QString GetDatabaseName(const QString& folder, const QString& pattern, int n) = 0;

    // 检查结果 of 检查数据库, or "-1"; code 0 gives the file's length.
    virtual QString CheckDatabase(const QString& database, int functionCode) = 0;

    // Keyword search (查找记录): the n-th key found, "" for n = 0 or past the
    // end. Positions above 1 answer from the list held, whatever the
    // arguments, so every new search starts at n = 1.
    virtual QString FindRecords(const QString& database, const QString& item, const QString& required,
                                const QString& optional, const QString& excluded, int n) = 0;
    // Field search (字段查找) with a whole "<记录查询条件>" text: the n-th key
    // found, "" for n = 0, past the end, or when the database is missing or
    // empty (no search is sent then).
    virtual QString QueryRecords(const QString& database, const QString& item, const QString& conditions,
                                 int n) = 0;
    // Whether the requests of the last QueryRecords reached the server and
    // were answered, so that its "" means that no record matches; false when
    // one was refused or its reply lost.
    virtual bool QueryAnswered() const { return true; }
    // Whether the list the last QueryRecords (or QueryKnownRecords) fetched
    // was cut: the server named more records than a list keeps (32,000), and
    // the positions give only the first of them.
    virtual bool QueryCut() const { return false; }
    // The same search in a database the caller knows to exist (a record of
    // it was read or written in the same run): sent without checking the
    // database first. A database gone meanwhile answers an error: "".
    virtual QString QueryKnownRecords(const QString& database, const QString& item, const QString& conditions,
                                      int n)
    {
        return QueryRecords(database, item, conditions, n);
    }
    // The same rows evaluated on a record text held in memory, no request.
    virtual QString FindRecordsInText(const QString& text, const QString& query, int n) = 0;

    // The server's file store. DownloadFile: 0 when the whole file arrived and
    // was written under the local name, else -1 (nothing written). UploadFile:
    // 0, 1 when there is no local file (nothing sent), -1 on any failure.
    virtual int DownloadFile(const QString& serverName, const QString& localName) = 0;
    virtual int UploadFile(const QString& localName, const QString& serverName) = 0;
    // The server's date "yyyy-MM-dd" and time "HH:mm:ss"; "" on any failure.
    virtual QString GetServerDate() = 0;
    virtual QString GetServerTime() = 0;

    // Lets pending events run (at most every so often); long loops call it.
    virtual void YieldEvents() = 0;
};

// The program's protocol procedures: the object last set, else the ServApi of
// the program's connection (Serv()). Setting nullptr restores the default; a
// bound object must outlive its binding.
ProtocolApi& Protocol();
void SetProtocol(ProtocolApi* api);

}  // namespace hostra
