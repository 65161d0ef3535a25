#include "client/common/ui/LoadParaList.h"

#include "client/common/rules/CategoryRules.h"

#include <QComboBox>
#include <QListWidget>
#include <QPointer>

namespace hostra {

bool load_ParaList(ProtocolApi& api, QComboBox* list, const QString& database, const QString& category)
{
    if (!list || list->count() > 0)
        return true;
    const QPointer<QComboBox> kept(list);
    bool answered = false;
    const QStringList entries = ParaListEntries(api, database, category, &answered);
    // The read lets events run: the list may be gone.
    if (kept)
        kept->addItems(entries);
    return answered;
}

bool load_ParaList(ProtocolApi& api, QListWidget* list, const QString& database, const QString& category)
{
    if (!list || list->count() > 0)
        return true;
    const QPointer<QListWidget> kept(list);
    bool answered = false;
    const QStringList entries = ParaListEntries(api, database, category, &answered);
    // The read lets events run: the list may be gone.
    if (kept)
        kept->addItems(entries);
    return answered;
}

bool load_ParaList(QComboBox* list, const QString& database, const QString& category)
{
    return load_ParaList(Protocol(), list, database, category);
}

bool load_ParaList(QListWidget* list, const QString& database, const QString& category)
{
    return load_ParaList(Protocol(), list, database, category);
}

}  // namespace hostra
