// The room guest list and the in-house guest query over the in-memory store.
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/core/ClockService.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/ui/GuestQuery.h"
#include "client/frontdesk/ui/KfxxFrm.h"
#include "client/frontdesk/ui/Register.h"
#include "client/shell/PlaceholderWindow.h"
#include "client/shell/WindowRegistry.h"
#include "client/widgets/FlexGrid.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/RecordingFrontdeskSeams.h"
#include "tests/support/RecordingMessageSink.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include "shared/protocol/ProtocolWords.h"

using namespace hostra;
using namespace hostra::test;
using tavo::ui::RecordingMessageSink;

namespace {

// Checks a room's guest list and the in-house guest query against records kept in a fake store,
// with messages and opened folios recorded rather than shown. Guest() builds the tagged text of
// one guest, and the tests put such texts into the store as blocks of a stay. The list fixture
// shows a KfxxFrm, sends it an activation event and compares its grid, visibility and messages.
// The query fixture extends it with a fixed clock and several databases, and its run() drives the
// query and result windows from timers while the query call is in progress. A plain test in
// between covers the window registration.
QString Guest(const QString& name, const QString& folio, const QString& extra = {})
{
    // The values go in as they are, without escaping, and extra follows the folio pair.
    // Guest("王五", "") still yields a 结账号 pair, with nothing between its tags.
    return "<客人姓名>" + name + "</客人姓名><结账号>" + folio + "</结账号>" + extra;
}

class KfxxFrmTest : public ::testing::Test {
protected:
    void SetUp() override { SetParaTexts(&paras); }
    void TearDown() override { SetParaTexts(nullptr); }
    // Delivers the activation synchronously, so the list has finished reacting when the next line
    // checks it. The tests send it by hand after show() rather than wait for the window system.
    void activate(KfxxFrm& list)
    {
        QEvent event(QEvent::WindowActivate);
        QApplication::sendEvent(&list, &event);
    }

