// Group and corporate customers (GroupCustomerRecord): where they are kept,
// how a record is built from the card's fields, and how a card is saved so
// that adding never replaces a customer.
#pragma once

#include "client/common/rules/SettledWrite.h"
#include "client/core/ProtocolApi.h"
#include "client/partners/rules/FirstFreeNumber.h"
#include "client/partners/rules/KeptAdd.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace hostra::partners {

inline const QString kCustomerItem = QStringLiteral("团队客户信息");
inline const QString kCustomerPrefix = QStringLiteral("931");
// The record key of the operator's list of recently opened customers.
inline const QString kCustomerRecentKey = QStringLiteral("客户信息管理的最近访问记录");
inline const QString kCustomerNumberTag = QStringLiteral("编号");
inline const QString kCustomerDateTag = QStringLiteral("建立日期");
inline const QString kCustomerOperatorTag = QStringLiteral("操作员");

// Customer numbers: "931" and a sequence number 1..20000 of five digits; the
// last one may be handed out once found free.
NumberRange CustomerNumberRange();

// TdxxLj & Tdxx.
QString CustomerDatabase();
// TdxxLj & "最近访问记录.RVL".
QString CustomerRecentDatabase();
// The operator's item in it: the full name made one plain name (SafeFileName,
// blanks included) & "最近访问记录".
QString CustomerRecentItem(const QString& userName);

// The tags the card writes, in its order.
const QStringList& CustomerTags();

// Whether the text can be a customer's key: 8 characters that make a tag
// name (no "<", ">", "/" or blank).
bool IsCustomerKey(const QString& number);

// The card's fields by tag.
using CustomerFields = QHash<QString, QString>;

// The record to store: the stored text as read (kept whole, so tags the card
// does not know stay, whatever text they hold; "" for a record not there),
// each of the card's tags set in
// order to its field with "<" and ">" made harmless; an empty field removes
// its tag. 建立日期 is written "yyyy-MM-dd" when it reads as a date.
QString BuildCustomerRecord(const QString& stored, const CustomerFields& fields);

struct CustomerSave {
    enum class Outcome {
        Saved,        // key holds the customer's number
        Failed,       // nothing known to be written: "记录保存失败！"
        Exhausted,    // no number left: "团队客户编号已用完"
        Unconfirmed,  // not known whether it went through (SaveUnconfirmedText): kept, settled at the next save
    };
    Outcome outcome = Outcome::Failed;
    QString key;
    // Another customer an earlier add left unconfirmed, settled by this one
    // (told to the clerk: stored, or to be added again).
    std::optional<EarlierAdd> earlier;
};

// How customer adds are judged and named (KeptAdd.h): 单位名称 names one;
// the number, the short code made from the name, the date and the operator
// are the card's own, not the clerk's.
const AddKind& CustomerAddKind();

// The scope of what the customer card could not settle (WriteKeeper.h): its
// adds (their claims, which a card's next add settles first) and its saves
// of a customer. Every customer card of the workstation shares it.
WriteScope CustomerCardScope();

// Adds a customer under a new number: the first free number, which must read
// as missing, claimed with ClaimRecordKey so that a customer saved meanwhile
// under the same number by another terminal is never replaced. A number found
// taken is computed again, a few times at most. valueOf builds the record for
// a number. A claim whose outcome could not be settled is kept in `pending`
// (Unconfirmed); the next add settles it first (SettleKeptAdd): still
// unknown, Unconfirmed again; found stored, it is told in `earlier` (the
// card asks before it adds an equal customer: KeptRetry.h), as is one not
// written that is another customer's, and this customer gets a number of
// its own.
CustomerSave AddCustomer(ProtocolApi& api, LoginState& login, const std::function<QString(const QString& key)>& valueOf,
                         UnconfirmedWrites* pending = nullptr);

// Saves the customer under its number: the stored record is read first (a
// failed read saves nothing, so tags written by others are never dropped)
// and build makes the new value from it; the write is settled as every write
// is (SettledWrite.h). One that could not be settled is kept in `pending`
// (Unconfirmed) and settled before the next save of the number writes.
CustomerSave ModifyCustomer(ProtocolApi& api, const QString& key,
                            const std::function<QString(const QString& stored)>& build,
                            UnconfirmedWrites* pending = nullptr);

}  // namespace hostra::partners
