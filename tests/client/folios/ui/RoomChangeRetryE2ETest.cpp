// The room change against the in-process server with the real folio
// register, meeting what a desk meets: a write whose reply is lost with the
// reads after it refused (a network cut of a second or two), then the window
// opened again or the program started again; the board setting the new
// room's status while the change goes on; and another desk that takes the
// folio over after the claim's lease and checks it out.
//
// 李四 of F1 moves from 102 to 202. A write the change cannot settle is told
// "保存未确认" (never that the save failed and to log in again), and the
// window opened again settles the change before it lists the rooms:
// finished and told saved when anything of it stands, else told not saved,
// so that the clerk makes it again from the lists as they stand. Either way
// 李四 ends in 202 alone, F1 names 202 and no longer 102, both rooms count
// their stays, and the change is logged once.
#include "tests/client/folios/ui/DeskOperations.h"
#include "tests/client/folios/ui/FaultPlanHotel.h"

#include "client/common/rules/FolioClaims.h"
#include "client/common/rules/SettledWrite.h"
#include "client/folios/rules/FolioAccount.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/frontdesk/rules/FolioRegisterApi.h"
#include "client/frontdesk/rules/RoomChangeKept.h"
#include "client/frontdesk/rules/RoomStatusRules.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "client/frontdesk/ui/Fjxxfrm.h"
#include "client/frontdesk/ui/KrhfFrm.h"
#include "client/frontdesk/ui/RzdjFrm.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "tests/support/ForwardingProtocolApi.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>

// Texts shown as text in the failures of this program.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace hostra::test::faults {

namespace {

const QStringList kAllRooms{"101", "102", "103", "201", "202"};
const QString kLiSi = QStringLiteral("李四");
const QString kMoved = QStringLiteral("客人换房|从102因为:空调故障换房到202");

// The network as the desk meets it. At the write `at` picks, the reply is
// lost (after the server took the write when `lands`) and the requests after
// it are refused for as long as a write's settling reads go on (a cut of a
// second or two). Before the write `before` picks, another desk's work runs
// once (`meanwhile`).
class DeskNetwork final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    using Pick = std::function<bool(const QString& database, const QString& key, const QString& value)>;

    Pick at;
    bool lands = true;
    Pick before;
    std::function<void()> meanwhile;
    // The desk's process killed just before the write this picks: nothing
    // of it reaches the server any more.
    Pick dieBefore;
    // The making of a stay this picks (建库 with no item, 建项目 with the
    // stay's item) refused once.
    std::function<bool(const QString& database, const QString& item)> refuseMaking;
    bool fired() const { return m_fired; }

    int CreateDatabase(const QString& d) override
    {
        if (refuseMaking && refuseMaking(d, QString())) {
            refuseMaking = nullptr;
            m_fired = true;
            return 1;
        }
        return ForwardingProtocolApi::CreateDatabase(d);
    }
    int CreateItem(const QString& d, const QString& i, const QString& v) override
    {
        if (refuseMaking && refuseMaking(d, i)) {
            refuseMaking = nullptr;
            m_fired = true;
            return 1;
        }
        return ForwardingProtocolApi::CreateItem(d, i, v);
    }

    CompareWrite ReplaceRecordIf(const QString& d, const QString& i, const QString& k, const QString& v,
                                 const QString& e) override
    {
        if (before && before(d, k, v)) {
            before = nullptr;
            meanwhile();
        }
        if (dieBefore && dieBefore(d, k, v)) {
            dieBefore = nullptr;
            m_refuse = -1;
        }
        if (m_refuse == 0 && at && at(d, k, v)) {
            at = nullptr;
            if (lands)
                inner().ReplaceRecordIf(d, i, k, v, e);
            m_fired = true;
            m_refuse = std::max(1, WriteSettleTiming().reads);
            return {};
        }
        return ForwardingProtocolApi::ReplaceRecordIf(d, i, k, v, e);
    }
    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        return refused() ? Unanswered() : ForwardingProtocolApi::ReadRecord(d, i, k);
    }
    QString ReadRecordBuffered(const QString& d, const QString& i, const QString& k) override
    {
        return refused() ? Unanswered() : ForwardingProtocolApi::ReadRecordBuffered(d, i, k);
    }
    QString QueryRecords(const QString& d, const QString& i, const QString& c, int n) override
    {
        return refused() ? Unanswered() : ForwardingProtocolApi::QueryRecords(d, i, c, n);
    }
    QString QueryKnownRecords(const QString& d, const QString& i, const QString& c, int n) override
    {
        return refused() ? Unanswered() : ForwardingProtocolApi::QueryKnownRecords(d, i, c, n);
    }
    QString GetRecordName(const QString& d, const QString& i, int n) override
    {
        return refused() ? Unanswered() : ForwardingProtocolApi::GetRecordName(d, i, n);
    }

