// The check-in desk over the in-memory store: the room lists, choosing and
// giving back rooms, the registration opened for the chosen rooms and the
// commit storing them.
#include "client/core/AppPaths.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/frontdesk/rules/FolioRegisterApi.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/ui/Fjxxfrm.h"
#include "client/frontdesk/ui/RzdjFrm.h"
#include "client/frontdesk/ui/RzjdFrm.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/RecordingFolioRegister.h"
#include "tests/support/RecordingFrontdeskSeams.h"
#include "tests/support/RecordingMessageSink.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace hostra;
using namespace hostra::test;
using tavo::ClientTag::SetTagValue;

namespace {

// The tests seed a fake store, build the desk on it and drive it through its click handlers, then
// judge it by the grids, the recorded messages and the stored records. The desk fills its lists
// while it is being built, so store contents and interceptors must be in place before open(). A
// registration lives in the shared RzdjFrm instance, not in the desk: tests fill it there and
// QrCmd_Click commits it. Parameters, seams and shared forms outlive a single test, so TearDown
// has to put them back.
const QString kRoomDb = QStringLiteral("kfxx\\Kfjbxx.Rvl");
const QString kCategories = QStringLiteral("Tavo\\Flmcxx.Rvl");

// The two texts go in with a single arg() call, filling %1 and %2 together. Each later arg() fills
// the lowest placeholder still left, so beds must come before guests: Room("202", 1, 1, "包房")
// gives 床位数 1 and 住客数 1, a room with no free bed.
QString Room(const char* number, int beds, int guests, const char* status)
{
    return QStringLiteral("<房间号>%1</房间号><房态>%2</房态><客房类型>大床房</客房类型><床位数>%3</床位数><住客数>%4</住客数>")
        .arg(QString::fromUtf8(number), QString::fromUtf8(status))
        .arg(beds)
        .arg(guests);
}

// Builds the tagged text of one guest. The 结账号 is the same for all callers, so a test that needs
// to tell two guests' folios apart overwrites that tag afterwards.
QString Complete(const char* name, const char* room, int bed)
{
    QString block;
    const QList<QPair<QString, QString>> fields{{"房间号", QString::fromUtf8(room)},
                                                {"客人姓名", QString::fromUtf8(name)},
                                                {"结账号", "241001090000"},
                                                {"床位", QString::number(bed)},
                                                {"证件种类", "护照"},
                                                {"证件号码", "E123"},
                                                {"房态", "包房"},
                                                {"确认房价", "288.00"},
                                                {"入住日期", "2026-12-14"}};
    // SetTagValue returns the extended text, so the result is fed back in on each pass; dropping
    // the assignment would leave the block empty.
    for (const auto& f : fields)
        block = SetTagValue(block, f.first, f.second);
    return block;
}

class RzjdFrmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs, then with no desk
        // built.
        ASSERT_TRUE(root.isValid());
        AppPaths::setRootForTests(root.path());
        SetParaTexts(&paras);
        SetFolioRegister(&folios);
        // The desk refreshes after a commit unless a test ticks the hand-off.
        autoFy = Parameters().option(QStringLiteral("AutoFy")) != 0;
        Parameters().setOption(QStringLiteral("AutoFy"), false);
        // 维修 is left out on purpose: room 204 below has a free bed and can be turned away only for
        // its status.
        store.putItem(kCategories, QStringLiteral("可售房态"),
                      {{"记录01", "<内容>空房</内容>"}, {"记录02", "<内容>包房</内容>"}});
        // The room records carry no price, so the 288 expected in the price column has to come
        // from this entry, matched by the type 大床房.
        store.putItem(kCategories, QStringLiteral("客房类型"), {{"记录01", "<内容>大床房</内容>\r\n<房价>288</房价>"}});
        // 203 is stored before 201, so the expected order 201, 203 is not the order of seeding.
        // 202 has an allowed status but 1 bed and 1 guest, which leaves 0 free; 204 has a free bed
        // but the wrong status. Each of the two thus tests one filter rule alone.
        store.putItem(kRoomDb, kRoomItem,
                      {{"203", Room("203", 2, 0, "空房")},
                       {"201", Room("201", 2, 0, "空房")},
                       {"202", Room("202", 1, 1, "包房")},
                       {"204", Room("204", 1, 0, "维修")}});
    }
    void TearDown() override
    {
        // The desk was built on the store and login members, so it goes first, ahead of the shared
        // forms and the seams it may use.
        desk.reset();
        // Only some tests bring up the registration form, hence the question before Instance().
        // Deleting it keeps one test's registration from reaching the next.
        if (RzdjFrm::Loaded())
            delete &RzdjFrm::Instance();
        if (Fjxxfrm::Loaded())
            Fjxxfrm::RequestUnload();
        // The register and the parameter texts are members of this fixture; the global pointers to
        // them are cleared before the members are destroyed.
        SetFolioRegister(nullptr);
        Parameters().setOption(QStringLiteral("AutoFy"), autoFy);
        SetParaTexts(nullptr);
        AppPaths::clearRunTempDir();
        AppPaths::setRootForTests(QString());
    }
    // Call it after the store is prepared: a later change to the store shows only once the desk
    // reads its lists again.
    void open() { desk = std::make_unique<RzjdFrm>(store, login); }
    // Reads the store directly and not through the desk, so it shows what was really written. A
    // record that is not there is read as empty text, which avoids dereferencing an empty
    // optional.
    QString recordOf(const char* number, const char* tag) const
    {
        return tavo::GetTagValue(store.record(kRoomDb, kRoomItem, QString::fromUtf8(number)).value_or(QString()),
                                 QString::fromUtf8(tag));
    }

    QTemporaryDir root;
    tavo::ui::RecordingMessageSink sink;
    ParameterTextMap paras;
    FakeRvlStore store;
    MemoryLoginState login;
    RecordingFolioRegister folios;
    // Declared after the store and login it uses, so that even without the reset in TearDown it
    // would be destroyed before them.
    std::unique_ptr<RzjdFrm> desk;
    bool autoFy = false;
};

