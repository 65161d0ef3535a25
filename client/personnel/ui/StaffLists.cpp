/*
 * Fills a combo box or a list widget with departments or staff names read through StaffDirectory.
 * Three helpers tell the two widget kinds apart by cast and do nothing for another kind. Each load
 * takes a QPointer to its target before the read and appends only if the widget still exists
 * afterwards. The overloads without an api run the same load on Protocol().
 */
#include "client/personnel/ui/StaffLists.h"

#include "client/personnel/rules/StaffDirectory.h"

#include <QComboBox>
#include <QListWidget>
#include <QPointer>

namespace hostra {

namespace {

QStringList Entries(QWidget* list)
{
    QStringList entries;
    if (auto* combo = qobject_cast<QComboBox*>(list)) {
        for (int i = 0; i < combo->count(); ++i)
            entries.append(combo->itemText(i));
    } else if (auto* widget = qobject_cast<QListWidget*>(list)) {
        for (int i = 0; i < widget->count(); ++i)
            entries.append(widget->item(i)->text());
    }
    return entries;
}

void Append(QWidget* list, const QStringList& entries)
{
    if (auto* combo = qobject_cast<QComboBox*>(list))
        combo->addItems(entries);
    else if (auto* widget = qobject_cast<QListWidget*>(list))
        widget->addItems(entries);
}

void Empty(QWidget* list)
{
    if (auto* combo = qobject_cast<QComboBox*>(list))
        combo->clear();
    else if (auto* widget = qobject_cast<QListWidget*>(list))
        widget->clear();
}

}  // namespace

void LoadBmToList(ProtocolApi& api, QWidget* list)
{
    // The reads let events run: the list may be gone when they end.
    const QPointer<QWidget> target(list);
    const QStringList departments = StaffDirectory(api).departments();
    if (target)
        Append(target, departments);
}

void LoadBmToList(QWidget* list)
{
    LoadBmToList(Protocol(), list);
}

void LoadYglstByBm(ProtocolApi& api, const QString& department, QWidget* departmentList, QWidget* nameList)
{
    if (department.isEmpty())
        return;
    const QPointer<QWidget> target(nameList);
    Empty(nameList);
    // The department entries are copied into strings before staffNames() runs, so the department
    // list is not touched after the read and only the name list needs a guard. The old names are
    // gone by then: a read that returns nothing leaves the list empty.
    const QStringList names = StaffDirectory(api).staffNames(department, Entries(departmentList));
    if (target)
        Append(target, names);
}

void LoadYglstByBm(const QString& department, QWidget* departmentList, QWidget* nameList)
{
    LoadYglstByBm(Protocol(), department, departmentList, nameList);
}

}  // namespace hostra