protected:
    bool mayWrite() override { return !refused(); }

private:
    bool refused()
    {
        if (m_refuse == 0)
            return false;
        if (m_refuse > 0)
            --m_refuse;
        return true;
    }

    int m_refuse = 0;  // requests still refused; -1: every one from now on
    bool m_fired = false;
};

class RoomChangeAtTheWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.ready());
        BuildHotel(run);
        ProtocolApi& api = run.inspector();
        Entries(api, QStringLiteral("入住房态"), {QStringLiteral("住房"), QStringLiteral("散客")});
        Entries(api, QStringLiteral("可售房态"), {QStringLiteral("空房")});
        Entries(api, QStringLiteral("换房原因"), {QStringLiteral("空调故障")});
        SetFolioRegister(&folioRegister);
    }
    void TearDown() override
    {
        closeWindow();
        closeForm();
        SetFolioRegister(nullptr);
    }

    void openWindow()
    {
        window = std::make_unique<KrhfFrm>(network, run.login());
        window->show();
    }
    void closeWindow()
    {
        window.reset();
        if (Fjxxfrm::Loaded())
            Fjxxfrm::RequestUnload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The registration form, and what it holds, go with the program.
    void closeForm()
    {
        if (RzdjFrm::Loaded())
            delete &RzdjFrm::Instance();
    }
    // The program started again a few minutes later: its windows and keeper
    // made anew, the keeper from its file.
    void restart()
    {
        closeWindow();
        closeForm();
        run.restartKeeper();
        run.clock().advanceMs(3 * 60 * 1000);
        openWindow();
    }
    static bool Select(FlexGrid& grid, const QString& room)
    {
        for (int r = 1; r < grid.Rows(); ++r) {
            if (grid.TextMatrix(r, 0) == room) {
                grid.SetRow(r);
                return true;
            }
        }
        return false;
    }
    // The clerk chooses 102 and 202 where the lists offer them, gives the
    // reason and the status for 102, re-confirms 李四 and confirms. Whether
    // both rooms were offered (nothing is confirmed otherwise).
    bool moveLiSi(const QString& newRoom = QStringLiteral("202"))
    {
        const bool offered = Select(*window->KrfjQd(), QStringLiteral("102")) && Select(*window->Kxkfqd(), newRoom);
        if (!offered)
            return false;
        window->KrfjQd_DblClick();
        window->Kxkfqd_DblClick();
        window->Hfyy()->setEditText(QStringLiteral("空调故障"));
        window->Yhft()->setCurrentText(QStringLiteral("待扫"));
        window->XgCmd_Click();
        if (RzdjFrm::Loaded())
            RzdjFrm::Instance().close();
        window->QrCmd()->click();
        return true;
    }

    QString roomField(const QString& room, const QString& tag)
    {
        return tavo::TrimBlanks(tavo::GetTagValue(GetKfjbxx(run.inspector(), room), tag));
    }
    QStringList roomsHolding(const QString& name, const QStringList& among = kAllRooms)
    {
        QStringList rooms;
        for (const QString& room : among)
            if (StayGuests(run.inspector(), room).contains(name))
                rooms.append(room);
        return rooms;
    }
    QStringList roomsOfF1()
    {
        const CheckedRead f1 = ReadChecked(run.inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, kF1);
        return f1.found() ? folios::FolioRooms(f1.value) : QStringList{QStringLiteral("F1 not read")};
    }
    QStringList logged(const QString& content)
    {
        QStringList lines;
        for (const MemoryLoginState::LogRecord& record : run.login().log())
            if (record.content == content)
                lines.append(record.content + QLatin1Char('|') + record.remark);
        return lines;
    }
    // Where the change done leaves the hotel.
    void expectMoved()
    {
        EXPECT_EQ(roomsHolding(kLiSi), QStringList{QStringLiteral("202")});
        EXPECT_EQ(roomsOfF1(), (QStringList{QStringLiteral("101"), QStringLiteral("202")}));
        EXPECT_EQ(roomField(QStringLiteral("102"), kRoomGuestsTag), QStringLiteral("0"));
        EXPECT_EQ(roomField(QStringLiteral("102"), kRoomStatusTag), QStringLiteral("待扫"));
        EXPECT_EQ(roomField(QStringLiteral("202"), kRoomGuestsTag), QStringLiteral("1"));
        EXPECT_EQ(roomField(QStringLiteral("202"), kRoomStatusTag), QStringLiteral("住房"));
        EXPECT_EQ(logged(QStringLiteral("客人换房")), QStringList{kMoved});
        EXPECT_TRUE(KeptRoomChanges().isEmpty());
        EXPECT_EQ(HotelInvariants(run, kAllRooms, {kF0, kF1, kF2}), QStringList());
    }

    PlanRun run;
    DeskNetwork network{run.api()};
    folios::FrontdeskFolioRegister folioRegister;
    std::unique_ptr<KrhfFrm> window;
};

