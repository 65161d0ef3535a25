// The login check and the operators' records in the user database.
//
// An operator is a direct record of item 操作员定义 of the user database (the
// file named by 用户库), keyed by the login name exactly as sent. Elements
// nested inside a record are fields, never operators, so a login as "姓名" or
// "密码" finds nobody.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

namespace tavo {

class RecordStore;
class ServerConfig;
class StoreText;

inline const QString kOperatorItem = QStringLiteral("操作员定义");
// The right that opens the user database to an operator.
inline const QString kUserAdminRight = QStringLiteral("用户管理");

// Codes of CheckLogin.
namespace LoginResult {
enum : int {
    Admitted = 0,
    NoOperator = 1,
    WrongPassword = 2,  // password or date wrong (also: a password too long to digest)
    AddressRefused = 3,
    MachineRefused = 5,
    BlockedHour = 6,
};
}

struct OperatorRecord {
    bool found = false;
    QString value;  // the text between the record's tags
    // The store's own lookup of the key (first "<key>" inside the item, the
    // one reads and writes of that key reach) lands on this record. False when
    // a field of an earlier record carries the same name.
    bool storeReachesIt = false;
};

// The operator's record among the direct records of 操作员定义 in the text.
OperatorRecord FindOperator(const StoreText& text, const QString& user);
// The same in a database file, read through the store's cache (so a changed
// file is read again). Not found when the file cannot be read.
OperatorRecord FindOperator(RecordStore& store, const QString& database, const QString& user);

// True when the field holds the value as one whole entry; entries are
// separated by ",", ";" and blanks (spaces, tabs, line breaks).
bool ListHasEntry(QStringView list, QStringView value);

// 登录's check. May bind a "?" in MAC地址 or IP地址 of the operator's record
// (only once the digest matched). `now` is the server's clock.
int CheckLogin(RecordStore& store, const ServerConfig& config, const QString& user, const QString& digest,
               const QString& peer, const QString& machine, const QDateTime& now);

// The reply text and the log text (after the user name) of a code.
QString LoginReplyText(int code);
QString LoginLogText(int code);

}  // namespace tavo
