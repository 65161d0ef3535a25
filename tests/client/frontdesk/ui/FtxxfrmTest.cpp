// The room-status board over the in-memory store: the colour-block table, the
// statistics, the manual status change, the personal settings, print, save
// and the guest-list hand-off.
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "client/core/CommandExchange.h"
#include "client/common/rules/SettledWrite.h"
#include "client/common/ui/CmnGrd.h"
#include "client/frontdesk/rules/BoardSettings.h"
#include "client/frontdesk/rules/RoomListLoader.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/ui/Ftxxfrm.h"
#include "client/frontdesk/ui/KfxxFrm.h"
#include "client/widgets/FlexGrid.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestWriteKeeper.h"

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::RecordingMessageSink;
namespace cmd = tavo::protocol::cmd;

namespace {

// Tests the room-status board over an in-memory store with a fixed clock, a recorded login log and
// a recording message sink. Tests collect rooms with room(), then open() stores them and builds
// the board, and showAll() turns every filter on and reloads. Manual status changes go through a
// clicked cell and then a legend slot, and are checked in the store, both grids, the log and the
// messages. Interceptors and scripted replies on the store make chosen requests fail, lose their
// answer or meet another desk's change.
const QString kCategories = QStringLiteral("Tavo\\Flmcxx.Rvl");
const QString kRooms = QStringLiteral("kfxx\\Kfjbxx.Rvl");

// Pads to two digits, so 3 gives 记录03.
QString EntryName(int n)
{
    return QStringLiteral("记录%1").arg(n, 2, 10, QLatin1Char('0'));
}

class FtxxfrmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        AppPaths::setRootForTests(root.path());
        SetParaTexts(&paras);
        SetClock(&clock);
        login.setUserName(QStringLiteral("张三"));
        // The order fixes the slots the tests click: 0 空房, 1 住人, 2 维修, 3 钟点, 4 入住, 5 团队. Red is
        // the lowest byte of a colour, so 65535 (0x00FFFF) is yellow, 16711680 (0xFF0000) blue and
        // 8421504 (0x808080) grey.
        legend({{"空房", "65280"}, {"住人", "255"}, {"维修", "8421504"}, {"钟点", "65535"}, {"入住", "16711680"},
                {"团队", "255"}});
        // The statuses a registration gives. A room with guests in one of these cannot be changed
        // by hand, which the refusal tests rely on.
        category("入住房态", {"入住", "住人"});
        category("客房类型", {"标间", "套房"});
    }
    void TearDown() override
    {
        // The board goes first, while the clock, the parameter texts and the root folder it may
        // use are still set.
        window.reset();
        // The changes a test left unconfirmed are kept for the program.
        BoardStatusWrites().clear();
        // The print window is a single shared instance, so one left loaded would carry over into
        // the next test.
        if (CmnGrd::Loaded())
            CmnGrd::Unload();
        SetClock(nullptr);
        SetParaTexts(nullptr);
        AppPaths::setRootForTests(QString());
    }
    void legend(const QList<QPair<QString, QString>>& named)
    {
        QList<QPair<QString, QString>> entries;
        for (int k = 0; k < named.size(); ++k)
            entries.append({EntryName(k + 1), "<内容>" + named[k].first + "</内容><颜色>" + named[k].second + "</颜色>"});
        // Tests may set a shorter legend than the six entries of SetUp; the old item is deleted so
        // that none of those remain.
        store.DeleteItem(kCategories, "房态");
        store.putItem(kCategories, "房态", entries);
    }
    void category(const QString& name, const QStringList& names)
    {
        QList<QPair<QString, QString>> entries;
        for (int k = 0; k < names.size(); ++k)
            entries.append({EntryName(k + 1), "<内容>" + names[k] + "</内容>"});
        store.putItem(kCategories, name, entries);
    }
    // Only collects the record; the store gets it at open(). An empty status or guest count leaves
    // its tag out, which differs from "0": the table shows 101/2/ for no count and 103/2/0 for a
    // count of 0.
    void room(const QString& number, const QString& floor, const QString& status, const QString& beds = "2",
              const QString& guests = "", const QString& type = "标间")
    {
        QString record = "<房间号>" + number + "</房间号><楼层号>" + floor + "</楼层号><床位数>" + beds +
                         "</床位数><客房类型>" + type + "</客房类型>";
        if (!status.isEmpty())
            record += "<房态>" + status + "</房态>";
        if (!guests.isEmpty())
            record += "<住客数>" + guests + "</住客数>";
        rooms.append({number, record});
    }
    // A click on the legend's colour block (or, with caption, its label) of
    // that slot, as the clerk's mouse sends it.
    void clickLegend(int k, bool caption = false)
    {
        QWidget* target = caption ? static_cast<QWidget*>(window->Ftlb(k)) : window->Fttl(k);
        // Direct calls of Fttl_Click work on a hidden slot as well; a mouse click is only
        // meaningful on a block the clerk can see.
        ASSERT_TRUE(target->isVisible());
        ClickAt(target, target->rect().center());
    }
    // The room's stay holding guests of those names.
    void stay(const QString& number, const QStringList& names)
    {
        QString text;
        for (int n = 0; n < names.size(); ++n)
            text += QStringLiteral("<客人%1><客人姓名>%2</客人姓名></客人%1>").arg(n + 1, 2, 10, QLatin1Char('0')).arg(names[n]);
        // Creates the stay's database and item before the write. With no names the written text is
        // empty, which gives a stay that exists but holds nobody.
        store.putItem(RoomStayDatabase(number), kRoomStayItem, {});
        ASSERT_EQ(store.WriteRecord(RoomStayDatabase(number), QString(), kRoomStayItem, text), 0);
    }
    Ftxxfrm& open()
    {
        // The rooms must be stored before the board is built, because opening it already loads
        // them.
        store.putItem(kRooms, kRoomItem, rooms);
        // A board from an earlier open() is destroyed only after the new one is built, and
        // references to it are invalid from then on.
        window = std::make_unique<Ftxxfrm>(store, login);
        window->show();
        return *window;
    }
    // Every status, floor and type shown, then a reload.
    void showAll()
    {
        // The legend has 12 slots whatever the number of entries; ticking the unused ones too does
        // no harm to the result.
        for (int k = 0; k < 12; ++k)
            window->Ftxz(k)->setChecked(true);
        window->Xslc()->selectAll();
        window->Xsfx()->selectAll();
        window->FreshCmd_Click();
    }
    QStringList row(const FlexGrid& grid, int r) const { return grid.Matrix().RowTexts(r); }
    int statRow(const FlexGrid& grid, const QString& name) const
    {
        for (int r = 1; r < grid.Rows(); ++r)
            if (grid.TextMatrix(r, 0) == name)
                return r;
        // A negative row says that the name is not in the statistics, so a name passed to counts()
        // has to be in the grid.
        return -1;
    }
    QStringList counts(const FlexGrid& grid, const QString& name) const
    {
        // Columns 1 to 3 of a statistics row are rooms, beds and guests.
        return row(grid, statRow(grid, name)).mid(1, 3);
    }

    QTemporaryDir root;
    ParameterTextMap paras;
    FakeRvlStore store;
    MemoryLoginState login;
    RecordingMessageSink sink;
    // The seconds are set on purpose: titles are cut to the minute, as in 2024-05-01 14:30.
    FixedClock clock{QDateTime(QDate(2024, 5, 1), QTime(14, 30, 12))};
    QList<QPair<QString, QString>> rooms;
    std::unique_ptr<Ftxxfrm> window;
};