// ---- a write left unconfirmed, retried from the window opened again ----

enum class Then { Reopened, Restarted };
enum class Cut { IntoF1, NewRecord, NewStay, OldStay, OldRecord, OutOfF1 };
// What the window opened again finds of the change: finished and told saved,
// told not saved, nothing kept (the change told not made, and undone), or
// nothing kept because the click itself finished the change (the register
// settles its write once it answers again, and the pass goes on).
enum class Found { Saved, NotSaved, NothingKept, DoneAtOnce };

struct RetryCase {
    const char* name;
    Cut cut;
    bool lands;
    Then then;
    Found found;
};

void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.name; }

DeskNetwork::Pick CutAt(Cut cut)
{
    // F1's register record as written naming 202, with or without 102.
    const auto folio = [](bool naming102) {
        return [naming102](const QString& d, const QString& k, const QString& v) {
            return d == folios::FolioRegisterDb() && k == kF1 &&
                   !tavo::GetTagValue(v, QStringLiteral("202")).isEmpty() &&
                   !tavo::GetTagValue(v, QStringLiteral("102")).isEmpty() == naming102;
        };
    };
    const auto record = [](const char* room) {
        return [room](const QString& d, const QString& k, const QString&) {
            return d == RoomDatabase() && k == QString::fromUtf8(room);
        };
    };
    const auto stay = [](const char* room) {
        return [room](const QString& d, const QString&, const QString&) {
            return d == RoomStayDatabase(QString::fromUtf8(room));
        };
    };
    switch (cut) {
    case Cut::IntoF1: return folio(true);
    case Cut::NewRecord: return record("202");
    case Cut::NewStay: return stay("202");
    case Cut::OldStay: return stay("102");
    case Cut::OldRecord: return record("102");
    case Cut::OutOfF1: return folio(false);
    }
    return {};
}

class RoomChangeLeftUnconfirmed : public RoomChangeAtTheWindow, public ::testing::WithParamInterface<RetryCase> {};

