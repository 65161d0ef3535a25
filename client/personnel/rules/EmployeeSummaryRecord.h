// The short copy of an employee that the staff summary database keeps for
// lists, look-ups and attendance: sixteen tags of the detail record, each
// copied verbatim, in a fixed order (兼职部门 before 兼职职务, unlike the
// detail record), empty ones left out.
#pragma once

#include "client/personnel/rules/EmployeeRecord.h"
#include "client/personnel/rules/EmployeeSubTable.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace hostra {

class EmployeeSummaryRecord {
public:
    // 编号, 工号, 姓名, 所在部门, 职务, 兼职部门1, 兼职职务1, 兼职部门2,
    // 兼职职务2, 性别, 联系电话, 照片, 考勤时段, 识别卡号, 生日, 状态.
    static const QStringList& Tags();

    // From a detail record's text: each tag from its top-level element, as
    // it stands there (考勤时段 with its rows byte for byte).
    static EmployeeSummaryRecord FromDetailText(const QString& detail);
    static EmployeeSummaryRecord FromDetail(const EmployeeRecord& detail);
    // A stored summary record, read the same way.
    static EmployeeSummaryRecord Parse(const QString& stored) { return FromDetailText(stored); }

    // "" when absent.
    QString field(const QString& tag) const;
    // The 考勤时段 rows, up to the first missing number.
    QList<EmployeeRow> shiftRows() const;

    // The elements present, in tag order, separated by CR LF.
    QString toText() const;

private:
    QList<TaggedElement> m_fields;
};

}  // namespace hostra
