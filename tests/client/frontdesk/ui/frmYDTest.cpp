// The reservation window over the in-memory store: the entry and its
// validations, showing, deleting, the room allocation and its counts, the
// tidy-up and the history query.
#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/SettledWrite.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "client/core/CommandExchange.h"
#include "client/core/LoginSession.h"
#include "client/core/MenuCatalogue.h"
#include "client/frontdesk/rules/ReservationStore.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/ui/Register.h"
#include "client/frontdesk/ui/frmYD.h"
#include "client/common/rules/KeptRetry.h"
#include "client/shell/WindowRegistry.h"
#include "client/widgets/FlexGrid.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/text/WireCodec.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestWriteKeeper.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::MsgAnswer;
using tavo::ui::RecordingMessageSink;
namespace cmd = tavo::protocol::cmd;
namespace arg = tavo::protocol::arg;

namespace {

// Databases by the path the window asks the store for. The fixture seeds its items under these
// same paths, so a path changed here alone would leave the window opening over nothing.
const QString kCategories = QStringLiteral("Tavo\\Flmcxx.Rvl");
const QString kRooms = QStringLiteral("kfxx\\Kfjbxx.Rvl");
const QString kDb = QStringLiteral("ydxx\\Kfydxx.Rvl");

// Builds a reservation in the tagged form the store keeps, holding rooms 8101 and 9101. The
// default department and operator are those SetUp gives the session, so a record made with the
// defaults counts as the operator's own; the deletion tests lean on that.
QString Reservation(const QString& number, const QString& company, const QString& dept = QStringLiteral("前台"),
                    const QString& who = QStringLiteral("张三"), const QString& status = {},
                    const QString& arrival = QStringLiteral("2024-06-01"))
{
    QString record = "<预定单号>" + number + "</预定单号>\r\n<客人单位>" + company + "</客人单位>\r\n<预计到达>" +
                     arrival + "</预计到达>\r\n";
    // Without a status the tag is left out altogether, not written empty.
    if (!status.isEmpty())
        record += "<预定状态>" + status + "</预定状态>\r\n";
    return record + "<经办单位>" + dept + "</经办单位>\r\n<经办人>" + who +
           "</经办人>\r\n<预留客房><001>8101</001>\r\n<002>9101</002></预留客房>";
}

// Fixture for the reservation window. SetUp puts an in-memory store, a fixed clock and a temporary
// root in place of the real ones, a test seeds what it needs, and open() then builds the window
// over them. Tests press the window's own click handlers and read the outcome from three places:
// the grids, the records and requests of the store, and the messages in the sink. Seeding has to
// come before open(), as the window reads its lists while opening.
class frmYDTest : public ::testing::Test {
protected:
    // Leaves the window unbuilt, so that a test can still add rooms, reservations or refused
    // replies before open().
    void SetUp() override
    {
        // A fatal failure here ends SetUp before the root path is handed on, so nothing is set up
        // over a directory that was not created.
        ASSERT_TRUE(root.isValid());
        AppPaths::setRootForTests(root.path());
        SetParaTexts(&paras);
        SetProtocol(&store);
        SetClock(&clock);
        // WriteSettleTiming() hands out a shared object, changed in place on the next line. The
        // copy taken first is what TearDown puts back; taken later it would keep the zero pause
        // for the tests that follow.
        savedTiming = WriteSettleTiming();
        // Only the pause goes, so settling a lost reply costs no waiting. The number of reads
        // stays as it is, and refuseReadsAfter is given that number.
        WriteSettleTiming().pauseMs = 0;
        session.loginName = QStringLiteral("zs");
        session.userName = QStringLiteral("张三");
        session.dept = QStringLiteral("前台");
        // Two room types and two ways of payment: the type selector and the payment box are each
        // expected to hold two entries.
        category("客房类型", {"标间", "套房"});
        category("支付方式", {"现金", "信用卡"});
        // The counts expected further down come from these four rooms: floor 8 has 2 rooms with
        // 2+3=5 beds, floor 9 has 2 with 1+2=3, 标间 has 3 with 2+3+1=6, and the whole house 4 with
        // 8. A changed bed count changes those sums.
        room("8101", "8", "标间", "2");
        room("8102", "8", "标间", "3");
        room("9101", "9", "标间", "1");
        room("9102", "9", "套房", "2");
    }
    void TearDown() override
    {
        // The window goes first, while the store and the clock it was built over are still
        // installed.
        window.reset();
        // The result grid and the query window are reached through a static Instance(), so one
        // left loaded would be carried over into the next test.
        if (CmnGrd::Loaded())
            CmnGrd::Unload();
        if (CmnQuery::Loaded())
            CmnQuery::Unload();
        // The globals point at members of this fixture, which are destroyed after TearDown; left
        // set, they would dangle.
        SetClock(nullptr);
        SetProtocol(nullptr);
        SetParaTexts(nullptr);
        AppPaths::setRootForTests(QString());
        WriteSettleTiming() = savedTiming;
    }
    // The reads that follow the first request of that word are refused
    // (reads of them at most).
    void refuseReadsAfter(const QString& word, int reads)
    {
        // The lambda is mutable because it counts down its own copy of reads. Reads made before
        // the word was first requested pass, so the window can load and start an entry normally;
        // once the count is used up, reads are answered again. The count looks at the requests the
        // store still has on record, so an earlier request of the same word would start the
        // refusals at once.
        store.interceptor = [this, word, reads](const FakeRvlStore::Request& r) mutable -> std::optional<QString> {
            if (r.command == cmd::kReadRecord && store.requestCount(word) > 0 && reads > 0) {
                --reads;
                return kNoConnectionReply;
            }
            return std::nullopt;
        };
    }
    // Stores a category as numbered entries, two digits wide: {"标间", "套房"} becomes 记录01 with
    // <内容>标间</内容> and 记录02 with <内容>套房</内容>.
    void category(const QString& name, const QStringList& names)
    {
        QList<QPair<QString, QString>> entries;
        for (int k = 0; k < names.size(); ++k)
            entries.append({QStringLiteral("记录%1").arg(k + 1, 2, 10, QLatin1Char('0')), "<内容>" + names[k] + "</内容>"});
        store.putItem(kCategories, name, entries);
    }
    // Only adds to the list kept in the fixture; open() is what puts it into the store. A room
    // added after open() is not seen by that window.
    void room(const QString& number, const QString& floor, const QString& type, const QString& beds)
    {
        rooms.append({number, "<房间号>" + number + "</房间号><楼层号>" + floor + "</楼层号><客房类型>" + type +
                                  "</客房类型><床位数>" + beds + "</床位数>"});
    }
    // Puts the rooms into the store each time, so they are there again after a test has replaced
    // the store. When a window is still open, the new one is built before the assignment destroys
    // the old one; a test that needs the old one gone first resets it beforehand.
    frmYD& open()
    {
        store.putItem(kRooms, kRoomItem, rooms);
        window = std::make_unique<frmYD>(store, clock, session);
        window->show();
        return *window;
    }
    // Looks the room up by its number in column 1, starting below the heading row. Gives -1 when
    // the room is not listed, and mark() passes that on unchecked, so only listed rooms may be
    // marked.
    int roomRow(const QString& number) const
    {
        for (int r = 1; r < window->KfQd()->Rows(); ++r)
            if (window->KfQd()->TextMatrix(r, 1) == number)
                return r;
        return -1;
    }
    // Column 0 holds the mark and is the cell that reacts to a click; a click in another column
    // changes nothing.
    void mark(const QString& number) { ClickCell(*window->KfQd(), roomRow(number), 0); }
    // Gives the number of rooms and of beds from the row of that name. An empty list means there
    // is no such row, which differs from {"", ""}, a row that is there with nothing marked in it.
    QStringList counts(const FlexGrid& grid, const QString& name) const
    {
        for (int r = 1; r < grid.Rows(); ++r)
            if (grid.TextMatrix(r, 0) == name)
                return {grid.TextMatrix(r, 1), grid.TextMatrix(r, 2)};
        return {};
    }
    // The first press starts an entry and gives it its number from the clock, the rest fills what
    // the validations ask for: a company, a booker, a count and one room. No entry may be under
    // way when this is called, since the press would then try to store it. "2间" passes because the
    // count stands before the text.
    void fillValidEntry()
    {
        window->CmdAdd_Click();
        window->Krdw()->setText(QStringLiteral("东方公司"));
        window->Ydr()->setText(QStringLiteral("李四"));
        window->Dfjs()->setText(QStringLiteral("2间"));
        mark(QStringLiteral("8101"));
    }
    QStringList numbers() const { return Column(*window->YdxxQd(), 0); }
    // A valid entry stored with its reply lost after the server took it and
    // the reads settling it refused: told as not known.
    void storeLeftUnconfirmed()
    {
        // Order matters: the entry is started and filled while the store still answers, and only
        // the store that follows meets the lost reply.
        fillValidEntry();
        // The store takes the record and then answers with a timeout, so the record exists
        // although the window was not told so.
        store.scriptReplyAfterServing(cmd::kReplaceRecord, kTimeoutReply);
        // As many reads are refused as the settling makes, so that it ends without knowing either
        // way. One fewer, and the last read would find the record.
        refuseReadsAfter(cmd::kReplaceRecord, WriteSettleTiming().reads);
        window->CmdAdd_Click();
        store.interceptor = nullptr;
        // A fatal assertion in a helper leaves only the helper; the calling test goes on after it.
        ASSERT_EQ(sink.messageTexts(), QStringList{kSaveUnconfirmedNoted});
    }
    void selectRow(int row) { window->YdxxQd()->SetRow(row); }