// The reply of one of the change's writes lost and its settling reads
// refused. A write the change cannot settle is told "保存未确认", the change
// kept by the workstation; the register's first entry, settled by the
// register once it answers again, is taken back and told not made. Then the
// window is opened again, or the program started again: a kept change is
// settled as the window opens, and told; told not saved (or not made), the
// clerk makes it again from the lists, which offer 102 and 202 as they stand.
TEST_P(RoomChangeLeftUnconfirmed, IsToldAndSettledWhenTheWindowOpensAgain)
{
    const RetryCase& c = GetParam();
    openWindow();
    network.at = CutAt(c.cut);
    network.lands = c.lands;
    ASSERT_TRUE(moveLiSi());
    ASSERT_TRUE(network.fired());
    const QStringList cut = run.messagesSince(0);
    if (c.found == Found::DoneAtOnce) {
        EXPECT_EQ(cut, QStringList());
        EXPECT_TRUE(KeptRoomChanges().isEmpty());
        expectMoved();
        closeWindow();
        openWindow();
        EXPECT_EQ(run.messagesSince(0), QStringList());
        expectMoved();
        return;
    }
    if (c.found == Found::NothingKept) {
        EXPECT_EQ(cut, QStringList{QStringLiteral("结账号信息保存失败，客人没有换房，请再确认一次！")});
        EXPECT_TRUE(KeptRoomChanges().isEmpty());
        EXPECT_EQ(roomsHolding(kLiSi), QStringList{QStringLiteral("102")});
        EXPECT_EQ(roomsOfF1(), (QStringList{QStringLiteral("101"), QStringLiteral("102")}));
    } else {
        EXPECT_EQ(cut, QStringList{kSaveUnconfirmedNoted});
        EXPECT_EQ(KeptRoomChanges().size(), 1);
    }
    // The boxes keep the change for the same window's retry.
    EXPECT_EQ(window->Yfjh()->text(), QStringLiteral("102"));

    const int mark = run.mark();
    if (c.then == Then::Reopened) {
        closeWindow();
        run.clock().advanceMs(60 * 1000);
        openWindow();
    } else {
        restart();
    }
    const QString change = QStringLiteral("客房102 李四换房到202");
    switch (c.found) {
    case Found::Saved:
        EXPECT_EQ(run.messagesSince(mark), QStringList{KeptSaveFoundText(change)});
        // The lists show the rooms as they stand: 102 holds nobody now.
        EXPECT_FALSE(Select(*window->KrfjQd(), QStringLiteral("102")));
        break;
    case Found::NotSaved:
        EXPECT_EQ(run.messagesSince(mark), QStringList{KeptSaveNotFoundText(change)});
        [[fallthrough]];
    case Found::NothingKept:
    case Found::DoneAtOnce: {
        if (c.found == Found::NothingKept)
            EXPECT_EQ(run.messagesSince(mark), QStringList());
        EXPECT_EQ(roomsHolding(kLiSi), QStringList{QStringLiteral("102")});
        const int again = run.mark();
        ASSERT_TRUE(moveLiSi());
        EXPECT_EQ(run.messagesSince(again), QStringList());
        break;
    }
    }
    expectMoved();
}

const RetryCase kRetryCases[] = {
    {"F1 entered under 202, landed, window reopened", Cut::IntoF1, true, Then::Reopened, Found::NothingKept},
    {"F1 entered under 202, not landed, program restarted", Cut::IntoF1, false, Then::Restarted, Found::NothingKept},
    {"202's record, program restarted", Cut::NewRecord, true, Then::Restarted, Found::Saved},
    {"202's record, not landed, window reopened", Cut::NewRecord, false, Then::Reopened, Found::Saved},
    {"202's stay, window reopened", Cut::NewStay, true, Then::Reopened, Found::Saved},
    {"202's stay, not landed, program restarted", Cut::NewStay, false, Then::Restarted, Found::Saved},
    {"102's stay, program restarted", Cut::OldStay, true, Then::Restarted, Found::Saved},
    {"102's record, window reopened", Cut::OldRecord, true, Then::Reopened, Found::Saved},
    {"102 out of F1, landed", Cut::OutOfF1, true, Then::Reopened, Found::DoneAtOnce},
    {"102 out of F1, not landed", Cut::OutOfF1, false, Then::Reopened, Found::DoneAtOnce},
};

INSTANTIATE_TEST_SUITE_P(Cuts, RoomChangeLeftUnconfirmed, ::testing::ValuesIn(kRetryCases),
                         [](const ::testing::TestParamInfo<RetryCase>& info) {
                             return CamelCaseName(info.param.name);
                         });

// ---- the new room's stay not made ----

struct MakingCase {
    const char* name;
    const char* room;
    bool item;  // 建项目 refused (else 建库)
    // The change goes on at once: the stay's database stands, so its item
    // missing is an empty stay the change's write makes again.
    bool moves;
};

void PrintTo(const MakingCase& c, std::ostream* os) { *os << c.name; }

class RoomChangeIntoAStayNotMade : public RoomChangeAtTheWindow, public ::testing::WithParamInterface<MakingCase> {};

