/*
 * Reads and writes the tagged text of one guest's registration. A constant table of tags fixes the
 * write order in which the form's values are laid into a block, and a shorter list drives the copy
 * for pasting, which drops room number, bed and paying guest. The completeness check folds a
 * block's defects into one bit mask that callers compare with 0. The quick fill starts from a
 * template guest and puts back what belongs to the target room. Blocks are passed in and new text
 * is returned, so a caller has to store the result itself.
 */
#include "client/frontdesk/rules/GuestBlock.h"

#include "client/devices/rules/PinAnalysis.h"
#include "client/frontdesk/rules/FolioNumber.h"
#include "shared/text/Money.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra {

using tavo::ClientTag::SetTagValue;
using tavo::GetTagValue;

const QList<GuestField>& GuestBlockFields()
{
    // Built once on the first call, so the returned reference stays valid for later callers. The
    // order matters: a tag new to a block is appended as this list is walked, so moving an entry
    // changes the layout of newly written blocks.
    static const QList<GuestField> fields = {
        {QStringLiteral("房间号"), QStringLiteral("Fh")},       {QStringLiteral("客人姓名"), QStringLiteral("Krxm")},
        {QStringLiteral("结账号"), QStringLiteral("Jzh")},      {QStringLiteral("床位"), QStringLiteral("Cwh")},
        {QStringLiteral("特殊说明"), QStringLiteral("Tssm")},   {QStringLiteral("证件照片"), QStringLiteral("Zjzp")},
        {QStringLiteral("人像照片"), QStringLiteral("Rxzp")},   {QStringLiteral("证件号码"), QStringLiteral("Zjhm")},
        {QStringLiteral("证件种类"), QStringLiteral("Zjzl")},   {QStringLiteral("性别"), QStringLiteral("Krxb")},
        {QStringLiteral("年龄"), QStringLiteral("Krnl")},       {QStringLiteral("户口所在地"), QStringLiteral("Hkszd")},
        {QStringLiteral("散住"), QStringLiteral("Skhz")},       {QStringLiteral("付费客人"), QStringLiteral("Ffkr")},
        {QStringLiteral("工作单位"), QStringLiteral("Gzdw")},   {QStringLiteral("接待单位"), QStringLiteral("Jddw")},
        {QStringLiteral("入住时间"), QStringLiteral("Rzsj")},   {QStringLiteral("入住日期"), QStringLiteral("Rzrq")},
        {QStringLiteral("预计离店"), QStringLiteral("Yjld")},   {QStringLiteral("自何处来"), QStringLiteral("Zhcl")},
        {QStringLiteral("往何处去"), QStringLiteral("Whcq")},   {QStringLiteral("停留事由"), QStringLiteral("Tlsy")},
        {QStringLiteral("职务"), QStringLiteral("Gzzw")},       {QStringLiteral("接待"), QStringLiteral("Jd")},
        {QStringLiteral("房态"), QStringLiteral("Ft")},         {QStringLiteral("客房类型"), QStringLiteral("Kflx")},
        {QStringLiteral("房价种类"), QStringLiteral("Fjzl")},   {QStringLiteral("确认房价"), QStringLiteral("Qrfj")},
    };
    return fields;
}

QString WriteGuestFields(const QString& block, const GuestValues& values)
{
    QString out = block;
    // The walk follows the list and not the hash, because QHash has no defined iteration order. A
    // key in the values that is not a listed tag is ignored.
    for (const GuestField& field : GuestBlockFields()) {
        const auto it = values.constFind(field.tag);
        // An absent key and an empty value mean different things: the first leaves the element
        // alone, the second goes to SetTagValue and removes it. Looking the tag up with value()
        // would blur the two and erase elements the form never gathered.
        if (it != values.constEnd())
            out = SetTagValue(out, field.tag, tavo::SanitizeFieldText(*it));
    }
    return out;
}

bool HasResidentNumberLength(const QString& number) { return number.size() == 15 || number.size() == 18; }

bool SameGuest(const QString& a, const QString& b)
{
    // Without this test two empty blocks would agree on four empty tags and pass for one guest.
    if (tavo::TrimBlanks(a).isEmpty() || tavo::TrimBlanks(b).isEmpty())
        return false;
    for (const char16_t* tag : {u"结账号", u"客人姓名", u"证件种类", u"证件号码"}) {
        const QString name = QString::fromUtf16(tag);
        // Exact apart from blanks at the ends: "e2002" and "E2002" differ here, while SamePerson
        // folds case and width and takes them as equal. SamePerson also ignores the folio, which
        // must match here.
        if (tavo::TrimBlanks(tavo::GetTagValue(a, name)) != tavo::TrimBlanks(tavo::GetTagValue(b, name)))
            return false;
    }
    return true;
}