    QTemporaryDir root;
    ParameterTextMap paras;
    FakeRvlStore store;
    LoginSession session;
    // Keeps the messages in the order they came, together with the answers prepared for questions.
    // Tests clear its calls before the step they look at, so that what is left belongs to that
    // step.
    RecordingMessageSink sink;
    // Reservation numbers are the clock written as two-digit year, month, day, hour, minute and
    // second, so this start gives 240510093000. Two entries at the same instant would share a
    // number, which is why tests move the clock between them.
    FixedClock clock{QDateTime(QDate(2024, 5, 10), QTime(9, 30, 0))};
    QList<QPair<QString, QString>> rooms;
    // Declared after the store, the session and the clock, so that members being destroyed in
    // reverse order takes the window before them.
    std::unique_ptr<frmYD> window;
    SettleTiming savedTiming;
};

TEST_F(frmYDTest, LoadsTheListInNumberOrderAndThePagesControls)
{
    // Seeded out of order on purpose: a list shown just as stored would fail the next expectation.
    store.putItem(kDb, kReservationItem,
                  {{"240503000000", Reservation("240503000000", "丙")}, {"240501000000", Reservation("240501000000", "甲")},
                   {"240502000000", Reservation("240502000000", "乙")}});
    open();
    EXPECT_EQ(numbers(), QStringList({"240501000000", "240502000000", "240503000000"}));
    EXPECT_EQ(window->YdxxQd()->Cols(), 24);
    EXPECT_EQ(window->YdxxQd()->TextMatrix(1, 2), "甲");
    EXPECT_EQ(window->Jbr()->text(), "张三");
    EXPECT_EQ(window->Jbdw()->text(), "前台");
    EXPECT_FALSE(window->Jbr()->isEnabled());
    // The date proposed is the day after the clock's, which stands at 10 May.
    EXPECT_EQ(window->Yjdd()->date(), QDate(2024, 5, 11));
    EXPECT_EQ(window->Ydzt()->count(), 5);
    EXPECT_EQ(window->Fkfs()->count(), 2);
    // Opening alone starts no entry; a number appears with the first press of CmdAdd.
    EXPECT_TRUE(window->Yddh()->text().isEmpty());
    EXPECT_EQ(window->Krxm()->palette().color(QPalette::Base), QColor(226, 252, 252));
    EXPECT_EQ(window->Ydr()->palette().color(QPalette::Base), QColor(226, 252, 252));
    EXPECT_EQ(Column(*window->KfQd(), 1), QStringList({"8101", "8102", "9101", "9102"}));
    EXPECT_EQ(Column(*window->KfQd(), 0), QStringList({"", "", "", ""}));
    EXPECT_EQ(window->Xslc()->count(), 2);
    EXPECT_EQ(window->Xsfx()->count(), 2);
    // With no room marked a floor's row stays blank while the total row shows zeros.
    EXPECT_EQ(counts(*window->LctjQd(), "8"), QStringList({"", ""}));
    EXPECT_EQ(counts(*window->LctjQd(), "合计"), QStringList({"0", "0"}));
    EXPECT_EQ(counts(*window->FxtjQd(), "合计"), QStringList({"0", "0"}));
    // Looks for the controls by object name and checks only that they exist, printing the name of
    // one that is missing.
    for (const char* name : {"CmdModify", "ApplCmd", "YdfjQdFile", "YdfjQdPrint", "CmdSet", "HistCmd", "CmdRange"})
        EXPECT_NE(window->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_TRUE(sink.calls.isEmpty());
}

// The rooms or floors that could not be read (a refused request, a lost
// reply) are told: no room can be held, and an entry that could hold none is
// told so rather than stored nowhere without a word.
TEST_F(frmYDTest, RoomsAndFloorsThatCouldNotBeReadAreTold)
{
    struct Unread {
        int occurrence;  // of the reads of the rooms' item: the floors first, then the list
        QString told;
    };
    // The window reads the rooms' item twice while opening. Refusing one read and serving the
    // other shows that each failure has its own message and that the other part still loads.
    for (const Unread& unread : {Unread{1, "客房楼层读取失败，楼层没有统计，请重新打开！"},
                                 Unread{2, "客房信息读取失败，房间没有列出，请重新打开！"}}) {
        for (const char* reply : {"<ERROR>无法连接服务器</ERROR>", "<ERROR>命令响应超时</ERROR>"}) {
            sink.calls.clear();
            int seen = 0;
            store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
                // The counter stands last in the condition, so that only reads of the rooms' item
                // are counted; reads of the categories or reservations in between do not shift
                // which one is refused.
                if (r.command == cmd::kReadRecord && r.arg(arg::kKey) == kRoomItem && ++seen == unread.occurrence)
                    return QString::fromUtf8(reply);
                return std::nullopt;
            };
            open();
            store.interceptor = nullptr;
            EXPECT_EQ(sink.messageTexts(), QStringList({unread.told})) << reply;
            EXPECT_EQ(sink.calls.value(0).title, "错误");
            // Unread floors leave the floor selector empty, but the second read succeeded and the
            // four rooms are listed.
            if (unread.occurrence == 1) {
                EXPECT_EQ(window->Xslc()->count(), 0);
                EXPECT_EQ(Column(*window->KfQd(), 1).size(), 4);
                continue;
            }
            // Only the heading row is left. Of the two presses below, the first starts an entry
            // and the second tries to store it; with no room to mark, it brings the room page
            // forward and says again why there are none.
            EXPECT_EQ(window->KfQd()->Rows(), 1);
            sink.calls.clear();
            window->CmdAdd_Click();
            window->Krdw()->setText(QStringLiteral("东方公司"));
            window->Ydr()->setText(QStringLiteral("李四"));
            window->Dfjs()->setText(QStringLiteral("1"));
            window->CmdAdd_Click();
            EXPECT_EQ(sink.messageTexts(), QStringList({unread.told}));
            EXPECT_EQ(window->SSTab1()->currentIndex(), 2);
            // The text is asked for only when the database exists, as an entry that was refused
            // may have left none at all.
            EXPECT_FALSE(store.hasDatabase(kDb) && store.databaseText(kDb).contains("东方公司"));
        }
    }
}

// A reservation list that could not be read is told, not shown as a list
// without reservations.
TEST_F(frmYDTest, AReservationListThatCouldNotBeReadIsTold)
{
    store.putItem(kDb, kReservationItem, {{"240501000000", Reservation("240501000000", "甲")}});
    for (const char* reply : {"<ERROR>无法连接服务器</ERROR>", "<ERROR>命令响应超时</ERROR>"}) {
        sink.calls.clear();
        // Only reads of the reservations are refused. Rooms and categories load, so the single
        // message expected can only come from the list.
        store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if (r.command == cmd::kReadRecord && r.arg(arg::kKey) == kReservationItem)
                return QString::fromUtf8(reply);
            return std::nullopt;
        };
        open();
        store.interceptor = nullptr;
        EXPECT_EQ(sink.messageTexts(), QStringList({"预订信息清单读取失败，预订没有全部列出，请重新打开！"})) << reply;
        EXPECT_EQ(sink.calls.value(0).title, "错误");
    }
}

