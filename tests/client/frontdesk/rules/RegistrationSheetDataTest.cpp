// The registration sheet's data cells from a registration in progress.
#include "client/frontdesk/rules/RegistrationSheetData.h"
#include "shared/text/TaggedText.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace hostra;
using tavo::ClientTag::SetTagValue;

namespace {

// Folds the fields one by one into a single tagged block. With complete set to false only 证件种类
// goes blank, so when such a guest is passed over, that one field is the reason.
QString Guest(const char* name, const char* folio, const char* receptionist, bool complete = true)
{
    QString block;
    const QList<QPair<QString, QString>> fields{{"客人姓名", QString::fromUtf8(name)},
                                                {"结账号", QString::fromUtf8(folio)},
                                                {"性别", "男"},
                                                {"证件种类", complete ? "护照" : ""},
                                                {"证件号码", "E123"},
                                                {"房态", "包房"},
                                                {"确认房价", "288.00"},
                                                {"停留事由", "旅游"},
                                                {"预计离店", "2026-12-16"},
                                                {"接待", QString::fromUtf8(receptionist)}};
    for (const auto& f : fields)
        block = SetTagValue(block, f.first, f.second);
    return block;
}

// Collects the texts per cell in the order they were added. Since each cell keeps a list,
// comparing with a one-element list also proves that the cell was written exactly once.
QMap<int, QStringList> Cells(const RegistrationSheetData& data)
{
    QMap<int, QStringList> cells;
    for (const auto& [cell, text] : data.cells)
        cells[cell] << text;
    return cells;
}

TEST(RegistrationSheetData, FirstRoomsCompleteGuestsFillTheSlotsInOrder)
{
    // 甲 is the incomplete guest and comes first, so the expectations below can tell "first guest"
    // from "first complete guest".
    QString first = SetTagValue(QString(), "客人01", Guest("甲", "261214080000", "王", false));
    first = SetTagValue(first, "客人02", Guest("乙", "261214080001", "李"));
    first = SetTagValue(first, "客人03", Guest("丙", "261214080002", "赵"));
    QString text = SetTagValue(QString(), "8101", first);
    text = SetTagValue(text, "8102", SetTagValue(QString(), "客人01", Guest("丁", "261214080003", "钱")));
    text = SetTagValue(text, "8103", SetTagValue(QString(), "客人01", Guest("戊", "261214080004", "孙")));
    const RegistrationBuffer buffer(RegistrationOwner::CheckIn, text);

    const RegistrationSheetData data =
        BuildRegistrationSheet(buffer, QDateTime(QDate(2026, 12, 14), QTime(4, 10, 5)));
    const QMap<int, QStringList> cells = Cells(data);
    // The room cells join all three rooms, although 丁 and 戊 of the later rooms get no cell among
    // those checked here.
    EXPECT_EQ(cells.value(35), QStringList({"8101,8102,8103"}));
    EXPECT_EQ(cells.value(39), QStringList({"8101,8102,8103"}));
    EXPECT_EQ(cells.value(37), QStringList({"2026-12-14"}));
    EXPECT_EQ(cells.value(52), QStringList({"2026-12-14"}));
    EXPECT_EQ(cells.value(38), QStringList({"04:10:05"}));
    // The folio is taken from 甲, the first guest, even though 甲 is incomplete and the name cells
    // skip him.
    EXPECT_EQ(cells.value(34), QStringList({"261214080000"}));
    EXPECT_EQ(cells.value(41), QStringList({"261214080000"}));
    // 乙 is the first complete guest and so fills the first slot; cell 54 below names 乙's
    // receptionist 李 as well.
    EXPECT_EQ(cells.value(0), QStringList({"乙"}));
    EXPECT_EQ(cells.value(1), QStringList({"男"}));
    EXPECT_EQ(cells.value(8), QStringList({"旅游"}));
    EXPECT_EQ(cells.value(12), QStringList({"2026-12-16"}));
    EXPECT_EQ(cells.value(26), QStringList({"乙"}));
    // These cells must be absent altogether; a cell written with an empty text would fail here.
    for (int cell : {13, 14, 21, 25, 30, 33})
        EXPECT_FALSE(cells.contains(cell)) << cell;
    EXPECT_EQ(cells.value(54), QStringList({"李"}));
    // 丙 is complete but third in the room, and no cell may consist of that name. The raw list is
    // walked so that repeated cells are checked too.
    for (const auto& [cell, value] : data.cells)
        EXPECT_NE(value, "丙") << cell;
    EXPECT_EQ(data.logRemark(), "261214080000,8101,8102,8103");
    // Building the sheet only reads the buffer: the registration in progress must come out
    // unchanged.
    EXPECT_EQ(buffer.text(), text);
}

TEST(RegistrationSheetData, AnEmptyOrForeignBufferPrintsNothing)
{
    const QString text = SetTagValue(QString(), "8101", SetTagValue(QString(), "客人01", Guest("甲", "261214080000", "王")));
    EXPECT_TRUE(BuildRegistrationSheet(RegistrationBuffer(RegistrationOwner::RoomChange, text), QDateTime()).empty);
    EXPECT_TRUE(BuildRegistrationSheet(RegistrationBuffer(RegistrationOwner::CheckIn), QDateTime()).empty);
    // The same text under the check-in owner does print, which proves that the owner alone emptied
    // the first case. The null time is passed in all three cases and does not make a sheet empty.
    EXPECT_FALSE(BuildRegistrationSheet(RegistrationBuffer(RegistrationOwner::CheckIn, text), QDateTime()).empty);
}

}  // namespace
