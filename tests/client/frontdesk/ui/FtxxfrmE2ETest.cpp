// The room-status board against the in-process server: categories, rooms and
// stays written over the protocol, read back by the board and by the board's
// model without any window.
#include "tests/client/frontdesk/ui/FrontdeskServerTest.h"

#include "client/core/AppPaths.h"
#include "client/frontdesk/rules/RoomBoardModel.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/ui/Ftxxfrm.h"
#include "client/widgets/FlexGrid.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/RecordingMessageSink.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <memory>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::RecordingMessageSink;

namespace {

// Runs the room-status board against a real in-process server. The base fixture connects and logs
// in the client, the helpers here write categories, rooms and stays through it, and open() builds
// the board and reloads it with every filter on. The tests compare the grids with what was
// written, and with the rows of a RoomBoardModel loaded on its own.
const QString kCategories = QStringLiteral("Tavo\\Flmcxx.Rvl");

class FtxxfrmE2ETest : public FrontdeskServerTest {
protected:
    void SetUp() override
    {
        FrontdeskServerTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the code below would use a client that is not connected.
        if (HasFatalFailure())
            return;
        login.setUserName(QStringLiteral("管理员"));
        ASSERT_EQ(client.api.CreateDatabase(kCategories), 0);
        entries(QStringLiteral("客房类型"), {{1, "<内容>标间</内容>"}});
    }
    void TearDown() override
    {
        // The board holds a reference to the client's api and is destroyed before the base clears
        // the parameter texts and the work folder.
        window.reset();
        FrontdeskServerTest::TearDown();
    }
    // Hides the base fixture's entries(). The explicit numbers let a test leave gaps: writing 1, 2
    // and 4 leaves 记录03 missing.
    void entries(const QString& category, const QList<QPair<int, QString>>& list)
    {
        client.api.CreateItem(kCategories, category, QString());
        for (const auto& [n, value] : list)
            ASSERT_EQ(client.api.WriteRecord(kCategories, category,
                                             QStringLiteral("记录%1").arg(n, 2, 10, QLatin1Char('0')), value),
                      0);
    }
    void room(const QString& number, const QString& status, const QString& guests = "0")
    {
        QString record = "<房间号>" + number + "</房间号><楼层号>1</楼层号><床位数>2</床位数><客房类型>标间</客房类型>" +
                         "<住客数>" + guests + "</住客数>";
        // An empty status leaves the tag out altogether, which is how a test gets a room that
        // depends on the board's default status.
        if (!status.isEmpty())
            record += "<房态>" + status + "</房态>";
        GetKfjbxx(client.api, number);  // makes the database and the item
        ASSERT_EQ(SetKfjbxx(client.api, number, record), 0);
    }
    // Guest k of room 102 is named 102客 plus two digits, so 12 guests run from 102客01 to 102客12
    // and their order can be checked.
    void stay(const QString& number, int guests)
    {
        const QString database = RoomStayDatabase(number);
        client.api.CreateDatabase(database);
        client.api.CreateItem(database, kRoomStayItem, QString());
        QString body;
        for (int k = 1; k <= guests; ++k)
            body += QStringLiteral("<客人%1><客人姓名>%2客%1</客人姓名></客人%1>\r\n")
                        .arg(k, 2, 10, QLatin1Char('0'))
                        .arg(number);
        ASSERT_EQ(client.api.WriteRecord(database, QString(), kRoomStayItem, body), 0);
    }
    Ftxxfrm& open()
    {
        window = std::make_unique<Ftxxfrm>(client.api, login);
        window->show();
        for (int k = 0; k < 12; ++k)
            window->Ftxz(k)->setChecked(true);
        window->Xslc()->selectAll();
        window->Xsfx()->selectAll();
        // The boxes and lists only take effect at a reload, so this comes after all of them are
        // set.
        window->FreshCmd_Click();
        return *window;
    }

    MemoryLoginState login;
    RecordingMessageSink sink;
    std::unique_ptr<Ftxxfrm> window;
};

TEST_F(FtxxfrmE2ETest, MissingLegendEntriesHideTheirSlotsAndColourReferencesPaint)
{
    entries(QStringLiteral("房态"), {{1, "<内容>住人</内容><颜色>255</颜色>"},
                                     {2, "<内容>空房</内容><颜色>65280</颜色>"},
                                     {4, "<内容>维修</内容><颜色>8421504</颜色>"}});
    room("101", "住人", "1");
    Ftxxfrm& board = open();
    // Entry n fills slot n - 1, so the entries 1, 2 and 4 show the slots 0, 1 and 3, and the
    // missing 记录03 leaves slot 2 hidden.
    for (int k : {0, 1, 3})
        EXPECT_FALSE(board.Ftlb(k)->isHidden()) << k;
    for (int k = 0; k < 12; ++k) {
        if (k == 0 || k == 1 || k == 3)
            continue;
        EXPECT_TRUE(board.Fttl(k)->isHidden() && board.Ftxz(k)->isHidden() && board.Ftlb(k)->isHidden()) << k;
    }
    EXPECT_EQ(board.Ftlb(3)->text(), "维修");
    // Header, three statuses and the total row; the hidden slots take no row.
    EXPECT_EQ(board.FttjQd()->Rows(), 5);
    EXPECT_EQ(Column(*board.FttjQd(), 0), QStringList({"住人", "空房", "维修", "合计"}));
    // The colour number holds red in its lowest byte: 255 is 0x0000FF and paints pure red, 65280
    // is 0x00FF00 and paints green.
    EXPECT_EQ(board.Fttl(0)->palette().color(QPalette::Window), QColor(Qt::red));
    EXPECT_EQ(board.KfztTb()->TextMatrix(0, 1), "101/2/1");
    EXPECT_EQ(board.KfztTb()->CellBackColor(0, 1), QColor(Qt::red));
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(',').toStdString();
}

TEST_F(FtxxfrmE2ETest, DefaultStatusGuestNamesAndTheModelAgreeWithTheBoard)
{
    entries(QStringLiteral("房态"), {{1, "<内容>住人</内容><颜色>255</颜色>"},
                                     {2, "<内容>空房</内容><颜色>65280</颜色>"},
                                     {6, "<内容>空闲房</内容><颜色>16776960</颜色>"}});
    room("101", "");
    stay("101", 1);  // a stale stay of a vacant room shows no name
    room("102", "空房");
    stay("102", 12);
    room("103", "住人", "2");
    stay("103", 2);
    // The reports' way: the model alone, before any board exists.
    RoomBoardModel model(client.api);
    model.Open();
    const BoardLoad load = model.Reload();

    Ftxxfrm& board = open();
    const FlexGrid& list = *board.KfztQd();
    ASSERT_EQ(list.Rows(), 4);
    EXPECT_EQ(list.Matrix().RowTexts(1), QStringList({"1", "101", "空闲房", "1", "标间", "2", "", ""}));
    // The list stops at ten names: guests 11 and 12 of the stay are left out.
    EXPECT_EQ(list.TextMatrix(2, 7), "102客01,102客02,102客03,102客04,102客05,102客06,102客07,102客08,102客09,102客10");
    EXPECT_EQ(list.TextMatrix(2, 6), "");
    EXPECT_EQ(list.Matrix().RowTexts(3), QStringList({"3", "103", "住人", "1", "标间", "2", "2", "103客01,103客02"}));
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(',').toStdString();

    QList<QStringList> shown = list.Matrix().Texts();
    // The grid's first row is its header, while the model's rows hold rooms only.
    shown.removeFirst();
    EXPECT_EQ(load.rows, shown);
}

}  // namespace