// No check returns early, so one call reports every defect it tests for. A block that lacks just
// its name and its room status gives 1 + 16 = 17.
GuestCheckMask testKrJbxxFail(const QString& block)
{
    const auto field = [&block](const char16_t* tag) {
        return tavo::TrimSpaces(GetTagValue(block, QString::fromUtf16(tag)));
    };
    const QString name = field(u"客人姓名");
    const QString kind = field(u"证件种类");
    const QString number = field(u"证件号码");
    const QString folio = field(u"结账号");
    const QString status = field(u"房态");
    const QString price = field(u"确认房价");

    GuestCheckMask mask = 0;
    if (name.isEmpty())
        mask |= GuestCheck::kName;
    if (kind.isEmpty())
        mask |= GuestCheck::kDocumentKind;
    // The number is tested for a resident card alone; with another kind it may be empty without
    // setting a bit.
    if (kind == kResidentCard) {
        if (!HasResidentNumberLength(number)) {
            mask |= GuestCheck::kResidentNumber;
        } else {
            // ParsePIN has to be given these outputs, but the check uses its return code alone, 0
            // meaning accepted. A wrong length and a failed analysis set the same bit, so the mask
            // does not tell them apart.
            QString province, city, county, birth, age, sex;
            if (ParsePIN(number, province, city, county, birth, age, sex) != 0)
                mask |= GuestCheck::kResidentNumber;
        }
    }
    if (!FolioNumber::hasLength(folio))
        mask |= GuestCheck::kFolio;
    if (status.isEmpty())
        mask |= GuestCheck::kRoomStatus;
    // Zero does not count as a price. This is also the bit that holds back a guest whose price
    // QuickFillGuest has blanked.
    if (!tavo::Money::Read(price).isPositive())
        mask |= GuestCheck::kPrice;
    return mask;
}

const QList<QString>& CopiedGuestTags()
{
    static const QList<QString> tags = {
        QStringLiteral("客人姓名"), QStringLiteral("结账号"),   QStringLiteral("特殊说明"), QStringLiteral("证件照片"),
        QStringLiteral("人像照片"), QStringLiteral("证件号码"), QStringLiteral("证件种类"), QStringLiteral("性别"),
        QStringLiteral("年龄"),     QStringLiteral("户口所在地"), QStringLiteral("散住"),   QStringLiteral("工作单位"),
        QStringLiteral("接待单位"), QStringLiteral("入住时间"), QStringLiteral("入住日期"), QStringLiteral("预计离店"),
        QStringLiteral("自何处来"), QStringLiteral("往何处去"), QStringLiteral("停留事由"), QStringLiteral("职务"),
        QStringLiteral("接待"),     QStringLiteral("房态"),     QStringLiteral("客房类型"), QStringLiteral("房价种类"),
        QStringLiteral("确认房价"),
    };
    return tags;
}

QString CopiedGuestText(const GuestValues& values)
{
    QString out;
    // Starts from empty text, so a tag missing from the values reads as an empty string and leaves
    // no element, unlike WriteGuestFields, where a missing tag keeps what the block had.
    for (const QString& tag : CopiedGuestTags())
        out = SetTagValue(out, tag, tavo::SanitizeFieldText(values.value(tag)));
    return out;
}

QString QuickFillGuest(const QString& templ, const QString& target, const QString& roomNumber)
{
    const QString roomTag = QStringLiteral("房间号");
    const QString bedTag = QStringLiteral("床位");
    const QString typeTag = QStringLiteral("客房类型");
    // Everything not put back below is the template's, including name, folio and document: the
    // target's own values for those are dropped. The room number comes from the caller and not
    // from the target block.
    QString out = SetTagValue(templ, roomTag, roomNumber);
    const QString bed = GetTagValue(target, bedTag);
    if (!bed.isEmpty())
        out = SetTagValue(out, bedTag, bed);
    const QString targetType = GetTagValue(target, typeTag);
    // A target without a type skips this whole branch and keeps the template's type and prices.
    // With a template of type A at 300, a target of type A keeps 300, while one of type B gets
    // type B and no price.
    if (!targetType.isEmpty()) {
        const QString templType = GetTagValue(templ, typeTag);
        out = SetTagValue(out, typeTag, targetType);
        if (targetType != templType) {
            // Another type's prices are not this room's: leave them for the clerk.
            out = SetTagValue(out, QStringLiteral("房价种类"), QString());
            out = SetTagValue(out, QStringLiteral("确认房价"), QString());
        }
    }
    // A shared room keeps its own status and lodging mark.
    for (const QString tag : {QStringLiteral("房态"), QStringLiteral("散住")}) {
        const QString own = GetTagValue(target, tag);
        if (!own.isEmpty())
            out = SetTagValue(out, tag, own);
    }
    return out;
}

}  // namespace hostra
