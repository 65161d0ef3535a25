// The rules of the register windows that run without a window: where a
// register's entries and archives live, what a key may be, which entry may be
// deleted, how a new entry finds a key the server does not hold, and the
// required fields of an add.
#pragma once

#include "client/core/ClockService.h"
#include "client/core/ProtocolApi.h"
#include "client/registers/rules/RegisterMember.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace hostra {

// The wait between two tries of a key the server already holds.
inline constexpr int kRegisterKeyWaitMs = 500;
// The message for a number that is not a register key, and its title.
inline const QString kBadKeyMessage = QStringLiteral("编号格式错误");
inline const QString kMissingTitle = QStringLiteral("缺少参数");

// The register's database: its folder text followed by its file text.
QString RegisterDatabase(const RegisterMember& member);
// The archive the entry moves into: the folder text, "yy\yyMM.RVL" of the
// key. "" for a key that is not a register key.
QString RegisterArchiveOfKey(const RegisterMember& member, const QString& key);
// The archives the history query searches: the folder text, "yy\yyMM.rvl"
// of every month from the start's month to the end's, ascending, each once.
QStringList RegisterHistoryDatabases(const RegisterMember& member, const QDate& start, const QDate& end);

// A register key: exactly 12 digits (the stamp "yyMMddHHmmss").
bool IsRegisterKey(const QString& key);
// A fresh key from the client's clock.
QString RegisterStamp(const ClockService& clock);

// The delete rule. Only the newest entry (the greatest key, wherever the
// grid shows it) may go, only on the day it was added (the key's first six
// digits against today) and only by the operator (and unit) that entered it.
enum class DeleteVerdict {
    Ignore,    // the selected row is not the newest entry: nothing, no message
    BadKey,    // the newest entry's key is no register key
    NotToday,  // added on another day
    NotOwn,    // entered by another person or unit
    Allow,
};
// rows: the grid's data rows (cells in column order); selected: an index
// into rows (-1 for none).
DeleteVerdict JudgeDelete(const RegisterMember& member, const QList<QStringList>& rows, int selected,
                          const QDate& today, const QString& operatorName, const QString& dept);

// The first required field that fails, in the member's order: its message,
// or "" when every required field is there. cells: the entry in column order.
QString MissingFieldMessage(const RegisterMember& member, const QStringList& cells);

// Finding a key the server does not hold. A candidate that the grid lists
// (or an empty one) is replaced by a fresh stamp after wait(500 ms); so is
// one the server holds. Only a Missing answer makes a key free: a failed read
// ends the search, so that a time-out never lets a new entry replace a stored
// one.
struct FreeKey {
    bool found = false;  // false: a read failed; nothing may be written
    QString key;
};
FreeKey FindFreeKey(ProtocolApi& api, const QString& database, const QString& item, const QString& candidate,
                    const QStringList& listedKeys, const ClockService& clock, const std::function<void(int ms)>& wait);

// A photo name a register stores and transfers: a bare ".jpg" or ".jpeg"
// file name (any letter case) without "\", "/", ":" or "..".
bool IsRegisterPhotoName(const QString& name);

}  // namespace hostra