// A reservation that could not be read is told: the fields keep what they
// showed, and are not taken for it.
TEST_F(frmYDTest, AReservationThatCouldNotBeReadIsTold)
{
    store.putItem(kDb, kReservationItem, {{"240501000000", Reservation("240501000000", "甲")}});
    open();
    // Scripted after the window has opened, so the refusal meets the read made by ShowReservation
    // and not the loading of the list. It serves for one request, and the second ShowReservation
    // below gets the real record.
    store.scriptReply(cmd::kReadRecord, QStringLiteral("<ERROR>命令响应超时</ERROR>"));
    window->ShowReservation(1);
    EXPECT_EQ(sink.messageTexts(), QStringList({"预订信息读取失败，请重试！"}));
    // The number field was empty before and stays so; had the failed read filled it, the operator
    // would seem to be looking at that reservation.
    EXPECT_TRUE(window->Yddh()->text().isEmpty());
    sink.calls.clear();
    window->ShowReservation(1);
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_EQ(window->Yddh()->text(), "240501000000");
    EXPECT_EQ(window->GetReservedRooms(), "<001>8101</001>\r\n<002>9101</002>");
}

TEST_F(frmYDTest, ValidationsComeInOrderAndStoreNothing)
{
    struct Case {
        const char* name;
        bool rooms;
        QString guest, company, booker, count;
        QString message;  // "" for page 2 coming forward silently
    };
    // The checks run as rooms, then guest or company, then booker, then count. The first case
    // breaks all four and still only the room page comes forward; each later one mends what comes
    // before its own check. Either of guest and company is enough. "间2" fails because the count
    // must begin with its digits, whereas "2间" is accepted in fillValidEntry.
    const QList<Case> cases = {
        {"no rooms", false, "", "", "", "", ""},
        {"no rooms, others valid", false, "王", "", "李", "2", ""},
        {"no guest", true, "", "", "李", "2", "预订客人姓名或预定客人单位必须说明至少一项!"},
        {"no booker", true, "王", "", "", "2", "预订人必须说明!"},
        {"count after text", true, "", "东方", "李", "间2", "订房间数必须大于0!"},
        {"count zero", true, "", "东方", "李", "0", "订房间数必须大于0!"},
        {"count empty", true, "王", "", "李", "", "订房间数必须大于0!"},
    };
    open();
    // One entry is started for all the cases and pressed again and again; its number must stay the
    // same throughout, as a refusal must not turn the next press into a new entry.
    window->CmdAdd_Click();
    const QString number = window->Yddh()->text();
    ASSERT_FALSE(number.isEmpty());
    for (const Case& c : cases) {
        sink.calls.clear();
        store.clearRequests();
        // Put on the middle page before each press, so that finding page 2 afterwards shows that
        // the press itself switched to it.
        window->SSTab1()->setCurrentIndex(1);
        window->Krxm()->setText(c.guest);
        window->Krdw()->setText(c.company);
        window->Ydr()->setText(c.booker);
        window->Dfjs()->setText(c.count);
        // Marks are set from the same tagged form a record carries under 预留客房, without going
        // through clicks.
        window->MarkReservedRooms(c.rooms ? QStringLiteral("<001>8101</001>") : QString());
        window->CmdAdd_Click();
        // A refused entry stays the entry being edited.
        EXPECT_EQ(window->Yddh()->text(), number) << c.name;
        if (c.message.isEmpty()) {
            EXPECT_TRUE(sink.calls.isEmpty()) << c.name;
            EXPECT_EQ(window->SSTab1()->currentIndex(), 2) << c.name;
        } else {
            ASSERT_EQ(sink.calls.size(), 1) << c.name;
            EXPECT_EQ(sink.calls[0].text, c.message) << c.name;
            EXPECT_EQ(sink.calls[0].title, "缺少参数") << c.name;
        }
        // Both words that write a record are counted, so a store sent by either of them would
        // show.
        EXPECT_EQ(store.requestCount(cmd::kReplaceRecord) + store.requestCount(cmd::kSetRecord), 0) << c.name;
        EXPECT_EQ(window->YdxxQd()->Rows(), 1) << c.name;
    }
}

// An input method types full-width digits; the stored amounts and count are
// ones the rules and the reports read.
TEST_F(frmYDTest, FullWidthAmountsAreStoredAsNumbers)
{
    open();
    fillValidEntry();
    window->Dfjs()->setText(QStringLiteral("２"));
    // The full-width stop is turned as well as the digits, and the decimals are kept as typed:
    // 380.00, not 380.
    window->Ydfj()->setText(QStringLiteral("３８０．００"));
    window->Yjje()->setText(QStringLiteral("５００"));
    window->CmdAdd_Click();
    EXPECT_TRUE(sink.calls.isEmpty());
    const auto stored = store.record(kDb, kReservationItem, "240510093000");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(tavo::GetTagValue(*stored, "订房间数"), "2");
    EXPECT_EQ(tavo::GetTagValue(*stored, "预订房价"), "380.00");
    EXPECT_EQ(tavo::GetTagValue(*stored, "押金金额"), "500");
}

