// The logged-in operator as the shared client services see it: the one who
// writes the operation log and whose folder holds their own lists.
#pragma once

#include <QList>
#include <QString>

namespace hostra {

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

// The program's login state: the object last set, else a MemoryLoginState.
// Setting nullptr restores the default; a bound object must outlive its
// binding.
LoginState& CurrentLogin();
void SetCurrentLogin(LoginState* login);

// Whether an operator works at this desk: false from the menu's exit until
// the next login, so that nothing comes up or is done in the name of the
// operator who left (true until the program says otherwise).
bool OperatorAtDesk();
void SetOperatorAtDesk(bool atDesk);

}  // namespace hostra
