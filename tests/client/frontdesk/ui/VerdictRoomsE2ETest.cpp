// Rooms numbered ERROR and SUCCESS against the in-process server: room
// numbers are element names inside the records the server echoes, so each
// step is judged by the reply's frame, never by a mark inside it. Each room
// is set up, changed by hand on the board (a guarded change of its record),
// takes a guest at the check-in desk and hands the guest on by a room change
// (guarded changes of stays and room records), told nothing at any step.
#include "tests/client/frontdesk/ui/FrontdeskServerTest.h"

#include "client/common/rules/ReadChecked.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/ui/Fjxxfrm.h"
#include "client/frontdesk/ui/Ftxxfrm.h"
#include "client/frontdesk/ui/KrhfFrm.h"
#include "client/frontdesk/ui/RoomSet.h"
#include "client/frontdesk/ui/RzdjFrm.h"
#include "client/frontdesk/ui/RzjdFrm.h"
#include "client/widgets/FlexGrid.h"
#include "shared/text/TaggedText.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/RecordingFolioRegister.h"
#include "tests/support/RecordingMessageSink.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <memory>

using namespace hostra;
using namespace hostra::test;

namespace {

// One long test walks a pair of rooms through four forms in turn, each working on what the one
// before stored on the server, so the stages cannot be reordered. The struct is the test's
// parameter and names the two rooms by the part they play. After each stage the message sink must
// be empty, and the result is read back from the server through the client, not from the form.
// SetUp supplies the status, price and reason entries these forms offer, and the base fixture
// supplies the server and client.
struct VerdictRooms {
    const char* room;   // checked in, then left
    const char* other;  // the room the guest moves into
};

// Runs the same body once for each parameter. The forms are held as members, so TearDown can still
// destroy them when an assertion ends the test halfway.
class VerdictRoomsE2ETest : public FrontdeskServerTest, public ::testing::WithParamInterface<VerdictRooms> {
protected:
    void SetUp() override
    {
        FrontdeskServerTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it has to be
        // asked for here before the client is used.
        if (HasFatalFailure())
            return;
        SetClock(&clock);
        login.setUserName(QStringLiteral("王小明"));
        SetCurrentLogin(&login);
        // Remembered before it is overwritten, because the parameter set outlives the test; with
        // the option off, the commit does not hand over to the charges.
        autoFy = Parameters().option(QStringLiteral("AutoFy")) != 0;
        Parameters().setOption(QStringLiteral("AutoFy"), false);
        // The entries below go into this database, so it must exist first; 0 means it was created.
        ASSERT_EQ(client.api.CreateDatabase(CategoryDatabase()), 0);
        entries(QStringLiteral("房态"), {"<内容>空房</内容><颜色>65280</颜色>", "<内容>包房</内容><颜色>255</颜色>",
                                        "<内容>维修</内容><颜色>8421504</颜色>"});
        // Only 空房 may be sold here, unlike in the desk's own tests. A room left at 维修 or 包房 would
        // therefore not be offered.
        entries(QStringLiteral("可售房态"), {"<内容>空房</内容>"});
        // These two entries match the statuses the test expects later: 包房 once a guest is in, 空房
        // once the room has been left.
        entries(QStringLiteral("入住房态"), {"<内容>包房</内容>"});
        entries(QStringLiteral("使用后房态"), {"<内容>空房</内容>"});
        entries(QStringLiteral("换房原因"), {"<内容>空调故障</内容>"});
        entries(QStringLiteral("客房类型"), {"<内容>大床房</内容>\r\n<房价>288</房价>"});
    }
    void TearDown() override
    {
        // The forms work through the client, so they go before the base TearDown ends the
        // connection at the bottom.
        board.reset();
        desk.reset();
        change.reset();
        roomSet.reset();
        if (RzdjFrm::Loaded())
            delete &RzdjFrm::Instance();
        if (Fjxxfrm::Loaded())
            Fjxxfrm::RequestUnload();
        // No event loop runs between tests, so deletions still queued are carried out here, while
        // the login and clock are still registered.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Parameters().setOption(QStringLiteral("AutoFy"), autoFy);
        SetCurrentLogin(nullptr);
        SetClock(nullptr);
        FrontdeskServerTest::TearDown();
    }
    // Fetches the record anew on each call, so a check sees what the server holds at that moment.
    QString field(const QString& room, const char* tag)
    {
        return tavo::GetTagValue(GetKfjbxx(client.api, room), QString::fromUtf8(tag));
    }
    // The stay nests the guest's block inside the room's item, hence two lookups, and only the
    // first guest is read.
    QString stayGuest(const QString& room)
    {
        const CheckedRead stay = ReadChecked(client.api, RoomStayDatabase(room), QString(), kRoomStayItem);
        return tavo::GetTagValue(tavo::GetTagValue(stay.value, QStringLiteral("客人01")), QStringLiteral("客人姓名"));
    }
    static int RowOf(const FlexGrid& grid, int col, const QString& text)
    {
        // Starts below the heading. A miss gives -1, so callers can test for a row above 0.
        for (int r = 1; r < grid.Rows(); ++r)
            if (grid.TextMatrix(r, col) == text)
                return r;
        return -1;
    }
    // The board's list tab, the room's row current, a click on the status's
    // legend label.
    void setStatus(const QString& room, const QString& status)
    {
        board->SSTab1()->setCurrentIndex(1);
        const int row = RowOf(*board->KfztQd(), 1, room);
        // A fatal assertion in a helper leaves only the helper; the test goes on and its later
        // checks on the status or the log catch the change that was not made.
        ASSERT_GT(row, 0) << room.toStdString();
        board->KfztQd()->SetRow(row);
        // The label is found by its text, so the test does not depend on which slot a status was
        // given.
        for (int k = 0; k < kLegendSlots; ++k)
            if (board->Ftlb(k)->text() == status)
                board->Ftlb_Click(k);
    }