TEST_F(frmYDTest, StoresAnEntryShowsItAgainAndAShownOneStartsANewEntry)
{
    open();
    fillValidEntry();
    EXPECT_EQ(window->Yddh()->text(), "240510093000");
    // Angle brackets in a field would read as tags inside the record, so they come back as their
    // full-width forms.
    window->Krxm()->setText(QStringLiteral("王<五>"));
    window->Bzxx()->setPlainText(QStringLiteral("一\n二"));
    window->CmdAdd_Click();
    EXPECT_TRUE(sink.calls.isEmpty());
    ASSERT_EQ(numbers(), QStringList({"240510093000"}));
    EXPECT_EQ(window->YdxxQd()->TextMatrix(1, 1), "王＜五＞");
    EXPECT_EQ(window->SSTab1()->currentIndex(), 0);
    const auto stored = store.record(kDb, kReservationItem, "240510093000");
    ASSERT_TRUE(stored.has_value());
    // Line breaks are kept as CR LF in the record, while the edit box shows them as a single LF
    // again further down.
    EXPECT_EQ(tavo::GetTagValue(*stored, "备注信息"), "一\r\n二");
    EXPECT_EQ(tavo::GetTagValue(*stored, "预留客房"), "<001>8101</001>");
    EXPECT_EQ(tavo::GetTagValue(*stored, "经办人"), "张三");

    // A new entry clears the fields and the marks, and is numbered afresh.
    clock.advanceMs(5000);
    window->CmdAdd_Click();
    // Five seconds on from 240510093000.
    EXPECT_EQ(window->Yddh()->text(), "240510093005");
    EXPECT_TRUE(window->Krdw()->text().isEmpty());
    EXPECT_TRUE(window->GetReservedRooms().isEmpty());
    // Starting an entry leaves the counts of the last recomputation.
    EXPECT_EQ(counts(*window->LctjQd(), "合计"), QStringList({"1", "2"}));
    mark("8102");
    mark("9101");
    // Rooms 8102 with 3 beds and 9101 with 1 make 2 rooms and 4 beds; the mark of 8101 from the
    // stored entry no longer counts.
    EXPECT_EQ(counts(*window->LctjQd(), "合计"), QStringList({"2", "4"}));

    window->ShowReservation(1);
    EXPECT_EQ(window->Yddh()->text(), "240510093000");
    EXPECT_EQ(window->Krdw()->text(), "东方公司");
    EXPECT_EQ(window->Bzxx()->toPlainText(), "一\n二");
    EXPECT_EQ(window->GetReservedRooms(), "<001>8101</001>");
    EXPECT_EQ(window->SSTab1()->currentIndex(), 1);
    // The counts are not recomputed by showing.
    EXPECT_EQ(counts(*window->LctjQd(), "合计"), QStringList({"2", "4"}));

    clock.advanceMs(5000);
    // With a stored reservation on display the press starts a new entry and does not write the
    // shown one back. The comparison with the whole earlier record below would catch a rewrite.
    window->CmdAdd_Click();
    EXPECT_EQ(window->Yddh()->text(), "240510093010");
    EXPECT_EQ(store.record(kDb, kReservationItem, "240510093000"), stored);
    EXPECT_EQ(numbers().size(), 1);
}

TEST_F(frmYDTest, DeletesOnlyTheNewestOfTheOperatorWhateverTheSort)
{
    store.putItem(kDb, kReservationItem,
                  {{"240503000000", Reservation("240503000000", "甲")}, {"240501000000", Reservation("240501000000", "丙")},
                   {"240502000000", Reservation("240502000000", "乙")}});
    // Column 2 holds the company. The seeded companies are chosen so that the order by company
    // differs from the order by number.
    open();
    // Sorted by company: the newest (甲) is no longer the last row.
    window->YdxxQd()->Matrix().SortRows(1, window->YdxxQd()->Rows() - 1, 2, 2);
    // Looks the row up afresh at each call, since sorting and deleting move the rows. One is added
    // for the heading row; a number not in the list would give 0, the heading itself.
    const auto rowOf = [this](const QString& number) { return int(numbers().indexOf(number)) + 1; };
    // Makes sure the sort did move the newest away from the end; otherwise the test could not tell
    // the newest from the last row.
    ASSERT_NE(rowOf("240503000000"), window->YdxxQd()->Rows() - 1);

    // The operator's own reservation, but not the newest: no request may leave the window.
    selectRow(rowOf("240502000000"));
    window->cmdDel_Click();
    EXPECT_EQ(store.requestCount(cmd::kDeleteRecord), 0);
    EXPECT_EQ(numbers().size(), 3);

    selectRow(rowOf("240503000000"));
    window->cmdDel_Click();
    // The sink has not been cleared since opening, so this also shows that the refused deletion
    // above passed without a message.
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_FALSE(numbers().contains("240503000000"));
    EXPECT_EQ(numbers().size(), 2);
    EXPECT_FALSE(store.record(kDb, kReservationItem, "240503000000").has_value());
    EXPECT_TRUE(store.record(kDb, kReservationItem, "240502000000").has_value());
}

TEST_F(frmYDTest, AnotherDepartmentsReservationIsRefusedAndAFailedDeleteKeepsTheRow)
{
    store.putItem(kDb, kReservationItem,
                  {{"240502000000", Reservation("240502000000", "乙", "客房部")},
                   {"240501000000", Reservation("240501000000", "甲")}});
    open();
    // The list is in number order, so row 2 is 240502000000. It is the newest and carries the
    // operator's name; only its department differs, and the refusal must rest on that.
    selectRow(2);
    window->cmdDel_Click();
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].title, "操作禁止");
    EXPECT_EQ(store.requestCount(cmd::kDeleteRecord), 0);

    sink.calls.clear();
    // The operator now belongs to the reservation's department. The window is built again, so it
    // opens with the changed session and gets past the department check to the deletion itself.
    session.dept = QStringLiteral("客房部");
    window.reset();
    open();
    // Refused, and refused again at its second try.
    store.scriptReply(cmd::kDeleteRecord, QStringLiteral("<ERROR>拒绝</ERROR>"), 2);
    selectRow(2);
    window->cmdDel_Click();
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "数据删除失败,请再试一次！");
    EXPECT_EQ(sink.calls[0].title, "意外错误");
    // Both scripted refusals were used up by a single press, which tries the deletion twice before
    // giving up.
    EXPECT_EQ(store.requestCount(cmd::kDeleteRecord), 2);
    EXPECT_EQ(numbers().size(), 2);

    // A deletion whose answer was lost after the record went takes the row.
    sink.calls.clear();
    // The record is really deleted and only the answer is lost. This time the reads are not
    // refused, so the window can find that the record is gone and take the row out without a
    // message. The row is still selected from the failed try.
    store.scriptReplyAfterServing(cmd::kDeleteRecord, QStringLiteral("<ERROR>命令响应超时</ERROR>"));
    window->cmdDel_Click();
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_EQ(numbers(), QStringList({"240501000000"}));
    EXPECT_FALSE(store.record(kDb, kReservationItem, "240502000000").has_value());
}

