// The demo folder's rooms and room types, written by tavo_make_demo and read
// through the front desk's own procedures.
#include "tests/client/core/ClientTestSupport.h"

#include "client/frontdesk/rules/BoardStatistics.h"
#include "client/frontdesk/rules/PriceTable.h"
#include "client/frontdesk/rules/RegistrationAids.h"
#include "client/frontdesk/rules/RoomBoardModel.h"
#include "client/frontdesk/rules/RoomListLoader.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/rules/RoomStatusRules.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "client/print/PrtFormat.h"
#include "client/common/rules/CategoryRules.h"
#include "client/core/LoginState.h"
#include "tests/support/RecordingMessageSink.h"

#include <QProcess>

#include <algorithm>

using namespace hostra;
using namespace hostra::test;

namespace {

// The demo folder made by the tool, served on a free port, a client logged
// in as USER.
class DemoRooms : public ::testing::Test {
protected:
    // Google Test builds a new fixture for each test, so each one gets its own folder, server and
    // login, and may change records freely. A failed ASSERT here leaves SetUp and the test body is
    // not run.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QProcess tool;
        // Error output is merged in so that the exit code check below can print everything the
        // tool said.
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(QStringLiteral(TAVO_BINARY_DIR "/server/tavo_make_demo"), {home.path()});
        // False also when the tool could not start or ran longer than a minute; the exit code
        // means something only once it has finished.
        ASSERT_TRUE(tool.waitForFinished(60000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAll().toStdString();

        runtime = std::make_unique<tavo::ServerRuntime>(QDir(home.path()).filePath(QStringLiteral("server")));
        runtime->start();
        // Set before listening starts: port 0 lets the system pick, so runs side by side do not
        // collide. The client then asks serverPort() for the number.
        runtime->config().localport = QStringLiteral("0");
        ASSERT_TRUE(runtime->startListening());
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), runtime->serverPort()), 0);
        ASSERT_EQ(Login(client.exchange, QStringLiteral("USER"), QString()), 0);
    }

    // Members are destroyed in reverse order: the client goes first, then the server, then the
    // folder it serves. Keep this order when adding members.
    QTemporaryDir home;
    std::unique_ptr<tavo::ServerRuntime> runtime;
    TestClient client;
};

TEST_F(DemoRooms, TheDemoFolderHoldsRoomsOfPricedTypes)
{
    ParameterTextMap paras;  // the parameter window's defaults
    SetParaTexts(&paras);

    const PriceTable prices = PriceTable::Read(client.api);
    const QList<RoomRow> rooms = LoadRoomRows(client.api);
    // Taken back before the ASSERTs below, since a failed one leaves the test at once and paras, a
    // local, goes with it.
    SetParaTexts(nullptr);

    EXPECT_EQ(prices.Headers(), QStringList({"序号", "客房类型", "房价", "前台议价", "钟点价"}));
    ASSERT_EQ(prices.Rows().size(), 3);
    ASSERT_EQ(rooms.size(), 3);
    for (const RoomRow& room : rooms) {
        // The type's name is the link between the two tables: read from the room's record, then
        // looked up among the prices.
        const QString type = RoomGridCell(QStringLiteral("客房类型"), room.record);
        EXPECT_GT(prices.RowOfType(type), 0) << room.room.toStdString();
        EXPECT_FALSE(prices.Price(type, QStringLiteral("房价")).trimmed().isEmpty());
        // A walk-in can be given an agreed price: the kind opens 确认房价.
        bool found = false;
        const QList<PriceChoice> choices = PriceChoices(prices, type, &found);
        ASSERT_TRUE(found);
        // An empty list of choices fails here too, as any_of over nothing is false.
        EXPECT_TRUE(std::any_of(choices.begin(), choices.end(),
                                [](const PriceChoice& c) { return IsFrontDeskKind(c.kind); }))
            << type.toStdString();
    }
}

TEST_F(DemoRooms, TheBoardShowsTheDemoRoomsInColouredStatuses)
{
    ParameterTextMap paras;
    SetParaTexts(&paras);
    RoomBoardModel board(client.api);
    board.Open();
    const BoardLoad load = board.Reload();
    const QStringList types = LoadRoomTypeNames(client.api);
    SetParaTexts(nullptr);

    EXPECT_EQ(load.defaultStatus, "空房");
    QStringList statuses;
    // The names of the shown slots are collected in legend order and handed to the statistics
    // below as the statuses to count.
    for (const LegendEntry& slot : board.legend()) {
        if (!slot.shown)
            continue;
        EXPECT_TRUE(slot.hasColour) << slot.name.toStdString();
        statuses << slot.name;
    }
    // An ASSERT, because rows 1 and 2 are indexed below. They are checked by position, so the test
    // also depends on the order Reload gives.
    ASSERT_EQ(load.rows.size(), 3);
    const BoardStatistics stats = ComputeBoardStatistics(load.rows, statuses, {"1", "2"}, types);
    EXPECT_TRUE(stats.messages.isEmpty());
    EXPECT_EQ(stats.byStatus.total.Cells(), QStringList({"3", "5", "0"}));
    EXPECT_EQ(load.rows[1][kBoardStatus], "维修");
    EXPECT_EQ(load.rows[2][kBoardStatus], "空房");  // no status: the default
}

