/*
 * Flattens a registration into numbered cells for one sheet. The cells of the sheet's head are
 * read from the whole buffer text, and the guest cells from single guest blocks through two offset
 * tables, each guest filling a long slot and a short entry. The form's layout lives in these
 * tables and in the literal cell numbers, so they have to change together with the stored format.
 */
#include "client/frontdesk/rules/RegistrationSheetData.h"

#include "client/frontdesk/rules/CheckInRules.h"
#include "client/frontdesk/rules/GuestBlock.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra {

namespace {

// The guest's fields by their offset within a 13-cell slot.
const QList<QPair<int, QString>>& SlotFields()
{
    static const QList<QPair<int, QString>> fields{
        {0, QStringLiteral("客人姓名")}, {1, QStringLiteral("性别")},     {2, QStringLiteral("年龄")},
        {3, QStringLiteral("户口所在地")}, {4, QStringLiteral("职务")},   {5, QStringLiteral("证件种类")},
        {6, QStringLiteral("证件号码")}, {8, QStringLiteral("停留事由")}, {9, QStringLiteral("自何处来")},
        {10, QStringLiteral("往何处去")}, {12, QStringLiteral("预计离店")}};
    return fields;
}

// The same guest's short entry, 4 cells from 26 on.
const QList<QPair<int, QString>>& ShortFields()
{
    static const QList<QPair<int, QString>> fields{{0, QStringLiteral("客人姓名")},
                                                   {1, QStringLiteral("性别")},
                                                   {2, QStringLiteral("年龄")},
                                                   {3, QStringLiteral("户口所在地")}};
    return fields;
}

}  // namespace

RegistrationSheetData BuildRegistrationSheet(const RegistrationBuffer& buffer, const QDateTime& now)
{
    RegistrationSheetData data;
    if (buffer.owner() != RegistrationOwner::CheckIn || buffer.isEmpty())
        return data;
    const QString text = buffer.text();
    data.empty = false;
    data.rooms = RegistrationRooms(text).join(QLatin1Char(','));
    data.folio = tavo::GetTagValue(text, QStringLiteral("结账号"));
    const QString date = now.toString(QStringLiteral("yyyy-MM-dd"));
    data.cells = {{35, data.rooms}, {39, data.rooms},  {37, date},      {38, now.toString(QStringLiteral("HH:mm:ss"))},
                  {52, date},       {34, data.folio},  {41, data.folio}};

    // Counts guests printed, not blocks read: if the first block is skipped, the second one fills
    // cells 0 to 12 and 26 to 29.
    int slot = 0;
    QString receptionist;
    bool printed = false;
    for (int n = 1; n <= 2; ++n) {
        const QString block = buffer.guestBlock(1, n);
        if (tavo::TrimBlanks(block).isEmpty() || testKrJbxxFail(block) != 0)
            continue;
        // In the second slot 证件号码 lands in cell 13 + 6 = 19. The last offset gives 13 + 12 = 25,
        // just below the short entries.
        for (const auto& [offset, tag] : SlotFields())
            data.cells.append({slot * 13 + offset, tavo::GetTagValue(block, tag)});
        for (const auto& [offset, tag] : ShortFields())
            data.cells.append({slot * 4 + 26 + offset, tavo::GetTagValue(block, tag)});
        receptionist = tavo::GetTagValue(block, QStringLiteral("接待"));
        printed = true;
        ++slot;
    }
    // With no guest printed, cell 54 is left out rather than sent blank; the head's cells still
    // stand and empty is already false.
    if (printed)
        data.cells.append({54, receptionist});
    return data;
}

}  // namespace hostra