TEST_F(FtxxfrmTest, FiveRoomsARowAndEachFloorOpensARow)
{
    for (int n = 301; n <= 306; ++n)
        room(QString::number(n), "3", "空房");
    room("501", "5", "住人", "1", "1");
    Ftxxfrm& board = open();
    // No stored settings: an empty table, but every room counted.
    EXPECT_EQ(board.KfztTb()->Rows(), 1);
    // Six empty texts: the floor cell and the five room cells of a row.
    EXPECT_EQ(row(*board.KfztTb(), 0), QStringList(6));
    // Six rooms of 2 beds and one of 1 bed make 7 rooms and 13 beds; the only guest is in 501.
    EXPECT_EQ(counts(*board.FttjQd(), "合计"), QStringList({"7", "13", "1"}));

    showAll();
    const FlexGrid& table = *board.KfztTb();
    ASSERT_EQ(table.Rows(), 3);
    EXPECT_EQ(row(table, 0), QStringList({"3", "301/2/", "302/2/", "303/2/", "304/2/", "305/2/"}));
    // The sixth room of floor 3 opens a second row that repeats the floor number, and 501 starts
    // its own row although this one has four free cells.
    EXPECT_EQ(row(table, 1), QStringList({"3", "306/2/", "", "", "", ""}));
    EXPECT_EQ(row(table, 2), QStringList({"5", "501/1/1", "", "", "", ""}));
    EXPECT_EQ(table.CellBackColor(0, 1), QColor(0, 255, 0));
    EXPECT_EQ(table.CellBackColor(2, 1), QColor(255, 0, 0));  // 255 is red
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(',').toStdString();
    // The legend's room states come from the category list: shown as text.
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(board.Ftlb(k)->textFormat(), Qt::PlainText) << k;
}

TEST_F(FtxxfrmTest, TheRoomDrawnLastStaysCurrentAndShowsItsStatusColour)
{
    room("101", "1", "空房");
    room("102", "1", "住人", "2", "1");
    Ftxxfrm& board = open();
    showAll();
    FlexGrid& table = *board.KfztTb();
    ASSERT_EQ(row(table, 0), QStringList({"1", "101/2/", "102/2/1", "", "", ""}));
    EXPECT_EQ(table.Row(), 0);
    // Drawing leaves the current cell on 102, the last room, so the selection's own colour could
    // cover the status colour there; the grabbed pixel shows that it does not.
    EXPECT_EQ(table.Col(), 2);
    // The middle of the cell's left part, away from its text and the
    // selection's frame.
    const auto painted = [&](int col) {
        const QRect cell = table.visualRect(table.Matrix().index(0, col));
        return table.viewport()->grab().toImage().pixelColor(cell.left() + 6, cell.center().y());
    };
    EXPECT_EQ(painted(2), QColor(255, 0, 0));
    // A room picked by a click keeps its colour too.
    ClickCell(table, 0, 1);
    EXPECT_EQ(table.ColSel(), 1);
    EXPECT_EQ(painted(1), QColor(0, 255, 0));
}

TEST_F(FtxxfrmTest, UnselectedTypeLeavesAGapAndUnselectedFloorTakesNoRow)
{
    room("101", "1", "空房");
    room("102", "1", "空房", "2", "", "套房");
    room("103", "1", "维修", "2", "0");
    room("201", "2", "空房");
    room("301", "3", "空房");
    Ftxxfrm& board = open();
    showAll();
    // Items follow the category order of SetUp, where 标间 is 0 and 套房 is 1.
    board.Xsfx()->item(1)->setSelected(false);  // 套房
    board.Xslc()->item(1)->setSelected(false);  // floor 2
    board.FreshCmd_Click();
    const FlexGrid& table = *board.KfztTb();
    ASSERT_EQ(table.Rows(), 2);
    // Room 102 keeps its place as an empty cell, so 103 stays in the third room column instead of
    // moving up.
    EXPECT_EQ(row(table, 0), QStringList({"1", "101/2/", "", "103/2/0", "", ""}));
    // Floor 3 follows floor 1 directly; the unselected floor 2 leaves no empty row.
    EXPECT_EQ(row(table, 1), QStringList({"3", "301/2/", "", "", "", ""}));
}

TEST_F(FtxxfrmTest, StatisticsCountEveryRoomWhateverTheFilters)
{
    legend({{"空房", "65280"}, {"团队", "255"}});
    room("101", "1", "空房", "1");
    room("102", "1", "空房", "3");
    room("201", "2", "团队", "2", "2");
    room("202", "2", "团队", "3", "1");
    Ftxxfrm& board = open();
    showAll();
    const auto check = [&] {
        // Header, the two statuses of the shortened legend, and the total row.
        EXPECT_EQ(board.FttjQd()->Rows(), 4);
        EXPECT_EQ(counts(*board.FttjQd(), "空房"), QStringList({"2", "4", "0"}));
        EXPECT_EQ(counts(*board.FttjQd(), "团队"), QStringList({"2", "5", "3"}));
        // Beds are 1 + 3 for 空房 and 2 + 3 for 团队, 9 together; guests are 0 and 2 + 1, 3 together.
        EXPECT_EQ(counts(*board.FttjQd(), "合计"), QStringList({"4", "9", "3"}));
        EXPECT_EQ(counts(*board.LctjQd(), "2"), QStringList({"2", "5", "3"}));
        EXPECT_EQ(counts(*board.FxtjQd(), "标间"), QStringList({"4", "9", "3"}));
        // A type that no room has shows blanks, not zeros, while 空房 above has rooms and so shows
        // its 0 guests.
        EXPECT_EQ(counts(*board.FxtjQd(), "套房"), QStringList({"", "", ""}));
    };
    check();
    // With no floor selected the table is empty, yet check() must find the same numbers, since the
    // filters act on the drawing only.
    board.Xslc()->clearSelection();
    board.FreshCmd_Click();
    EXPECT_EQ(board.KfztTb()->Rows(), 1);
    EXPECT_EQ(board.KfztTb()->TextMatrix(0, 1), "");
    check();
}

