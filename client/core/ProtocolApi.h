// What the shared client services and the print subsystem need from the
// client core, as small interfaces: the protocol procedures (ProtocolApi),
// the login state (LoginState) and the parameter texts (ParameterTexts).
//
// The program binds them to the core's real procedures (ServProtocolApi over
// the connection's ServApi); unit tests bind FakeRvlStore (FakeRvlStore.h)
// and the small map-based implementations below.
//
// Results follow the core's procedures: a change returns 0 when the server
// answered "<SUCCESS>", else 1 (WriteRecord also 2 for an empty key, without
// a request); a transport failure comes back as "<ERROR>无法连接服务器</ERROR>"
// or "<ERROR>命令响应超时</ERROR>" and is treated like any other failed reply.
// Every procedure may let pending events run while it waits.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace hostra {

class ServApi;

// 替换记录's answer: the write's code and what the record held before ("" for
// a new record).
struct ReplaceOutcome {
    int code = 1;
    QString previous;
};

class ProtocolApi {
public:
    virtual ~ProtocolApi() = default;

    // The record's value; the whole reply (which then holds "<ERROR>") when
    // that value is empty or missing. With an empty item the first element
    // named by the key anywhere in the database: a whole item as one record.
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
    // As WriteRecord, and tells what the record held before.
    virtual ReplaceOutcome ReplaceRecord(const QString& database, const QString& item, const QString& key,
                                         const QString& value) = 0;
    virtual int DeleteRecord(const QString& database, const QString& item, const QString& key) = 0;
    // 1 also when the database exists already.
    virtual int CreateDatabase(const QString& database) = 0;
    // Appends the item at the end of the database; 1 also when it exists.
    virtual int CreateItem(const QString& database, const QString& item, const QString& initialValue) = 0;
    virtual int DeleteItem(const QString& database, const QString& item) = 0;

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
    // The same rows evaluated on a record text held in memory, no request.
    virtual QString FindRecordsInText(const QString& text, const QString& query, int n) = 0;

    // Lets pending events run (at most every so often); long loops call it.
    virtual void YieldEvents() = 0;
};

// The protocol procedures of a connection of the client core.
class ServProtocolApi final : public ProtocolApi {
public:
    explicit ServProtocolApi(ServApi& api) : m_api(api) {}

    QString ReadRecord(const QString& database, const QString& item, const QString& key) override;
    QString ReadRecordBuffered(const QString& database, const QString& item, const QString& key) override;
    int WriteRecord(const QString& database, const QString& item, const QString& key, const QString& value) override;
    ReplaceOutcome ReplaceRecord(const QString& database, const QString& item, const QString& key,
                                 const QString& value) override;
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
    QString FindRecordsInText(const QString& text, const QString& query, int n) override;
    void YieldEvents() override;

private:
    ServApi& m_api;
};

// The logged-in operator.
class LoginState {
public:
    virtual ~LoginState() = default;
    // Appends one record to the day's operation log.
    virtual void SaveLogRec(const QString& content, const QString& remark) = 0;
    // The operator's full name, also the name of the operator's own folder on
    // the server; "" before a login.
    virtual QString UserName() const = 0;
};

// A login state held in memory: the name as set, and the log records kept in
// a list. The program's binding until the login binds the real one; tests use
// it to see what was logged.
class MemoryLoginState final : public LoginState {
public:
    struct LogRecord {
        QString content;
        QString remark;
        bool operator==(const LogRecord&) const = default;
    };

    void SaveLogRec(const QString& content, const QString& remark) override { m_log.append({content, remark}); }
    QString UserName() const override { return m_userName; }

    void setUserName(const QString& name) { m_userName = name; }
    const QList<LogRecord>& log() const { return m_log; }
    void clearLog() { m_log.clear(); }

private:
    QString m_userName;
    QList<LogRecord> m_log;
};

// The parameter window's texts by their control names ("XtsjLj", "DygsLj",
// …): folder and file names relative to the server's working folder.
class ParameterTexts {
public:
    virtual ~ParameterTexts() = default;
    // "" for a name the set does not hold.
    virtual QString Text(const QString& name) const = 0;
};

// Parameter texts held in a map, preset with the defaults of the texts the
// shared services and the print formats read ("XtsjLj" "Tavo\", "Flmcxx"
// "Flmcxx.Rvl", "DygsLj" "dygs\", "Krhftzd", "Bkyjpz", "ZsdjFmt", "YsjlFmt",
// "XtgsLj" "format\", "GysDbLj" "Gys\", "SysLog" "BglogRec\"). The program's
// binding until the parameter set binds itself; tests change entries.
class ParameterTextMap final : public ParameterTexts {
public:
    ParameterTextMap();
    QString Text(const QString& name) const override { return m_texts.value(name); }
    void set(const QString& name, const QString& text) { m_texts.insert(name, text); }

private:
    QHash<QString, QString> m_texts;
};

// The program's bindings. Each returns the object last set, else its default:
// ServProtocolApi over the program's connection (Serv()), a MemoryLoginState,
// a ParameterTextMap. Setting nullptr restores the default; a bound object
// must outlive its binding.
ProtocolApi& Protocol();
void SetProtocol(ProtocolApi* api);
LoginState& CurrentLogin();
void SetCurrentLogin(LoginState* login);
ParameterTexts& ParaTexts();
void SetParaTexts(ParameterTexts* texts);

}  // namespace hostra