// The new room has no stay item: 203 was never occupied and has no stay file,
// 202's stay item went with its last guest. The change makes it before it
// reads the stay it will write, and that making is refused once. A stay file
// still missing is no empty room to move into: the clerk is told the room
// could not be read, and nothing moved (李四 in 102, F1 as before, both
// rooms' records as they were, nothing kept or logged); the boxes keep the
// change, and the clerk's confirm again moves him. 202's file stands: its
// item missing is the empty stay its last guest left, and he moves at once.
TEST_P(RoomChangeIntoAStayNotMade, MovesNobodyAndTheConfirmAgainMovesHim)
{
    const MakingCase& c = GetParam();
    const QString room = QString::fromUtf8(c.room);
    const QStringList rooms = kAllRooms + QStringList{QStringLiteral("203")};
    ProtocolApi& api = run.inspector();
    if (room == QStringLiteral("203"))
        HotelRoom(api, room, QStringLiteral("空房"), 0, 2);
    else
        api.DeleteItem(RoomStayDatabase(room), kRoomStayItem);
    ASSERT_EQ(ReadChecked(api, RoomStayDatabase(room), QString(), kRoomStayItem).outcome, ReadOutcome::Missing);
    openWindow();
    network.refuseMaking = [&](const QString& d, const QString& i) {
        return d == RoomStayDatabase(room) && (c.item ? i == kRoomStayItem : i.isEmpty());
    };
    if (c.moves) {
        const int mark = run.mark();
        ASSERT_TRUE(moveLiSi(room));
        ASSERT_TRUE(network.fired());
        EXPECT_EQ(run.messagesSince(mark), QStringList());
        EXPECT_EQ(roomsHolding(kLiSi, rooms), QStringList{room});
        EXPECT_EQ(roomsOfF1(), (QStringList{QStringLiteral("101"), room}));
        EXPECT_EQ(roomField(QStringLiteral("102"), kRoomGuestsTag), QStringLiteral("0"));
        EXPECT_EQ(roomField(room, kRoomGuestsTag), QStringLiteral("1"));
        EXPECT_EQ(roomField(room, kRoomStatusTag), QStringLiteral("住房"));
        EXPECT_TRUE(KeptRoomChanges().isEmpty());
        EXPECT_EQ(HotelInvariants(run, rooms, {kF0, kF1, kF2}), QStringList());
        return;
    }
    const int mark = run.mark();
    ASSERT_TRUE(moveLiSi(room));
    ASSERT_TRUE(network.fired());
    EXPECT_EQ(run.messagesSince(mark), QStringList{QStringLiteral("客房：") + room + QStringLiteral(" 数据读取失败，请重试！")});
    EXPECT_EQ(window->Xfjh()->text(), room);
    EXPECT_EQ(roomsHolding(kLiSi, rooms), QStringList{QStringLiteral("102")});
    EXPECT_EQ(roomsOfF1(), (QStringList{QStringLiteral("101"), QStringLiteral("102")}));
    EXPECT_EQ(roomField(QStringLiteral("102"), kRoomStatusTag), QStringLiteral("住房"));
    EXPECT_EQ(roomField(QStringLiteral("102"), kRoomGuestsTag), QStringLiteral("1"));
    EXPECT_EQ(roomField(room, kRoomStatusTag), QStringLiteral("空房"));
    EXPECT_EQ(RoomGuestCount(GetKfjbxx(api, room)), 0);
    EXPECT_FALSE(ReadChecked(api, RoomStayDatabase(room), QString(), kRoomStayItem).found());
    EXPECT_TRUE(logged(QStringLiteral("客人换房")).isEmpty());
    EXPECT_TRUE(KeptRoomChanges().isEmpty());
    EXPECT_EQ(HotelInvariants(run, rooms, {kF0, kF1, kF2}), QStringList());

    const int again = run.mark();
    window->QrCmd()->click();
    EXPECT_EQ(run.messagesSince(again), QStringList());
    EXPECT_EQ(roomsHolding(kLiSi, rooms), QStringList{room});
    EXPECT_EQ(roomsOfF1(), (QStringList{QStringLiteral("101"), room}));
    EXPECT_EQ(roomField(QStringLiteral("102"), kRoomGuestsTag), QStringLiteral("0"));
    EXPECT_EQ(roomField(QStringLiteral("102"), kRoomStatusTag), QStringLiteral("待扫"));
    EXPECT_EQ(roomField(room, kRoomGuestsTag), QStringLiteral("1"));
    EXPECT_EQ(roomField(room, kRoomStatusTag), QStringLiteral("住房"));
    EXPECT_EQ(logged(QStringLiteral("客人换房")),
              QStringList{QStringLiteral("客人换房|从102因为:空调故障换房到") + room});
    EXPECT_TRUE(KeptRoomChanges().isEmpty());
    EXPECT_EQ(HotelInvariants(run, rooms, {kF0, kF1, kF2}), QStringList());
}

