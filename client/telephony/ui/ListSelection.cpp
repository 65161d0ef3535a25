/*
 * Converts a list widget's selection to a string and back.
 */
#include "client/telephony/ui/ListSelection.h"

#include <QListWidget>

namespace hostra {

void SetListSelection(const QString& selection, QListWidget* list)
{
    if (!list)
        return;
    // The size test comes first, so a short text is not read past its end: "101" on five entries
    // selects 0 and 2.
    for (int n = 0; n < list->count(); ++n)
        list->item(n)->setSelected(n < selection.size() && selection.at(n) == QLatin1Char('1'));
}

QString GetListSelection(const QListWidget* list)
{
    QString selection;
    if (!list)
        return selection;
    for (int n = 0; n < list->count(); ++n)
        selection += list->item(n)->isSelected() ? QLatin1Char('1') : QLatin1Char('0');
    return selection;
}

}  // namespace hostra
