// Category lists (client/common/rules/CategoryRules.h) into list and combo
// boxes, without a window: load_ParaList fills a box from a category.
#pragma once

#include "client/core/ProtocolApi.h"

#include <QString>

class QComboBox;
class QListWidget;

namespace hostra {

// Adds the entries' 内容 (ParaListEntries) to a list that is still empty; a
// list that holds items is left alone. False when the read was refused or its
// reply lost: the list is then empty without the category being so. A window
// that only offers the entries may ignore it; one that acts on them may not.
bool load_ParaList(ProtocolApi& api, QComboBox* list, const QString& database, const QString& category);
bool load_ParaList(ProtocolApi& api, QListWidget* list, const QString& database, const QString& category);
bool load_ParaList(QComboBox* list, const QString& database, const QString& category);
bool load_ParaList(QListWidget* list, const QString& database, const QString& category);

}  // namespace hostra
