/*
 * Keeps a read-only combo box in step with a log's newest lines, using the log's running total of
 * added lines to tell how many of them are new.
 */
#include "server/ui/StatusList.h"

#include <QAbstractItemModel>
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

// With 501 lines shown and the total gone from 501 to 504, fresh and drop are both 3: the first
// three rows go and the last three kept lines are appended.
void StatusList::showLines(const QStringList& kept, quint64 added)
{
    if (added == m_added)
        return;
    const qsizetype fresh = added > m_added && added - m_added < quint64(kept.size()) ? qsizetype(added - m_added)
                                                                                      : kept.size();
    // What is shown now is the log's list before the fresh lines came.
    const qsizetype drop = count() + fresh - kept.size();
    // Rebuild from scratch when no shown line can be reused, as after a total that went backwards,
    // or when the row count does not fit the log's list.
    if (fresh == kept.size() || drop < 0 || drop > count()) {
        clear();
        addItems(kept);
    } else {
        if (drop > 0)
            model()->removeRows(0, int(drop));
        addItems(kept.mid(kept.size() - fresh));
    }
    m_added = added;
    setEditText(kept.isEmpty() ? QString() : kept.last());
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
