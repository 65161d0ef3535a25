// Whether an attendance card (or mark) code is used already: a code equal
// to any employee's 编号 or 识别卡号, in any department, is taken. Both
// personnel editors check a code before they register it.
#pragma once

#include "client/core/ProtocolApi.h"

#include <QString>

namespace hostra {

struct CardUse {
    bool inUse = false;
    // A department list, a search or the holder's record could not be read:
    // whether the code is used is not known.
    bool unread = false;
    QString department;  // the holder's 所在部门
    QString name;        // the holder's 姓名
};

// The field search: 编号 or 识别卡号 equal to the code, line for line as the
// server takes it.
QString CardCheckCondition(const QString& code);

// Searches the summary records of the current departments (the summary
// database's items, in the server's order) and stops at the first that
// matches. A code that is not all digits is never searched (not in use).
// A read that fails ends the search with unread set.
CardUse CheckCardInUse(ProtocolApi& api, const QString& code);

// "部门:<所在部门> 的员工:<姓名> 已经包含或使用了这一张卡或标志!"
QString CardInUseMessage(const CardUse& use);
inline const QString kCardInUseTitle = QStringLiteral("重复定义");

}  // namespace hostra
