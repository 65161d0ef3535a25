// Each operator's choice of what the room-status board's colour-block table
// shows: the statuses (legend slots), floors and room types, by position.
// Kept in Personal.rvl, in a folder named after the operator inside the
// common-data folder, item 房间状态个性设定, records 显示房态, 显示楼层 and
// 显示房型, each tagged "00", "01", … with "1" (shown) or "0".
#pragma once

#include "client/core/ProtocolApi.h"

#include <QList>
#include <QString>

namespace hostra {

inline const QString kBoardSettingsItem = QStringLiteral("房间状态个性设定");

// The settings database of that operator: XtsjLj, the operator's name made a
// single safe folder name (SafeFileName), then "\Personal.rvl". "" when the
// name leaves nothing usable (no operator).
QString PersonalSettingsDatabase(const QString& userName);

struct BoardSettings {
    QList<bool> statuses;
    QList<bool> floors;
    QList<bool> types;
    // False when a record's read got no answer: the flags then say nothing
    // of the stored choices, which must not be written over with them.
    bool read = true;
};

// The flags as one record: tag n formatted "00" holds "1" or "0".
QString BuildSettingFlags(const QList<bool>& flags);
// count flags from a record; a missing tag, or one not above 0, is false.
QList<bool> ParseSettingFlags(const QString& record, int count);

// Reads the three records (nothing is created; whatever is not there, or
// cannot be read, reads as not shown; read tells the latter).
BoardSettings LoadBoardSettings(ProtocolApi& api, const QString& database, int statuses, int floors, int types);
// Creates the database and the item when missing, then writes the three
// records, each settled as every write is (WriteSettled); nothing is told.
void SaveBoardSettings(ProtocolApi& api, const QString& database, const BoardSettings& settings);
// Told when the stored choices could not be read: the board shows none of
// them and keeps the stored ones when it closes.
inline const QString kBoardSettingsUnread =
    QStringLiteral("房态显示设定读取失败，本次的显示选择关闭时不保存！");

}  // namespace hostra