TEST_F(FtxxfrmTest, UnknownStatusesAndTypesAreReportedAtEveryReload)
{
    room("101", "1", "失踪");
    room("102", "1", "空房", "2", "", "别墅");
    Ftxxfrm& board = open();
    const QStringList once = {"有一种房态没有在房态分类中定义！失踪", "有一种房型没有在房间类型分类中定义！别墅"};
    EXPECT_EQ(sink.messageTexts(), once);
    EXPECT_EQ(sink.calls.value(0).title, "内部设定错误");
    board.FreshCmd_Click();
    // The second reload adds the same two messages again, so nothing remembers that they were
    // already told.
    EXPECT_EQ(sink.messageTexts(), once + once);
}

class ManualChangeTest : public FtxxfrmTest {
protected:
    void SetUp() override
    {
        FtxxfrmTest::SetUp();
        // Rooms 20 and 201 share their first digits and their status, so a change that looked for
        // the room by the beginning of the cell's text would show up on 201.
        room("20", "2", "钟点", "2", "0");
        room("201", "2", "钟点", "2", "0");
        room("202", "2", "入住", "2", "2");
        stay("202", {"甲", "乙"});
        open();
        showAll();
        // Pins the columns for pick(): 1 is room 20, 2 is room 201, 3 is room 202.
        ASSERT_EQ(row(*window->KfztTb(), 0), QStringList({"2", "20/2/0", "201/2/0", "202/2/2", "", ""}));
    }
    // A click on the room's cell of the colour-block table.
    void pick(int col) { ClickCell(*window->KfztTb(), 0, col); }
    // Reads the status from the store, not from the board's grids, so a test can tell a change
    // that was only shown from one that was written.
    QString stored(const QString& number) { return tavo::GetTagValue(GetKfjbxx(store, number), "房态"); }
};

TEST_F(ManualChangeTest, ALegendClickRightAfterAReloadChangesNothing)
{
    // Drops the requests of the opening and the reload, so any that is counted below was caused by
    // the legend click.
    store.clearRequests();
    // A reload leaves the last drawn room as the current cell, but the clerk has not picked it, so
    // the click must not change that room.
    window->Ftlb_Click(0);
    EXPECT_EQ(store.requests().size(), 0);
    ClickCell(*window->KfztTb(), 0, 0);  // the floor cell
    window->Fttl_Click(0);
    EXPECT_EQ(store.requests().size(), 0);
    EXPECT_TRUE(login.log().isEmpty());
}

TEST_F(ManualChangeTest, ChangingRoom20RecoloursItsOwnCellAndLogsIt)
{
    pick(1);
    // A click puts the current column on the floor cell and the end of the selection on the room,
    // so the picked room is found through ColSel, not Col.
    EXPECT_EQ(window->KfztTb()->Col(), 0);
    EXPECT_EQ(window->KfztTb()->ColSel(), 1);
    window->Fttl_Click(0);  // 空房
    EXPECT_EQ(stored("20"), "空房");
    EXPECT_EQ(stored("201"), "钟点");
    EXPECT_EQ(window->KfztTb()->CellBackColor(0, 1), QColor(0, 255, 0));
    EXPECT_EQ(window->KfztTb()->CellBackColor(0, 2), QColor(255, 255, 0));
    EXPECT_EQ(window->KfztTb()->TextMatrix(0, 1), "20/2/0");  // the text stays
    // Row 1 of the list is the first room, and column 2 is its status.
    EXPECT_EQ(window->KfztQd()->TextMatrix(1, 2), "空房");
    EXPECT_EQ(window->KfztQd()->TextMatrix(2, 2), "钟点");
    EXPECT_EQ(login.log(), (QList<MemoryLoginState::LogRecord>{{"人工设定房态", "房间:20从：钟点变为:空房"}}));
    // The statistics wait for the next reload.
    EXPECT_EQ(counts(*window->FttjQd(), "钟点"), QStringList({"2", "4", "0"}));
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(ManualChangeTest, ARoomInACheckInStatusWithGuestsIsRefused)
{
    // Room 202 has the status 入住, which is in the check-in list, and two guests in its stay.
    pick(3);
    window->Ftlb_Click(0);
    EXPECT_EQ(sink.messageTexts(), QStringList({"这种房态不能直接设定，必须通过接待等渠道设定！"}));
    EXPECT_EQ(sink.calls.value(0).title, "不能操作");
    EXPECT_EQ(stored("202"), "入住");
    EXPECT_TRUE(login.log().isEmpty());
}

TEST_F(FtxxfrmTest, AnUnreadCheckInListKeepsARoomWithGuestsUntilItIsRead)
{
    room("20", "2", "钟点", "2", "0");
    room("202", "2", "入住", "2", "2");
    stay("202", {"甲", "乙"});
    bool failing = true;
    // An interceptor that returns a text replaces the store's answer with it; nullopt lets the
    // store serve the request. The flag is captured by reference so that the test can end the
    // failure later.
    store.interceptor = [&failing](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (failing && r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kKey) == "入住房态")
            return QStringLiteral("<ERROR>无法连接服务器</ERROR>");
        return std::nullopt;
    };
    open();
    showAll();
    const auto stored = [&](const QString& number) { return tavo::GetTagValue(GetKfjbxx(store, number), "房态"); };
    // 202 has guests: whether its status is one a registration gives is
    // unknown, so it keeps it.
    ClickCell(*window->KfztTb(), 0, 2);
    window->Fttl_Click(0);
    EXPECT_EQ(sink.messageTexts(), QStringList({"入住房态读取失败，房态没有修改，请重试！"}));
    EXPECT_EQ(sink.calls.value(0).title, "错误");
    EXPECT_EQ(stored("202"), "入住");
    // A room without guests needs no list.
    sink.calls.clear();
    // Room 20 has no guests, so its change goes through while the check-in list is still
    // unreadable.
    ClickCell(*window->KfztTb(), 0, 1);
    window->Fttl_Click(0);
    EXPECT_EQ(stored("20"), "空房");
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_EQ(login.log(), (QList<MemoryLoginState::LogRecord>{{"人工设定房态", "房间:20从：钟点变为:空房"}}));
    // Read again at the next change: now the list judges as ever.
    failing = false;
    // The failed read was not kept as an empty list. Had it been, 入住 would count as an ordinary
    // status and the change would be made.
    ClickCell(*window->KfztTb(), 0, 2);
    window->Fttl_Click(0);
    EXPECT_EQ(sink.messageTexts(), QStringList({"这种房态不能直接设定，必须通过接待等渠道设定！"}));
    EXPECT_EQ(stored("202"), "入住");
}

