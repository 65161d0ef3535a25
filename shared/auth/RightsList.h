// The rights vocabulary: the captions the account editor offers, in list
// order. A rights string (岗位码) holds the granted captions, one per line.
#pragma once

#include <QStringList>

namespace tavo {

// The 55 entries in list order: a group caption without leading blank, its
// function captions with one (" 住客查询" stands twice).
const QStringList& PrivListEntries();

}  // namespace tavo