    ParameterTextMap paras;
    FakeRvlStore store;
    RecordingMessageSink sink;
    RecordingChargesLauncher launcher;
};

TEST_F(KfxxFrmTest, ListsEachBlockAndHandsTwelveDigitFoliosOn)
{
    // The folios differ in length on purpose: 240501120000 has twelve digits, 24050112000 has
    // eleven. Only the first may reach the launcher.
    store.putItem("kfxx\\301.rvl", kRoomStayItem,
                  {{"客人01", Guest("张三", "240501120000", "<性别>男</性别>")}, {"客人02", Guest("李四", "24050112000")}});
    KfxxFrm list(store);
    list.SetTag("301");
    list.show();
    activate(list);
    FlexGrid& grid = *list.KrxxQd();
    EXPECT_EQ(grid.Cols(), 23);
    EXPECT_EQ(Column(grid, 0), QStringList({"1", "2"}));
    EXPECT_EQ(Column(grid, 1), QStringList({"张三", "李四"}));
    EXPECT_EQ(grid.TextMatrix(1, 3), "男");

    ClickCell(grid, 1, 1);
    list.KrxxQd_DblClick();
    ClickCell(grid, 2, 1);
    list.KrxxQd_DblClick();
    // Two double clicks, one launch: the eleven-digit folio in row 2 is not handed on. The ASSERT
    // stops the test here on any other count, before opened[0] is indexed.
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(launcher.opened[0].folio, "240501120000");
    EXPECT_EQ(launcher.opened[0].owner, &list);

    // Each activation reads the stay again.
    ASSERT_EQ(store.WriteRecord("kfxx\\301.rvl", "", kRoomStayItem, "<客人01>" + Guest("王五", "") + "</客人01>"), 0);
    activate(list);
    // The grid was filled before, so this also proves that the old rows are replaced and not added
    // to.
    EXPECT_EQ(Column(grid, 1), QStringList({"王五"}));
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(KfxxFrmTest, AnEmptyStayIsSaidOnceAndTheListHides)
{
    store.putItem("kfxx\\302.rvl", kRoomStayItem, {});
    KfxxFrm list(store);
    list.SetTag("302");
    list.show();
    activate(list);
    EXPECT_FALSE(list.isVisible());
    ASSERT_EQ(sink.messageTexts(), QStringList({"该房间目前没有可供显示的相关数据！"}));
    EXPECT_EQ(sink.calls.value(0).title, "即将关闭");

    // No room: hidden without a word.
    list.SetTag("");
    list.show();
    activate(list);
    EXPECT_FALSE(list.isVisible());
    // Still the one message from room 302, so the activation with an empty tag added none.
    EXPECT_EQ(sink.calls.size(), 1);
}

// A stay that could not be read (a refused request, a lost reply) is told as
// such, never as a room without guests.
TEST_F(KfxxFrmTest, AStayThatCouldNotBeReadIsToldNotSaidEmpty)
{
    // The room is itself numbered ERROR and has a guest, so the word in a room's name must not be
    // mistaken for the error reply scripted below.
    store.putItem("kfxx\\ERROR.rvl", kRoomStayItem, {{"客人01", Guest("张三", "240501120000")}});
    KfxxFrm list(store);
    list.SetTag("ERROR");
    for (const char* reply : {"<ERROR>无法连接服务器</ERROR>", "<ERROR>命令响应超时</ERROR>"}) {
        // Clearing per reply makes the message list and calls.value(0) below belong to this pass
        // alone.
        sink.calls.clear();
        store.scriptReply(tavo::protocol::cmd::kReadRecord, QString::fromUtf8(reply));
        list.show();
        activate(list);
        EXPECT_FALSE(list.isVisible());
        EXPECT_EQ(sink.messageTexts(), QStringList({"该房间的入住信息读取失败，请重新打开！"})) << reply;
        EXPECT_EQ(sink.calls.value(0).title, "错误");
    }
    // The room numbered ERROR is listed like any other.
    sink.calls.clear();
    // The failed reads left the window hidden, so it has to be shown again. No reply is scripted
    // this time, and the stored guest comes through.
    list.show();
    activate(list);
    EXPECT_TRUE(list.isVisible());
    EXPECT_EQ(Column(*list.KrxxQd(), 1), QStringList({"张三"}));
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST(FrontdeskRegistration, TheBoardAndTheQueryAreOnTheMenuAndTheStandInsAreBound)
{
    WindowRegistry windows;
    RegisterFrontdesk(windows);
    EXPECT_TRUE(windows.has("Ftxxfrm"));
    EXPECT_TRUE(windows.has("Zkcx_cmd_Click"));
    EXPECT_TRUE(windows.windowNames().contains("Ftxxfrm"));
    EXPECT_FALSE(windows.windowNames().contains("Zkcx_cmd_Click"));  // an action, not a window
    EXPECT_TRUE(FolioRegister().LoadJzhQd().isEmpty());

    // The stand-in launcher opens the menu's placeholder for the charges window.
    QWidget owner;
    ChargesLauncher().OpenCharges("240501120000", &owner);
    auto* shown = qobject_cast<PlaceholderWindow*>(MenuWindows().window("FyxxFrm"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->target(), "FyxxFrm");
    // The placeholder is deleted by hand, then the menu's shared windows are cleared, so that
    // nothing opened here carries over into a later test.
    delete shown;
    MenuWindows().clear();
}

// Adds to the list fixture what the query needs: the store as protocol, a clock and four
// databases. Two hold stays of numbered rooms; the other two hold a matching surname but must stay
// out of the results.
class GuestQueryTest : public KfxxFrmTest {
protected:
    void SetUp() override
    {
        KfxxFrmTest::SetUp();
        SetProtocol(&store);
        SetClock(&clock);
        store.putItem("kfxx\\0205.rvl", kRoomStayItem,
                      {{"客人01", "<房间号>0205</房间号>" + Guest("王一", "1")},
                       {"客人02", "<房间号>0205</房间号>" + Guest("王二", "2")}});
        store.putItem("kfxx\\3.rvl", kRoomStayItem, {{"客人01", "<房间号>3</房间号>" + Guest("李三", "3")}});
        // 王房 would match a search for 王, but this entry is a room item, not a stay.
        store.putItem("kfxx\\Kfjbxx.Rvl", kRoomItem, {{"301", "<客人姓名>王房</客人姓名>"}});
        // This one does have the stay item, yet 王零 must not be found either, so the item alone
        // does not qualify a database.
        store.putItem("kfxx\\00x.rvl", kRoomStayItem, {{"客人01", Guest("王零", "0")}});
    }
    void TearDown() override
    {
        // Windows still loaded are unloaded before the clock and protocol are reset, so they go
        // while both are still in place.
        if (CmnGrd::Loaded())
            CmnGrd::Unload();
        if (CmnQuery::Loaded())
            CmnQuery::Unload();
        SetClock(nullptr);
        SetProtocol(nullptr);
        KfxxFrmTest::TearDown();
    }
    // Runs the query; the query window gets the keyword, the result window
    // is read and closed.
    void run(const std::function<void(CmnQuery&)>& ask)
    {
        // Queued before Zkcx_cmd_Click() because it can fire only when an event loop runs inside
        // that call. The reference captures hold because the call is still on the stack then.
        QTimer::singleShot(0, [&] {
            CmnQuery& query = CmnQuery::Instance();
            caption = query.windowTitle();
            // Fields are appended and not reset, so a second run() in one test would double them;
            // the count of 28 relies on a single run.
            for (int i = 0; i < query.Fld()->count(); ++i)
                fields << query.Fld()->itemText(i);
            dates = query.DateFrm()->isEnabled();
            start = query.StDay()->date();
            ask(query);
        });
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* shown = qobject_cast<CmnGrd*>(QApplication::activeModalWidget());
            // With no modal window, or one of another type such as the query window, the cast
            // gives null and the next tick, 5 ms later, tries again.
            if (!shown)
                return;
            // Everything is copied out before close(). If no result window appears, these members
            // keep their earlier values, so an empty resultCaption means none was seen.
            resultCaption = shown->windowTitle();
            names = Column(*shown->Grd(), 2);
            rooms = Column(*shown->Grd(), 0);
            shown->close();
        });
        poll.start(5);
        Zkcx_cmd_Click();
    }

    FixedClock clock{QDateTime(QDate(2024, 5, 17), QTime(9, 0))};
    QString caption, resultCaption;
    QStringList fields, names, rooms;
    bool dates = false;
    QDate start;
};

TEST_F(GuestQueryTest, SearchesEveryStayDatabaseAndSkipsTheOthers)
{
    run([](CmnQuery& query) {
        query.BxTj()->setEditText("王");
        query.Search_cmd_Click();
    });
    EXPECT_EQ(caption, "请输入现住客人信息查询组合条件");
    EXPECT_EQ(fields.size(), 28);
    EXPECT_EQ(fields.first(), "房间号");
    EXPECT_TRUE(dates);
    // The clock stands at 17 May 2024 and the proposed start date is the first of that month.
    EXPECT_EQ(start, QDate(2024, 5, 1));
    EXPECT_EQ(resultCaption, "现住客人信息查询结果");
    // Of the stored names starting with 王, 王房 and 王零 are left out, and 李三 does not match.
    EXPECT_EQ(names, QStringList({"王一", "王二"}));
    EXPECT_EQ(rooms, QStringList({"0205", "0205"}));
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_FALSE(CmnGrd::Loaded());
}

TEST_F(GuestQueryTest, TheRoomThreeIsSearchedToo)
{
    run([](CmnQuery& query) {
        query.BxTj()->setEditText("李");
        query.Search_cmd_Click();
    });
    EXPECT_EQ(names, QStringList({"李三"}));
}

TEST_F(GuestQueryTest, CancelShowsNothingAndNoHitIsSaid)
{
    run([](CmnQuery& query) { query.close(); });
    EXPECT_TRUE(resultCaption.isEmpty());
    EXPECT_TRUE(sink.calls.isEmpty());

    run([](CmnQuery& query) {
        query.BxTj()->setEditText("赵");
        query.Search_cmd_Click();
    });
    EXPECT_TRUE(resultCaption.isEmpty());
    // One message after two runs: the cancelled query added none, the search for 赵 added this one.
    EXPECT_EQ(sink.messageTexts(), QStringList({"没有找到满足条件的信息！"}));
    EXPECT_EQ(sink.calls.value(0).title, "重新查询");
    EXPECT_FALSE(CmnGrd::Loaded());
}

// A list of the rooms' databases that could not be read is told, never taken
// for a hotel without the guests asked for.
TEST_F(GuestQueryTest, ADatabaseListThatCouldNotBeReadIsTold)
{
    for (const char* reply : {"<ERROR>无法连接服务器</ERROR>", "<ERROR>命令响应超时</ERROR>"}) {
        sink.calls.clear();
        // Here the request for the list of databases fails, before any guest could be matched. The
        // stored 王 guests would otherwise give a result window.
        store.scriptReply(tavo::protocol::cmd::kListDatabases, QString::fromUtf8(reply));
        run([](CmnQuery& query) {
            query.BxTj()->setEditText("王");
            query.Search_cmd_Click();
        });
        EXPECT_TRUE(resultCaption.isEmpty());
        EXPECT_EQ(sink.messageTexts(), QStringList({"客房入住数据库清单读取失败，请重新查询！"})) << reply;
        EXPECT_EQ(sink.calls.value(0).title, "错误");
        EXPECT_FALSE(CmnGrd::Loaded());
    }
}

}  // namespace
