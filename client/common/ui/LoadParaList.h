// Category lists (client/common/rules/CategoryRules.h) into list and combo
// boxes, without a window: load_ParaList fills a box from a category.
#pragma once

#include "client/core/ProtocolApi.h"

#include <QString>

#include <functional>

class QComboBox;
class QListWidget;
class QWidget;

namespace hostra {

// Adds the entries' 内容 (ParaListEntries) to a list that is still empty; a
// list that holds items is left alone. False when the read was refused or its
// reply lost: the list is then empty without the category being so. A window
// that only offers the entries may ignore it; one that acts on them may not.
bool load_ParaList(ProtocolApi& api, QComboBox* list, const QString& database, const QString& category);
bool load_ParaList(ProtocolApi& api, QListWidget* list, const QString& database, const QString& category);
bool load_ParaList(QComboBox* list, const QString& database, const QString& category);
bool load_ParaList(QListWidget* list, const QString& database, const QString& category);

// A list whose loading read got no answer, read once more before the window
// acts on it; `read` holds whether it was answered. While it still is not,
// the owner is told `unreadMessage` (title "错误") and false returned. `busy`
// marks the window busy during the read.
bool ReadParaListAgain(ProtocolApi& api, QComboBox* list, const QString& database, const QString& category,
                       bool& read, const QString& unreadMessage, QWidget* owner,
                       const std::function<void(bool)>& busy);

}  // namespace hostra
