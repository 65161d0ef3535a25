// Shop-front rental units (ShopUnitRecord): one record per unit in item
// 铺面房基本信息 of the shop-unit database, keyed by the unit name, and at most
// one photo per unit in the file store. The set-up window writes 铺面名,
// 楼层号, 面积, 电话号码, 网络端口, 说明 and 照片; SetPmft writes 房态; every
// operation here carries the other tags through unchanged. No messages:
// callers judge the results.
#pragma once

#include "client/common/rules/SettledWrite.h"
#include "client/core/ProtocolApi.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace hostra {

inline const QString kShopUnitItem = QStringLiteral("铺面房基本信息");
inline const QString kShopUnitNameTag = QStringLiteral("铺面名");
inline const QString kShopPhotoTag = QStringLiteral("照片");
inline const QString kShopStatusTag = QStringLiteral("房态");
// A unit list loads at most this many units.
inline constexpr int kMaxShopUnits = 1000;

// The parameter texts PmxxLj followed by Pmjbxx.
QString ShopUnitDatabase();
// The photos' folder in the file store: the parameter text PmxxLj.
QString ShopPhotoFolder();

// A unit name (the window trims it first) may serve as a record key: a tag
// name (no "<", ">", "/" or blank).
bool IsShopUnitName(const QString& name);
// The area as an add stores it: a number with one decimal ("#0.0"), any
// other text unchanged.
QString FormatShopArea(const QString& typed);
// The name a unit's photo is stored under (and kept in 照片): the unit, "_"
// and the bare name of the local file, made a safe file name, so that photos
// of different units never share a stored file. "" for a path without a
// file name.
QString ShopPhotoName(const QString& unit, const QString& localPath);

// The unit's record; "" when it is missing or cannot be read. Creates the
// database and the item when they are missing.
QString GetPmjbxx(ProtocolApi& api, const QString& unit);
// Writes the whole record, settled as every write is (SettledWrite.h):
// before is the record the change was made on, when it was read. 0 when
// saved; 1 when not (another desk's change found meanwhile is never written
// over); kWriteUnconfirmed (RecordRows.h) when it could not be settled, the
// write kept in `unconfirmed` when given; -1, nothing sent, for a name that
// cannot be a key.
// The scope of what the shop unit window could not settle (WriteKeeper.h).
WriteScope ShopUnitScope();

int SetPmjbxx(ProtocolApi& api, const QString& unit, const QString& record,
              const std::optional<QString>& before = std::nullopt, UnconfirmedWrites* unconfirmed = nullptr);
// Sets the unit's 房态 and writes the record over the one read (SetPmjbxx):
// its code. Non-zero, with nothing written, when the unit is missing, empty
// or cannot be read.
int SetPmft(ProtocolApi& api, const QString& unit, const QString& status);

struct ShopUnitRow {
    QString name;
    QString record;
};
// The units of the item, read in one request, the first kMaxShopUnits in
// stored order, whatever text their records hold (a unit named ERROR is a
// unit). Creates the database and the item when they are missing; nothing
// when the read fails, and then answered (when given) is false.
QList<ShopUnitRow> LoadShopUnits(ProtocolApi& api, bool* answered = nullptr);

// The tags a change of a unit sets from the set-up window's boxes, in order.
const QStringList& ShopUnitFieldTags();

// Where the window's boxes started from, for a change: the unit they were
// loaded with and each box's text then (in ShopUnitFieldTags order); after a
// save of that unit from the window, the text each box held at that save.
struct ShopUnitStart {
    QString unit;
    QStringList texts;
};

// The record a change of `unit` writes over the record as stored: each box
// (`texts`, in ShopUnitFieldTags order) that holds text other than its own
// starting text (blanks at either end aside) sets its tag, made safe; every other tag stays as stored.
// An empty box changes nothing (a change never clears a field), and a box
// left as it started is no change of the clerk's, whatever the list or the
// store shows meanwhile: another desk's change of that field stands. Boxes
// that did not start from this unit (none loaded, or another unit's) count
// as changed wherever they hold text.
QString ShopUnitChange(const QString& stored, const QString& unit, const QStringList& texts,
                       const ShopUnitStart& start);

// What a unit list shows in the column of that caption: the tag's value, or
// for a caption ending in "数" its number as "#0".
QString ShopGridCell(const QString& caption, const QString& record);

}  // namespace hostra
