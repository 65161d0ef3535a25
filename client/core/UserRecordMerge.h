// The account editor's change to an operator's record: its five fields set
// into the record as loaded, so fields only the server's user editor keeps
// (MAC地址, 限制时段, …) survive a change made at the client.
#pragma once

#include <QString>

namespace hostra {

// What the account editor edits of an operator's record.
struct UserFields {
    QString name;      // 姓名
    QString dept;      // 部门
    QString password;  // 密码
    QString rights;    // 岗位码
    QString ip;        // IP地址
};

// The record with 姓名, 部门, 密码, 岗位码 and IP地址 set from the fields (an
// empty field removes its element) and every other element kept. From an
// empty record this builds a new operator's record in that order.
QString MergeUserRecord(const QString& record, const UserFields& fields);

}  // namespace hostra
