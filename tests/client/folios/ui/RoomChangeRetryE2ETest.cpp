// The room change through its window against the in-process server with the
// real folio register, meeting what the desk meets: a write whose reply is
// lost with the reads after it refused (a network cut of a second or two),
// then the window opened again or the program started again; and the board
// setting the new room's status while the change goes on.
//
// 李四 of F1 moves from 102 to 202. Whatever write the cut falls on, the
// clerk is told "保存未确认" (never that the save failed and to log in again),
// and the window opened again settles the change before it lists the rooms:
// finished and told saved when anything of it stands, else told not saved,
// so that the clerk makes it again from the lists as they stand. Either way
// 李四 ends in 202 alone, F1 names 202 and no longer 102, both rooms count
// their stays, and the change is logged once.
#include "tests/client/folios/ui/FaultPlanHotel.h"

#include "client/common/rules/SettledWrite.h"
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
    bool fired() const { return m_fired; }

    CompareWrite ReplaceRecordIf(const QString& d, const QString& i, const QString& k, const QString& v,
                                 const QString& e) override
    {
        if (before && before(d, k, v)) {
            before = nullptr;
            meanwhile();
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
        --m_refuse;
        return true;
    }

    int m_refuse = 0;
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
    bool moveLiSi()
    {
        const bool offered = Select(*window->KrfjQd(), QStringLiteral("102")) &&
                             Select(*window->Kxkfqd(), QStringLiteral("202"));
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
    QStringList roomsHolding(const QString& name)
    {
        QStringList rooms;
        for (const QString& room : kAllRooms)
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

}  // namespace

}  // namespace hostra::test::faults