const MakingCase kMakingCases[] = {
    {"203 never occupied, its stay file's making refused", "203", false, false},
    {"202 emptied, its stay item's making refused", "202", true, true},
};

INSTANTIATE_TEST_SUITE_P(Refused, RoomChangeIntoAStayNotMade, ::testing::ValuesIn(kMakingCases),
                         [](const ::testing::TestParamInfo<MakingCase>& info) {
                             return CamelCaseName(info.param.name);
                         });

// ---- the board changing the new room's status meanwhile ----

// The board (another desk) sets 202 to a status, as the clerk there does.
class BoardMeanwhile : public RoomChangeAtTheWindow {
protected:
    void SetUp() override
    {
        RoomChangeAtTheWindow::SetUp();
        board = run.connectDesk();
        ASSERT_NE(board, nullptr);
    }
    void TearDown() override
    {
        board.reset();
        RoomChangeAtTheWindow::TearDown();
    }
    // The board's clerk sets 202 to `status` on the record as the board lists it now.
    Reported setOnBoard(const QString& status)
    {
        BoardStatusOp op(QStringLiteral("202"), status);
        Desk desk{board->api(), board->login(), board->sink(), run};
        Reported reported = Reported::Told;
        board->act([&] {
            op.prepare(desk);
            reported = op.act(desk);
        });
        return reported;
    }

    std::unique_ptr<DeskConnection> board;
};

struct BoardWhen {
    const char* name;
    DeskNetwork::Pick pick;  // none: before the confirm
};

void PrintTo(const BoardWhen& w, std::ostream* os) { *os << w.name; }

class BoardSetsUnderRepair : public BoardMeanwhile, public ::testing::WithParamInterface<BoardWhen> {};

// The window lists 202 vacant. The board sets it to 维修 (under repair) after
// that: before the clerk confirms, just before the change enters 李四 into
// F1 under 202, or just before it writes 202's record. The change decides
// on 202's status under its claim and refuses the room, as the check-in
// does; what it did for 202 is taken back. 202 stays under repair and empty,
// 李四 in 102, F1 as before; the clerk's retry is refused again.
TEST_P(BoardSetsUnderRepair, ARoomChangeIntoItIsRefused)
{
    const BoardWhen& when = GetParam();
    openWindow();
    Reported byBoard = Reported::Told;
    if (!when.pick) {
        byBoard = setOnBoard(QStringLiteral("维修"));
    } else {
        network.before = when.pick;
        network.meanwhile = [&] { byBoard = setOnBoard(QStringLiteral("维修")); };
    }
    const int mark = run.mark();
    ASSERT_TRUE(moveLiSi());
    EXPECT_EQ(byBoard, Reported::Done);
    EXPECT_EQ(run.messagesSince(mark), QStringList{QStringLiteral("客房202的房态已改为维修，请刷新后重试")});
    // Not done: the boxes keep the change.
    EXPECT_EQ(window->Xfjh()->text(), QStringLiteral("202"));
    EXPECT_EQ(roomField(QStringLiteral("202"), kRoomStatusTag), QStringLiteral("维修"));
    EXPECT_EQ(RoomGuestCount(GetKfjbxx(run.inspector(), QStringLiteral("202"))), 0);
    EXPECT_EQ(roomsHolding(kLiSi), QStringList{QStringLiteral("102")});
    EXPECT_EQ(roomsOfF1(), (QStringList{QStringLiteral("101"), QStringLiteral("102")}));
    EXPECT_EQ(roomField(QStringLiteral("102"), kRoomStatusTag), QStringLiteral("住房"));
    EXPECT_EQ(roomField(QStringLiteral("102"), kRoomGuestsTag), QStringLiteral("1"));
    EXPECT_TRUE(logged(QStringLiteral("客人换房")).isEmpty());
    EXPECT_TRUE(KeptRoomChanges().isEmpty());
    EXPECT_EQ(HotelInvariants(run, kAllRooms, {kF0, kF1, kF2}), QStringList());

    // The clerk's retry is refused again and writes nothing.
    const StoreSnapshot refused = run.snapshot();
    const int again = run.mark();
    window->QrCmd()->click();
    EXPECT_EQ(run.messagesSince(again), QStringList{QStringLiteral("客房202的房态已改为维修，请刷新后重试")});
    EXPECT_EQ(SnapshotDifferences(refused, run.snapshot()), QStringList());
}

