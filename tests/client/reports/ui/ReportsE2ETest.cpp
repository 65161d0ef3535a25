// The report window against the in-process server, over data the ledger and
// the departures wrote: a room fee reversed the next day, deposits, the
// in-house list over the room folder and the departures of a day; the
// occupancy reports over rooms and their state categories, with the figures
// they store for each day.
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/ChargeLedger.h"
#include "client/folios/rules/GuestHistory.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/ui/Ftxxfrm.h"
#include "client/reports/rules/OccupancyReports.h"
#include "client/reports/ui/YybbFrm.h"
#include "client/widgets/FlexGrid.h"
#include "shared/text/TaggedText.h"
#include "tests/client/frontdesk/ui/FrontdeskServerTest.h"
#include "tests/support/RecordingMessageSink.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>

using namespace hostra;
using namespace hostra::folios;
using namespace hostra::test;

namespace {

const QString kFolioA = QStringLiteral("270613120000");
const QString kFolioB = QStringLiteral("270613130000");
const QDate kJune14{2027, 6, 14};
const QDate kJune15{2027, 6, 15};

// Runs the real ledger and the report window against one server, so that a test posts through the
// first and reads the result in the second. The window is a member and is therefore built before
// SetUp installs the protocol, the clock and the login; these have to be in place by the time a
// report is made.
class ReportsE2E : public FrontdeskServerTest {
protected:
    void SetUp() override
    {
        FrontdeskServerTest::SetUp();
        SetProtocol(&client.api);
        SetClock(&clock);
        SetCurrentLogin(&login);
    }
    void TearDown() override
    {
        // The globals point at members of this fixture and of its base, so they are cleared before
        // the base takes its part down.
        SetCurrentLogin(nullptr);
        SetClock(nullptr);
        SetProtocol(nullptr);
        FrontdeskServerTest::TearDown();
    }

    // Posts one charge dated by the fixture's clock. The key in the result identifies the entry,
    // and DelBills needs it to reverse that entry later.
    PostingResult post(ChargeKind kind, const QString& folio, const QHash<QString, QString>& values)
    {
        return ledger.SaveBills(folio, int(kind), BuildChargeRecord(kind, values));
    }

    // Makes the kind's report for the days given.
    void make(const QString& kind, const QDate& first, const QDate& last = {})
    {
        const int index = window.BbZl()->findText(kind);
        ASSERT_GE(index, 0);
        // The activated signal is not sent here, so the report has to come out right from the
        // combo's index alone. The same window serves all calls within a test, which also shows
        // that one report leaves nothing behind in the next.
        window.BbZl()->setCurrentIndex(index);
        window.StDay()->setDate(first);
        // Without a last day the end date is left as it stands, which suits the kinds that take a
        // single day.
        if (last.isValid())
            window.EndDay()->setDate(last);
        window.MakeCmd_Click();
    }
    QStringList row(int r) const { return window.BbQd()->Matrix().RowTexts(r); }
    QString cell(int r, const QString& caption) const
    {
        // Finds the column by its caption in row 0, so the checks hold when columns move; the
        // caption must be present, or the index is -1.
        return window.BbQd()->TextMatrix(r, int(row(0).indexOf(caption)));
    }

    tavo::ui::RecordingMessageSink sink;
    FixedClock clock{QDateTime(kJune14, QTime(8, 0))};
    MemoryLoginState login;
    // Declared before the ledger, which is constructed with it and with the login and clock above;
    // moving it below would hand the ledger a member not yet built.
    JournalBacklog backlog;
    ChargeLedger ledger{client.api, login, clock, backlog};
    YybbFrm window;
};

}  // namespace