TEST_F(frmYDTest, AnEntryThatDidNotStoreIsNotListedAndTheNextPressStoresIt)
{
    open();
    fillValidEntry();
    // Two refusals use up the tries of one press, so the second press below meets a store that
    // answers normally.
    store.scriptReply(cmd::kReplaceRecord, QStringLiteral("<ERROR>拒绝</ERROR>"), 2);
    window->CmdAdd_Click();
    ASSERT_EQ(sink.messageTexts(), QStringList{"预订计划保存失败?"});
    EXPECT_TRUE(numbers().isEmpty());
    // The number stays with the entry, and the next press stores under that same number.
    EXPECT_EQ(window->Yddh()->text(), "240510093000");
    EXPECT_FALSE(store.record(kDb, kReservationItem, "240510093000").has_value());

    window->CmdAdd_Click();
    // Still the one failure message from the first press; the second added none.
    EXPECT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(numbers(), QStringList({"240510093000"}));
    EXPECT_TRUE(store.record(kDb, kReservationItem, "240510093000").has_value());
}

namespace {

// The question a reservation equal to one found stored is asked.
bool IsReservationQuestion(const QString& text, const QString& number)
{
    // Only the beginning with the number and the end are compared, because the text between them
    // names the operator and what follows.
    return text.startsWith(QStringLiteral("上次未确认的预订计划%1已经保存（操作员：").arg(number)) &&
           text.endsWith(QStringLiteral("）。本次是否另记一笔？"));
}

}  // namespace

// A store or a deletion whose reply was lost and whose record could not be
// read is told as not known; the next press settles it first: the entry
// found stored is listed and told, and the press asks before it stores it
// again (否: never stored a second time under a fresh number); the
// reservation found gone leaves the list.
TEST_F(frmYDTest, ASaveThatCouldNotBeSettledIsToldAndTheNextPressSettlesIt)
{
    const int reads = WriteSettleTiming().reads;
    open();
    storeLeftUnconfirmed();
    EXPECT_EQ(sink.calls[0].title, kSaveUnconfirmedTitle);
    EXPECT_TRUE(numbers().isEmpty());
    EXPECT_TRUE(store.record(kDb, kReservationItem, "240510093000").has_value());

    // The clock moved on: a fresh stamp would make a second entry.
    clock.advanceMs(60000);
    sink.calls.clear();
    // Answers the question with 否. The press is then expected to give three messages in this
    // order: what the settling found, the question, and that nothing was saved this time.
    sink.noByDefaultAnswers = {MsgAnswer::No};
    window->CmdAdd_Click();
    ASSERT_EQ(sink.messageTexts().size(), 3);
    EXPECT_EQ(sink.messageTexts().at(0), QStringLiteral("上次未确认的保存已经核对：预订计划240510093000 已经保存"));
    EXPECT_TRUE(IsReservationQuestion(sink.messageTexts().at(1), QStringLiteral("240510093000")))
        << sink.messageTexts().at(1).toStdString();
    EXPECT_EQ(sink.messageTexts().at(2), kNotSavedThisTime);
    EXPECT_EQ(numbers(), QStringList({"240510093000"}));
    EXPECT_EQ(Column(*window->YdxxQd(), 2), QStringList({"东方公司"}));
    EXPECT_EQ(window->SSTab1()->currentIndex(), 0);
    // Requests have not been cleared since the window opened, so the single one counted is the
    // store whose reply was lost.
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 1);
    // Each record carries one opening tag of its number, so counting the tags counts the
    // reservations in the database.
    EXPECT_EQ(store.databaseText(kDb).count(QStringLiteral("<预定单号>")), 1);

    // Its deletion, cut the same way.
    selectRow(1);
    sink.calls.clear();
    store.clearRequests();
    store.scriptReplyAfterServing(cmd::kDeleteRecord, kTimeoutReply);
    refuseReadsAfter(cmd::kDeleteRecord, reads);
    window->cmdDel_Click();
    store.interceptor = nullptr;
    ASSERT_EQ(sink.messageTexts(), QStringList{kSaveUnconfirmedNoted});
    // While it is not known whether the record went, its row has to stay, and with it the chance
    // to press again.
    EXPECT_EQ(numbers(), QStringList({"240510093000"}));

    sink.calls.clear();
    window->cmdDel_Click();
    EXPECT_TRUE(sink.calls.isEmpty());
    // The only reservation of the list leaves a blank row behind instead of shortening the grid,
    // so the row's text is checked and not the number of rows.
    EXPECT_EQ(window->YdxxQd()->Matrix().RowTexts(1).join(QString()), QString());
    EXPECT_FALSE(store.record(kDb, kReservationItem, "240510093000").has_value());
}