const BoardWhen kBoardWhens[] = {
    {"before the confirm", {}},
    {"just before F1 names 202",
     [](const QString& d, const QString& k, const QString& v) {
         return d == folios::FolioRegisterDb() && k == kF1 && !tavo::GetTagValue(v, QStringLiteral("202")).isEmpty();
     }},
    {"just before 202's record",
     [](const QString& d, const QString& k, const QString&) { return d == RoomDatabase() && k == QStringLiteral("202"); }},
};

INSTANTIATE_TEST_SUITE_P(Board, BoardSetsUnderRepair, ::testing::ValuesIn(kBoardWhens),
                         [](const ::testing::TestParamInfo<BoardWhen>& info) {
                             return CamelCaseName(info.param.name);
                         });

// The board sets 202 to 维修 between the change's record of 202 (shown
// occupied, its stay still empty: the board judges by the stay and may) and
// its stay write. Once 李四 is in 202's stay the change gives 202 his status
// back and logs the status it replaced: 202 never shows 维修 with a guest in
// it, and the night audit bills him there.
TEST_F(BoardMeanwhile, ARoomSetUnderRepairBeforeTheMovedGuestEntersItsStayShowsHimOnceHeIsIn)
{
    openWindow();
    Reported byBoard = Reported::Told;
    QString shownMeanwhile;
    network.before = [](const QString& d, const QString&, const QString&) {
        return d == RoomStayDatabase(QStringLiteral("202"));
    };
    network.meanwhile = [&] {
        byBoard = setOnBoard(QStringLiteral("维修"));
        shownMeanwhile = roomField(QStringLiteral("202"), kRoomStatusTag);
    };
    ASSERT_TRUE(moveLiSi());
    EXPECT_EQ(byBoard, Reported::Done);
    EXPECT_EQ(shownMeanwhile, QStringLiteral("维修"));
    EXPECT_EQ(run.messagesSince(0), QStringList());
    expectMoved();
    EXPECT_EQ(logged(kOccupiedStatusLogContent),
              QStringList{kOccupiedStatusLogContent + QLatin1Char('|') +
                          StatusChangeRemark(QStringLiteral("202"), QStringLiteral("维修"), QStringLiteral("住房"))});

    // The night audit bills both of F1's guests, 李四 in 202 at his 160.00.
    AuditOp audit;
    Desk desk{run.api(), run.login(), run.sink(), run};
    audit.prepare(desk);
    folios::FolioAccount before(run.inspector());
    ASSERT_TRUE(before.load(kF1));
    EXPECT_EQ(audit.act(desk), Reported::Done) << audit.log().join(QStringLiteral(" / ")).toStdString();
    folios::FolioAccount after(run.inspector());
    ASSERT_TRUE(after.load(kF1));
    EXPECT_EQ(tavo::Val(after.charges().toString()) - tavo::Val(before.charges().toString()), 340.0)
        << audit.log().join(QStringLiteral(" / ")).toStdString();
}

