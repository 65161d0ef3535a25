// Supply information (SupplyInfoRecord): short records of what a merchant
// offers, numbered by the minute they were entered ("yyMMddHHmm") and kept
// in the database of that number's month. Adding never replaces an entry:
// a number already in use moves the entry on to the next free minute.
#pragma once

#include "client/common/rules/SettledWrite.h"
#include "client/core/ProtocolApi.h"
#include "client/partners/rules/KeptAdd.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace hostra::partners {

inline const QString kSupplyInfoItem = QStringLiteral("供应信息记录");
// The record key of the operator's list in 最近访问记录.RVL.
inline const QString kSupplyInfoRecentKey = QStringLiteral("供应信息管理的最近访问记录");
inline const QString kSupplyInfoNumberTag = QStringLiteral("供应信息编号");
inline const QString kSupplyInfoDateTag = QStringLiteral("建立日期");
inline const QString kSupplyInfoOperatorTag = QStringLiteral("操作员");
// Entry numbers are ten digits.
inline constexpr int kSupplyInfoNumberLength = 10;

// The tags of a record, in the order a new record holds them.
const QStringList& SupplyInfoTags();

// The database of the day's month: GyxxDbLj & "yy" & "\" & "yyMM" & ".rvl".
QString GetSupplyInfoDbName(const QDate& day);
// The database of an entry number: GyxxDbLj & its first 2 digits & "\" & its
// first 4 & ".RVL"; "" for anything but a number of ten digits, so no name
// is ever built from other text.
QString SupplyInfoDatabase(const QString& number);
// Exactly ten ASCII digits.
bool IsSupplyInfoNumber(const QString& number);
// The number of that minute.
QString SupplyInfoNumber(const QDateTime& at);

// The databases a query from first to last searches, one per month, in
// order; none when first lies after last.
QStringList SupplyInfoQueryDatabases(const QDate& first, const QDate& last);

// The card's fields by tag.
using SupplyInfoFields = QHash<QString, QString>;

// The value to store: the stored text as read (whatever text it holds; "" for
// a record not there), each of the tags set in order to its field with "<"
// and ">" made harmless; an
// empty field removes its element, a new one is appended. 建立日期 is
// written "yyyy-MM-dd" when it reads as a date.
QString BuildSupplyInfoRecord(const QString& stored, const SupplyInfoFields& fields);

struct SupplyInfoSave {
    enum class Outcome {
        Saved,      // key holds the number stored under
        Failed,     // refused twice, or nothing known of the stored entry: "记录保存失败！"
        BadNumber,  // not ten digits: "编号格式错误"
        NumberInUse,  // an edited number names another entry: "编号已经存在，不能保存"
        Unconfirmed,  // not known whether it went through (SaveUnconfirmedText): kept, settled at the next save
    };
    Outcome outcome = Outcome::Failed;
    QString key;
    // Another entry an earlier save left unconfirmed, settled by this one
    // (told to the clerk: stored, or to be entered again).
    std::optional<EarlierAdd> earlier;
};

// How supply information adds are judged and named (KeptAdd.h): 名称 names
// one; the number, the date and the operator are the card's own.
const AddKind& SupplyInfoAddKind();

// The scope of what the supply information card could not settle
// (WriteKeeper.h). Every such card of the workstation shares it.
WriteScope SupplyInfoCardScope();

// Creates a new entry under the number, or under the next free minute when
// an entry holds it (read free first, then claimed with ClaimFreeRecordKey,
// so an entry saved meanwhile by another terminal is never replaced, and an
// equal entry of the same minute is never taken for this one; a read not
// answered stores nothing: Failed). valueOf builds the record
// for a number. A claim whose outcome could not be settled is kept in
// `pending` (Unconfirmed); the next save settles it first (SettleKeptAdd):
// still unknown, Unconfirmed again; found stored, it is told in `earlier`
// (the card asks before it adds an equal entry: KeptRetry.h), as is one not
// written that is another entry's, and this entry gets a number of its own.
SupplyInfoSave AddSupplyInfo(ProtocolApi& api, LoginState& login, const QString& number,
                             const std::function<QString(const QString& key)>& valueOf,
                             UnconfirmedWrites* pending = nullptr);

// Saves an opened entry. Under its own number the stored record is read
// (a failed read saves nothing) and build makes the new value from it; the
// write is settled as every write is (SettledWrite.h), the database and the
// item made when the server says the database is missing. An edited number
// is stored only when free: the entry under the old number stays, and a
// number in use is refused. A write that could not be settled is kept in
// `pending` (Unconfirmed) and settled before the next save writes; a kept
// claim of the edited number found stored is told in `earlier` (SettleKeptKey)
// and the number is in use.
SupplyInfoSave ModifySupplyInfo(ProtocolApi& api, LoginState& login, const QString& openedKey, const QString& key,
                                const std::function<QString(const QString& stored)>& build,
                                UnconfirmedWrites* pending = nullptr);

}  // namespace hostra::partners