TEST_F(ReportsE2E, ARoomFeeDeletedNextDayNetsOutOverTheTwoDays)
{
    const QString fee = QStringLiteral("房费");
    ASSERT_EQ(post(ChargeKind::RoomFee, kFolioA, {{"费用名称", fee}, {"金额", "210.00"}}).code(), 0);
    const PostingResult b = post(ChargeKind::RoomFee, kFolioB, {{"费用名称", fee}, {"金额", "95.50"}});
    ASSERT_EQ(b.code(), 0);
    // The clock moves before the deletion, because a deletion does not touch the first day's
    // entry: it adds a negative one under the day on which it is made.
    clock.set(QDateTime(kJune15, QTime(9, 0)));
    ASSERT_EQ(ledger.DelBills(kFolioB, int(ChargeKind::RoomFee), b.key).code(), 0);

    make(QStringLiteral("房费收入明细单"), kJune15);
    EXPECT_EQ(window.BbBt()->text(), "房费收入明细单(2027-06-15)");
    // The captions, the reversal and the total. Folio A's fee belongs to the 14th and does not
    // show.
    ASSERT_EQ(window.BbQd()->Rows(), 3);
    EXPECT_EQ(cell(1, "结账号"), kFolioB);
    EXPECT_EQ(cell(1, "金额"), "-95.50");
    EXPECT_EQ(cell(2, "序号"), "合计");
    EXPECT_EQ(cell(2, "金额"), "-95.50");

    make(QStringLiteral("房费收入统计表"), kJune14, kJune15);
    EXPECT_EQ(window.BbBt()->text(), "房费收入统计表(2027-06-14到2027-06-15)");
    ASSERT_EQ(window.BbQd()->Rows(), 4);
    EXPECT_EQ(row(0), QStringList({"日期", "总计", "房费"}));
    // 210.00 + 95.50 = 305.50 on the 14th, where the deleted fee still counts. The 15th holds the
    // reversal alone, and the span comes to 305.50 - 95.50 = 210.00.
    EXPECT_EQ(row(1), QStringList({"2027-06-14", "305.50", "305.50"}));
    EXPECT_EQ(row(2), QStringList({"2027-06-15", "-95.50", "-95.50"}));
    EXPECT_EQ(row(3), QStringList({"合计", "210.00", "210.00"}));
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(ReportsE2E, AReceivedDepositDeletedNextDayLowersItsKindAndTheReceivedTotal)
{
    // The two deposits carry their sums in different fields: the cash one has a received amount,
    // the guarantee a credit amount and nothing received.
    const PostingResult cash =
        post(ChargeKind::Deposit, kFolioA, {{"信用保证种类", "现金押金"}, {"支付方式", "现金"}, {"实收金额", "600.00"}});
    ASSERT_EQ(cash.code(), 0);
    ASSERT_EQ(post(ChargeKind::Deposit, kFolioB, {{"信用保证种类", "担保"}, {"信用金额", "3000.00"}}).code(), 0);
    clock.set(QDateTime(kJune15, QTime(9, 0)));
    ASSERT_EQ(ledger.DelBills(kFolioA, int(ChargeKind::Deposit), cash.key).code(), 0);

    make(QStringLiteral("信用押金收款统计表"), kJune14, kJune15);
    ASSERT_EQ(window.BbQd()->Rows(), 4);
    // The kinds' columns come in the order the journal lists them.
    ASSERT_EQ(row(0).size(), 4);
    // The day's total adds both fields: 600.00 received and 3000.00 of credit make 3600.00.
    const QStringList day14 = {"2027-06-14", "3600.00", "600.00", "3000.00"};
    // A kind without an entry on a day leaves its cell blank, while a kind whose entries cancel
    // out over the span, here 600.00 - 600.00, shows 0.00 in the total row.
    const QStringList day15 = {"2027-06-15", "-600.00", "-600.00", ""};
    const QStringList total = {"合计", "3000.00", "0.00", "3000.00"};
    const QStringList kinds = {"日期", "总计", "现金押金", "担保"};
    for (int c = 0; c < kinds.size(); ++c) {
        SCOPED_TRACE(kinds[c].toStdString());
        EXPECT_EQ(cell(1, kinds[c]), day14[c]);
        EXPECT_EQ(cell(2, kinds[c]), day15[c]);
        EXPECT_EQ(cell(3, kinds[c]), total[c]);
    }

    make(QStringLiteral("信用押金收款明细单"), kJune15);
    ASSERT_EQ(window.BbQd()->Rows(), 3);
    EXPECT_EQ(cell(1, "信用保证种类"), "现金押金");
    EXPECT_EQ(cell(2, "序号"), "合计");
    // The detail list keeps the two amounts in separate totals. The reversed deposit was cash, so
    // the credit column adds up to 0.00.
    EXPECT_EQ(cell(2, "实收金额"), "-600.00");
    EXPECT_EQ(cell(2, "信用金额"), "0.00");
}

TEST_F(ReportsE2E, TheInHouseListTakesTheGuestsOfTheRoomDatabases)
{
    // Four guest places, of which the second and third are empty. They must not become rows, and
    // the serial numbers run on without a gap: the guest of place 04 is number 2.
    const QString stay = QStringLiteral("<库说明>\r\n</库说明>\r\n<客人入住信息>\r\n"
                                        "<客人01>\r\n<房间号>301</房间号>\r\n<客人姓名>张三</客人姓名>\r\n</客人01>\r\n"
                                        "<客人02>\r\n</客人02>\r\n<客人03>\r\n</客人03>\r\n"
                                        "<客人04>\r\n<房间号>301</房间号>\r\n<客人姓名>李四</客人姓名>\r\n</客人04>\r\n"
                                        "</客人入住信息>\r\n");
    // The same two guests are written under three names, but the list below has two guest rows and
    // not six, so just one of the three files is taken as a room's database.
    for (const char* name : {"kfxx/301.rvl", "kfxx/0A1.rvl", "kfxx/Kfjbxx.Rvl"})
        WriteGbkFile(server.path(QString::fromLatin1(name)), stay);
    clock.set(QDateTime(QDate(2027, 8, 1), QTime(21, 5, 40)));

    // The list is of the present moment: its title shows the clock's day and minute, with the 40
    // seconds dropped, and not the 14 June chosen here.
    make(QStringLiteral("在住客人清单"), kJune14);
    EXPECT_EQ(window.BbBt()->text(), "在住客人清单(2027-08-01 21:05)");
    // Captions and two guests; this kind has no total row.
    ASSERT_EQ(window.BbQd()->Rows(), 3);
    EXPECT_EQ(cell(1, "序号"), "1");
    EXPECT_EQ(cell(1, "客人姓名"), "张三");
    EXPECT_EQ(cell(2, "序号"), "2");
    EXPECT_EQ(cell(2, "客人姓名"), "李四");
    EXPECT_EQ(cell(2, "房间号"), "301");
}

TEST_F(ReportsE2E, TheDeparturesOfADayShowTheirCheckOutFigures)
{
    GuestHistory history(client.api, login);
    const QString block = QStringLiteral("<房间号>302</房间号><客人姓名>王五</客人姓名><结账号>%1</结账号>"
                                         "<结账房费>376.00</结账房费><结账日期>2027-06-15</结账日期>"
                                         "<结账时间>11:42:05</结账时间>")
                              .arg(kFolioB);
    // The clock still stands at 14 June, yet the report finds this departure under the 15th: the
    // check-out date in the block decides, not the day of saving.
    ASSERT_FALSE(history.SaveDtldKrQd(block).isEmpty());

    make(QStringLiteral("当日离店客人清单"), kJune15);
    EXPECT_EQ(window.BbBt()->text(), "当日离店客人清单(2027-06-15)");
    ASSERT_EQ(window.BbQd()->Rows(), 2);
    EXPECT_EQ(cell(1, "序号"), "1");
    EXPECT_EQ(cell(1, "客人姓名"), "王五");
    EXPECT_EQ(cell(1, "结账房费"), "376.00");
    EXPECT_EQ(cell(1, "结账日期"), "2027-06-15");
    EXPECT_EQ(cell(1, "结账时间"), "11:42:05");
    EXPECT_EQ(cell(1, "结账号"), kFolioB);

    // Another day has none.
    make(QStringLiteral("当日离店客人清单"), kJune14);
    // The caption row alone, so the departure shown a moment ago is gone from the grid as well.
    EXPECT_EQ(window.BbQd()->Rows(), 1);
}

namespace {

// Adds the state and type categories and rooms that the occupancy reports count. They read live
// rooms for the clock's day and store the figures, and show the stored figures for a day gone by.
class OccupancyE2E : public ReportsE2E {
protected:
    void SetUp() override
    {
        ReportsE2E::SetUp();
        // A fatal assertion in the base's SetUp returns from that function only, so without this
        // check the set-up would go on with no usable server.
        if (HasFatalFailure())
            return;
        const QString categories = QStringLiteral("Tavo\\Flmcxx.Rvl");
        ASSERT_EQ(client.api.CreateDatabase(categories), 0);
        entries(categories, QStringLiteral("房态"), {"住人", "空房", "散客", "维修"});
        // The board counts the types of its category.
        entries(categories, QStringLiteral("客房类型"), {"标间", "套房"});
    }
    void entries(const QString& categories, const QString& category, const QStringList& names)
    {
        client.api.CreateItem(categories, category, QString());
        // Records are numbered from 1 with two digits, so the first name goes to 记录01.
        for (int k = 0; k < names.size(); ++k)
            ASSERT_EQ(client.api.WriteRecord(categories, category,
                                             QStringLiteral("记录%1").arg(k + 1, 2, 10, QLatin1Char('0')),
                                             "<内容>" + names[k] + "</内容><颜色>255</颜色>"),
                      0);
    }
    void room(const QString& number, const QString& floor, const QString& type, const QString& status,
              const QString& guests)
    {
        const QString record = "<房间号>" + number + "</房间号><楼层号>" + floor + "</楼层号><床位数>2</床位数>" +
                               "<客房类型>" + type + "</客房类型><房态>" + status + "</房态><住客数>" + guests +
                               "</住客数>";
        GetKfjbxx(client.api, number);  // makes the database and the item
        ASSERT_EQ(SetKfjbxx(client.api, number, record), 0);
    }
    // Reads what a report stored for the day straight from the server, past the window, so that
    // the stored form can be checked apart from the displayed one.
    QString stored(const QDate& day, const QString& item)
    {
        return client.api.ReadRecord(reports::DailyReportDb(day), QString(), item);
    }
    // The board lists rooms by number; their floors and types run the other way.
    void threeRooms()
    {
        // Floors run 3, 1, 2 in room order, so a report sorted by floor cannot come out right by
        // leaving the rooms as they are.
        room("101", "3", "套房", "住人", "2");
        room("102", "1", "标间", "空房", "0");
        room("103", "2", "标间", "散客", "1");
    }
};

}  // namespace

TEST_F(OccupancyE2E, ALiveFloorReportStoresItsRowsAndLeavesAnOpenBoardAlone)
{
    threeRooms();
    // Opened before the report, to prove that sorting rooms for the report does not reorder a
    // board the clerk has on screen.
    Ftxxfrm board(client.api, login);
    const QStringList boardRooms = {"101", "102", "103"};
    ASSERT_EQ(board.KfztQd()->Rows(), 4);
    for (int r = 1; r <= 3; ++r)
        ASSERT_EQ(board.KfztQd()->TextMatrix(r, 1), boardRooms[r - 1]);

    make(QStringLiteral("楼层销售日报表"), kJune14);
    EXPECT_EQ(window.BbBt()->text(), "楼层销售日报表(2027-06-14 08:00)");
    ASSERT_EQ(window.BbQd()->Rows(), 5);
    // Floor 1 has room 102 with 2 beds and no guest: the sold rooms and the guests are blank, but
    // the rates are 0.0 because there are rooms to divide by.
    EXPECT_EQ(row(1).mid(0, 8), QStringList({"1", "1", "1", "2", "", "", "0.0", "0.0"}));
    // Sold rooms are counted by beds: room 103 has 1 guest in 2 beds, which is 0.5 of a room and
    // 50.0 percent.
    EXPECT_EQ(row(2).mid(0, 8), QStringList({"2", "2", "1", "2", "0.5", "1", "50.0", "50.0"}));
    EXPECT_EQ(row(3).mid(0, 8), QStringList({"3", "3", "1", "2", "1", "2", "100.0", "100.0"}));
    // 0.5 + 1 = 1.5 rooms sold of 3 and 3 guests in 6 beds, 50.0 percent both ways. The rates are
    // worked out from the sums, not added up.
    EXPECT_EQ(row(4).mid(0, 8), QStringList({"合计", "", "3.0", "6", "1.5", "3", "50.0", "50.0"}));
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(board.KfztQd()->TextMatrix(r, 1), boardRooms[r - 1]);

    const QString first = stored(kJune14, QStringLiteral("楼层销售日报信息"));
    for (const char* key : {"<1>", "<2>", "<3>"})
        EXPECT_TRUE(first.contains(QString::fromUtf8(key))) << key;
    // What is stored is the rows without the total, which can be worked out again, without the
    // remark column and without tags for blank cells.
    EXPECT_FALSE(first.contains("合计"));
    EXPECT_FALSE(first.contains("备注"));
    EXPECT_FALSE(first.contains("<售出房间数></售出房间数>"));
    EXPECT_EQ(first.count("<楼层号>"), 3);

    // Moving room 101 to floor 2 leaves floor 3 without rooms. Making the report again must
    // replace the whole stored item, or the old <3> would remain; floor 2 now sells 1 + 0.5 = 1.5
    // rooms.
    room("101", "2", "套房", "住人", "2");
    make(QStringLiteral("楼层销售日报表"), kJune14);
    ASSERT_EQ(window.BbQd()->Rows(), 4);
    const QString second = stored(kJune14, QStringLiteral("楼层销售日报信息"));
    EXPECT_EQ(second.count("<楼层号>"), 2);
    EXPECT_FALSE(second.contains("<3>"));
    EXPECT_TRUE(second.contains("<售出房间数>1.5</售出房间数>"));
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(',').toStdString();
}

TEST_F(OccupancyE2E, TheStatusDetailIsStoredByTheBoardsSerialWithItsTotals)
{
    threeRooms();
    make(QStringLiteral("客房状态明细单"), kJune14);
    ASSERT_EQ(window.BbQd()->Rows(), 5);
    EXPECT_EQ(row(1).mid(0, 7), QStringList({"1", "101", "住人", "3", "套房", "2", "2"}));
    // No guests, recorded as 0 in the room, show as a blank cell.
    EXPECT_EQ(row(2).mid(0, 7), QStringList({"2", "102", "空房", "1", "标间", "2", ""}));
    EXPECT_EQ(row(4), QStringList({"合计", "", "", "", "", "6", "3", ""}));
    const QString item = stored(kJune14, QStringLiteral("客房状态明细信息"));
    // The outer tag is the row's serial on the board, which lists by room number, so 3 is room 103
    // although its floor is 2.
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(item, "3"), "房间号"), "103");
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(item, "2"), "住客数"), "");
    EXPECT_FALSE(item.contains("合计"));
}

