// An operator's record in the user database (a record of item 操作员定义,
// keyed by the user ID), as the user editors of the server and the client
// change it: the fields an editor sets, the merge that keeps every other
// element, and the rules on what may be typed.
#pragma once

#include "shared/protocol/ProtocolWords.h"

#include <QList>
#include <QString>
#include <initializer_list>

namespace tavo::auth {

// One field of an operator record: its element name and value.
struct OperatorField {
    QString name;
    QString value;
};

class OperatorRecord {
public:
    // The item holding the operators.
    static inline const QString kItem = QStringLiteral("操作员定义");
    // Logged in place of a login name that is no operator's: a password typed
    // into the name box must never reach a log.
    static inline const QString kInvalidName = QStringLiteral("(无效用户名)");

    // Element names of the fields the editors know.
    static inline const QString kName = QStringLiteral("姓名");
    static inline const QString kDept = QStringLiteral("部门");
    static inline const QString kPassword = protocol::arg::kPassword;  // the login sends it by this name
    static inline const QString kRights = QStringLiteral("岗位码");
    static inline const QString kIp = QStringLiteral("IP地址");
    static inline const QString kMac = protocol::arg::kMachine;
    static inline const QString kTimes = QStringLiteral("限制时段");

    OperatorRecord() = default;
    // The fields in the order a new record lists them; an empty value means
    // the field is absent.
    OperatorRecord(std::initializer_list<OperatorField> fields) : m_fields(fields) {}

    // Sets a field; a new one goes after the others.
    OperatorRecord& set(const QString& name, const QString& value);
    const QList<OperatorField>& fields() const { return m_fields; }

    // The record of a new operator: one element per non-empty field, in
    // order, one per line (CR LF), without a line end after the last.
    QString text() const;

    // The stored record with these fields set, element by top-level element:
    // an element of a field's name gets the field's value (or goes when the
    // value is empty), non-empty fields the record lacks follow in order, and
    // every other element stays as it stands, nested ones included (a field's
    // name inside another element is not the field). The elements are joined
    // by CR LF; text between them goes. A record without elements gives
    // text(). The record must be well-formed (one the tree can rebuild).
    QString mergedInto(const QString& record) const;

    // The value of the record's top-level element of that name, "" when it
    // has none: what an editor shows and what mergedInto replaces.
    static QString fieldValue(const QString& record, const QString& name);

private:
    QList<OperatorField> m_fields;
};

// A password the login digest can prove: at most kMaxPasswordLength (128)
// characters, and no "<" or ">" that would break the record's text.
bool IsAcceptablePassword(const QString& password);

// What the editors tell when a user ID or a password is refused.
inline const QString kBadUserIdText = QStringLiteral("用户名不能含有空格、“<”、“>”或“/”！");
inline const QString kBadPasswordText = QStringLiteral("密码不能超过128个字符，也不能含有“<”或“>”！");

}  // namespace tavo::auth