    tavo::ui::RecordingMessageSink sink;
    FixedClock clock{QDateTime(QDate(2027, 3, 9), QTime(8, 15, 30))};
    MemoryLoginState login;
    RecordingFolioRegister folios;
    std::unique_ptr<RoomSet> roomSet;
    std::unique_ptr<Ftxxfrm> board;
    std::unique_ptr<RzjdFrm> desk;
    std::unique_ptr<KrhfFrm> change;
    bool autoFy = false;
};

TEST_P(VerdictRoomsE2ETest, SetUpChangedCheckedInAndLeftLikeAnyRoom)
{
    const QString room = QString::fromUtf8(GetParam().room);
    const QString other = QString::fromUtf8(GetParam().other);

    // Set up.
    roomSet = std::make_unique<RoomSet>(client.api, login);
    // One form sets up both rooms, with 2 beds each, so a single guest never fills either of them.
    for (const QString& number : {room, other}) {
        roomSet->Fjh()->setText(number);
        roomSet->Lch()->setText(QStringLiteral("2"));
        roomSet->Cws()->setText(QStringLiteral("2"));
        roomSet->Fjlx()->setEditText(QStringLiteral("大床房"));
        roomSet->CmdAdd_Click();
    }
    ASSERT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    EXPECT_EQ(field(room, "客房类型"), QStringLiteral("大床房"));

    // Changed by hand on the board, and back.
    board = std::make_unique<Ftxxfrm>(client.api, login);
    // The board lists ERROR first in both runs, although in the second run SUCCESS is the one set
    // up first.
    EXPECT_EQ(Column(*board->KfztQd(), 1), QStringList({"ERROR", "SUCCESS"}));
    setStatus(room, QStringLiteral("维修"));
    EXPECT_EQ(field(room, "房态"), QStringLiteral("维修"));
    setStatus(room, QStringLiteral("空房"));
    EXPECT_EQ(field(room, "房态"), QStringLiteral("空房"));
    // The other room must be sellable too, or the room change could not offer it as a target.
    setStatus(other, QStringLiteral("空房"));
    ASSERT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    // One log entry for each of the three status changes above.
    EXPECT_EQ(login.log().size(), 3);
    board.reset();

    // Checked in.
    desk = std::make_unique<RzjdFrm>(client.api, login);
    const int row = RowOf(*desk->Kxkfqd(), 0, room);
    // Stops here if the room is not offered, since the index is used to select a row next.
    ASSERT_GT(row, 0);
    desk->Kxkfqd()->SetRow(row);
    desk->DownCmd_Click();
    desk->DjCmd_Click();
    RzdjFrm& form = RzdjFrm::Instance();
    ASSERT_TRUE(form.isVisible());
    EXPECT_EQ(form.Fh->text(), room);
    EXPECT_EQ(form.Fjzl->currentText(), QStringLiteral("房价"));
    form.Krxm->setText(QStringLiteral("张三"));
    form.Zjzl->setCurrentText(QStringLiteral("护照"));
    form.Zjhm->setText(QStringLiteral("E0000001"));
    // Leaving the form comes before the commit: the guest typed above has to be in the
    // registration when QrCmd_Click reads it.
    form.ExitCmd_Click();
    desk->QrCmd_Click();
    ASSERT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    EXPECT_EQ(stayGuest(room), QStringLiteral("张三"));
    EXPECT_EQ(field(room, "住客数"), QStringLiteral("1"));
    EXPECT_EQ(field(room, "房态"), QStringLiteral("包房"));
    // One room was chosen, so for the first parameter the remark reads 1间客房:ERROR.
    EXPECT_EQ(login.log().last().remark, QStringLiteral("1间客房:") + room);
    desk.reset();

    // Moved into the other room.
    change = std::make_unique<KrhfFrm>(client.api, login);
    change->show();
    // The rows are not checked here; a wrong or missing one shows up in the two room numbers
    // asserted below.
    change->KrfjQd()->SetRow(RowOf(*change->KrfjQd(), 0, room));
    change->KrfjQd_DblClick();
    change->Kxkfqd()->SetRow(RowOf(*change->Kxkfqd(), 0, other));
    change->Kxkfqd_DblClick();
    ASSERT_EQ(change->Yfjh()->text(), room);
    ASSERT_EQ(change->Xfjh()->text(), other);
    change->Hfyy()->setEditText(QStringLiteral("空调故障"));
    change->XgCmd_Click();
    ASSERT_TRUE(RzdjFrm::Instance().isVisible());
    // The form is closed with nothing typed, so the guest's name found in the new room must have
    // been carried over from the old stay.
    RzdjFrm::Instance().close();
    change->QrCmd_Click();
    ASSERT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    EXPECT_EQ(stayGuest(other), QStringLiteral("张三"));
    EXPECT_EQ(field(other, "住客数"), QStringLiteral("1"));
    EXPECT_EQ(field(room, "住客数"), QStringLiteral("0"));
    EXPECT_EQ(field(room, "房态"), QStringLiteral("空房"));
    // Missing is an outcome of its own, so this proves that the stay is gone and not merely that
    // its value came back empty.
    EXPECT_EQ(ReadChecked(client.api, RoomStayDatabase(room), QString(), kRoomStayItem).outcome, ReadOutcome::Missing);
    EXPECT_EQ(login.log().last().content, QStringLiteral("客人换房"));
}

// Both directions are run, so each name serves once as the room left and once as the room entered.
const VerdictRooms kRooms[] = {{"ERROR", "SUCCESS"}, {"SUCCESS", "ERROR"}};

// Test names may hold only letters, digits and underscores, so the parts are joined without a
// separator, giving ERRORToSUCCESS and SUCCESSToERROR.
INSTANTIATE_TEST_SUITE_P(Rooms, VerdictRoomsE2ETest, ::testing::ValuesIn(kRooms),
                         [](const ::testing::TestParamInfo<VerdictRooms>& info) {
                             return std::string(info.param.room) + "To" + info.param.other;
                         });

}  // namespace
