/*
 * Lays out the staff list: StaffListTitles fixes the columns, StaffListRow fills one row by
 * looking up each title in the record, and GroupRowsInOrder rearranges finished rows.
 */
#include "client/personnel/rules/StaffListLayout.h"

#include "client/personnel/rules/TopLevelElements.h"
#include "shared/text/TextUtil.h"

namespace hostra {

QStringList StaffListTitles(const QStringList& categoryTitles)
{
    QStringList titles{QStringLiteral("序号"), QStringLiteral("编号"), QStringLiteral("工号"), QStringLiteral("姓名"),
                       QStringLiteral("所在部门")};
    if (!categoryTitles.isEmpty())
        return titles + categoryTitles;
    return titles + QStringList{QStringLiteral("职务"),      QStringLiteral("性别"),      QStringLiteral("联系电话"),
                                QStringLiteral("备注说明"),  QStringLiteral("照片"),      QStringLiteral("兼职部门1"),
                                QStringLiteral("兼职职务1"), QStringLiteral("兼职部门2"), QStringLiteral("兼职职务2"),
                                QStringLiteral("状态")};
}

QStringList StaffListRow(const QStringList& titles, int number, const QString& record)
{
    QStringList cells;
    cells.reserve(titles.size());
    // Three digits are a minimum width: 7 gives "007", 1000 stays "1000".
    cells.append(QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0')));
    const QList<TaggedElement> elements = TopLevelElements(record);
    // Starts at 1 because the row number already fills column 0; a title without an element still
    // adds a cell, which keeps the cells in line with the titles.
    for (qsizetype c = 1; c < titles.size(); ++c) {
        QString value;
        for (const TaggedElement& element : elements) {
            if (element.name == titles.at(c)) {
                value = tavo::TrimBlanks(element.value);
                break;
            }
        }
        cells.append(value);
    }
    return cells;
}

QList<QStringList> GroupRowsInOrder(const QList<QStringList>& rows, int col, const QStringList& order)
{
    QList<QStringList> grouped;
    grouped.reserve(rows.size());
    // Marks rows already placed, so an entry that occurs twice in the order does not repeat its
    // rows. Rows with B, A, C, A and the order A, B come out as A, A, B, C.
    QList<bool> taken(rows.size(), false);
    for (const QString& entry : order) {
        const QString wanted = tavo::TrimBlanks(entry);
        for (qsizetype r = 0; r < rows.size(); ++r) {
            // value() gives "" for a column the row does not have, so short rows group under a
            // blank entry or stay last.
            if (!taken.at(r) && tavo::TrimBlanks(rows.at(r).value(col)) == wanted) {
                grouped.append(rows.at(r));
                taken[r] = true;
            }
        }
    }
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (!taken.at(r))
            grouped.append(rows.at(r));
    }
    return grouped;
}

}  // namespace hostra
