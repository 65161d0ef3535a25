/*
 * Works out payment amounts from text and decides who may sign, without keeping state between
 * calls. Amounts go through TypedAmount first, and one that does not evaluate yields no discount
 * or no change.
 */
#include "client/folios/rules/PaymentRules.h"

#include "client/core/ParameterSet.h"
#include "client/folios/rules/CheckoutListing.h"
#include "shared/text/TextUtil.h"

namespace hostra::folios {

QString GroupCustomerDb()
{
    return ParaTexts().Text(QStringLiteral("TdxxLj")) + ParaTexts().Text(QStringLiteral("Tdxx"));
}

QString ProposedDiscount(const QString& due)
{
    const std::optional<tavo::Money> amount = TypedAmount(due);
    // Nothing owed: no discount, so a refund never grows.
    if (!amount || !amount->isPositive())
        return QStringLiteral("0.00");
    const qsizetype point = due.indexOf(QLatin1Char('.'));
    if (point < 0)
        return QStringLiteral("0.00");
    // Cut from the text as shown, not from the evaluated amount, so the cents keep their written
    // digits.
    return QStringLiteral("0") + tavo::TrimBlanks(due.mid(point));
}

std::optional<tavo::Money> TypedAmount(const QString& text) { return FeeValue(text); }

PaymentFigures EvaluatePayment(const QString& due, const QString& discount, const QString& received)
{
    PaymentFigures figures;
    figures.due = TypedAmount(due);
    figures.discount = TypedAmount(discount);
    figures.received = TypedAmount(received);
    if (figures.due && figures.discount && figures.received) {
        // Due 512.30, discount 0.30 and received 520 give 520.30, then a change of 8.00. A sum
        // without a value leaves the change unset, so confirmable() stays false.
        const std::optional<tavo::Money> paid = figures.received->plus(*figures.discount);
        if (paid)
            figures.change = paid->minus(*figures.due);
    }
    return figures;
}

bool CustomerMaySign(const QString& status)
{
    const QString s = tavo::TrimBlanks(status);
    return s.isEmpty() || s == QStringLiteral("有效") || s == QStringLiteral("可用");
}

QString CannotSignMessage(const QString& status)
{
    return QStringLiteral("该单位的状态不是空白或：可用，处于：") + status + QStringLiteral("请检查！");
}

QString RemarkWithUnit(const QString& remark, const QString& unit)
{
    if (remark.isEmpty() || remark.contains(unit, Qt::CaseInsensitive))
        return unit;
    return remark + QStringLiteral(",") + unit;
}

bool IsCustomerNumberToCheck(const QString& text)
{
    if (text.size() != 8)
        return false;
    bool number = false;
    text.toDouble(&number);
    // A text such as "AB123456" is accepted here, before the digit test.
    if (!number)
        return true;
    // Signs and points also read as numbers: "-1234567" and "1234.567" fail here. The 127 limit is
    // needed because isDigit accepts digits of other scripts.
    for (const QChar c : text)
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    return true;
}

}  // namespace hostra::folios