TEST_F(FtxxfrmTest, RoomTypesThatCouldNotBeReadAreToldOnceNotAsUndefinedPerRoom)
{
    room("101", "1", "空房", "2", "", "别墅");
    room("102", "1", "空房", "2", "", "别墅");
    store.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kKey) == "客房类型")
            return QStringLiteral("<ERROR>命令响应超时</ERROR>");
        return std::nullopt;
    };
    Ftxxfrm& board = open();
    // One message stands for both rooms; neither is reported as having the undefined type 别墅,
    // because without the list nothing can be called undefined.
    EXPECT_EQ(sink.messageTexts(), QStringList({"房间类型读取失败，房型没有统计！"}));
    EXPECT_EQ(sink.calls.value(0).title, "错误");
    sink.calls.clear();
    // The interceptor is still set here, and the reload adds no message: the failure was told at
    // the opening.
    board.FreshCmd_Click();
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
}

TEST_F(ManualChangeTest, AFailingWriteChangesNeitherViewNorLog)
{
    pick(1);
    // The error is scripted for two writes, the first attempt and its one repetition, which the
    // count below confirms.
    store.scriptReply(cmd::kReplaceRecord, "<ERROR>命令响应超时</ERROR>", 2);
    window->Fttl_Click(0);
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 2);
    EXPECT_EQ(stored("20"), "钟点");
    EXPECT_EQ(window->KfztTb()->CellBackColor(0, 1), QColor(255, 255, 0));
    EXPECT_EQ(window->KfztQd()->TextMatrix(1, 2), "钟点");
    EXPECT_TRUE(login.log().isEmpty());
    EXPECT_TRUE(sink.calls.isEmpty());
}

// The write's reply lost and the record then unreadable: the board cannot
// tell whether the status changed, says so, and shows what it showed.
TEST_F(ManualChangeTest, AChangeThatCouldNotBeSettledIsToldAsNotKnown)
{
    const SettleTiming saved = WriteSettleTiming();
    // The settling pause is a shared setting. It is put to 0 so the test does not wait in real
    // time, and restored afterwards for the others.
    WriteSettleTiming().pauseMs = 0;
    pick(1);
    // The write is carried out and only its answer is lost, so the store ends with 空房 while the
    // board sees a timeout.
    store.scriptReplyAfterServing(cmd::kReplaceRecord, kTimeoutReply);
    store.interceptor = [this](const FakeRvlStore::Request& r) -> std::optional<QString> {
        // Reads are refused only once a write has been sent; the read of the record before the
        // change must still succeed.
        if (r.command == cmd::kReadRecord && store.requestCount(cmd::kReplaceRecord) > 0)
            return kNoConnectionReply;
        return std::nullopt;
    };
    window->Fttl_Click(0);
    // Dropped before stored() below, which has to read the record.
    store.interceptor = nullptr;
    WriteSettleTiming() = saved;
    EXPECT_EQ(sink.messageTexts(), QStringList({kSaveUnconfirmedNoted}));
    EXPECT_EQ(sink.calls.value(0).title, kSaveUnconfirmedTitle);
    // With the outcome unknown the board does not send the write a second time.
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 1);
    EXPECT_EQ(stored("20"), "空房");
    EXPECT_EQ(window->KfztTb()->CellBackColor(0, 1), QColor(255, 255, 0));
    EXPECT_EQ(window->KfztQd()->TextMatrix(1, 2), "钟点");
    EXPECT_TRUE(login.log().isEmpty());
}

// A guest enters room 20's stay just after the board set it under repair (a
// check-in between its record and its stay): the board reads the stay again
// after its write, gives the room his status back, shows it and tells the
// clerk the room holds a guest; both changes are logged.
TEST_F(ManualChangeTest, AGuestWhoCameInJustAfterTheChangeGetsHisStatusBackAndTheClerkIsTold)
{
    pick(1);
    bool written = false;
    bool cameIn = false;
    // Waits for the write of room 20, then puts the guest into the stay just before the board's
    // next read of it is served. That read is therefore the first to see him.
    store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReplaceRecord && r.arg(tavo::protocol::arg::kKey) == "20")
            written = true;
        else if (written && !cameIn && r.command == cmd::kReadRecord &&
                 r.arg(tavo::protocol::arg::kDatabase) == RoomStayDatabase("20")) {
            // Set before the stay is written, so the guest is put in once even if the writing
            // leads back here.
            cameIn = true;
            store.putItem(RoomStayDatabase("20"), kRoomStayItem, {});
            EXPECT_EQ(store.WriteRecord(RoomStayDatabase("20"), QString(), kRoomStayItem,
                                        "<客人01><客人姓名>甲</客人姓名><房态>入住</房态></客人01>"),
                      0);
        }
        return std::nullopt;
    };
    clickLegend(2);  // 维修
    store.interceptor = nullptr;
    ASSERT_TRUE(cameIn);
    EXPECT_EQ(stored("20"), "入住");
    // The guest count is corrected with the status: one guest in the stay makes 1, where the
    // record held 0.
    EXPECT_EQ(tavo::GetTagValue(GetKfjbxx(store, "20"), "住客数"), "1");
    EXPECT_EQ(window->KfztQd()->TextMatrix(1, 2), "入住");
    // Blue is the legend colour of 入住 (16711680), the status held by the guest's own entry in the
    // stay.
    EXPECT_EQ(window->KfztTb()->CellBackColor(0, 1), QColor(0, 0, 255));
    EXPECT_EQ(sink.messageTexts(), QStringList({"目前该房间还有客人,不能随便更换房态,请先给客人换房!"}));
    EXPECT_EQ(sink.calls.value(0).title, "操作错误");
    EXPECT_EQ(login.log(), (QList<MemoryLoginState::LogRecord>{{"人工设定房态", "房间:20从：钟点变为:维修"},
                                                             {"恢复住客房态", "房间:20从：维修变为:入住"}}));
}