// A store left unconfirmed, the window closed and opened again (or the
// program started again), and the entry made afresh under a new number:
// the window opening settles the kept store and tells it. The same entry,
// found stored, asks before it is stored again (否: never stored a second
// time); another entry is stored beside it; the same entry found not stored
// is stored by the press.
TEST_F(frmYDTest, AStoreLeftUnconfirmedIsSettledByTheWindowOpenedAgainOrAfterARestart)
{
    const int reads = WriteSettleTiming().reads;
    // landed tells whether the store took the record before the reply was lost, restart whether
    // the keeper of unsettled writes is started again, and sameEntry whether the second entry
    // equals the first. told is what opening says, listed what stands at the end.
    struct Case {
        const char* what;
        bool restart;
        bool landed;
        bool sameEntry;
        QStringList told;
        QStringList listed;
    };
    // The second number is the first moved on by the minute the clock is advanced, 09:30:00 to
    // 09:31:00.
    const QString first = QStringLiteral("240510093000");
    const QString second = QStringLiteral("240510093100");
    const QString standing = QStringLiteral("上次未确认的保存已经核对：预订计划240510093000 已经保存");
    const QString lost = QStringLiteral("上次未确认的保存已经核对：预订计划240510093000 没有保存，请重新操作");
    const Case cases[] = {
        {"reopened, stored, the same entry", false, true, true, {standing}, {first}},
        {"restarted, stored, the same entry", true, true, true, {standing}, {first}},
        {"restarted, stored, another entry", true, true, false, {standing}, {first, second}},
        {"reopened, not stored, the same entry", false, false, true, {lost}, {second}},
        {"restarted, not stored, another entry", true, false, false, {lost}, {second}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigned in place, so the pointer given to SetProtocol stays good. The categories go
        // with the old contents and are put back below; the rooms come back with open().
        store = FakeRvlStore();
        sink.calls.clear();
        // Starts the case with a keeper of its own, so that the write left unsettled by one case
        // is not settled in the next.
        NewTestKeeper();
        // The clock goes back to its start, or the fixed numbers expected would not come out after
        // the first case.
        clock.set(QDateTime(QDate(2024, 5, 10), QTime(9, 30, 0)));
        category("客房类型", {"标间", "套房"});
        category("支付方式", {"现金", "信用卡"});
        open();
        fillValidEntry();
        // Both ways the window sees the same timeout. In the first the record was stored before
        // it, in the second it never reached the store.
        if (c.landed)
            store.scriptReplyAfterServing(cmd::kReplaceRecord, kTimeoutReply);
        else
            store.scriptReply(cmd::kReplaceRecord, kTimeoutReply);
        refuseReadsAfter(cmd::kReplaceRecord, reads);
        window->CmdAdd_Click();
        store.interceptor = nullptr;
        ASSERT_EQ(sink.messageTexts(), QStringList{kSaveUnconfirmedNoted});

        // The old window is gone before the keeper is started again and the new one opens, as it
        // would be when the program is closed.
        window.reset();
        if (c.restart)
            RestartTestKeeper();
        clock.advanceMs(60000);
        sink.calls.clear();
        open();
        // Told as the window opens.
        EXPECT_EQ(sink.messageTexts(), c.told);
        fillValidEntry();
        // The company alone makes it a different entry, so nothing is asked even though the first
        // one was found stored.
        if (!c.sameEntry)
            window->Krdw()->setText(QStringLiteral("西方公司"));
        ASSERT_EQ(window->Yddh()->text(), second);
        sink.calls.clear();
        sink.noByDefaultAnswers = {MsgAnswer::No};
        // Cleared so that the requests counted below are those of this press alone, without the
        // ones made by opening.
        store.clearRequests();
        window->CmdAdd_Click();
        // The question comes only when the first was found stored and the new entry equals it. In
        // the other cases the press stores without a word, and the prepared 否 stays unused.
        if (c.landed && c.sameEntry) {
            ASSERT_EQ(sink.messageTexts().size(), 2);
            EXPECT_TRUE(IsReservationQuestion(sink.messageTexts().at(0), first)) << sink.messageTexts().at(0).toStdString();
            EXPECT_EQ(sink.messageTexts().at(1), kNotSavedThisTime);
        } else {
            EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(QStringLiteral(" / ")).toStdString();
        }
        EXPECT_EQ(numbers(), c.listed);
        EXPECT_EQ(store.databaseText(kDb).count(QStringLiteral("<预定单号>")), c.listed.size());
        // The entry found stored is not sent again.
        EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), c.landed && c.sameEntry ? 0 : 1);
        EXPECT_EQ(window->SSTab1()->currentIndex(), 0);

        // Pressed once more on the list, it starts a new entry: nothing is
        // stored again.
        sink.calls.clear();
        window->CmdAdd_Click();
        EXPECT_TRUE(sink.calls.isEmpty());
        EXPECT_EQ(store.databaseText(kDb).count(QStringLiteral("<预定单号>")), c.listed.size());
    }
}

// The question rests on what stands: a store left unconfirmed, the window
// opened again tells the reservation stored; the clerk deletes it and enters
// the same entry again: it is stored, nothing asked. Before that, when
// whether it stands cannot be read, nothing is stored and the clerk is told
// so.
TEST_F(frmYDTest, AToldReservationDeletedAndEnteredAgainIsStoredWithoutAQuestion)
{
    const QString first = QStringLiteral("240510093000");
    open();
    storeLeftUnconfirmed();
    window.reset();
    clock.advanceMs(60000);
    sink.calls.clear();
    open();
    ASSERT_EQ(sink.messageTexts(), QStringList{QStringLiteral("上次未确认的保存已经核对：预订计划240510093000 已经保存")});

    // Whether it stands cannot be read: nothing stored, told so.
    fillValidEntry();
    sink.calls.clear();
    store.clearRequests();
    // Only reads of the first reservation are refused. The rest of the window works, so the press
    // stops at the one thing it has to know: whether that reservation still stands.
    store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kKey) == first)
            return kNoConnectionReply;
        return std::nullopt;
    };
    window->CmdAdd_Click();
    store.interceptor = nullptr;
    EXPECT_EQ(sink.messageTexts(), QStringList{kStandingNotReadText});
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 0);

    // Deleted, it no longer stands: the same entry is stored, nothing asked.
    window.reset();
    sink.calls.clear();
    // A new window, because the refused entry was still under way in the old one and the press in
    // fillValidEntry would have tried to store it instead of starting another.
    open();
    selectRow(1);
    window->cmdDel_Click();
    // Fatal, since the rest only means something when the first reservation is really gone.
    ASSERT_FALSE(store.record(kDb, kReservationItem, first).has_value());
    fillValidEntry();
    const QString second = window->Yddh()->text();
    sink.calls.clear();
    // With 否 at hand, a question asked wrongly would keep the entry from being stored, so the
    // expectations below would fail on the record as well as on the message.
    sink.noByDefaultAnswers = {MsgAnswer::No};
    window->CmdAdd_Click();
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(numbers(), QStringList{second});
    EXPECT_TRUE(store.record(kDb, kReservationItem, second).has_value());
}

TEST_F(frmYDTest, DeletingTheOnlyReservationLeavesAnEmptyRowTheNextStoreReuses)
{
    store.putItem(kDb, kReservationItem, {{"240501000000", Reservation("240501000000", "甲")}});
    open();
    selectRow(1);
    window->cmdDel_Click();
    // The heading and one blank row.
    EXPECT_EQ(window->YdxxQd()->Rows(), 2);
    EXPECT_EQ(window->YdxxQd()->Matrix().RowTexts(1).join(QString()), QString());

    fillValidEntry();
    window->CmdAdd_Click();
    // Still two rows: the new reservation has filled the blank one. Appending it would have left
    // an empty line above it.
    EXPECT_EQ(window->YdxxQd()->Rows(), 2);
    EXPECT_EQ(numbers(), QStringList({"240510093000"}));
}

