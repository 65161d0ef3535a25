// The day lists over the in-memory store: a day without data, the detail
// lists' totals with a reversal, and the in-house list's rooms and numbers.
#include "client/folios/rules/FolioPaths.h"
#include "client/reports/rules/DayLists.h"
#include "tests/support/FakeRvlStore.h"

#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::reports;

namespace {

// Gives the tests captions and item names from the same report entry the rules use, so the texts
// need not be repeated here.
const ReportKind& Kind(const char16_t* name)
{
    const ReportKind* kind = FindReportKind(QString::fromUtf16(name));
    EXPECT_NE(kind, nullptr);
    return *kind;
}

class DayListsTest : public ::testing::Test {
protected:
    // The store and the clock stand before the lists because members are initialised in
    // declaration order and the lists are built from both.
    FakeRvlStore store;
    // The clock's date differs from the day below, so a title shows which of the two it was made
    // from. The in-house title keeps 09:30 and drops the 12 seconds.
    FixedClock clock{QDateTime(QDate(2027, 8, 1), QTime(9, 30, 12))};
    DayLists lists{store, clock};
    const QDate day{2027, 6, 15};
};

}  // namespace

TEST_F(DayListsTest, ADayWithoutDataGivesTheCaptionsAndForADetailListZeroTotals)
{
    const ReportKind& deposits = Kind(u"信用押金收款明细单");
    ReportRows rows{deposits.captions};
    // The rows come in holding the captions, and the list appends beneath them, so an empty day
    // ends with two rows: captions and total.
    EXPECT_EQ(lists.ChargeDetailList(deposits, day, rows), "信用押金收款明细单(2027-06-15)");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1][0], "合计");
    // Columns 7 and 8 are summed and show 0.00 even without records, while an unsummed cell such
    // as column 2 stays blank in the total row.
    EXPECT_EQ(rows[1][7], "0.00");
    EXPECT_EQ(rows[1][8], "0.00");
    EXPECT_EQ(rows[1][2], "");

    const ReportKind& arrivals = Kind(u"当日抵店客人清单");
    ReportRows guests{arrivals.captions};
    EXPECT_EQ(lists.DayGuestList(arrivals, day, guests), "当日抵店客人清单(2027-06-15)");
    // A guest list gets no total row, so a day without arrivals leaves just the captions.
    EXPECT_EQ(guests.size(), 1);
}

TEST_F(DayListsTest, DetailListKeepsStoredOrderAndNetsAReversal)
{
    const ReportKind& fees = Kind(u"房费收入明细单");
    // The keys are stored as 2, 1, 3 so that sorting by key would show. The third amount is no
    // number and must neither stop the list nor change the sum.
    store.putItem(folios::ChargeJournalDb(fees.item, day), fees.item,
                  {{"2", "<费用名称>房费</费用名称><金额>-95.50</金额><结账号>270613130000</结账号>"},
                   {"1", "<费用名称>房费</费用名称><金额>95.50</金额><结账号>270613130000</结账号>"},
                   {"3", "<费用名称>加床</费用名称><金额>x</金额>"}});
    ReportRows rows{fees.captions};
    lists.ChargeDetailList(fees, day, rows);
    // Captions, three records and the total: the record with the amount x keeps its row.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[1][0], "2");
    EXPECT_EQ(rows[1][1], "270613130000");
    EXPECT_EQ(rows[1][7], "-95.50");
    EXPECT_EQ(rows[2][0], "1");
    EXPECT_EQ(rows[4][0], "合计");
    // -95.50 and 95.50 cancel, and x adds nothing.
    EXPECT_EQ(rows[4][7], "0.00");
}