// The change is a compare-and-set over the record the board read: another
// desk's change made meanwhile stays, and the change is decided again on the
// record as it stands.
TEST_F(ManualChangeTest, ARecordChangedMeanwhileIsDecidedAgainAndKept)
{
    // Each case gives the record another desk writes between the board's read and its write, and
    // whether the clerk's change may still be made on it.
    const struct {
        const char* what;
        const char* meanwhile;  // room 20's record as another desk leaves it
        QStringList guests;     // and the guests it leaves in the room's stay
        const char* status;     // stored afterwards
        bool changed;
    } cases[] = {
        // Guests checked in at another desk: the room may not be sold now.
        {"guests checked in", "<房间号>20</房间号><楼层号>2</楼层号><床位数>2</床位数><客房类型>标间</客房类型>"
                              "<房态>钟点</房态><住客数>2</住客数>",
         {"甲", "乙"}, "钟点", false},
        // Another tag changed: the status is set on that record.
        {"a telephone set", "<房间号>20</房间号><楼层号>2</楼层号><床位数>2</床位数><客房类型>标间</客房类型>"
                            "<房态>钟点</房态><住客数>0</住客数><电话号码>8020</电话号码>",
         {}, "空房", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from room 20's original record and no stay; the reload then brings the
        // board back to it before the click.
        ASSERT_EQ(store.WriteRecord(kRooms, kRoomItem, "20", rooms.at(0).second), 0);
        store.removeDatabase(RoomStayDatabase("20"));
        window->FreshCmd_Click();
        pick(1);
        sink.calls.clear();
        login.clearLog();
        bool met = false;
        store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if (!met && r.command == cmd::kReplaceRecord && r.arg(tavo::protocol::arg::kKey) == "20") {
                // Set at the first write, so the other desk interferes once. The board's repeated
                // attempt then compares against the new record and can succeed.
                met = true;
                // Runs before the board's write is served, so the record the board compares with
                // is already out of date when the store looks at it.
                EXPECT_EQ(store.WriteRecord(kRooms, kRoomItem, "20", QString::fromUtf8(c.meanwhile)), 0);
                if (!c.guests.isEmpty())
                    stay("20", c.guests);
            }
            return std::nullopt;
        };
        window->Fttl_Click(0);  // 空房
        store.interceptor = nullptr;
        ASSERT_TRUE(met);
        const QString record = GetKfjbxx(store, "20");
        EXPECT_EQ(tavo::GetTagValue(record, "房态"), QString::fromUtf8(c.status));
        if (c.changed) {
            // The telephone number was added after the board's read. Finding it beside the new
            // status shows that the change was built on the new record, not on the old copy.
            EXPECT_EQ(tavo::GetTagValue(record, "电话号码"), "8020");
            EXPECT_EQ(window->KfztQd()->TextMatrix(1, 2), "空房");
            EXPECT_EQ(login.log(), (QList<MemoryLoginState::LogRecord>{{"人工设定房态", "房间:20从：钟点变为:空房"}}));
            EXPECT_TRUE(sink.calls.isEmpty());
        } else {
            // The other desk's guest count of 2 is untouched, and the clerk gets the same refusal
            // as for a room occupied from the start.
            EXPECT_EQ(tavo::GetTagValue(record, "住客数"), "2");
            EXPECT_EQ(sink.messageTexts(), QStringList({"这种房态不能直接设定，必须通过接待等渠道设定！"}));
            EXPECT_EQ(window->KfztQd()->TextMatrix(1, 2), "钟点");
            EXPECT_TRUE(login.log().isEmpty());
        }
    }
}

// The clerk's retry of a change whose write got no answer, and whose
// settling reads got none either: the retry settles it first. Found
// standing, the board shows it and the operation log records it, once;
// found not written, the retry makes it.
TEST_F(ManualChangeTest, AChangeLeftUnconfirmedIsShownAndLoggedOnceByTheRetry)
{
    const SettleTiming saved = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    using Log = QList<MemoryLoginState::LogRecord>;
    const QColor vacant(0, 255, 0);
    const QColor repair(128, 128, 128);
    const QColor hourly(255, 255, 0);
    // Each case loses the answer of one change to 空房 and refuses its settling reads; the cases
    // differ in whether the write was served and in what happens before the clerk clicks again.
    const struct {
        const char* what;
        bool landed;   // the lost write was served
        bool reopen;   // the board is closed and opened again before the retry
        bool restart;  // and the program started again (its keeper read from its file)
        int retry;     // the legend slot clicked again
        const char* status;
        QColor colour;
        Log log;
    } cases[] = {
        {"the same status again", true, false, false, 0, "空房", vacant, {{"人工设定房态", "房间:20从：钟点变为:空房"}}},
        {"the board opened again", true, true, false, 0, "空房", vacant, {{"人工设定房态", "房间:20从：钟点变为:空房"}}},
        {"the program started again", true, true, true, 0, "空房", vacant,
         {{"人工设定房态", "房间:20从：钟点变为:空房"}}},
        {"another status", true, false, false, 2, "维修", repair,
         {{"人工设定房态", "房间:20从：钟点变为:空房"}, {"人工设定房态", "房间:20从：空房变为:维修"}}},
        {"the write never landed", false, false, false, 0, "空房", vacant,
         {{"人工设定房态", "房间:20从：钟点变为:空房"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(store.WriteRecord(kRooms, kRoomItem, "20", rooms.at(0).second), 0);
        window->FreshCmd_Click();
        sink.calls.clear();
        login.clearLog();
        pick(1);
        // Both branches look the same to the board, a timeout. Only the store knows whether the
        // record was changed.
        if (c.landed)
            store.scriptReplyAfterServing(cmd::kReplaceRecord, kTimeoutReply);
        else
            store.scriptReply(cmd::kReplaceRecord, kTimeoutReply);
        // Taken as a baseline because the store counts over the whole test; the interceptor must
        // react to this case's write only.
        const int compares = store.requestCount(cmd::kReplaceRecord);
        int refused = 0;
        store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
            // Refuses exactly as many reads after the write as the settling makes, so the board
            // gives up without knowing. Reads before the write are served.
            if (r.command == cmd::kReadRecord && store.requestCount(cmd::kReplaceRecord) > compares &&
                refused < WriteSettleTiming().reads) {
                ++refused;
                return kNoConnectionReply;
            }
            return std::nullopt;
        };
        clickLegend(0);  // 空房
        store.interceptor = nullptr;
        // All refusals were used up by the settling itself, so the change really was left open and
        // none of them reached anything else.
        ASSERT_EQ(refused, WriteSettleTiming().reads);
        EXPECT_EQ(sink.messageTexts(), QStringList({kSaveUnconfirmedNoted}));
        EXPECT_EQ(stored("20"), c.landed ? "空房" : "钟点");
        EXPECT_EQ(window->KfztTb()->CellBackColor(0, 1), hourly);
        // The board keeps showing 钟点 in both cases, even where the store already holds 空房, because
        // it cannot confirm the change.
        EXPECT_EQ(window->KfztQd()->TextMatrix(1, 2), "钟点");
        EXPECT_TRUE(login.log().isEmpty());

        sink.calls.clear();
        if (c.reopen) {
            // The board is gone before the keeper restarts. The open change has to survive outside
            // the board, and for the restart case outside the program's memory.
            window.reset();
            if (c.restart)
                test::RestartTestKeeper();
            window = std::make_unique<Ftxxfrm>(store, login);
            window->show();
            // A new board starts from its stored settings; room 20 needs to be drawn before its
            // cell can be picked.
            showAll();
        }
        pick(1);
        // The retry clicks the label where the first attempt clicked the colour block, so both
        // ways lead to the same change.
        clickLegend(c.retry, true);
        EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
        EXPECT_EQ(stored("20"), QString::fromUtf8(c.status));
        EXPECT_EQ(window->KfztTb()->CellBackColor(0, 1), c.colour);
        EXPECT_EQ(window->KfztQd()->TextMatrix(1, 2), QString::fromUtf8(c.status));
        // For "another status" the log holds two steps: the settled 钟点 to 空房 first, then the new
        // 空房 to 维修. In the other cases there is one entry, whether the first write landed or not.
        EXPECT_EQ(login.log(), c.log);

        // Settled once: the next click of the status that stands does nothing.
        store.clearRequests();
        pick(1);
        clickLegend(c.retry, true);
        // Nothing is open any more and the status already stands, so no write is sent and the log
        // does not grow.
        EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 0);
        EXPECT_EQ(login.log(), c.log);
        EXPECT_TRUE(sink.calls.isEmpty());
    }
    WriteSettleTiming() = saved;
}

// A retry whose settling read gets no answer either is told so again and
// changes nothing; the next one that is answered shows and logs the change.
TEST_F(ManualChangeTest, ARetryThatStillCannotSettleTheChangeIsToldAgain)
{
    const SettleTiming saved = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    pick(1);
    // The write is served, its answer is lost and the settling reads are refused, which leaves the
    // change open as in the cases above.
    store.loseAndRefuseNext(cmd::kReplaceRecord, WriteSettleTiming().reads);
    clickLegend(0);  // 空房
    store.interceptor = nullptr;
    ASSERT_EQ(stored("20"), "空房");
    sink.calls.clear();

    // Counts from zero, so the check below sees only what the retry sends.
    store.clearRequests();
    store.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReadRecord)
            return kTimeoutReply;
        return std::nullopt;
    };
    pick(1);
    clickLegend(0);
    store.interceptor = nullptr;
    EXPECT_EQ(sink.messageTexts(), QStringList({kSaveUnconfirmedNoted}));
    // The retry must settle the earlier change before it may write, and since no read is answered,
    // no write is sent.
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 0);
    EXPECT_EQ(window->KfztQd()->TextMatrix(1, 2), "钟点");
    EXPECT_TRUE(login.log().isEmpty());

    sink.calls.clear();
    pick(1);
    clickLegend(0);
    WriteSettleTiming() = saved;
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    EXPECT_EQ(window->KfztQd()->TextMatrix(1, 2), "空房");
    EXPECT_EQ(window->KfztTb()->CellBackColor(0, 1), QColor(0, 255, 0));
    // One entry, although the clerk clicked three times: only the click that could settle the
    // change logs it.
    EXPECT_EQ(login.log(), (QList<MemoryLoginState::LogRecord>{{"人工设定房态", "房间:20从：钟点变为:空房"}}));
}

