// The kinds of charge a folio holds (ChargeKind): each kind's item, in the
// folio's own database and in the daily journals, and the elements its
// entries hold, in the order the entry windows write them.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace hostra::folios {

enum class ChargeKind : qint16 {
    Deposit = 0,      // 信用押金信息: deposits, credit, a settlement's payments and discounts
    RoomFee = 1,      // 房费明细信息
    Catering = 2,     // 餐饮娱乐费用
    Broadband = 3,    // 宽带网络费用
    Telephone = 4,    // 电话计费信息
    Group = 5,        // 团队结算信息
    RoomService = 6,  // 客房服务费用
};

// The 信用保证种类 of the deposits a settlement itself enters (what it was
// paid and allowed off); they pay the folio and hold nothing for it.
inline const QString kCheckoutDiscountDeposit = QStringLiteral("结账折扣");
inline const QString kGroupSettlementDeposit = QStringLiteral("团队结算");
inline const QString kGroupDiscountDeposit = QStringLiteral("团队折扣");

// The kind of a code 0 to 6; std::nullopt for any other code.
std::optional<ChargeKind> ChargeKindOf(int code);
// The kind's item name.
QString ChargeItemName(ChargeKind kind);
// The kind's elements in write order (序号 and 结账号 are added by posting).
const QStringList& ChargeElements(ChargeKind kind);
// The amount elements an entry may hold, each "#0.00".
const QStringList& ChargeAmountElements();

// An entry of the kind from its values: the kind's elements in order, an
// empty or missing value leaving its element out. Values of other tags are
// not written.
QString BuildChargeRecord(ChargeKind kind, const QHash<QString, QString>& values);

}  // namespace hostra::folios
