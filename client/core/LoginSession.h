// The logged-in operator, read by every window after the login: the login
// name, the full name, the rights string and the department. Empty until the
// first successful login; a later login overwrites it, a refused one leaves it.
#pragma once

#include <QString>

namespace hostra {

struct LoginSession {
    QString loginName;  // as chosen or typed in the login window
    QString userName;   // 姓名 of the operator's record
    QString rights;     // 岗位码, spaces at both ends removed
    QString dept;       // 部门

    // A right is granted when its word occurs anywhere in the rights string.
    bool hasRight(const QString& word) const { return !word.isEmpty() && rights.contains(word); }
    bool loggedIn() const { return !loginName.isEmpty(); }

    // Fills the session from the operator's record (the value of 操作员定义).
    void fill(const QString& loginName, const QString& userRecord);
};

// The program's session.
LoginSession& CurrentSession();

}  // namespace hostra
