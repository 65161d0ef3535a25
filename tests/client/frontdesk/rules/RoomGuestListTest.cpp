// The stay readers: guest list rows and the stay databases of the room folder.
#include "client/frontdesk/rules/RoomGuestList.h"

#include <gtest/gtest.h>

using namespace hostra;

namespace {

// Rows come from the guest blocks of the stay text, and an empty text gives no rows.
TEST(RoomGuestListTest, OneRowPerBlockNumberedInOrderAtMostTen)
{
    // The block tagged 02 stands first, so 乙 in row "1" shows that rows are numbered by position
    // in the text, not by the tag's number.
    QString stay = "<客人02><客人姓名>乙</客人姓名><结账号>240501120000</结账号></客人02>"
                   "<客人01></客人01>";
    QList<QStringList> rows = GuestListRows(stay);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][0], "1");
    EXPECT_EQ(rows[0][1], "乙");
    EXPECT_EQ(rows[0][kGuestListFolioCol], "240501120000");
    EXPECT_EQ(rows[1], QStringList({"2"}) + QStringList(22));  // an empty block: its number only
    EXPECT_EQ(GuestListHeaders().size(), 23);
    EXPECT_EQ(GuestListHeaders()[kGuestListFolioCol], "结账号");

    stay.clear();
    for (int k = 1; k <= 12; ++k)
        stay += QStringLiteral("<客人%1><客人姓名>%1</客人姓名></客人%1>").arg(k, 2, 10, QLatin1Char('0'));
    // Twelve blocks give ten rows; the last kept is guest 10, so 11 and 12 are dropped.
    rows = GuestListRows(stay);
    EXPECT_EQ(rows.size(), 10);
    EXPECT_EQ(rows.last()[1], "10");
    EXPECT_TRUE(GuestListRows("").isEmpty());
}

TEST(RoomGuestListTest, FolioNumbersAreTwelveCharacters)
{
    EXPECT_TRUE(IsFolioNumberLength("240501120000"));
    EXPECT_FALSE(IsFolioNumberLength("24050112000"));
    EXPECT_FALSE(IsFolioNumberLength(""));
}

TEST(RoomGuestListTest, StayDatabasesBeginWithAPositiveNumber)
{
    for (const char* name : {"101.rvl", "0205.rvl", "3.rvl", "1.rvl", "0101.rvl"})
        EXPECT_TRUE(IsRoomStayDatabaseName(name)) << name;
    // Kfjbxx.Rvl is the room database in the same folder. One leading zero passes (0101.rvl), but
    // two do not (001.rvl).
    for (const char* name : {"Kfjbxx.Rvl", "00x.rvl", "001.rvl", "x1.rvl", ""})
        EXPECT_FALSE(IsRoomStayDatabaseName(name)) << name;
    EXPECT_EQ(GuestQueryFields().size(), 28);
    EXPECT_EQ(GuestQueryFields().first(), "房间号");
    EXPECT_EQ(GuestQueryFields().last(), "人像照片");
}

}  // namespace