TEST_F(DemoRooms, TheCheckInDeskOffersTheVacantRoomsAndHasItsSheet)
{
    ParameterTextMap paras;
    SetParaTexts(&paras);
    const QStringList sellable = ParaListEntries(client.api, CategoryDatabase(), QStringLiteral("可售房态"));
    // The list goes in as one comma-joined text, 空房,住人,包房,钟点. 维修 is not among them, which keeps
    // 102 out of the result.
    const QList<RoomRow> offered = LoadKxkfQd(client.api, sellable.join(QLatin1Char(',')), RoomListing::FreeBeds);
    const QStringList formats =
        GetPrtFormatNames(client.api, PrtFormatDatabase(QStringLiteral("DygsLj"), QStringLiteral("ZsdjFmt")));
    SetParaTexts(nullptr);

    EXPECT_EQ(sellable, QStringList({"空房", "住人", "包房", "钟点"}));
    QStringList rooms;
    for (const RoomRow& room : offered)
        rooms << room.room;
    EXPECT_EQ(rooms, QStringList({"101", "201"}));  // 102 is under repair
    EXPECT_EQ(formats, QStringList({"旅客住宿登记单"}));
}

// The demo hotel sells the statuses it checks guests in with (住人, 包房 and
// 钟点 stand in 入住房态 and in 可售房态; 空房 sells and is also what a
// vacated room becomes). 102, under repair, holds a guest whose stay was
// written while the board showed it empty: whatever is asked, the room gets
// a status of its 入住房态, a status in both lists included, and never one
// that shows nobody.
TEST_F(DemoRooms, ARoomHoldingAGuestGetsACheckInStatusTheHotelAlsoSells)
{
    ParameterTextMap paras;
    SetParaTexts(&paras);
    tavo::ui::RecordingMessageSink sink;
    MemoryLoginState login;
    RoomStayService stays(client.api, login);
    const QStringList checkIn = ParaListEntries(client.api, CategoryDatabase(), kCheckInStatusCategory);
    const QStringList sellable = ParaListEntries(client.api, CategoryDatabase(), QStringLiteral("可售房态"));
    // The cases below prove something about a status in both lists only while these two really
    // stand in both.
    for (const QString& status : {QStringLiteral("住人"), QStringLiteral("钟点")}) {
        EXPECT_TRUE(checkIn.contains(status)) << status.toStdString();
        EXPECT_TRUE(sellable.contains(status)) << status.toStdString();
    }
    const QString room = QStringLiteral("102");
    // Kept as first read and written back before each case, so a status given in one case does not
    // carry over into the next.
    const QString repair = client.api.ReadRecord(RoomDatabase(), kRoomItem, room);
    // The last case expects 维修 to remain, so it depends on this starting status.
    ASSERT_EQ(tavo::TrimBlanks(tavo::GetTagValue(repair, kRoomStatusTag)), QStringLiteral("维修"));
    ASSERT_EQ(client.api.CreateDatabase(RoomStayDatabase(room)), 0);
    client.api.CreateItem(RoomStayDatabase(room), kRoomStayItem, QString());

    // guestStatus goes into the guest's own 房态, asked is passed to the call, given is the status
    // expected in the room's record, and told the messages expected. In the second case 空房 is
    // asked but is no check-in status, so the guest's 住人 is given.
    const struct {
        const char* what;
        const char* guestStatus;
        const char* asked;
        const char* given;
        QStringList told;
    } cases[] = {
        {"the check-in's 住人 asked", "住人", "住人", "住人", {}},
        {"空房, sold and vacant, asked: the guest's 住人", "住人", "空房", "住人", {}},
        {"维修, a status after use, asked: the guest's 住人", "住人", "维修", "住人", {}},
        {"nothing asked: the guest's 钟点", "钟点", "", "钟点", {}},
        {"the guest holds only 空房: nothing shows him", "空房", "", "维修",
         {QStringLiteral("客房102已经登记入住，房态仍为维修，请核对房态")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(client.api.WriteRecord(RoomDatabase(), kRoomItem, room, repair), 0);
        const QString guest = QStringLiteral("<客人姓名>乙</客人姓名><证件号码>E1</证件号码><房态>%1</房态>")
                                  .arg(QString::fromUtf8(c.guestStatus));
        // The same record is overwritten in each case, so the stay holds one guest throughout and
        // the count below stays 1.
        ASSERT_EQ(client.api.WriteRecord(RoomStayDatabase(room), QString(), kRoomStayItem,
                                         QStringLiteral("<客人01>%1</客人01>").arg(guest)),
                  0);
        // Emptied just before the call, so that told is compared with this case's messages alone.
        sink.calls.clear();

        const OccupiedStatus out = stays.RestoreOccupiedStatus(room, QString::fromUtf8(c.asked));
        EXPECT_TRUE(out.ok());
        // Read again through the client, so the check is on the stored record and not on what the
        // call returned.
        const QString record = client.api.ReadRecord(RoomDatabase(), kRoomItem, room);
        EXPECT_EQ(tavo::TrimBlanks(tavo::GetTagValue(record, kRoomStatusTag)), QString::fromUtf8(c.given));
        EXPECT_EQ(RoomGuestCount(record), 1);
        // An empty told list demands silence: a message in any of the first four cases fails.
        EXPECT_EQ(sink.messageTexts(), c.told);
    }
    SetParaTexts(nullptr);
}

}  // namespace