TEST_F(frmYDTest, CountsFollowTheMarksByClickFloorAndType)
{
    open();
    mark("8101");
    mark("8102");
    mark("9101");
    EXPECT_EQ(window->KfQd()->TextMatrix(roomRow("8101"), 0), "是");
    // Rooms 8101 and 8102 with 2+3 beds; 9101 adds its single bed to make the total of 6.
    EXPECT_EQ(counts(*window->LctjQd(), "8"), QStringList({"2", "5"}));
    EXPECT_EQ(counts(*window->LctjQd(), "9"), QStringList({"1", "1"}));
    EXPECT_EQ(counts(*window->LctjQd(), "合计"), QStringList({"3", "6"}));
    EXPECT_EQ(counts(*window->FxtjQd(), "标间"), QStringList({"3", "6"}));
    EXPECT_EQ(counts(*window->FxtjQd(), "套房"), QStringList({"", ""}));
    // The rooms are numbered in three digits in the order of the list.
    EXPECT_EQ(window->GetReservedRooms(), "<001>8101</001>\r\n<002>8102</002>\r\n<003>9101</003>");

    // Deselecting the type unmarks all three, whichever way they were marked.
    QListWidgetItem* type = window->Xsfx()->findItems("标间", Qt::MatchExactly).first();
    // NoUpdate makes the item current without changing what is selected. The selection is then set
    // on its own and the handler called directly, as after a click by the operator.
    window->Xsfx()->setCurrentItem(type, QItemSelectionModel::NoUpdate);
    type->setSelected(false);
    window->Xsfx_Click();
    EXPECT_TRUE(window->GetReservedRooms().isEmpty());
    EXPECT_EQ(counts(*window->LctjQd(), "合计"), QStringList({"0", "0"}));

    // A floor selects its rooms of every type.
    QListWidgetItem* floor = window->Xslc()->findItems("9", Qt::MatchExactly).first();
    window->Xslc()->setCurrentItem(floor, QItemSelectionModel::NoUpdate);
    floor->setSelected(true);
    window->Xslc_Click();
    // Room 9101 is a 标间 and 9102 a 套房, so the floor takes both whatever their type.
    EXPECT_EQ(window->GetReservedRooms(), "<001>9101</001>\r\n<002>9102</002>");

    window->AllSelCmd_Click();
    EXPECT_EQ(counts(*window->FxtjQd(), "合计"), QStringList({"4", "8"}));
    window->AllClr_Click();
    EXPECT_TRUE(window->GetReservedRooms().isEmpty());
    EXPECT_EQ(counts(*window->FxtjQd(), "合计"), QStringList({"0", "0"}));

    // Clicking another cell changes no mark.
    ClickCell(*window->KfQd(), roomRow("8101"), 1);
    EXPECT_TRUE(window->GetReservedRooms().isEmpty());
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(frmYDTest, ClosingIsRefusedWhileBusy)
{
    open();
    // Both flags start with the opposite of what is expected, so the test also fails when the
    // store never yields during the press and the lambda does not run.
    bool closed = true;
    bool busy = false;
    store.onYield = [&] {
        busy = window->Busy();
        closed = window->close();
    };
    window->AllSelCmd_Click();
    // The lambda holds references to the locals here and would close the window again at the next
    // yield, so it is removed before the last close().
    store.onYield = {};
    EXPECT_TRUE(busy);
    EXPECT_FALSE(closed);
    EXPECT_FALSE(window->Busy());
    EXPECT_TRUE(window->close());
}

TEST_F(frmYDTest, AMarkedRoomOfAnUndefinedTypeIsReportedAtEveryRecomputation)
{
    // 别墅 is missing from the room types seeded by SetUp, and the room has to be added before
    // open() to be listed at all.
    room("7101", "7", "别墅", "4");
    open();
    mark("7101");
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "有一种房型没有在房间类型分类中定义！别墅");
    EXPECT_EQ(sink.calls[0].title, "内部设定错误");
    // There is no row for the type to count it in, so the totals by type stay at zero, while the
    // floor totals do include the room with its 4 beds.
    EXPECT_EQ(counts(*window->FxtjQd(), "合计"), QStringList({"0", "0"}));
    EXPECT_EQ(counts(*window->LctjQd(), "合计"), QStringList({"1", "4"}));
    mark("8101");
    // Room 8101 has a defined type; the second message is about 7101, which is still marked when
    // everything is counted again.
    EXPECT_EQ(sink.calls.size(), 2);
}

TEST_F(frmYDTest, RoomTypesThatCouldNotBeReadAreToldOnceNotAsUndefinedPerMarkedRoom)
{
    room("7101", "7", "别墅", "4");
    // Stays in place to the end of the test, so the types cannot be read later either.
    store.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kKey) == "客房类型")
            return QStringLiteral("<ERROR>无法连接服务器</ERROR>");
        return std::nullopt;
    };
    open();
    EXPECT_EQ(sink.messageTexts(), QStringList({"房间类型读取失败，房型没有统计！"}));
    EXPECT_EQ(sink.calls.value(0).title, "错误");
    sink.calls.clear();
    mark("7101");
    // Without the types there is no telling whether one is undefined, so marking the room must not
    // bring the message for an undefined type.
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    EXPECT_EQ(counts(*window->LctjQd(), "合计"), QStringList({"1", "4"}));
}

TEST_F(frmYDTest, TidyUpMovesClosedAndOverdueReservationsIntoTheirMonth)
{
    // Cancelled, with its arrival still weeks ahead: the status alone moves it. It goes to the
    // month of its number, 2404, not to June, the month of its arrival.
    const QString cancelled = Reservation("240415080000", "甲", "前台", "张三", "取消", "2024-06-03");
    // Today is 10 May. 240501000000 was due on the 9th and moves as overdue; 240502000000, due on
    // the 11th, stays. 240503000000 is finished and would move although its date is ahead, but its
    // deletion is made to fail.
    store.putItem(kDb, kReservationItem,
                  {{"240415080000", cancelled},
                   {"240501000000", Reservation("240501000000", "乙", "前台", "张三", "延期", "2024-05-09")},
                   {"240502000000", Reservation("240502000000", "丙", "前台", "张三", "延期", "2024-05-11")},
                   {"240503000000", Reservation("240503000000", "丁", "前台", "张三", "完成", "2024-05-20")}});
    open();
    // The move of 240503000000 fails to delete its source twice.
    int deletes = 0;
    // The refusals are counted only for this one key, as the counter stands last in the condition.
    // Two of them use up both tries of the first tidy-up; the interceptor stays, but lets the
    // second one through.
    store.interceptor = [&deletes](const FakeRvlStore::Request& request) -> std::optional<QString> {
        if (request.command == cmd::kDeleteRecord && request.arg(arg::kKey) == "240503000000" && deletes++ < 2)
            return QStringLiteral("<ERROR>拒绝</ERROR>");
        return std::nullopt;
    };
    window->CmdRange_Click();
    // The reservation whose deletion failed stays in the list, beside the one that was not due.
    EXPECT_EQ(numbers(), QStringList({"240502000000", "240503000000"}));
    // A missing record becomes an empty text, so the comparison fails cleanly instead of reading
    // an empty optional.
    EXPECT_EQ(tavo::PrepareRecordValue(store.record("ydxx\\24\\2404.RVL", kReservationItem, "240415080000").value_or("")),
              cancelled);
    EXPECT_TRUE(store.record("ydxx\\24\\2405.RVL", kReservationItem, "240501000000").has_value());
    EXPECT_FALSE(store.record(kDb, kReservationItem, "240415080000").has_value());
    EXPECT_FALSE(store.record(kDb, kReservationItem, "240501000000").has_value());
    EXPECT_TRUE(store.record(kDb, kReservationItem, "240502000000").has_value());
    EXPECT_TRUE(store.record(kDb, kReservationItem, "240503000000").has_value());
    // What stayed is told, and the next tidy-up moves it.
    ASSERT_EQ(sink.messageTexts(), QStringList{"以下预订计划没有整理成功，请再整理一次：240503000000"});
    EXPECT_EQ(sink.calls[0].title, "意外错误");
    window->CmdRange_Click();
    EXPECT_EQ(numbers(), QStringList({"240502000000"}));
    EXPECT_FALSE(store.record(kDb, kReservationItem, "240503000000").has_value());
    EXPECT_TRUE(store.record("ydxx\\24\\2405.RVL", kReservationItem, "240503000000").has_value());
    EXPECT_EQ(sink.calls.size(), 1);
}

