#include "server/ui/StatusList.h"

#include "server/ui/TraceRules.h"

#include <QLineEdit>

namespace tavo {

StatusList::StatusList(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    lineEdit()->setReadOnly(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(20);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(20);
}

void StatusList::addLine(const QString& line)
{
    if (count() >= kStatusListLines)
        removeItem(0);
    addItem(line);
    setEditText(line);
}

QStringList StatusList::lines() const
{
    QStringList result;
    result.reserve(count());
    for (int i = 0; i < count(); ++i)
        result.append(itemText(i));
    return result;
}

QString StatusList::latest() const
{
    return currentText();
}

}  // namespace tavo
