/*
 * Names the journals, the item and the captions used to list group settlements over a span of
 * days. The journal paths come from the folios rules, so this list looks where those rules place
 * the charges.
 */
#include "client/partners/rules/SignedBills.h"

#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/FolioPaths.h"

namespace hostra::partners {

const QStringList& SignedBillCaptions()
{
    static const QStringList captions = {
        QStringLiteral("序号"), QStringLiteral("结账号"), QStringLiteral("团队编号"), QStringLiteral("单位名称"),
        QStringLiteral("客人"), QStringLiteral("日期"),   QStringLiteral("时间"),     QStringLiteral("金额"),
        QStringLiteral("经办单位"), QStringLiteral("经办人"), QStringLiteral("备注")};
    return captions;
}

QString SignedBillItem()
{
    return folios::ChargeItemName(folios::ChargeKind::Group);
}

QString SignedBillJournal(const QDate& day)
{
    return folios::ChargeJournalDb(SignedBillItem(), day);
}

QStringList SignedBillJournals(const QDate& first, const QDate& last)
{
    QStringList journals;
    // Both ends count: 28 February to 1 March 2023 gives two journals. The validity test also ends
    // the loop, since addDays leaves an invalid date invalid and it would stay below last.
    for (QDate day = first; first.isValid() && last.isValid() && day <= last; day = day.addDays(1))
        journals.append(SignedBillJournal(day));
    return journals;
}

QString SignedBillCaption(const QDate& first, const QDate& last)
{
    const QString format = QStringLiteral("yyyy-MM-dd");
    return QStringLiteral("团队客户信息清单(") + first.toString(format) + QStringLiteral("到") + last.toString(format) +
           QLatin1Char(')');
}

}  // namespace hostra::partners
