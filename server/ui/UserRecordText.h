// The operator records as the server's user editor writes them, apart from
// the window: the default user database, a record built from the editor's
// boxes, the merge of edited fields into an existing record, and the checks
// on what may be typed.
#pragma once

#include "shared/protocol/ProtocolWords.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace tavo {

// One field of an operator record as the editor shows it.
struct UserField {
    QString name;
    QString value;
};

// The editor's fields, in the order it writes them.
// 密码 and MAC地址 are the names the login sends them under.
inline const QString kUserFieldNames[] = {
    QStringLiteral("姓名"),   protocol::arg::kPassword, QStringLiteral("岗位码"),
    QStringLiteral("IP地址"), protocol::arg::kMachine,  QStringLiteral("限制时段"),
};

inline const QString kBadUserIdText = QStringLiteral("用户名不能含有空格、“<”、“>”或“/”！");
inline const QString kBadPasswordText = QStringLiteral("密码不能超过128个字符，也不能含有“<”或“>”！");
inline const QString kSaveFailedText = QStringLiteral("以下记录未能保存，请再保存一次：");

// The user database made when none exists: ten lines, each ended by CR LF,
// with the creation date "MM-dd-yyyy" and time "HH:mm:ss" of `now`, holding
// the one operator USER named "user" without a password.
QString DefaultUserDatabaseText(const QDateTime& now);

// One element per non-empty field, in the given order, one per line, without
// a line end after the last.
QString BuildUserRecord(const QList<UserField>& fields);

// The record's top-level elements with the fields set: an element of a
// field's name gets the field's value (or goes when the value is empty),
// missing non-empty fields follow in order, every other element stays as it
// stands. A record without elements gives BuildUserRecord(fields). The record
// must be well-formed (one the tree can rebuild).
QString MergeUserRecord(const QString& record, const QList<UserField>& fields);

// A password the login digest can prove: at most 128 characters, and no "<"
// or ">" that would break the record's text.
bool IsAcceptablePassword(const QString& password);

}  // namespace tavo