TEST_F(DayListsTest, InHouseListNumbersTheGuestsOfTheRoomDatabasesOnly)
{
    // Of the four blocks two are guests: 客人02 is empty, and 说明 holds a name but is no guest block.
    const QString guests = QStringLiteral("<客人01><客人姓名>张三</客人姓名><房间号>301</房间号></客人01>"
                                          "<客人02></客人02>"
                                          "<说明><客人姓名>不是客人</客人姓名></说明>"
                                          "<客人04><客人姓名>李四</客人姓名><床位>2</床位></客人04>");
    // Only 301.rvl is a room's stay: 0A1 and Kfjbxx do not begin with a number.
    for (const char* name : {"301.rvl", "0A1.rvl", "Kfjbxx.Rvl"})
        store.setDatabase(QStringLiteral("kfxx\\") + QString::fromLatin1(name),
                          FakeRvlStore::kNewDatabaseText + QStringLiteral("<客人入住信息>") + guests +
                              QStringLiteral("</客人入住信息>\r\n"));

    const ReportKind& inHouse = Kind(u"在住客人清单");
    ReportRows rows{inHouse.captions};
    // This list has no day parameter; its title takes date and time from the clock.
    EXPECT_EQ(lists.ListInHouseGuests(inHouse, rows), "在住客人清单(2027-08-01 09:30)");
    // The three databases hold the same guests, so reading a wrong one would bring two rows more
    // than these captions and two guests.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1][0], "1");
    EXPECT_EQ(rows[1][1], "301");
    EXPECT_EQ(rows[1][3], "张三");
    // Numbers run over the listed guests, not the block names: 客人04 becomes 2 because 客人02 was
    // skipped.
    EXPECT_EQ(rows[2][0], "2");
    EXPECT_EQ(rows[2][2], "2");
    EXPECT_EQ(rows[2][3], "李四");
}

// A day or a room that could not be read (the request refused, or its reply
// lost after the store served it) is named, never listed as one without
// records; a guest block holding verdict text is a guest.
TEST_F(DayListsTest, ADayOrARoomThatCouldNotBeReadIsNamedAndVerdictTextIsData)
{
    const ReportKind& fees = Kind(u"房费收入明细单");
    store.putItem(folios::ChargeJournalDb(fees.item, day), fees.item,
                  {{"1", "<费用名称>房费</费用名称><金额>95.50</金额>"}});
    for (const char* room : {"301", "302"})
        store.setDatabase(QStringLiteral("kfxx\\%1.rvl").arg(QString::fromLatin1(room)),
                          FakeRvlStore::kNewDatabaseText +
                              QStringLiteral("<客人入住信息><客人01><客人姓名>张三</客人姓名><房间号>%1</房间号>"
                                             "<备注><ERROR>欠费</ERROR></备注></客人01></客人入住信息>\r\n")
                                  .arg(QString::fromLatin1(room)));
    const ReportKind& inHouse = Kind(u"在住客人清单");
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "lost" : "refused");
        const QString reply = lost ? QStringLiteral("<ERROR>命令响应超时</ERROR>") : QStringLiteral("<ERROR>无法连接服务器</ERROR>");
        // The scripted reply stands for one request of that command; the requests after it are
        // served as usual, and the steps below depend on that.
        const auto disturb = [&](const QString& word) {
            if (lost)
                store.scriptReplyAfterServing(word, reply);
            else
                store.scriptReply(word, reply);
        };
        disturb(QStringLiteral("读取记录"));
        ReportRows rows{fees.captions};
        lists.ChargeDetailList(fees, day, rows);
        // The caller learns of the failure from unread(), since the rows look the same as for an
        // empty day.
        EXPECT_EQ(lists.unread(), QStringList{"2027-06-15"});
        EXPECT_EQ(rows.size(), 2);  // the captions and the total

        disturb(QStringLiteral("数据库清单"));
        ReportRows guests{inHouse.captions};
        lists.ListInHouseGuests(inHouse, guests);
        // Without the database list no room number is known, so the list itself is named instead
        // of a room.
        EXPECT_EQ(lists.unread(), QStringList{kRoomListPart});
        EXPECT_EQ(guests.size(), 1);

        disturb(QStringLiteral("读取记录"));
        guests = ReportRows{inHouse.captions};
        lists.ListInHouseGuests(inHouse, guests);
        // The list of rooms is answered here and the first room read fails. 302 is still read and
        // listed, so one bad room does not end the run.
        EXPECT_EQ(lists.unread(), QStringList{"301"});
        ASSERT_EQ(guests.size(), 2);
        EXPECT_EQ(guests[1][1], "302");

        guests = ReportRows{inHouse.captions};
        lists.ListInHouseGuests(inHouse, guests);
        // An undisturbed run must forget the room named before. It also lists both guests, whose
        // remarks hold an ERROR block in a good reply.
        EXPECT_TRUE(lists.unread().isEmpty());
        EXPECT_EQ(guests.size(), 3);
    }
}
