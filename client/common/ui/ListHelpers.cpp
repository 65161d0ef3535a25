/*
 * Adds entries to list and combo boxes without duplicates, by scanning what the box already holds,
 * and limits the height of a combo's drop-down.
 */
#include "client/common/ui/ListHelpers.h"

#include "shared/text/TextUtil.h"

#include <QComboBox>
#include <QListWidget>

namespace hostra {

void AddListUnique(QListWidget* list, const QString& text)
{
    // The trimmed text is both compared and stored, so " ab " is not added beside "ab"; case
    // counts, so "AB" is.
    const QString entry = tavo::TrimSpaces(text);
    if (!list || entry.isEmpty())
        return;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == entry)
            return;
    list->addItem(entry);
}

void AddListUnique(QComboBox* combo, const QString& text)
{
    const QString entry = tavo::TrimSpaces(text);
    if (!combo || entry.isEmpty())
        return;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i) == entry)
            return;
    combo->addItem(entry);
}

void SetComboDropHeight(QWidget* window, QComboBox* combo)
{
    Q_UNUSED(window);
    // A longer list scrolls.
    if (combo)
        combo->setMaxVisibleItems(15);
}

}  // namespace hostra
