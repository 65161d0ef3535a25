// The operator rights the account editor offers, and the conversion between
// a rights text (岗位码: one caption per line, each ended by CR LF) and the
// list's selection.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace hostra {

// The 55 entries in list order: a group caption without leading blank, its
// function captions with one (" 住客查询" stands twice).
const QStringList& PrivListEntries();

// Per entry: selected when the rights text holds the caption without its
// leading blanks immediately followed by CR LF.
QList<bool> SelectionFromRights(const QString& rights);

// The selected entries in list order, each as listed followed by CR LF, then
// the lines of the operator's former rights text that are no list entry
// (rights granted elsewhere, such as "日期调整"), so editing here never drops them.
QString RightsFromSelection(const QList<bool>& selected, const QString& formerRights);

}  // namespace hostra