// The board judges a room by the guests of its stay: a room shown occupied
// whose stay holds nobody (a stopped room change left it) is set by hand and
// counts nobody; one whose stay holds a guest keeps its status, whatever its
// record counts.
TEST_F(FtxxfrmTest, AnOccupiedRoomIsJudgedByTheGuestsOfItsStay)
{
    // The records contradict the stays on purpose: room 20 counts 1 guest but its stay is empty,
    // and 201 counts 0 while its stay holds 甲.
    room("20", "2", "入住", "2", "1");
    stay("20", {});
    room("201", "2", "入住", "2", "0");
    stay("201", {"甲"});
    open();
    showAll();
    ClickCell(*window->KfztTb(), 0, 1);
    clickLegend(0);  // 空房
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    const QString record = GetKfjbxx(store, "20");
    EXPECT_EQ(tavo::GetTagValue(record, "房态"), "空房");
    // The change also puts the stale count of 1 right, since the stay holds nobody.
    EXPECT_EQ(tavo::GetTagValue(record, "住客数"), "0");
    EXPECT_EQ(window->KfztQd()->TextMatrix(1, 2), "空房");
    EXPECT_EQ(window->KfztTb()->CellBackColor(0, 1), QColor(0, 255, 0));
    EXPECT_EQ(login.log(), (QList<MemoryLoginState::LogRecord>{{"人工设定房态", "房间:20从：入住变为:空房"}}));

    login.clearLog();
    ClickCell(*window->KfztTb(), 0, 2);
    clickLegend(0);
    EXPECT_EQ(sink.messageTexts(), QStringList({"这种房态不能直接设定，必须通过接待等渠道设定！"}));
    EXPECT_EQ(sink.calls.value(0).title, "不能操作");
    EXPECT_EQ(tavo::GetTagValue(GetKfjbxx(store, "201"), "房态"), "入住");
    EXPECT_EQ(window->KfztQd()->TextMatrix(2, 2), "入住");
    EXPECT_TRUE(login.log().isEmpty());
}

TEST_F(ManualChangeTest, OnTheListTabTheCurrentRowIsChanged)
{
    window->SSTab1()->setCurrentIndex(1);
    // Any cell of the row will do: the click on column 3 selects through to column 7, the last
    // one, and the change takes row 2, which is room 201.
    ClickCell(*window->KfztQd(), 2, 3);
    EXPECT_EQ(window->KfztQd()->Row(), 2);
    EXPECT_EQ(window->KfztQd()->ColSel(), 7);
    window->Ftlb_Click(2);  // 维修
    EXPECT_EQ(stored("201"), "维修");
    // The change made on the list tab also recolours the room's cell in the table on the other
    // tab.
    EXPECT_EQ(window->KfztTb()->CellBackColor(0, 2), QColor(128, 128, 128));
}

TEST_F(FtxxfrmTest, SettingsAreKeptPerOperatorAndRestoredByPosition)
{
    room("101", "1", "空房");
    room("201", "2", "维修");
    Ftxxfrm& board = open();
    board.Ftxz(0)->setChecked(true);
    board.Ftxz(2)->setChecked(true);
    board.Xslc()->item(1)->setSelected(true);
    board.Xsfx()->item(0)->setSelected(false);
    board.Xsfx()->item(1)->setSelected(true);
    // Closing is what stores the settings; nothing was written when the boxes and lists were
    // changed.
    EXPECT_TRUE(board.close());
    const QString db = "Tavo\\张三\\Personal.rvl";
    // Choices are stored by position, not by name: slots 0 and 2 are ticked, so 00 and 02 hold 1
    // and the rest of the 12 slots hold 0.
    EXPECT_EQ(store.record(db, kBoardSettingsItem, "显示房态").value_or("").trimmed(),
              "<00>1</00>\r\n<01>0</01>\r\n<02>1</02>\r\n<03>0</03>\r\n<04>0</04>\r\n<05>0</05>\r\n<06>0</06>\r\n"
              "<07>0</07>\r\n<08>0</08>\r\n<09>0</09>\r\n<10>0</10>\r\n<11>0</11>");
    EXPECT_EQ(store.record(db, kBoardSettingsItem, "显示楼层").value_or("").trimmed(), "<00>0</00>\r\n<01>1</01>");
    EXPECT_EQ(store.record(db, kBoardSettingsItem, "显示房型").value_or("").trimmed(), "<00>0</00>\r\n<01>1</01>");

    // Builds a second board from the stored settings. The reference board is invalid from here on.
    Ftxxfrm& again = open();
    EXPECT_TRUE(again.Ftxz(0)->isChecked());
    EXPECT_FALSE(again.Ftxz(1)->isChecked());
    EXPECT_TRUE(again.Ftxz(2)->isChecked());
    EXPECT_FALSE(again.Xslc()->item(0)->isSelected());
    EXPECT_TRUE(again.Xslc()->item(1)->isSelected());
    EXPECT_TRUE(again.Xsfx()->item(1)->isSelected());
    // Room 201 (维修, 标间) stands on the shown floor but its type is not shown.
    EXPECT_EQ(row(*again.KfztTb(), 0), QStringList({"2", "", "", "", "", ""}));
}

