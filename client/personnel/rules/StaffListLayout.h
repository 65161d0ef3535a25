// The staff list's columns and rows: five fixed titles, then the titles of
// the category 员工清单标题定义 (or ten default ones); each row the row
// number and the employee's top-level tags named by the titles.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace hostra {

inline const QString kStaffListTitleCategory = QStringLiteral("员工清单标题定义");

// 序号, 编号, 工号, 姓名, 所在部门, then the category's titles; without any,
// 职务, 性别, 联系电话, 备注说明, 照片, 兼职部门1, 兼职职务1, 兼职部门2,
// 兼职职务2, 状态.
QStringList StaffListTitles(const QStringList& categoryTitles);

// One row: the number "#000" under the first title, then per further title
// the record's top-level element of that name, trimmed of blanks ("" when
// absent, and every cell of an empty record).
QStringList StaffListRow(const QStringList& titles, int number, const QString& record);

// The rows grouped by the column's value (trimmed) in the order of the
// entries (trimmed): the rows of the first entry first, in their previous
// order, then those of the next; rows of no entry stay last in their order.
QList<QStringList> GroupRowsInOrder(const QList<QStringList>& rows, int col, const QStringList& order);

}  // namespace hostra
