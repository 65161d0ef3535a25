/*
 * Holds the fixed table of charge kinds and builds entries from it. A ChargeKind value is used
 * directly as the index into the table, so the rows must stay in enum order. The tables are built
 * at first use and live until the program ends, so the returned references stay valid.
 */
#include "client/folios/rules/ChargeKind.h"

#include "shared/text/TaggedText.h"

#include <array>

namespace hostra::folios {

namespace {

// Names are not trimmed: a space after a comma would become part of the tag.
QStringList Split(const char16_t* names) { return QString::fromUtf16(names).split(QLatin1Char(',')); }

struct KindRow {
    QString item;
    QStringList elements;
};

const std::array<KindRow, 7>& Kinds()
{
    static const std::array<KindRow, 7> kinds{{
        {QStringLiteral("信用押金信息"),
         Split(u"信用保证种类,支付方式,客人,日期,时间,实收金额,信用金额,备注,经办单位,经办人")},
        {QStringLiteral("房费明细信息"), Split(u"费用名称,房间号,客人,日期,时间,金额,备注,经办单位,经办人")},
        {QStringLiteral("餐饮娱乐费用"),
         Split(u"费用名称,结算地点,计量单位,数量,房间号,客人,日期,时间,金额,备注,经办单位,经办人")},
        {QStringLiteral("宽带网络费用"),
         Split(u"费用名称,房间号,客人,网络端口,时长,日期,时间,计费流量,基本金额,服务费,金额,备注,经办单位,经办人")},
        {QStringLiteral("电话计费信息"),
         Split(u"费用名称,房间号,客人,主叫电话,结算地点,时长,日期,时间,通达地区,话费金额,服务费,金额,被叫号码,经办单位,"
               u"经办人,备注")},
        {QStringLiteral("团队结算信息"), Split(u"团队编号,单位名称,客人,日期,时间,金额,备注,经办单位,经办人")},
        {QStringLiteral("客房服务费用"),
         Split(u"服务类别,服务明细,服务单号,计量单位,数量,金额,房间号,客人,日期,时间,服务说明,经办单位,经办人")},
    }};
    return kinds;
}

}  // namespace

// The ledger walks codes upward from 0 until this returns std::nullopt, so codes must have no
// gaps, and a new kind needs this bound raised.
std::optional<ChargeKind> ChargeKindOf(int code)
{
    if (code < 0 || code > 6)
        return std::nullopt;
    return ChargeKind(code);
}

QString ChargeItemName(ChargeKind kind) { return Kinds().at(std::size_t(kind)).item; }

const QStringList& ChargeElements(ChargeKind kind) { return Kinds().at(std::size_t(kind)).elements; }

// The ledger negates exactly these tags to reverse an entry.
const QStringList& ChargeAmountElements()
{
    static const QStringList names = Split(u"金额,实收金额,信用金额,话费金额,服务费,基本金额");
    return names;
}

QString BuildChargeRecord(ChargeKind kind, const QHash<QString, QString>& values)
{
    QString record;
    for (const QString& tag : ChargeElements(kind))
        record = tavo::ClientTag::SetTagValue(record, tag, values.value(tag));
    return record;
}

}  // namespace hostra::folios