TEST_F(FtxxfrmTest, AnOperatorNameNeverLeavesTheCommonFolder)
{
    room("101", "1", "空房");
    login.setUserName("a\\..\\b");
    open();
    EXPECT_TRUE(window->close());
    // The expected name comes from the same function that builds the path, and the checks below
    // fix what matters about it: the prefix and the depth.
    const QString db = PersonalSettingsDatabase("a\\..\\b");
    EXPECT_TRUE(store.hasDatabase(db));
    EXPECT_TRUE(db.startsWith("Tavo\\"));
    // Two backslashes mean Tavo, one folder and the file, so the separators in the operator's name
    // added no further level.
    EXPECT_EQ(db.count('\\'), 2);
    EXPECT_FALSE(store.hasDatabase("b\\Personal.rvl"));
    EXPECT_FALSE(store.hasDatabase("Tavo\\a\\..\\b\\Personal.rvl"));
}

TEST_F(FtxxfrmTest, ClosingWhileAReloadRunsIsRefused)
{
    room("101", "1", "住人", "2", "1");
    Ftxxfrm& board = open();
    int refused = 0;
    store.onYield = [&] {
        // The hook runs in the middle of a reload. Busy() is tested first because a close that was
        // accepted would store the settings and end the test's premise.
        if (board.Busy() && !board.close())
            ++refused;
    };
    board.FreshCmd_Click();
    store.onYield = nullptr;
    EXPECT_GT(refused, 0);
    EXPECT_FALSE(board.Busy());
    EXPECT_TRUE(board.isVisible());
    // A refused close stores no settings, so the operator's database was never created.
    EXPECT_FALSE(store.hasDatabase("Tavo\\张三\\Personal.rvl"));
}

TEST_F(FtxxfrmTest, PrintAndSaveTakeTheRoomListWithTheClocksTitle)
{
    room("101", "1", "空房");
    room("102", "1", "维修");
    Ftxxfrm& board = open();
    QString title;
    int rows = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // PrtCmd_Click does not return while the modal print window is open, so the timer looks
        // for that window from inside its event loop, notes what it shows and closes it. Until the
        // window is up the poll finds nothing and waits for the next tick.
        auto* shown = qobject_cast<CmnGrd*>(QApplication::activeModalWidget());
        if (!shown)
            return;
        title = shown->windowTitle();
        rows = shown->Grd()->Rows();
        shown->close();
    });
    poll.start(5);
    board.PrtCmd_Click();
    poll.stop();
    EXPECT_EQ(title, "2024-05-01 14:30 房态清单");
    // The header and the two rooms, although no filter is on: the list holds every room.
    EXPECT_EQ(rows, 3);

    // The scripted answer to the file name prompt. It replaces the proposed name, which the check
    // below finds in the export folder.
    sink.inputs.append(QString(root.path() + "/list.txt"));
    board.SaveCmd_Click();
    ASSERT_EQ(sink.of(RecordingMessageSink::Kind::Input).size(), 1);
    EXPECT_TRUE(sink.calls.last().extra.startsWith(AppPaths::exportDir())) << sink.calls.last().extra.toStdString();
    QFile saved(root.path() + "/list.txt");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("102"));
    EXPECT_EQ(login.log(), (QList<MemoryLoginState::LogRecord>{{"打印房态清单", "2024-05-01 14:30 房态清单"},
                                                              {"保存房态清单", "2024-05-01 14:30 房态清单"}}));
}

TEST_F(FtxxfrmTest, ABoardNeverShownReloadsForItsReaders)
{
    room("101", "1", "空房");
    store.putItem(kRooms, kRoomItem, rooms);
    // Built while only 101 is stored, so finding 102 later proves that the reload read the store
    // again without the window being shown.
    Ftxxfrm board(store, login);
    room("102", "1", "维修");
    // The old item is removed first because the collected list still contains 101 and is stored
    // again as a whole.
    store.DeleteItem(kRooms, kRoomItem);
    store.putItem(kRooms, kRoomItem, rooms);
    board.FreshCmd_Click();
    EXPECT_FALSE(board.isVisible());
    EXPECT_EQ(Column(*board.KfztQd(), 1), QStringList({"101", "102"}));
    EXPECT_EQ(Column(*board.KfztQd(), 2), QStringList({"空房", "维修"}));
}

TEST_F(FtxxfrmTest, DoubleClicksOpenTheGuestListOfTheRoom)
{
    room("101", "1", "住人", "2", "1");
    Ftxxfrm& board = open();
    showAll();
    FlexGrid& table = *board.KfztTb();
    const QModelIndex cell = table.Matrix().index(0, 1);
    const QPoint at = table.visualRect(cell).center();
    ClickAt(table.viewport(), at);
    // A double click reaches the widget as press, release, double click, release; the ClickAt
    // above is the first pair.
    SendMouse(table.viewport(), QEvent::MouseButtonDblClick, at);
    SendMouse(table.viewport(), QEvent::MouseButtonRelease, at);
    ASSERT_NE(board.GuestList(), nullptr);
    EXPECT_EQ(board.GuestList()->Tag(), "101");
    EXPECT_EQ(board.GuestList()->parentWidget(), &board);
}

// Each read of the board's opening and reload under a refused request and a
// lost reply: what could not be read is told once as such, never as a set-up
// error (no default vacant status, statuses undefined), nor as no rooms, no
// floors or no guests.
struct BoardRead {
    const char* name;
    // The request disturbed: the occurrence-th read whose key (or database)
    // is this.
    const char* key;
    // Counts from 1 and only over reads that match the key. It tells apart two reads of the same
    // record, such as the floors and then the rooms.
    int occurrence;
    QString told;
};

class BoardReadTest : public FtxxfrmTest, public ::testing::WithParamInterface<BoardRead> {
protected:
    void SetUp() override
    {
        FtxxfrmTest::SetUp();
        room("101", "1", "空房");
        room("102", "2", "住人", "2", "1");
        // Room 102 gets a stay so that the opening reads guest names, the read that the "stays"
        // case disturbs.
        store.putItem("kfxx\\102.rvl", kRoomStayItem, {});
        store.WriteRecord("kfxx\\102.rvl", QString(), kRoomStayItem, "<客人01><客人姓名>甲</客人姓名></客人01>");
        store.putItem(kSettings, kBoardSettingsItem, {{"显示房态", "<00>1</00><01>1</01>"}});
    }
    // Answers the chosen read with the reply.
    void fail(const QString& reply)
    {
        const BoardRead read = GetParam();
        // The counter is shared through a pointer because the interceptor outlives this method,
        // and copies of it have to count together.
        auto seen = std::make_shared<int>(0);
        store.interceptor = [read, reply, seen](const FakeRvlStore::Request& r) -> std::optional<QString> {
            const QString key = QString::fromUtf8(read.key);
            if (r.command != cmd::kReadRecord ||
                (r.arg(tavo::protocol::arg::kKey) != key && r.arg(tavo::protocol::arg::kDatabase) != key))
                return std::nullopt;
            // Counts every matching read but answers only the chosen one with the error, so
            // earlier and later reads of the same key are served.
            return ++*seen == read.occurrence ? std::optional<QString>(reply) : std::nullopt;
        };
    }

