/*
 * Turns the tagged text of a room's stay into table rows of plain strings, and supplies the field
 * names for the guest list and the guest query. The list's headers double as the tags looked up in
 * each guest's block, so renaming one changes what is read as well as what is shown.
 */
#include "client/frontdesk/rules/RoomGuestList.h"

#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra {

// Built once at the first call and returned by reference, so callers may hold on to it.
const QStringList& GuestListHeaders()
{
    static const QStringList headers = {
        QStringLiteral("序号"),     QStringLiteral("客人姓名"), QStringLiteral("年龄"),
        QStringLiteral("性别"),     QStringLiteral("证件号码"), QStringLiteral("证件种类"),
        QStringLiteral("户口所在地"), QStringLiteral("入住时间"), QStringLiteral("入住日期"),
        QStringLiteral("预计离店"), QStringLiteral("结账号"),   QStringLiteral("自何处来"),
        QStringLiteral("往何处去"), QStringLiteral("停留事由"), QStringLiteral("房态"),
        QStringLiteral("工作单位"), QStringLiteral("接待单位"), QStringLiteral("职务"),
        QStringLiteral("付费客人"), QStringLiteral("人像照片"), QStringLiteral("证件照片"),
        QStringLiteral("特殊说明"), QStringLiteral("接待")};
    return headers;
}

QList<QStringList> GuestListRows(const QString& stay)
{
    QList<QStringList> rows;
    const QStringList& headers = GuestListHeaders();
    for (int n = 1; n <= kMaxListedGuests; ++n) {
        const QString name = tavo::ClientTag::GetTagNameAt(stay, n);
        // Guests are numbered from 1 without gaps, so the first empty name, or one carrying the
        // error mark, ends the list; kMaxListedGuests bounds it otherwise.
        if (name.isEmpty() || name.contains(tavo::protocol::kErrorMark))
            break;
        const QString block = tavo::GetTagValue(stay, name);
        QStringList row{QString::number(n)};
        // Starts at 1 because column 0, the running number, is counted here and not read from the
        // block.
        for (int c = 1; c < headers.size(); ++c)
            row << tavo::GetTagValue(block, headers.at(c));
        rows << row;
    }
    return rows;
}

bool IsFolioNumberLength(const QString& folio)
{
    // Tests the length alone: twelve letters pass as well as twelve digits.
    return folio.size() == 12;
}

// Unlike the list's headers, these include the room and bed and have no running number; the order
// differs too, so an index into one does not fit the other.
const QStringList& GuestQueryFields()
{
    static const QStringList fields = {
        QStringLiteral("房间号"),   QStringLiteral("床位"),     QStringLiteral("客人姓名"), QStringLiteral("性别"),
        QStringLiteral("年龄"),     QStringLiteral("结账号"),   QStringLiteral("证件号码"), QStringLiteral("证件种类"),
        QStringLiteral("特殊说明"), QStringLiteral("户口所在地"), QStringLiteral("工作单位"), QStringLiteral("接待单位"),
        QStringLiteral("入住时间"), QStringLiteral("入住日期"), QStringLiteral("预计离店"), QStringLiteral("自何处来"),
        QStringLiteral("往何处去"), QStringLiteral("停留事由"), QStringLiteral("职务"),     QStringLiteral("房态"),
        QStringLiteral("客房类型"), QStringLiteral("房价种类"), QStringLiteral("确认房价"), QStringLiteral("接待"),
        QStringLiteral("散住"),     QStringLiteral("付费客人"), QStringLiteral("证件照片"), QStringLiteral("人像照片")};
    return fields;
}

bool IsRoomStayDatabaseName(const QString& name)
{
    // Only the first two characters count: a name beginning "20" passes, one beginning "00" does
    // not.
    return tavo::Val(name.left(2)) > 0;
}

}  // namespace hostra
