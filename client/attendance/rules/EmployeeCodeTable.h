// The terminal's employee table: the five fields of up to 1000 employees,
// read once from the staff summary database, so a swipe is answered without
// asking the server who it is. A code finds the first entry whose card code
// or number it is; numbers also match numerically ("007" finds 7), but only
// between texts made of digits alone, so "000" never finds an employee whose
// number is no number.
#pragma once

#include "client/common/rules/ReadChecked.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace hostra {

class ProtocolApi;

inline const QString kModeCardReader = QStringLiteral("磁卡刷卡");
inline const QString kModeKeyboard = QStringLiteral("键盘操作");
inline const QString kModeMouse = QStringLiteral("鼠标操作");
inline const QString kModeQueued = QStringLiteral("快速缓冲");
inline const QString kModeCardCode = QStringLiteral("刷卡模式");

struct EmployeeCode {
    QString department;  // 所在部门
    QString name;        // 姓名
    QString number;      // 编号
    QString card;        // 识别卡号
    QString jobTitle;    // 职务
};

// What an identification gives the terminal; all empty when nobody matched.
struct EmployeeMatch {
    QString name;
    QString mode;  // "刷卡模式" when the card code matched and differs from the number
    QString department;
    QString number;
    QString jobTitle;
    // Nobody matched, and the table lacks departments that could not be
    // read: the code may be an employee's all the same.
    bool unread = false;
    bool found() const { return !number.isEmpty() || !name.isEmpty() || !department.isEmpty(); }
};

// Equal texts, or two texts of digits alone with the same value ("0042" and
// "42"; no length limit, no floating point).
bool SameEmployeeNumber(const QString& code, const QString& number);

class EmployeeCodeTable {
public:
    static constexpr int kCapacity = 1000;
    static constexpr int kPerDepartment = 500;

    // Filled once a build found at least one employee.
    bool isFilled() const { return !m_entries.isEmpty() && !m_entries.first().department.isEmpty(); }
    // The last build read the department list and every item.
    bool complete() const { return m_complete; }
    int count() const { return int(m_entries.size()); }
    const QList<EmployeeCode>& entries() const { return m_entries; }

    // Reads each department item of the summary database whole, in the
    // order given (a missing item counts as empty; one that cannot be read
    // too, and leaves the table incomplete), at most kPerDepartment records
    // each, up to kCapacity in all. An entry's department is the record's
    // 所在部门, or the item it was found in when the record has none. True
    // when employees were left out because the table was full.
    bool Build(ProtocolApi& api, const QStringList& departments, const QString& database);
    // The same over a department list that may not have been read (then
    // the table is incomplete).
    bool Build(ProtocolApi& api, const CheckedList& departments, const QString& database);

    // The first entry the code matches; an entry without a department ends
    // the search.
    EmployeeMatch Find(const QString& code) const;

private:
    QList<EmployeeCode> m_entries;
    bool m_complete = true;
};

// The identification of the terminal: the table is built first when it is
// empty (from the departments and summary database given); then the code is
// looked up in memory. A table whose last build could not read everything
// is built again when the code finds nobody, and the match says so (unread)
// when it still finds nobody and still could not. overflowed (when given)
// tells whether a build of this scan left employees out.
EmployeeMatch ScanByCode(ProtocolApi& api, EmployeeCodeTable& table, const QString& code,
                         const QStringList& departments, const QString& database, bool* overflowed = nullptr);
// The same with the department list read whenever the table is built.
EmployeeMatch ScanByCode(ProtocolApi& api, EmployeeCodeTable& table, const QString& code,
                         const std::function<CheckedList()>& departments, const QString& database,
                         bool* overflowed = nullptr);
// The same over the staff summary database and its department list.
EmployeeMatch ScanIDByCode(ProtocolApi& api, EmployeeCodeTable& table, const QString& code,
                           bool* overflowed = nullptr);

}  // namespace hostra
