// Editing the parameter list of the call-accounting window: the setting lines
// of Accnt.Cfg as read, where lines are inserted, changed and deleted for the
// rest of the run. A change acts on the settings at once; nothing is written
// back to the file.
#pragma once

#include "client/telephony/rules/AccntConfig.h"

#include <QString>
#include <QStringList>

namespace hostra {

// Whether a list line is a setting of that key: the key, then "=" at once
// (so HOTEL does not find a HOTELFILE line).
bool IsLineOfKey(const QString& line, const QString& key);

// Where an inserted line goes.
struct ConfigLineInsert {
    enum class Kind { None, Replace, Append };
    Kind kind = Kind::None;
    int index = -1;  // Replace: the list line replaced
    QString line;    // the line as ParseAccntLine left it
};

// Applies the typed line (ParseAccntLine) and tells where it goes in the
// list: nowhere when its key was not taken; for DISCOUNT, HALFFEE and
// HALFDEF appended unless the list already holds the same line or ten lines
// of that key; for any other key in place of the key's first line, else
// appended.
ConfigLineInsert InsertConfigLine(AccntConfig& config, const QStringList& lines, const QString& typed);

// Undoes what a deleted list line set, where that can be undone: the
// DISCOUNT and HALFFEE entries equal to its value (trailing blanks aside) and
// the HALFDEF entries equal to its number are freed. Other settings keep
// their values.
void DeleteConfigLine(AccntConfig& config, const QString& line);

}  // namespace hostra