// The same board change, and the desk killed just before it takes 李四 out
// of 102's stay: 202, whose stay holds him, shows his status already (given
// back right after the stay write, not only when the change recounts the
// rooms it leaves), so the night audit finds him in a room it bills.
TEST_F(BoardMeanwhile, AGuestsStatusIsGivenBackRightAfterHeEntersTheStay)
{
    openWindow();
    network.before = [](const QString& d, const QString&, const QString&) {
        return d == RoomStayDatabase(QStringLiteral("202"));
    };
    network.meanwhile = [&] { EXPECT_EQ(setOnBoard(QStringLiteral("维修")), Reported::Done); };
    network.dieBefore = [](const QString& d, const QString&, const QString&) {
        return d == RoomStayDatabase(QStringLiteral("102"));
    };
    ASSERT_TRUE(moveLiSi());
    EXPECT_TRUE(StayGuests(run.inspector(), QStringLiteral("202")).contains(kLiSi));
    EXPECT_EQ(roomField(QStringLiteral("202"), kRoomStatusTag), QStringLiteral("住房"));
    EXPECT_EQ(roomField(QStringLiteral("202"), kRoomGuestsTag), QStringLiteral("1"));
    EXPECT_EQ(GuestsInRoomsShownEmpty(run.inspector(), kAllRooms), QStringList());
}

// ---- a claim lost to another desk that finished the folio ----

class ClaimLost : public RoomChangeAtTheWindow {
protected:
    void SetUp() override
    {
        RoomChangeAtTheWindow::SetUp();
        other = run.connectDesk();
        ASSERT_NE(other, nullptr);
        FolioClaimTiming().leaseMs = 600;
        FolioClaimTiming().steadyMs = [this] { return steady; };
    }
    void TearDown() override
    {
        FolioClaimTiming() = ClaimTiming();
        other.reset();
        RoomChangeAtTheWindow::TearDown();
    }
    Reported actOn(DeskConnection& desk, DeskOperation& op)
    {
        Desk d{desk.api(), desk.login(), desk.sink(), run};
        Reported reported = Reported::Told;
        desk.act([&] { reported = op.act(d); });
        return reported;
    }

    qint64 steady = 5000;
    std::unique_ptr<DeskConnection> other;
};

// Desk A's room change of 李四 (102 to 202) stalls past its claim's lease
// just before it writes 202's stay; desk B, told F1 is busy, waits out the
// lease, takes F1 over and checks F1 out: 张三 and 李四 leave, F1 is closed.
// A goes on: its late stay write lands, its next write finds the claim lost.
// What it wrote late is taken back, and its clerk is told only that F1 was
// handled at another desk, never that a save failed.
TEST_F(ClaimLost, ARoomChangeWhoseGuestsLeftAtAnotherDeskIsToldTheFolioWasHandledThere)
{
    MoveOp a(QStringLiteral("102"), QStringLiteral("202"));
    CheckoutOp b(kF1);
    Desk deskA{network, run.login(), run.sink(), run};
    a.prepare(deskA);
    {
        Desk d{other->api(), other->login(), other->sink(), run};
        other->act([&] { b.prepare(d); });
    }
    Reported byB = Reported::Told;
    network.before = [](const QString& d, const QString&, const QString&) {
        return d == RoomStayDatabase(QStringLiteral("202"));
    };
    network.meanwhile = [&] {
        EXPECT_EQ(actOn(*other, b), Reported::Told);
        steady += FolioClaimTiming().leaseMs + 1;
        byB = actOn(*other, b);
        // Told who moved meanwhile, the clerk there confirms the rows again.
        if (byB != Reported::Done) {
            Desk d{other->api(), other->login(), other->sink(), run};
            other->act([&] { byB = b.retry(d); });
        }
    };
    const int mark = run.mark();
    SetProtocol(&network);
    const Reported byA = a.act(deskA);
    SetProtocol(&run.api());
    EXPECT_EQ(byB, Reported::Done) << other->sink().messageTexts().join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(byA, Reported::Told);
    EXPECT_EQ(run.messagesSince(mark), QStringList{FolioFinishedElsewhereMessage(kF1)});
    EXPECT_FALSE(ReadChecked(run.inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, kF1).found());
    EXPECT_EQ(roomsHolding(kLiSi), QStringList());
    EXPECT_EQ(roomsHolding(QStringLiteral("张三")), QStringList());
    EXPECT_EQ(GuestsInRoomsShownEmpty(run.inspector(), kAllRooms), QStringList());
    EXPECT_TRUE(KeptRoomChanges().isEmpty());
}

}  // namespace

}  // namespace hostra::test::faults