TEST_F(OccupancyE2E, APastDayShowsItsStoredFiguresAndADayWithoutThemAZeroTotal)
{
    // Both kinds are made on the 14th but just the floor report on the 15th, which leaves one day
    // with figures and one without for the occupancy kind. The clock then moves to the 16th, so
    // both days are past and have to come from storage.
    threeRooms();
    make(QStringLiteral("客房住宿率日报表"), kJune14);
    make(QStringLiteral("楼层销售日报表"), kJune14);
    clock.set(QDateTime(kJune15, QTime(8, 0)));
    make(QStringLiteral("楼层销售日报表"), kJune15);
    room("101", "3", "套房", "空房", "0");  // later changes do not touch a stored day
    clock.set(QDateTime(kJune15.addDays(1), QTime(8, 0)));

    make(QStringLiteral("客房住宿率日报表"), kJune14);
    EXPECT_EQ(window.BbBt()->text(), "客房住宿率日报表(2027-06-14)");
    ASSERT_EQ(window.BbQd()->Rows(), 4);
    // The standard type has rooms 102 and 103: 0.5 of 2 rooms and 1 guest in 4 beds, 25.0 percent
    // each.
    EXPECT_EQ(row(1).mid(0, 8), QStringList({"1", "标间", "2", "4", "0.5", "1", "25.0", "25.0"}));
    EXPECT_EQ(row(2).mid(0, 8), QStringList({"2", "套房", "1", "2", "1", "2", "100.0", "100.0"}));
    EXPECT_EQ(row(3).mid(0, 8), QStringList({"合计", "", "3.0", "6", "1.5", "3", "50.0", "50.0"}));

    make(QStringLiteral("客房住宿率日报表"), kJune15);
    ASSERT_EQ(window.BbQd()->Rows(), 2);
    // Nothing was stored for this kind on the 15th, and it is not filled in from the live rooms.
    // The total row still appears, with blank rates since there are no rooms to divide by.
    EXPECT_EQ(row(1).mid(0, 8), QStringList({"合计", "", "0.0", "0", "0.0", "0", "", ""}));

    make(QStringLiteral("楼层销售统计表"), kJune14, kJune15);
    EXPECT_EQ(window.BbBt()->text(), "楼层销售统计表(2027-06-14到2027-06-15)");
    ASSERT_EQ(window.BbQd()->Rows(), 5);
    // Floor 2 added over two equal days: 1 + 1 rooms, 2 + 2 beds, 0.5 + 0.5 sold and 1 + 1 guests.
    // The rate comes from those sums and stays at 50.0.
    EXPECT_EQ(row(2).mid(0, 8), QStringList({"2", "2", "2", "4", "1", "2", "50.0", "50.0"}));
    EXPECT_EQ(row(4).mid(0, 8), QStringList({"合计", "", "6.0", "12", "3.0", "6", "50.0", "50.0"}));
    EXPECT_TRUE(sink.calls.isEmpty());
}
