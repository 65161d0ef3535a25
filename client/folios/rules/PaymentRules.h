// The payment of a full check-out: the discount proposed for the amount due,
// the change worked out from the typed discount and amount received (both
// expressions), the group customers that may sign for a bill, and the
// remark that takes the customer unit's name.
#pragma once

#include "client/core/ProtocolApi.h"
#include "shared/text/Money.h"

#include <QString>
#include <optional>

namespace hostra::folios {

inline const QString kGroupCustomerItem = QStringLiteral("团队客户信息");
inline const QString kNoSuchCustomer = QStringLiteral("没有类似的单位,请先增加或输入其他关键字试试!");
inline const QString kNoSuchCustomerTitle = QStringLiteral("查询结果");
inline const QString kCannotSignTitle = QStringLiteral("不能签单");
// A unit's record, or the search for units, got no answer: nobody signs and
// no unit is said to be missing.
inline const QString kCustomerUnread = QStringLiteral("单位资料读取失败，请重试！");
inline const QString kCustomersUnread = QStringLiteral("单位查找失败，请重试！");
// The payment methods could not be read: the dialog does not confirm a
// settlement without its method.
inline const QString kMethodsUnread = QStringLiteral("支付方式读取失败，不能确认，请重新结账！");

// TdxxLj & Tdxx.
QString GroupCustomerDb();

// The discount offered for the due as shown: its cents for a positive due
// with a decimal point ("512.30" gives "0.30"), else "0.00".
QString ProposedDiscount(const QString& due);

// A typed amount: its expression evaluated to money (four decimals);
// std::nullopt when it does not evaluate. An empty text is 0.
std::optional<tavo::Money> TypedAmount(const QString& text);

struct PaymentFigures {
    std::optional<tavo::Money> due, discount, received;
    // received + discount - due; std::nullopt when a field does not evaluate.
    std::optional<tavo::Money> change;
    // Every field evaluates and the change is not negative.
    bool confirmable() const { return change && !change->isNegative(); }
};
PaymentFigures EvaluatePayment(const QString& due, const QString& discount, const QString& received);

// The customer may sign for the bill: its 状态 is empty, "有效" or "可用".
bool CustomerMaySign(const QString& status);
QString CannotSignMessage(const QString& status);

// The remark once the unit's name is taken in: the name alone when the
// remark is empty or already holds it (letter case ignored), else the
// remark, a comma and the name.
QString RemarkWithUnit(const QString& remark, const QString& unit);

// A customer number worth looking up on leaving the field: eight
// characters, and eight digits when it reads as a number.
bool IsCustomerNumberToCheck(const QString& text);

}  // namespace hostra::folios
