#include "client/common/ui/LoadParaList.h"

#include "client/common/rules/CategoryRules.h"

#include <QComboBox>
#include <QListWidget>

namespace hostra {

void load_ParaList(ProtocolApi& api, QComboBox* list, const QString& database, const QString& category)
{
    if (list && list->count() == 0)
        list->addItems(ParaListEntries(api, database, category));
}

void load_ParaList(ProtocolApi& api, QListWidget* list, const QString& database, const QString& category)
{
    if (list && list->count() == 0)
        list->addItems(ParaListEntries(api, database, category));
}

void load_ParaList(QComboBox* list, const QString& database, const QString& category)
{
    load_ParaList(Protocol(), list, database, category);
}

void load_ParaList(QListWidget* list, const QString& database, const QString& category)
{
    load_ParaList(Protocol(), list, database, category);
}

}  // namespace hostra