TEST_F(RzjdFrmTest, ListsTheRoomsWithFreeBedsOfTheAllowedStatusesWithTheirPrices)
{
    open();
    EXPECT_EQ(desk->windowTitle(), QStringLiteral("客人入住登记"));
    const FlexGrid& vacant = *desk->Kxkfqd();
    ASSERT_EQ(vacant.Cols(), 9);
    // With 0 as the last argument Column starts at the heading row, which is why the heading leads
    // the expected list.
    EXPECT_EQ(Column(vacant, 0, 0), QStringList({"房间号", "201", "203"}));
    EXPECT_EQ(Column(vacant, 1, 0), QStringList({"房态", "空房", "空房"}));
    EXPECT_EQ(Column(vacant, 7, 0), QStringList({"房价", "288", "288"}));
    // The heading counts as a row, so a grid with Rows() of 1 lists no rooms.
    EXPECT_EQ(desk->Yxkfqd()->Rows(), 1);
    // The counters are brought up to date by the timer's handler; calling it directly spares the
    // test from waiting for an event loop.
    desk->Timer1_Timer();
    EXPECT_EQ(desk->Kxnum()->text(), QStringLiteral("2"));
    EXPECT_EQ(desk->Yxnum()->text(), QStringLiteral("0"));
}

TEST_F(RzjdFrmTest, SellableStatusesThatCouldNotBeReadAreToldAndReadAgainAtTheRefresh)
{
    bool failing = true;
    // A returned text replaces the store's reply, while nullopt lets the store answer. The flag is
    // captured by reference, so clearing it later mends the store without changing the
    // interceptor.
    store.interceptor = [&failing](const FakeRvlStore::Request& r) -> std::optional<QString> {
        // Only the read of this one key fails; the rooms and prices still arrive, so the empty
        // list can be put down to the missing statuses.
        if (failing && r.command == tavo::protocol::cmd::kReadRecord &&
            r.arg(tavo::protocol::arg::kKey) == QStringLiteral("可售房态"))
            return QStringLiteral("<ERROR>命令响应超时</ERROR>");
        return std::nullopt;
    };
    open();
    // No room listed, and the desk is told why: not a full hotel.
    EXPECT_EQ(desk->Kxkfqd()->Rows(), 1);
    EXPECT_EQ(sink.messageTexts(), QStringList({"可售房态读取失败，空闲房间没有列出，请刷新！"}));
    EXPECT_EQ(sink.calls.value(0).title, QStringLiteral("错误"));

    failing = false;
    // Dropping the first message lets the last check prove that the refresh itself reported
    // nothing.
    sink.calls.clear();
    desk->FreshCmd()->click();
    EXPECT_EQ(Column(*desk->Kxkfqd(), 0, 0), QStringList({"房间号", "201", "203"}));
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(RzjdFrmTest, RoomsThatCouldNotBeReadAreToldAndReadAgainAtTheRefresh)
{
    bool failing = true;
    store.interceptor = [&failing](const FakeRvlStore::Request& r) -> std::optional<QString> {
        // This time the statuses are readable and the room records are not. The message differs
        // from the one in the test above, so the desk can tell which read failed.
        if (failing && r.command == tavo::protocol::cmd::kReadRecord && r.arg(tavo::protocol::arg::kKey) == kRoomItem)
            return QStringLiteral("<ERROR>命令响应超时</ERROR>");
        return std::nullopt;
    };
    open();
    // No room listed, and the desk is told why: not a full hotel.
    EXPECT_EQ(desk->Kxkfqd()->Rows(), 1);
    EXPECT_EQ(sink.messageTexts(), QStringList({"客房信息读取失败，房间没有列出，请刷新！"}));
    EXPECT_EQ(sink.calls.value(0).title, QStringLiteral("错误"));

    failing = false;
    sink.calls.clear();
    desk->FreshCmd()->click();
    EXPECT_EQ(Column(*desk->Kxkfqd(), 0, 0), QStringList({"房间号", "201", "203"}));
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(RzjdFrmTest, ChoosingAndGivingBackMoveWholeRowsAndTheCountersFollow)
{
    open();
    desk->Kxkfqd()->SetRow(1);
    desk->DownCmd_Click();
    EXPECT_EQ(Column(*desk->Kxkfqd(), 0, 0), QStringList({"房间号", "203"}));
    EXPECT_EQ(Column(*desk->Yxkfqd(), 0, 0), QStringList({"房间号", "201"}));
    // Column 7 is the price; finding it in the other grid shows that the row moved with its cells
    // and not just its number.
    EXPECT_EQ(desk->Yxkfqd()->TextMatrix(1, 7), QStringLiteral("288"));
    // The next room is selected, so a second click takes it.
    EXPECT_EQ(desk->Kxkfqd()->Row(), 1);
    // No SetRow before this click: it relies on the selection having settled on 203 after 201 left
    // the grid.
    desk->DownCmd_Click();
    EXPECT_EQ(desk->Kxkfqd()->Rows(), 1);
    EXPECT_EQ(Column(*desk->Yxkfqd(), 0, 0), QStringList({"房间号", "201", "203"}));
    // The labels do not follow the grids by themselves in this test, so the handler is run again
    // after each move before they are read.
    desk->Timer1_Timer();
    EXPECT_EQ(desk->Yxnum()->text(), QStringLiteral("2"));
    EXPECT_EQ(desk->Kxnum()->text(), QStringLiteral("0"));

    // Row 2 is 203, as the chosen list now reads 201, 203 under its heading.
    desk->Yxkfqd()->SetRow(2);
    desk->UpCmd_Click();
    EXPECT_EQ(Column(*desk->Yxkfqd(), 0, 0), QStringList({"房间号", "201"}));
    EXPECT_EQ(Column(*desk->Kxkfqd(), 0, 0), QStringList({"房间号", "203"}));
    desk->Timer1_Timer();
    EXPECT_EQ(desk->Yxnum()->text(), QStringLiteral("1"));
}

TEST_F(RzjdFrmTest, ADoubleClickOnAnyCellOfARowMovesThatRowTheRoomNumberToo)
{
    open();
    // The grids are shown at a fixed size so that their cells are laid out before the mouse events
    // are aimed at them.
    desk->resize(900, 600);
    desk->show();
    FlexGrid& vacant = *desk->Kxkfqd();
    FlexGrid& chosen = *desk->Yxkfqd();
    ASSERT_EQ(Column(vacant, 0, 0), QStringList({"房间号", "201", "203"}));
    // The current row is set to 201 while the double click lands on row 2. Only a desk that goes
    // by the clicked row moves 203; one that used the old selection would move 201.
    vacant.SetRow(1);
    // The room number of the second row, in the grid's fixed column.
    DoubleClickCell(vacant, 2, 0);
    EXPECT_EQ(Column(chosen, 0, 0), QStringList({"房间号", "203"}));
    EXPECT_EQ(Column(vacant, 0, 0), QStringList({"房间号", "201"}));
    // Row 1 is now 201, the only room left, and column 3 is an ordinary cell, so both kinds of
    // cell are covered.
    DoubleClickCell(vacant, 1, 3);
    EXPECT_EQ(Column(chosen, 0, 0), QStringList({"房间号", "201", "203"}));
    // And back, by the room number of the chosen list.
    chosen.SetRow(1);
    DoubleClickCell(chosen, 2, 0);
    EXPECT_EQ(Column(chosen, 0, 0), QStringList({"房间号", "201"}));
    EXPECT_EQ(Column(vacant, 0, 0), QStringList({"房间号", "203"}));
}

TEST_F(RzjdFrmTest, ARoomIsChosenByTheNumberItsRowShowsWhateverTheGridsOrder)
{
    open();
    FlexGrid& vacant = *desk->Kxkfqd();
    vacant.SetRow(1);
    // The range runs from row 1 to the last row, so the heading stays out of the sort, and column
    // 0 makes the room number the key.
    vacant.SetRowSel(vacant.Rows() - 1);
    vacant.SetCol(0);
    vacant.Sort(2);  // descending, as a header click may leave it
    ASSERT_EQ(Column(vacant, 0, 0), QStringList({"房间号", "203", "201"}));
    // Row 1 shows 203 after the sort. A desk that used the row index on its own ascending list
    // would take 201 instead.
    vacant.SetRow(1);
    desk->DownCmd_Click();
    EXPECT_EQ(Column(*desk->Yxkfqd(), 0, 0), QStringList({"房间号", "203"}));
    EXPECT_EQ(Column(vacant, 0, 0), QStringList({"房间号", "201"}));
}

TEST_F(RzjdFrmTest, AFailedRoomPhotoIsToldAndTheDeskStaysUsable)
{
    // The seeded rooms are removed first, leaving 201 as the only one. Its record names a photo
    // for which the test stores no file, so fetching it must fail.
    store.removeDatabase(kRoomDb);
    store.putItem(kRoomDb, kRoomItem, {{"201", Room("201", 2, 0, "空房") + "<照片>201_a.jpg</照片>"}});
    open();
    desk->Kxkfqd()->SetRow(1);
    desk->Kxkfqd_Click();
    // Fatal, because last() below may not be called on an empty list.
    ASSERT_FALSE(sink.calls.isEmpty());
    EXPECT_EQ(sink.calls.last().text, QStringLiteral("照片文件读取失败，若需要查看，请再次点击本行！"));
    EXPECT_EQ(sink.calls.last().title, QStringLiteral("提示"));
    // The failure path has to clear the busy state and enable the buttons again, or the desk would
    // stay locked after one missing photo.
    EXPECT_FALSE(desk->Busy());
    EXPECT_TRUE(desk->DjCmd()->isEnabled());
}

TEST_F(RzjdFrmTest, RegistrationOpensTheFormWithABlockForEveryBedOfTheChosenRooms)
{
    open();
    desk->Kxkfqd()->SetRow(1);
    desk->DownCmd_Click();
    desk->DjCmd_Click();
    ASSERT_TRUE(RzdjFrm::Loaded());
    RzdjFrm& form = RzdjFrm::Instance();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.ShownFor(), RegistrationOwner::CheckIn);
    // The buffer parses the form's registration text. Room 201 has 2 beds and no guests, so the
    // click should have prepared 2 guest blocks.
    RegistrationBuffer buffer(RegistrationOwner::CheckIn, form.Registration(RegistrationOwner::CheckIn));
    ASSERT_EQ(buffer.roomCount(), 1);
    EXPECT_EQ(buffer.roomName(1), QStringLiteral("201"));
    EXPECT_EQ(buffer.guestCount(1), 2);

    // Giving the room back prunes the registration at once.
    form.hide();
    desk->Yxkfqd()->SetRow(1);
    desk->UpCmd_Click();
    EXPECT_TRUE(form.Registration(RegistrationOwner::CheckIn).isEmpty());
}

TEST_F(RzjdFrmTest, TheCommitStoresTheChosenRoomAndRefreshesTheLists)
{
    RecordingChargesLauncher launcher;
    open();
    desk->Kxkfqd()->SetRow(1);
    desk->DownCmd_Click();
    // DjCmd is not clicked here, so the test brings up the form itself, gives it the store and
    // sets a finished registration in place of typed input.
    RzdjFrm& form = RzdjFrm::Instance(&store);
    // The nesting is room number, then 客人01 and 客人02, then the guest's fields. Beds 1 and 2 fill
    // the two-bed room, so 住客数 goes from 0 to 2.
    form.SetRegistration(RegistrationOwner::CheckIn,
                         SetTagValue(QString(), "201",
                                     SetTagValue(SetTagValue(QString(), "客人01", Complete("甲", "201", 1)), "客人02",
                                                 Complete("乙", "201", 2))));
    desk->QrCmd_Click();
    EXPECT_EQ(recordOf("201", "住客数"), QStringLiteral("2"));
    EXPECT_EQ(recordOf("201", "房态"), QStringLiteral("包房"));
    // Both guests carry the same 结账号, and a single entry in the folio register is expected.
    EXPECT_EQ(folios.entered.size(), 1);
    EXPECT_TRUE(form.Registration(RegistrationOwner::CheckIn).isEmpty());
    // The full room is no longer offered; nothing stays chosen.
    EXPECT_EQ(Column(*desk->Kxkfqd(), 0, 0), QStringList({"房间号", "203"}));
    EXPECT_EQ(desk->Yxkfqd()->Rows(), 1);
    EXPECT_FALSE(desk->Busy());
    EXPECT_TRUE(desk->QrCmd()->isEnabled());
    // AutoFy was switched off in SetUp, so the commit must not open the charges.
    EXPECT_TRUE(launcher.opened.isEmpty());
}

TEST_F(RzjdFrmTest, WhileTheCommitRunsTheButtonsAndGridsAreDisabledAndClosingIsRefused)
{
    open();
    desk->show();
    desk->Kxkfqd()->SetRow(1);
    desk->DownCmd_Click();
    RzdjFrm::Instance(&store).SetRegistration(
        RegistrationOwner::CheckIn, SetTagValue(QString(), "201", SetTagValue(QString(), "客人01", Complete("甲", "201", 1))));
    int seen = 0;
    // Starts as true so that the check for a refused close cannot pass unless the interceptor
    // really ran.
    bool closed = true;
    QList<bool> enabled;
    // The interceptor runs inside QrCmd_Click, at the moment of a store write, which lets the test
    // look at the desk in mid-commit. The counter is reached only for write commands, so the probe
    // happens on the first write and the rest go through untouched.
    store.interceptor = [&](const FakeRvlStore::Request& request) -> std::optional<QString> {
        if ((request.command == tavo::protocol::cmd::kSetRecord || request.command == tavo::protocol::cmd::kReplaceRecord) &&
            seen++ == 0) {
            closed = desk->close();
            for (QWidget* w : {static_cast<QWidget*>(desk->QrCmd()), static_cast<QWidget*>(desk->DjCmd()),
                               static_cast<QWidget*>(desk->FreshCmd()), static_cast<QWidget*>(desk->DownCmd()),
                               static_cast<QWidget*>(desk->UpCmd()), static_cast<QWidget*>(desk->Kxkfqd()),
                               static_cast<QWidget*>(desk->Yxkfqd())})
                enabled.append(w->isEnabled());
        }
        return std::nullopt;
    };
    desk->QrCmd_Click();
    // The interceptor captures locals of this test and is of no use after the commit, so it is
    // removed before the desk is closed for good.
    store.interceptor = nullptr;

    ASSERT_GT(seen, 0);
    EXPECT_FALSE(closed);
    EXPECT_EQ(enabled, QList<bool>(7, false));
    EXPECT_EQ(recordOf("201", "住客数"), QStringLiteral("1"));
    EXPECT_TRUE(desk->isVisible());
    EXPECT_TRUE(desk->QrCmd()->isEnabled());
    // The same close() that was refused during the commit must work once it is over.
    EXPECT_TRUE(desk->close());
}

TEST_F(RzjdFrmTest, WithTheChargesHandOffTheDeskHidesAndTheLauncherGetsTheFolioShownLast)
{
    RecordingChargesLauncher launcher;
    // Set before the desk is built and checked, since without the option the commit would refresh
    // the lists and never reach the launcher.
    ASSERT_TRUE(Parameters().setOption(QStringLiteral("AutoFy"), true));
    open();
    desk->show();
    desk->Kxkfqd()->SetRow(1);
    desk->DownCmd_Click();
    desk->DjCmd_Click();
    RzdjFrm& form = RzdjFrm::Instance();
    QString second = Complete("乙", "201", 2);
    // Gives the second guest a folio of his own, ending in 0002 where the first ends in 0000, so
    // the launcher's argument tells which guest it came from.
    second = SetTagValue(second, "结账号", "241001090002");
    form.SetRegistration(RegistrationOwner::CheckIn,
                         SetTagValue(QString(), "201",
                                     SetTagValue(SetTagValue(QString(), "客人01", Complete("甲", "201", 1)), "客人02",
                                                 second)));
    // Shows guest 2 of room 1, making 241001090002 the folio shown last.
    form.SetForm(1, 2);
    // Read before the commit, which empties the registration the form displays.
    const QString shown = form.Jzh->currentText();
    desk->QrCmd_Click();

    EXPECT_EQ(recordOf("201", "住客数"), QStringLiteral("2"));
    EXPECT_FALSE(desk->isVisible());
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(launcher.opened.at(0).folio, shown);
    EXPECT_EQ(shown, QStringLiteral("241001090002"));
    EXPECT_EQ(desk->Yxkfqd()->Rows(), 1);
}

}  // namespace