TEST_F(frmYDTest, TheListIsExportedAndPrintedUnderItsTitle)
{
    store.putItem(kDb, kReservationItem, {{"240501000000", Reservation("240501000000", "东方")}});
    open();
    const QString target = QDir(root.path()).filePath(QStringLiteral("list.txt"));
    // The answer given to the prompt for a file name, prepared before the press asks for it.
    sink.inputs = {target};
    window->CmdFile_Click();
    const auto inputs = sink.of(RecordingMessageSink::Kind::Input);
    ASSERT_EQ(inputs.size(), 1);
    EXPECT_EQ(inputs.first().text, QStringLiteral("客房预订计划信息清单的存放文件名："));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is written in GBK, so its bytes are decoded before the company is looked for.
    EXPECT_TRUE(tavo::DecodeGbk(file.readAll()).contains(QStringLiteral("东方")));

    QStringList copied;
    QString caption;
    QTimer closer;
    // The printing window is modal, so CmdPrint_Click does not return until it is hidden. The
    // timer runs inside that wait, reads the grid and hides it, and has to be started before the
    // press. Loaded() is asked first, as the window may not be up at the first ticks.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (CmnGrd::Loaded() && CmnGrd::Instance().isVisible() && CmnGrd::Instance().isModal()) {
            // Starting from row 0 takes in the heading, which Column otherwise leaves out.
            copied = Column(*CmnGrd::Instance().Grd(), 0, 0);
            caption = CmnGrd::Instance().windowTitle();
            CmnGrd::Instance().hide();
        }
    });
    closer.start(20);
    window->CmdPrint_Click();
    closer.stop();
    EXPECT_EQ(copied, QStringList({"预定单号", "240501000000"}));
    EXPECT_EQ(caption, QStringLiteral("客房预订计划信息清单"));
}

TEST_F(frmYDTest, TheMenusReservationButtonOpensTheWindow)
{
    // This test goes through the registry and not through open(), so it puts the rooms into the
    // store itself.
    store.putItem(kRooms, kRoomItem, rooms);
    WindowRegistry registry;
    RegisterFrontdesk(registry);
    const MenuFunction* button = MenuCatalogue::FindByLabel(QStringLiteral("预定管理"));
    ASSERT_NE(button, nullptr);
    // The button's target and the registered name have to agree; otherwise the menu would point at
    // a window that cannot be loaded.
    ASSERT_TRUE(registry.has(button->target));
    QWidget* opened = registry.load(button->target, nullptr);
    ASSERT_NE(opened, nullptr);
    auto* reservations = qobject_cast<frmYD*>(opened);
    ASSERT_NE(reservations, nullptr);
    // The heading and the four rooms, so the window came up over the installed store.
    EXPECT_EQ(reservations->KfQd()->Rows(), 5);
    // Loaded without a parent and not held by the fixture, so it is deleted here, before the store
    // goes.
    delete opened;
}

// Adds the history query to the fixture. archive() places closed reservations in their month's
// database, run() works the modal query and result windows from timers and keeps what they showed,
// and searched() tells which databases were asked.
class frmYDHistoryTest : public frmYDTest {
protected:
    // The month comes from the number: 231215000000 goes to ydxx\23\2312.rvl. The company is the
    // one run() searches for.
    void archive(const QString& number)
    {
        store.putItem("ydxx\\" + number.left(2) + "\\" + number.left(4) + ".rvl", kReservationItem,
                      {{number, Reservation(number, "东方", "前台", "张三", "完成")}});
    }
    // Runs the query with the dates given (an invalid start: the operator
    // cancels); the result window is read and closed.
    void run(const QDate& start, const QDate& end)
    {
        // HistCmd_Click waits in the modal query window, so everything done there has to be
        // arranged before the press. The shot runs once that window's event loop turns; the
        // references it captures stay good because run() has not returned.
        QTimer::singleShot(0, [&] {
            CmnQuery& query = CmnQuery::Instance();
            // Caption and start day are read before anything is filled in, so they are what the
            // window itself proposes.
            caption = query.windowTitle();
            firstDay = query.StDay()->date();
            if (!start.isValid()) {
                query.close();
                return;
            }
            query.StDay()->setDate(start);
            query.EndDay()->setDate(end);
            query.BxTj()->setEditText("东方");
            query.Search_cmd_Click();
        });
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // Until the result grid is the active modal window the tick does nothing. A query
            // without hits opens no such window, and the results stay as they were.
            auto* shown = qobject_cast<CmnGrd*>(QApplication::activeModalWidget());
            if (!shown)
                return;
            resultCaption = shown->windowTitle();
            // Copied before closing, because the grid does not stay loaded once it is closed.
            hits = Column(*shown->Grd(), 0);
            shown->close();
        });
        poll.start(5);
        window->HistCmd_Click();
    }
    QStringList searched() const
    {
        // Both search commands are taken, in the order sent and with repeats kept, so a month
        // asked twice would show up twice.
        QStringList names;
        for (const FakeRvlStore::Request& request : store.requests())
            if (request.command == cmd::kFindRecords || request.command == cmd::kFieldQuery)
                names << request.arg(arg::kDatabase);
        return names;
    }
    // Not cleared between runs: a second run in the same test still holds the results of the first
    // unless it shows its own.
    QString caption, resultCaption;
    QDate firstDay;
    QStringList hits;
};

TEST_F(frmYDHistoryTest, SearchesEveryMonthOfTheRangeOnceInOrder)
{
    // One reservation a month from November to March, so that there is a month just outside the
    // range at each end.
    for (const char* number : {"231130000000", "231215000000", "240110000000", "240228000000", "240301000000"})
        archive(QString::fromLatin1(number));
    open();
    store.clearRequests();
    // Whole months are searched: the 15th of December lies before the start and the 28th of
    // February after the end, and both are found. November and March are not asked at all.
    run(QDate(2023, 12, 20), QDate(2024, 2, 5));
    EXPECT_EQ(caption, "请输入预订计划信息历史资料查询组合条件");
    // The start proposed is the first day of the clock's month.
    EXPECT_EQ(firstDay, QDate(2024, 5, 1));
    EXPECT_EQ(resultCaption, "客房预订计划信息清单");
    EXPECT_EQ(hits, QStringList({"231215000000", "240110000000", "240228000000"}));
    EXPECT_EQ(searched(), QStringList({"ydxx\\23\\2312.rvl", "ydxx\\24\\2401.rvl", "ydxx\\24\\2402.rvl"}));
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_FALSE(CmnGrd::Loaded());
}

TEST_F(frmYDHistoryTest, NoArchiveGivesTheMessageAndCancellingShowsNothing)
{
    open();
    // Nothing has been archived yet, so none of the months asked has a database.
    run(QDate(2024, 1, 1), QDate(2024, 2, 1));
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "没有找到满足条件的信息！");
    EXPECT_EQ(sink.calls[0].title, "重新查询");
    EXPECT_TRUE(hits.isEmpty());

    sink.calls.clear();
    // A reservation in the month the query proposes, so that an empty outcome comes from
    // cancelling and not from there being nothing to find.
    archive("240501000000");
    run(QDate(), QDate());
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_TRUE(resultCaption.isEmpty());
    EXPECT_FALSE(CmnGrd::Loaded());
}

}  // namespace
