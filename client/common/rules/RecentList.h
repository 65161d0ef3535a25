// The operator's recent-access lists: per window, the records the operator
// opened last, kept in the operator's own database.
#pragma once

#include "client/core/ProtocolApi.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace hostra {

// The operator's recent-access database and its item; the full name is made
// one plain folder name (SafeFileName), which ordinary names already are.
QString RecentListDatabase(const QString& userName);
inline const QString kRecentListItem = QStringLiteral("最近访问记录");
inline constexpr int kRecentListMax = 50;

// Writes the list's rows (row 0 the captions; each row the name, then the
// key) 1..50, down to the first row whose key is empty, as one record keyed
// by the list name: one element per row, named by the name and holding the
// key. Writes nothing when a name cannot be a tag (empty, "<", ">", "/" or a
// blank). The write's result is not reported.
void SaveRecentList(ProtocolApi& api, const LoginState& login, const QList<QStringList>& rows,
                    const QString& listName);

}  // namespace hostra