    const QString kSettings = QStringLiteral("Tavo\\张三\\Personal.rvl");
};

TEST_P(BoardReadTest, AReadThatGotNoAnswerIsToldOnceAsSuch)
{
    for (const char* reply : {"<ERROR>无法连接服务器</ERROR>", "<ERROR>命令响应超时</ERROR>"}) {
        sink.calls.clear();
        fail(QString::fromUtf8(reply));
        Ftxxfrm& board = open();
        // Dropped before the checks and the close, so that closing is not disturbed by the failure
        // under test.
        store.interceptor = nullptr;
        EXPECT_EQ(sink.messageTexts(), QStringList({GetParam().told})) << reply;
        EXPECT_EQ(sink.calls.value(0).title, "错误");
        // Closing keeps the stored choices when they could not be read.
        board.Ftxz(0)->setChecked(false);
        board.Ftxz(1)->setChecked(true);
        EXPECT_TRUE(board.close());
        // The stored record holds two choices set to 1. Normally closing replaces it with slot 1
        // alone, one match; when the settings could not be read it is left as it was and both
        // remain.
        EXPECT_EQ(store.record(kSettings, kBoardSettingsItem, "显示房态").value_or("").count(">1<"),
                  GetParam().told == kBoardSettingsUnread ? 2 : 1)
            << reply;
        // Puts the settings back for the next reply, since the close above has replaced them in
        // most cases.
        store.putItem(kSettings, kBoardSettingsItem, {{"显示房态", "<00>1</00><01>1</01>"}});
    }
    // Undisturbed, the same board tells nothing.
    sink.calls.clear();
    open();
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    EXPECT_EQ(Column(*window->KfztQd(), 1), QStringList({"101", "102"}));
    EXPECT_EQ(window->KfztQd()->TextMatrix(2, kBoardNames), "甲");
}

// The item 客房基本信息 is read twice during the opening, first for the floors and then for the rooms,
// hence occurrence 1 and 2. The stay is matched by its database name.
const BoardRead kBoardReads[] = {
    {"legend", "房态", 1, kLegendUnread},
    {"floors", "客房基本信息", 1, kRoomFloorsUnread},
    {"rooms", "客房基本信息", 2, kRoomsUnreadRefresh},
    {"settings", "显示房态", 1, kBoardSettingsUnread},
    {"stays", "kfxx\\102.rvl", 1, kGuestNamesUnread},
};

INSTANTIATE_TEST_SUITE_P(Loading, BoardReadTest, ::testing::ValuesIn(kBoardReads),
                         [](const ::testing::TestParamInfo<BoardRead>& info) { return std::string(info.param.name); });

// The rooms that could not be read are listed by the next reload.
TEST_F(FtxxfrmTest, RoomsThatCouldNotBeReadAreListedByTheNextReload)
{
    room("101", "1", "空房");
    int reads = 0;
    store.interceptor = [&reads](const FakeRvlStore::Request& r) -> std::optional<QString> {
        // The first read gives the floors and is served; the second gives the rooms and fails, so
        // the board knows its floors but lists no room.
        if (r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kKey) == kRoomItem && ++reads == 2)
            return QStringLiteral("<ERROR>命令响应超时</ERROR>");
        return std::nullopt;
    };
    Ftxxfrm& board = open();
    EXPECT_EQ(board.KfztQd()->Rows(), 1);
    // The totals show zeros, and the message sent at the opening tells them apart from a house
    // without rooms.
    EXPECT_EQ(counts(*board.FttjQd(), "合计"), QStringList({"0", "0", "0"}));
    sink.calls.clear();
    board.FreshCmd_Click();
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    EXPECT_EQ(Column(*board.KfztQd(), 1), QStringList({"101"}));
    EXPECT_EQ(counts(*board.FttjQd(), "空房"), QStringList({"1", "2", "0"}));
}

// A legend that could not be read names no default and no status: the rooms
// are listed as stored, with no set-up error at any reload.
TEST_F(FtxxfrmTest, AnUnreadLegendReportsNoSetUpErrorAtAnyReload)
{
    // Rooms 101 and 103 have no status and 102 and 104 are 住人. With a legend that was read as
    // empty, both kinds would raise a set-up error.
    for (int n = 0; n < 4; ++n)
        room(QString::number(101 + n), "1", n % 2 ? "住人" : "");
    store.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kKey) == "房态")
            return QStringLiteral("<ERROR>无法连接服务器</ERROR>");
        return std::nullopt;
    };
    Ftxxfrm& board = open();
    store.interceptor = nullptr;
    EXPECT_EQ(sink.messageTexts(), QStringList({kLegendUnread}));
    EXPECT_EQ(board.KfztQd()->Rows(), 5);
    // The floor statistics do not depend on the legend: all four rooms with 2 beds each are
    // counted.
    EXPECT_EQ(counts(*board.LctjQd(), "1"), QStringList({"4", "8", "0"}));
    sink.calls.clear();
    // The store answers again by now, and the reload still reports nothing about default or
    // undefined statuses.
    board.FreshCmd_Click();
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
}

// A room record that could not be read is told, and nothing changes.
TEST_F(ManualChangeTest, ARecordThatCouldNotBeReadIsToldAndLeftAlone)
{
    for (const char* reply : {"<ERROR>无法连接服务器</ERROR>", "<ERROR>命令响应超时</ERROR>"}) {
        sink.calls.clear();
        // The room is picked anew for each reply, as a clerk would do before another try.
        pick(1);
        store.interceptor = [reply](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if (r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kKey) == "20")
                return QString::fromUtf8(reply);
            return std::nullopt;
        };
        window->Fttl_Click(0);
        // Has to go before stored(), which reads the very record that is refused here.
        store.interceptor = nullptr;
        EXPECT_EQ(sink.messageTexts(), QStringList({kRoomRecordUnread})) << reply;
        EXPECT_EQ(sink.calls.value(0).title, "错误");
        EXPECT_EQ(stored("20"), "钟点");
        EXPECT_EQ(window->KfztQd()->TextMatrix(1, 2), "钟点");
        EXPECT_TRUE(login.log().isEmpty());
    }
}

}  // namespace
