/*
 * Prints the notice of a room change from the registration the operator re-confirmed, not from
 * stored stays. Print checks that the buffer belongs to a room change, then gives the print
 * sequence a callback that draws title, head, the new room with date and time, one line per valid
 * guest, and the foot. The same callback serves the preview and a page sink supplied by the
 * caller.
 */
#include "client/frontdesk/ui/RoomChangeNotice.h"

#include "client/core/ClockService.h"
#include "client/frontdesk/rules/GuestBlock.h"
#include "client/frontdesk/rules/RegistrationBuffer.h"
#include "client/print/PrtFormat.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QList>
#include <QPair>

#include <algorithm>

namespace hostra {

namespace {

// Rooms and guests a notice looks at.
constexpr int kMaxRooms = 1000;
constexpr int kMaxGuests = 100;
// Distance from one guest line to the next, in the unit of the print offsets.
constexpr float kGuestStep = 0.5f;

const QString kTitle = QStringLiteral("标题");
const QString kHead = QStringLiteral("表头");
const QString kBody = QStringLiteral("表芯");
const QString kGuestLine = QStringLiteral("表芯1");
const QString kFoot = QStringLiteral("表底");

// The cells of a guest line and the fields they show; the cells the line
// leaves out (08, 12) print their stored text.
const QList<QPair<int, QString>>& GuestCells()
{
    // Cells 14 to 17 show the same four fields as cells 1 to 4, so a change to one group usually
    // concerns the other.
    static const QList<QPair<int, QString>> cells{
        {1, QStringLiteral("客人姓名")},  {2, QStringLiteral("性别")},      {3, QStringLiteral("年龄")},
        {4, QStringLiteral("户口所在地")}, {5, QStringLiteral("职务")},      {6, QStringLiteral("证件种类")},
        {7, QStringLiteral("证件号码")},  {8, QString()},                   {9, QStringLiteral("停留事由")},
        {10, QStringLiteral("自何处来")}, {11, QStringLiteral("往何处去")}, {12, QString()},
        {13, QStringLiteral("预计离店")}, {14, QStringLiteral("客人姓名")}, {15, QStringLiteral("性别")},
        {16, QStringLiteral("年龄")},     {17, QStringLiteral("户口所在地")}};
    return cells;
}

}  // namespace

QString RoomChangeNotice::Database() { return PrtFormatDatabase(QStringLiteral("DygsLj"), QStringLiteral("Krhftzd")); }

bool RoomChangeNotice::Print(ProtocolApi& api, const RegistrationBuffer& buffer, const QString& newRoom,
                             PrtPageSink* sink)
{
    // Only the room change's own re-confirmation is printed.
    if (buffer.owner() != RegistrationOwner::RoomChange || buffer.isEmpty()) {
        tavo::ui::Messages().showMessage(QStringLiteral("还没有换房信息，或没有有效的换房信息，无法打印！"),
                                         QStringLiteral("以后再打印"));
        return false;
    }
    // Read once, so that date and time belong to the same moment even around midnight.
    const QDateTime now = Clock().now();
    const auto writePage = [&](const QString& formatText, int) {
        PrintPrtCells(formatText, kTitle, 0, 4, 0);
        PrintPrtCells(formatText, kHead, 0, 22, 0);

        const QString date = now.toString(QStringLiteral("yyyy-MM-dd"));
        const QList<QPair<int, QString>> body{{1, newRoom}, {2, date}, {3, now.toString(QStringLiteral("HH:mm:ss"))},
                                              {4, newRoom}, {7, date}, {8, QStringLiteral(" ")}};
        float height = 0;
        for (const auto& [cell, text] : body)
            PrintPrtCell(cell, text, formatText, 0.5f, height, kBody);

        // Runs on across rooms and grows only after a printed guest. If the second of three guests
        // is skipped, the lines stand at 0.5 and 1.0, and the next room starts at 1.5.
        float y = 0.5f;
        for (int room = 1; room <= std::min(buffer.roomCount(), kMaxRooms); ++room) {
            for (int guest = 1; guest <= kMaxGuests; ++guest) {
                const QString block = buffer.guestBlock(room, guest);
                // A blank block marks the end of the room's guests, while a block that fails the
                // check below is passed over and the search goes on.
                if (tavo::TrimBlanks(block).isEmpty())
                    break;
                if (testKrJbxxFail(block) != 0)
                    continue;
                for (const auto& [cell, tag] : GuestCells())
                    PrintPrtCell(cell, tag.isEmpty() ? QString() : tavo::GetTagValue(block, tag), formatText, y,
                                 height, kGuestLine);
                y += kGuestStep;
            }
        }
        PrintPrtCells(formatText, kFoot, 0, 17, 0.5f);
    };
    // A given sink receives the pages in place of the preview.
    if (sink)
        return PrtSequence(api, Database(), kFormat, 1, writePage, *sink);
    return PrtSequence(api, Database(), kFormat, 1, writePage, PrtOutput::Preview);
}

}  // namespace hostra
