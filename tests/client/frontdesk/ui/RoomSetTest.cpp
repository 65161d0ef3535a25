// The room set-up window over the in-memory store: add, modify and delete
// with their checks, the grid's sorting, photos, printing, the text export
// and the log captions.
#include "client/common/rules/SettledWrite.h"
#include "client/common/ui/CmnGrd.h"
#include "client/core/CommandExchange.h"
#include "client/common/ui/GridSort.h"
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "client/core/MenuCatalogue.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/ui/RoomGrid.h"
#include "client/frontdesk/ui/Register.h"
#include "client/frontdesk/ui/RoomSet.h"
#include "client/shell/WindowRegistry.h"
#include "client/widgets/CaptionLabel.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/WireCodec.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestWriteKeeper.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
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

namespace {

const QString kDb = QStringLiteral("kfxx\\Kfjbxx.Rvl");
const QString kCategories = QStringLiteral("Tavo\\Flmcxx.Rvl");
// A reply whose outer tag is ERROR. Scripted with scriptReply it stands in place of serving the
// request; with scriptReplyAfterServing the store acts first and only the answer is lost.
const QString kTimeOut = QStringLiteral("<ERROR>命令响应超时</ERROR>");

// Most checks compare three places after a click: the messages in sink, the record in store and
// the rows of the grid. Faults come from scripted replies, each used up by one request, or from
// the store's interceptor, which sees a request first and lets it through by returning nullopt.
// Paths, parameter texts, protocol, clock and settle timing are set outside the fixture, so
// TearDown has to undo each of them.
class RoomSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        AppPaths::setRootForTests(dir.path());
        SetParaTexts(&paras);
        SetProtocol(&store);
        SetClock(&clock);
        // WriteSettleTiming() gives access to the live values. They are saved before the pause is
        // set to zero, so that tests with lost answers do not wait and later tests get the old
        // pause back.
        savedTiming = WriteSettleTiming();
        WriteSettleTiming().pauseMs = 0;
        store.putItem(kCategories, QStringLiteral("客房类型"),
                      {{QStringLiteral("记录01"), QStringLiteral("<编号>01</编号>\r\n<内容>大床房</内容>")},
                       {QStringLiteral("记录02"), QStringLiteral("<编号>02</编号>\r\n<内容>双床房</内容>")}});
    }
    void TearDown() override
    {
        // The window is destroyed while the protocol and clock it may call are still set.
        window.reset();
        CmnGrd::Unload();
        SetParaTexts(nullptr);
        SetProtocol(nullptr);
        SetClock(nullptr);
        AppPaths::setRootForTests(QString());
        WriteSettleTiming() = savedTiming;
    }
    // The new window is built before the assignment destroys the old one, so for a moment both
    // exist. A test that needs the old one gone first calls window.reset() itself.
    void open() { window = std::make_unique<RoomSet>(store, login); }
    void rooms(const QList<QPair<QString, QString>>& records) { store.putItem(kDb, kRoomItem, records); }
    // The record as stored, without the line breaks around it.
    QString stored(const QString& room) const
    {
        // A missing room reads as empty text here. Where absence itself is the point, the tests
        // ask store.record() for has_value().
        return store.record(kDb, kRoomItem, room).value_or(QString()).trimmed();
    }
    void type(const QString& room, const QString& floor, const QString& beds, const QString& roomType)
    {
        window->Fjh()->setText(room);
        window->Lch()->setText(floor);
        window->Cws()->setText(beds);
        // Entered as edit text, so a type that is not in the seeded list, such as 标准间, can be used
        // too.
        window->Fjlx()->setEditText(roomType);
    }
    FlexGrid& grid() { return *window->KfxxQd(); }
    // Makes row r current, as a click on it would.
    void select(int r)
    {
        grid().SetRow(r);
        grid().SetCol(1);
    }
    QString picture(const QString& name, QSize size)
    {
        // Creates no folders, so the name must lie in a directory that already exists.
        const QString path = QDir(dir.path()).filePath(name);
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::blue);
        EXPECT_TRUE(image.save(path, "JPG"));
        return path;
    }

    QTemporaryDir dir;
    ParameterTextMap paras;
    FakeRvlStore store;
    MemoryLoginState login;
    FixedClock clock{QDateTime(QDate(2026, 3, 9), QTime(10, 0))};
    // Answers, file choices and inputs can be queued beforehand. With nothing queued, a deletion
    // question counts as accepted and a file choice as cancelled.
    RecordingMessageSink sink;
    SettleTiming savedTiming;
    std::unique_ptr<RoomSet> window;
};

TEST_F(RoomSetTest, LoadShowsTheControlsAndTheRooms)
{
    // Stored as 102 then 101 to show that the list is sorted on loading. Each room lacks a tag the
    // other has, and the missing room type must show as an empty cell.
    rooms({{QStringLiteral("102"), QStringLiteral("<房间号>102</房间号>\r\n<床位数>2</床位数>")},
           {QStringLiteral("101"), QStringLiteral("<房间号>101</房间号>\r\n<客房类型>大床房</客房类型>")}});
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("客房基本信息管理"));
    EXPECT_EQ(window->CmdAdd()->toolTip(), QStringLiteral("按照输入的信息，在清单的末尾增加一个新纪录"));
    EXPECT_EQ(window->LbSave()->text(), QStringLiteral("清单文件"));
    EXPECT_EQ(window->Timer1()->interval(), 500);
    // The third argument is the first row to read: 0 brings in the header, while the calls without
    // it begin at row 1.
    EXPECT_EQ(Column(grid(), 0, 0), QStringList({"序号", "1", "2"}));
    EXPECT_EQ(Column(grid(), 1), QStringList({"101", "102"}));
    EXPECT_EQ(Column(grid(), 3), QStringList({"大床房", ""}));
    EXPECT_EQ(window->Fjlx()->count(), 2);
    EXPECT_FALSE(window->Busy());
}

TEST_F(RoomSetTest, AddStoresTheTrimmedRoomInOrder)
{
    open();
    // Three values change on the way in: the number loses its blanks, 1.5 beds become 2, and the
    // angle brackets of the remark become full-width ones, so they cannot be read as tags in the
    // record.
    type(QStringLiteral(" 301 "), QStringLiteral("3"), QStringLiteral("1.5"), QStringLiteral("大床房"));
    window->Sm()->setText(QStringLiteral("朝南<阳台>"));
    window->CmdAdd_Click();
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_EQ(window->Fjh()->text(), QStringLiteral("301"));
    EXPECT_EQ(stored(QStringLiteral("301")),
              QStringLiteral("<房间号>301</房间号>\r\n<楼层号>3</楼层号>\r\n<床位数>2</床位数>\r\n<客房类型>大床房</客房类型>"
                             "\r\n<说明>朝南＜阳台＞</说明>"));
    EXPECT_EQ(Column(grid(), 1), QStringList({"301"}));
    EXPECT_EQ(Column(grid(), 0), QStringList({"1"}));
    EXPECT_TRUE(window->CmdAdd()->isEnabled());
}

TEST_F(RoomSetTest, AddChecksItsFieldsInOrder)
{
    struct Case {
        QString room, floor, beds, roomType, message;
    };
    // The first row lacks both room and floor and must name only the room, which shows the order
    // of the checks. A blank count of beds is the same as none.
    const QList<Case> cases = {
        {"", "", "2", "大床房", "房间号错误，必须输入！"},
        {"3 01", "3", "2", "大床房", "房间号不能含有空格或<>/字符！"},
        {"30<1", "3", "2", "大床房", "房间号不能含有空格或<>/字符！"},
        {"3/01", "3", "2", "大床房", "房间号不能含有空格或<>/字符！"},
        {"CmdID:005", "3", "2", "大床房", "房间号不能含有空格或<>/字符！"},  // its tags: a reply's frame
        {"301", "", "2", "大床房", "楼层号错误，必须输入！"},
        {"301", "3", " ", "大床房", "房间内床位数量错误，必须输入！"},
        {"301", "3", "2", "", "房间类型错误，必须选择！"},
    };
    open();
    rooms({});
    for (const Case& c : cases) {
        sink.calls.clear();
        type(c.room, c.floor, c.beds, c.roomType);
        window->CmdAdd_Click();
        ASSERT_EQ(sink.messageTexts(), QStringList({c.message})) << c.room.toStdString();
        EXPECT_EQ(sink.calls.first().title, QStringLiteral("错误"));
    }
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), 0);
}

TEST_F(RoomSetTest, AddOfAStoredRoomOrAfterAFailedReadWritesNothing)
{
    rooms({{QStringLiteral("301"), QStringLiteral("<房间号>301</房间号>\r\n<房态>住人</房态>\r\n<住客数>2</住客数>")}});
    open();
    const QString before = store.databaseText(kDb);
    type(QStringLiteral("301"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("大床房"));
    window->CmdAdd_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList({"房间信息已经存在，请使用修改命令"}));

    sink.calls.clear();
    // Replaces the answer to one read. The room does exist, but since the read failed the add must
    // report a failure and not the message about an existing room.
    store.scriptReply(cmd::kReadRecord, kTimeOut);
    window->CmdAdd_Click();
    ASSERT_EQ(sink.messageTexts(), QStringList({"房间信息保存失败，可能需要重新登录数据库！"}));
    EXPECT_EQ(sink.calls.first().title, QStringLiteral("数据库操作失败"));
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), 0);
    EXPECT_EQ(store.databaseText(kDb), before);
    EXPECT_TRUE(window->CmdAdd()->isEnabled());
}

TEST_F(RoomSetTest, AFailedWriteIsTriedOnceMoreThenReported)
{
    open();
    type(QStringLiteral("301"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("大床房"));
    // Two scripted time-outs cover the first try and its repeat; a third try would reach the store
    // and succeed. The typed number stays in its box, so the operator can press again.
    store.scriptReply(cmd::kReplaceRecord, kTimeOut, 2);
    window->CmdAdd_Click();
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 2);
    EXPECT_EQ(sink.messageTexts(), QStringList({"房间信息保存失败，可能需要重新登录数据库！"}));
    EXPECT_EQ(grid().Rows(), 1);
    EXPECT_EQ(window->Fjh()->text(), QStringLiteral("301"));
}

// An add whose reply was lost and whose record could not be read is told as
// not known; the next press finds the room it added and lists it, never
// taking it for another desk's room nor writing it again.
// An add whose reply was lost and whose record could not be read is told as
// not known; the next press, in the same window, in the window opened again
// or after a restart, settles it first: found added, it is listed once and
// told found (room numbers are unique: the press adds nothing more), and no
// second add is sent; found not added, the room it was is told and the
// press adds its own room.
TEST_F(RoomSetTest, AnAddThatCouldNotBeSettledIsToldAndListedByTheNextPressWhereverItComes)
{
    // Where the next press happens decides what has survived: the same window, only the keeper in
    // the running program, or only what the keeper reloads after a restart.
    enum class Then { SameWindow, Reopened, Restarted };
    struct Case {
        const char* what;
        Then then;
        // Whether the store really took the add whose answer was lost. The window cannot see this
        // and has to find it out on the next press.
        bool landed;
        const char* next;  // the room the next press adds
        QStringList told;
        const char* roomType = "大床房";  // the next press's
    };
    const QString standing = QStringLiteral("上次未确认的保存已经核对：增加客房301 已经保存");
    const QString lost = QStringLiteral("上次未确认的保存已经核对：增加客房301 没有保存，请重新操作");
    // Rows that leave out the last field use 大床房. The last row expects no message: the lost add
    // was for the same room, so the new press simply does that work.
    const Case cases[] = {
        {"the same window", Then::SameWindow, true, "301", {standing}},
        {"the window opened again", Then::Reopened, true, "301", {standing}},
        {"the program started again", Then::Restarted, true, "301", {standing}},
        {"another room first, after a restart", Then::Restarted, true, "302", {standing}},
        // Another room under the same number is no retry: refused as a room that exists.
        {"the same number as another room, after a restart", Then::Restarted, true, "301",
         {standing, QStringLiteral("房间信息已经存在，请使用修改命令")}, "标准间"},
        {"not added, another room", Then::Reopened, false, "302", {lost}},
        {"not added, the same room again", Then::Restarted, false, "301", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigning in place keeps the object's address, so the pointer given to SetProtocol stays
        // good. The room types seeded in SetUp are lost with the old content, which does not
        // matter because the type is entered as text.
        store = FakeRvlStore();
        sink.calls.clear();
        // Each case starts with a new keeper; an add left unsettled by the case before could
        // otherwise be settled and reported in this one.
        NewTestKeeper();
        open();
        type(QStringLiteral("301"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("大床房"));
        // Both branches give the window the same time-out. Only the store differs: it holds room
        // 301 in the first and nothing in the second.
        if (c.landed)
            store.scriptReplyAfterServing(cmd::kReplaceRecord, kTimeOut);
        else
            store.scriptReply(cmd::kReplaceRecord, kTimeOut);
        // Reads fail only once the add has been sent. The earlier read, which finds the number
        // free, must still work, or the add would stop there and no write would be left in doubt.
        store.interceptor = [this](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if (r.command == cmd::kReadRecord && store.requestCount(cmd::kReplaceRecord) > 0)
                return kNoConnectionReply;
            return std::nullopt;
        };
        window->CmdAdd_Click();
        store.interceptor = nullptr;
        EXPECT_EQ(sink.messageTexts(), QStringList({kSaveUnconfirmedNoted}));
        EXPECT_EQ(sink.calls.value(0).title, kSaveUnconfirmedTitle);
        // The header alone: a room not known to be stored is not listed yet.
        EXPECT_EQ(grid().Rows(), 1);
        const QString added = stored(QStringLiteral("301"));
        EXPECT_EQ(added.contains(QStringLiteral("<客房类型>大床房</客房类型>")), c.landed);

        if (c.then != Then::SameWindow) {
            // The window goes before the keeper is restarted, as it would when the program ends,
            // and a new one opens on the restarted keeper.
            window.reset();
            if (c.then == Then::Restarted)
                RestartTestKeeper();
            open();
        }
        const QString next = QString::fromLatin1(c.next);
        type(next, QStringLiteral("3"), QStringLiteral("2"), QString::fromUtf8(c.roomType));
        sink.calls.clear();
        // Clears the count, so the add with the lost answer is not mistaken for one sent by the
        // next press.
        store.clearRequests();
        window->CmdAdd_Click();
        EXPECT_EQ(sink.messageTexts(), c.told);
        // Both lists are sorted because this check is about which rooms are listed, and once each,
        // not about the order in which they arrived.
        QStringList listed = Column(grid(), 1);
        listed.sort();
        // A landed 301 is expected along with the newly typed room. For landed with 302 that makes
        // 301 and 302; for not landed with 302 it is 302 alone.
        QStringList rooms;
        if (c.landed)
            rooms << QStringLiteral("301");
        if (!rooms.contains(next))
            rooms << next;
        rooms.sort();
        EXPECT_EQ(listed, rooms);
        // An add of the room found added is never sent again.
        EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), c.landed && next == QStringLiteral("301") ? 0 : 1);
        // Compared as a whole record, so the press that typed 301 as 标准间 must not have changed the
        // stored 大床房.
        if (c.landed)
            EXPECT_EQ(stored(QStringLiteral("301")), added);
        EXPECT_TRUE(store.record(kDb, kRoomItem, next).has_value());
    }
}

TEST_F(RoomSetTest, ModifyKeepsEveryTagItDoesNotSet)
{
    rooms({{QStringLiteral("301"), QStringLiteral("<房间号>301</房间号>\r\n<楼层号>3</楼层号>\r\n<床位数>2</床位数>\r\n"
                                                  "<房态>住人</房态>\r\n<住客数>1</住客数>\r\n<说明>旧</说明>")}});
    open();
    // Only the number and the remark are filled in. Floor and beds are left empty in the window
    // and must keep their stored values, as must the state and guest count, which have no box.
    window->Fjh()->setText(QStringLiteral("301"));
    window->Sm()->setText(QStringLiteral("新"));
    window->CmdModify_Click();
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_EQ(stored(QStringLiteral("301")),
              QStringLiteral("<房间号>301</房间号>\r\n<楼层号>3</楼层号>\r\n<床位数>2</床位数>\r\n"
                             "<房态>住人</房态>\r\n<住客数>1</住客数>\r\n<说明>新</说明>"));
    EXPECT_EQ(grid().TextMatrix(1, 7), QStringLiteral("新"));

    // Beds are stored as typed on modify.
    window->Cws()->setText(QStringLiteral("2.6"));
    // A modify does not round the beds: 2.6 stays 2.6, where an add turns 1.5 into 2.
    window->CmdModify_Click();
    EXPECT_EQ(RoomGridCell(QStringLiteral("说明"), stored(QStringLiteral("301"))), QStringLiteral("新"));
    EXPECT_TRUE(stored(QStringLiteral("301")).contains(QStringLiteral("<床位数>2.6</床位数>")));
}

// Add and modify are compare-and-sets over the record as the window read it:
// what another desk stored meanwhile stays.
TEST_F(RoomSetTest, WhatAnotherDeskStoredMeanwhileStays)
{
    // What the check-in desk stores in between: the state goes from 空房 to 住人 and a count of 2
    // guests appears, while the remark is still the old one.
    const QString checkedIn = QStringLiteral("<房间号>301</房间号>\r\n<楼层号>3</楼层号>\r\n<床位数>2</床位数>\r\n"
                                             "<房态>住人</房态>\r\n<住客数>2</住客数>\r\n<说明>旧</说明>");
    const QString added = QStringLiteral("<房间号>302</房间号>\r\n<楼层号>3</楼层号>\r\n<床位数>1</床位数>");
    rooms({{QStringLiteral("301"), QStringLiteral("<房间号>301</房间号>\r\n<楼层号>3</楼层号>\r\n<床位数>2</床位数>\r\n"
                                                  "<房态>空房</房态>\r\n<说明>旧</说明>")}});
    open();
    // Another desk writes the record the window is about to write.
    const auto meanwhile = [this](const QString& room, const QString& value) {
        // Writes the other desk's record straight into the store just before the window's own
        // replace is served, and then lets that replace go on. The window's view of the record is
        // out of date at that moment. The lambda is mutable because met lets the other desk write
        // once only, however often the window tries.
        store.interceptor = [this, room, value, met = false](const FakeRvlStore::Request& r) mutable
            -> std::optional<QString> {
            if (!met && r.command == cmd::kReplaceRecord && r.arg(tavo::protocol::arg::kKey) == room) {
                met = true;
                EXPECT_EQ(store.WriteRecord(kDb, kRoomItem, room, value), 0);
            }
            return std::nullopt;
        };
    };

    // A check-in counted the room's guests while the remark was being changed.
    window->Fjh()->setText(QStringLiteral("301"));
    window->Sm()->setText(QStringLiteral("新"));
    meanwhile(QStringLiteral("301"), checkedIn);
    window->CmdModify_Click();
    EXPECT_TRUE(sink.calls.isEmpty());
    // The expected record is the other desk's with just the remark exchanged, so the window must
    // have read again and put its single change on the newer record.
    EXPECT_EQ(stored(QStringLiteral("301")), QString(checkedIn).replace(QStringLiteral("旧"), QStringLiteral("新")));
    EXPECT_EQ(grid().TextMatrix(1, 7), QStringLiteral("新"));

    // Another desk added the same room after the window found it free.
    type(QStringLiteral("302"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("大床房"));
    // Here the conflict cannot be merged: the number was free when checked and is taken when
    // written, so the add is refused and the other desk's single bed stays.
    meanwhile(QStringLiteral("302"), added);
    window->CmdAdd_Click();
    store.interceptor = nullptr;
    EXPECT_EQ(sink.messageTexts(), QStringList({"房间信息已经存在，请使用修改命令"}));
    EXPECT_EQ(stored(QStringLiteral("302")), added);
    // Header and 301 only; the other desk's 302 is not listed as though this window had added it.
    EXPECT_EQ(grid().Rows(), 2);
}

TEST_F(RoomSetTest, ModifyOfAMissingRoomOrWithoutANumberWritesNothing)
{
    open();
    // With no number there is nothing to look up, so the press ends in a request to choose a
    // record. The unknown number 309 gets a different message telling the operator to add the room
    // first.
    window->CmdModify_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList({"请选择要修改的记录,再执行本功能！"}));
    sink.calls.clear();
    window->Fjh()->setText(QStringLiteral("309"));
    window->CmdModify_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList({"房间信息不存在，必须首先增加"}));
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), 0);
    EXPECT_TRUE(window->CmdModify()->isEnabled());
}

TEST_F(RoomSetTest, DeleteRemovesTheRowOnlyWhenTheRoomIsGone)
{
    rooms({{QStringLiteral("101"), QStringLiteral("<房间号>101</房间号>")},
           {QStringLiteral("102"), QStringLiteral("<房间号>102</房间号>")}});
    open();
    select(1);
    // Refused, and refused again on its second try: the room stands.
    store.scriptReply(cmd::kDeleteRecord, kNoConnectionReply, 2);
    window->cmdDel_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList({"确认要删除客房:101 的所有信息吗？", "信息删除失败！"}));
    EXPECT_EQ(Column(grid(), 1), QStringList({"101", "102"}));
    // The number is still in the box after the refusal and is emptied only once the room is really
    // deleted, so the operator can see which room is meant.
    EXPECT_EQ(window->Fjh()->text(), QStringLiteral("101"));
    EXPECT_TRUE(store.record(kDb, kRoomItem, QStringLiteral("101")).has_value());

    sink.calls.clear();
    window->cmdDel_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList({"确认要删除客房:101 的所有信息吗？", "客房信息删除成功！"}));
    EXPECT_EQ(Column(grid(), 1), QStringList({"102"}));
    EXPECT_EQ(Column(grid(), 0), QStringList({"1"}));  // column 0 keeps its numbers
    EXPECT_TRUE(window->Fjh()->text().isEmpty());
    EXPECT_FALSE(store.record(kDb, kRoomItem, QStringLiteral("101")).has_value());
}

// The deletion's reply lost after the room went, then the next request
// refused too (a cut of a few seconds): the room found gone is deleted, in
// the same click; one whose record cannot be read at all is told as not
// known, and the next click finds it gone and finishes without deleting
// again.
TEST_F(RoomSetTest, ADeletionWhoseAnswerNeverCameIsSettledByReadingTheRoom)
{
    // In both cases the store has deleted 101 and only the answer is lost. They differ in how many
    // of the following reads fail, and so in whether the click can find out the result.
    struct Case {
        const char* what;
        int readsRefused;  // settling reads refused after the lost reply
        QStringList told;
        QStringList listed;
    };
    // The number of reads the settling makes at most. Refusing that many leaves no read that could
    // show the room gone.
    const int reads = WriteSettleTiming().reads;
    const QList<Case> cases = {
        {"its settling read refused once", 1, {"确认要删除客房:101 的所有信息吗？", "客房信息删除成功！"}, {"102"}},
        {"the room cannot be read",
         reads,
         {"确认要删除客房:101 的所有信息吗？", kSaveUnconfirmedNoted},
         {"101", "102"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before has deleted 101, so the database is removed and filled again with both
        // rooms.
        store.removeDatabase(kDb);
        rooms({{QStringLiteral("101"), QStringLiteral("<房间号>101</房间号>")},
               {QStringLiteral("102"), QStringLiteral("<房间号>102</房间号>")}});
        open();
        select(1);
        sink.calls.clear();
        store.clearRequests();
        store.scriptReplyAfterServing(cmd::kDeleteRecord, kTimeoutReply);
        int refused = c.readsRefused;
        store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
            // The reads that follow the lost reply.
            if (r.command == cmd::kReadRecord && store.requestCount(cmd::kDeleteRecord) > 0 && refused > 0) {
                --refused;
                return kNoConnectionReply;
            }
            return std::nullopt;
        };
        window->cmdDel_Click();
        store.interceptor = nullptr;
        EXPECT_EQ(sink.messageTexts(), c.told);
        EXPECT_EQ(Column(grid(), 1), c.listed);
        EXPECT_FALSE(store.record(kDb, kRoomItem, QStringLiteral("101")).has_value());
        EXPECT_EQ(store.requestCount(cmd::kDeleteRecord), 1);

        // The operator's retry: the deletion is finished, never asked or
        // sent again.
        sink.calls.clear();
        select(1);
        // When the first click settled the deletion, row 1 is already 102 and another click would
        // delete that room. Only the case that still lists 101 is pressed again, and this time no
        // question comes first.
        if (grid().TextMatrix(1, 1) == QStringLiteral("101")) {
            window->cmdDel_Click();
            EXPECT_EQ(sink.messageTexts(), QStringList({"客房信息删除成功！"}));
        }
        EXPECT_EQ(Column(grid(), 1), QStringList({"102"}));
        // The count has run on since before the first click, so one means that the retry sent no
        // deletion of its own.
        EXPECT_EQ(store.requestCount(cmd::kDeleteRecord), 1);
    }
}

TEST_F(RoomSetTest, DeleteCancelledOrOnTheHeaderChangesNothing)
{
    rooms({{QStringLiteral("101"), QStringLiteral("<房间号>101</房间号>")}});
    open();
    // On the header row the click ends before the question is even asked, whereas the cancelled
    // one below does ask and then sends nothing.
    select(0);
    window->cmdDel_Click();
    EXPECT_TRUE(sink.calls.isEmpty());
    select(1);
    sink.answers = {MsgAnswer::Cancel};
    window->cmdDel_Click();
    EXPECT_EQ(store.requestCount(cmd::kDeleteRecord), 0);
    EXPECT_EQ(grid().Rows(), 2);
}

TEST_F(RoomSetTest, ARoomWithGuestsIsNotDeleted)
{
    // Two separate signs of a guest are tried. Room 101 has a guest count of 1 in its record; room
    // 102 counts 0, but its own stay database holds a guest. Either one must be enough to refuse,
    // before any question is asked.
    rooms({{QStringLiteral("101"), QStringLiteral("<房间号>101</房间号>\r\n<住客数>1</住客数>")},
           {QStringLiteral("102"), QStringLiteral("<房间号>102</房间号>\r\n<住客数>0</住客数>")}});
    store.putItem(QStringLiteral("kfxx\\102.rvl"), kRoomStayItem,
                  {{QStringLiteral("客人01"), QStringLiteral("<姓名>张三</姓名>")}});
    open();
    for (int r : {1, 2}) {
        sink.calls.clear();
        select(r);
        window->cmdDel_Click();
        const QString room = grid().TextMatrix(r, 1);
        ASSERT_EQ(sink.messageTexts(), QStringList({QStringLiteral("客房：") + room + QStringLiteral(" 还有住客，不能删除！")}));
        EXPECT_EQ(sink.calls.first().title, QStringLiteral("不能操作"));
    }
    EXPECT_EQ(store.requestCount(cmd::kDeleteRecord), 0);
    EXPECT_EQ(grid().Rows(), 3);
}

// The rooms or a room's stay that could not be read (a refused request, a
// lost reply) are told: the list is not taken for a hotel without rooms, nor
// the stay for a room without guests.
TEST_F(RoomSetTest, RoomsThatCouldNotBeReadAreToldNotListedAsNone)
{
    rooms({{QStringLiteral("101"), QStringLiteral("<房间号>101</房间号>")}});
    // A refused connection and a lost answer must look the same to the operator: one message and a
    // grid with only its header.
    for (const QString& reply : {QStringLiteral("<ERROR>无法连接服务器</ERROR>"), kTimeOut}) {
        sink.calls.clear();
        store.interceptor = [reply](const FakeRvlStore::Request& r) -> std::optional<QString> {
            // Only the read of the whole room list fails. Other reads, such as the room types, go
            // through, so the single expected message belongs to the list.
            if (r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kKey) == kRoomItem)
                return reply;
            return std::nullopt;
        };
        open();
        store.interceptor = nullptr;
        EXPECT_EQ(sink.messageTexts(), QStringList({"客房信息读取失败，房间没有列出，请重新打开！"}));
        EXPECT_EQ(sink.calls.value(0).title, QStringLiteral("错误"));
        EXPECT_EQ(grid().Rows(), 1);
    }
    sink.calls.clear();
    // The same rooms load without a message once the read is answered, so the failure left nothing
    // behind.
    open();
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_EQ(Column(grid(), 1), QStringList({"101"}));
}

TEST_F(RoomSetTest, ARoomWhoseStayCouldNotBeReadIsNotDeleted)
{
    // The count in the record says 0, so only the stay database could show the guest, and that is
    // the one read which fails below.
    rooms({{QStringLiteral("101"), QStringLiteral("<房间号>101</房间号>\r\n<住客数>0</住客数>")}});
    store.putItem(QStringLiteral("kfxx\\101.rvl"), kRoomStayItem,
                  {{QStringLiteral("客人01"), QStringLiteral("<姓名>张三</姓名>")}});
    open();
    select(1);
    store.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kDatabase) == QStringLiteral("kfxx\\101.rvl"))
            return QStringLiteral("<ERROR>无法连接服务器</ERROR>");
        return std::nullopt;
    };
    window->cmdDel_Click();
    store.interceptor = nullptr;
    // The only message is the failure: with the stay unknown, the question about deleting is not
    // put at all.
    EXPECT_EQ(sink.messageTexts(), QStringList({"客房入住信息读取失败，房间没有删除，请重试！"}));
    EXPECT_EQ(store.requestCount(cmd::kDeleteRecord), 0);
    EXPECT_EQ(Column(grid(), 1), QStringList({"101"}));
}

// Room numbers are keys and tag names: ERROR and SUCCESS are room numbers
// like any other, added, listed, changed and deleted.
TEST_F(RoomSetTest, RoomsNumberedLikeVerdictsAreSetUpLikeAnyOther)
{
    open();
    // Each record is stored under a tag named after its room, so room ERROR gives the list an
    // <ERROR> element like the one in a failed reply. The two must be told apart.
    for (const QString room : {"ERROR", "SUCCESS"}) {
        type(room, QStringLiteral("9"), QStringLiteral("2"), QStringLiteral("大床房"));
        window->CmdAdd_Click();
        EXPECT_EQ(tavo::GetTagValue(stored(room), "楼层号"), QStringLiteral("9")) << room.toStdString();
    }
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    // Opened again so that the list comes from a read in which these tags appear, and not from the
    // rows the adds put there.
    open();
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    EXPECT_EQ(Column(grid(), 1), QStringList({"ERROR", "SUCCESS"}));
    select(1);
    // The double click loads the row into the boxes, so the modify that follows sends floor 9 back
    // together with the new remark.
    window->KfxxQd_DblClick();
    window->Sm()->setText(QStringLiteral("海景"));
    window->CmdModify_Click();
    EXPECT_EQ(tavo::GetTagValue(stored("ERROR"), "说明"), QStringLiteral("海景"));
    EXPECT_EQ(tavo::GetTagValue(stored("ERROR"), "楼层号"), QStringLiteral("9"));
    select(2);
    window->cmdDel_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList({"确认要删除客房:SUCCESS 的所有信息吗？", "客房信息删除成功！"}));
    EXPECT_FALSE(store.record(kDb, kRoomItem, QStringLiteral("SUCCESS")).has_value());
    EXPECT_EQ(Column(grid(), 1), QStringList({"ERROR"}));
}

TEST_F(RoomSetTest, LoadkfQdSortsNumbersFirstAndCountsGuests)
{
    // Numbers come first by value and other names after them. Sorted as text, 105 would stand
    // before 12 and 12 before 8.
    rooms({{QStringLiteral("B2"), QStringLiteral("<房间号>B2</房间号>")},
           {QStringLiteral("105"), QStringLiteral("<房间号>105</房间号>\r\n<住客数>2</住客数>")},
           {QStringLiteral("8"), QStringLiteral("<房间号>8</房间号>")},
           {QStringLiteral("12"), QStringLiteral("<房间号>12</房间号>")}});
    FlexGrid board;
    // This board has other columns than the set-up window. The header texts decide what is filled
    // in, so the guest count lands in column 2, with 0 for a record that has no such tag.
    FillGrid(board, {{"序号", "房间号", "住客数"}});
    LoadkfQd(store, board);
    EXPECT_EQ(Column(board, 1), QStringList({"8", "12", "105", "B2"}));
    EXPECT_EQ(Column(board, 0), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(Column(board, 2), QStringList({"0", "0", "2", "0"}));
}

TEST_F(RoomSetTest, UpdateKfGridReplacesOrAppends)
{
    FlexGrid board;
    FillGrid(board, {{"序号", "房间号", "床位数"}, {"7", "101", "1"}});
    // The row found by its room number keeps its serial 7, while the unknown room 102 is appended
    // with its row number, 2. A tag the record lacks leaves an empty cell.
    UpdateKfGrid(board, QStringLiteral("101"), QStringLiteral("<房间号>101</房间号>\r\n<床位数>2.5</床位数>"));
    UpdateKfGrid(board, QStringLiteral("102"), QStringLiteral("<房间号>102</房间号>"));
    EXPECT_EQ(Column(board, 0), QStringList({"7", "2"}));
    EXPECT_EQ(Column(board, 2), QStringList({"2.5", ""}));
}

TEST_F(RoomSetTest, HeaderClicksSortAndRenumberButNotOnTheSerial)
{
    rooms({{QStringLiteral("101"), QStringLiteral("<房间号>101</房间号>\r\n<楼层号>2</楼层号>")},
           {QStringLiteral("201"), QStringLiteral("<房间号>201</房间号>\r\n<楼层号>1</楼层号>")}});
    open();
    window->show();
    // The last sort is remembered outside the window, so it is cleared here; an earlier test's
    // sort could otherwise decide the direction of this one.
    LastGridSort() = {};
    // Column 0 only numbers the rows, so a click on it changes nothing. The click on the floor
    // column puts 201 (floor 1) ahead of 101 (floor 2) and numbers the rows 1 and 2 again.
    ClickHeader(grid(), 0);
    EXPECT_EQ(Column(grid(), 1), QStringList({"101", "201"}));
    ClickHeader(grid(), 2);
    EXPECT_EQ(Column(grid(), 1), QStringList({"201", "101"}));
    EXPECT_EQ(Column(grid(), 0), QStringList({"1", "2"}));
}

// A photo whose upload answer was lost is read back: one the server holds
// is named in the room's record, as if the answer had come.
TEST_F(RoomSetTest, APhotoThatLandedWithItsUploadAnswerLostIsNamedInTheRoom)
{
    open();
    window->show();
    type(QStringLiteral("301"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("大床房"));
    window->Zp()->setText(picture(QStringLiteral("room.jpg"), QSize(40, 20)));
    // The upload is carried out and its answer lost, for two requests in a row, so a simple repeat
    // does not help and the photo has to be found by reading the server.
    store.scriptReplyAfterServing(cmd::kUpload, kTimeoutReply, 2);
    window->CmdAdd_Click();

    EXPECT_TRUE(store.file(QStringLiteral("kfzp\\301_room.jpg")).has_value());
    EXPECT_EQ(RoomGridCell(QStringLiteral("照片"), stored(QStringLiteral("301"))), QStringLiteral("301_room.jpg"));
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(RoomSetTest, PhotosAreStoredPerRoomAndShownPerRow)
{
    open();
    window->show();
    const QString first = picture(QStringLiteral("room.jpg"), QSize(40, 20));
    type(QStringLiteral("301"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("大床房"));
    window->Zp()->setText(first);
    window->CmdAdd_Click();
    // A second room.jpg in another folder. The two are stored under different names only because
    // the room number is put in front: 301_room.jpg and 302_room.jpg.
    const QString second = QDir(dir.path()).filePath(QStringLiteral("other/room.jpg"));
    QDir().mkpath(QFileInfo(second).absolutePath());
    QImage(QSize(20, 40), QImage::Format_RGB32).save(second, "JPG");
    type(QStringLiteral("302"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("大床房"));
    window->Zp()->setText(second);
    window->CmdAdd_Click();

    EXPECT_EQ(store.fileNames().size(), 2);
    EXPECT_TRUE(store.file(QStringLiteral("kfzp\\301_room.jpg")).has_value());
    EXPECT_TRUE(store.file(QStringLiteral("kfzp\\302_room.jpg")).has_value());
    EXPECT_EQ(RoomGridCell(QStringLiteral("照片"), stored(QStringLiteral("302"))), QStringLiteral("302_room.jpg"));

    select(1);
    window->KfxxQd_DblClick();
    EXPECT_EQ(window->ImgZp()->pixmap().size(), QSize(40, 20));
    // After loading, the box holds the stored name and not a path on this machine. The modify
    // below must recognise that and not try to upload it as a new file.
    EXPECT_EQ(window->Zp()->text(), QStringLiteral("301_room.jpg"));
    // A loaded row modified uploads nothing and keeps its photo.
    store.clearRequests();
    window->CmdModify_Click();
    EXPECT_EQ(store.requestCount(cmd::kUpload), 0);
    EXPECT_TRUE(stored(QStringLiteral("301")).contains(QStringLiteral("<照片>301_room.jpg</照片>")));
    select(2);
    window->KfxxQd_DblClick();
    EXPECT_EQ(window->ImgZp()->pixmap().size(), QSize(20, 40));
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(RoomSetTest, APhotoNameThatIsNotBareIsNotFetchedButTheRowLoads)
{
    rooms({{QStringLiteral("301"), QStringLiteral("<房间号>301</房间号>\r\n<楼层号>3</楼层号>\r\n<照片>..\\x.jpg</照片>")}});
    // The file is there to be had, so the missing picture and the zero downloads show that the
    // name itself was refused because of its folder part. The rest of the row still loads.
    store.putFile(QStringLiteral("x.jpg"), QByteArray("not fetched"));
    open();
    select(1);
    window->KfxxQd_DblClick();
    EXPECT_EQ(sink.messageTexts(), QStringList({"照片文件读取失败，若需要查看，请再次点击本行！"}));
    EXPECT_EQ(store.requestCount(cmd::kDownload), 0);
    EXPECT_EQ(window->Fjh()->text(), QStringLiteral("301"));
    EXPECT_EQ(window->Lch()->text(), QStringLiteral("3"));
    EXPECT_EQ(window->Zp()->text(), QStringLiteral("..\\x.jpg"));
}

TEST_F(RoomSetTest, ChoosingAPhotoShowsItAndACancelChangesNothing)
{
    open();
    window->show();
    window->Zp()->setText(QStringLiteral("kept"));
    window->FindPic_Click();  // cancelled
    EXPECT_EQ(window->Zp()->text(), QStringLiteral("kept"));
    const QString file = picture(QStringLiteral("a.jpg"), QSize(30, 30));
    // Each press takes the next queued choice: first a file that exists, then a path with nothing
    // behind it, which must bring the message.
    sink.files = {file, QDir(dir.path()).filePath(QStringLiteral("none.jpg"))};
    window->FindPic_Click();
    EXPECT_EQ(window->Zp()->text(), file);
    EXPECT_EQ(window->ImgZp()->pixmap().size(), QSize(30, 30));
    window->FindPic_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList({"照片文件不存在？"}));
}

TEST_F(RoomSetTest, ExportWritesFixedWidthFields)
{
    rooms({{QStringLiteral("101"), QStringLiteral("<房间号>101</房间号>\r\n<客房类型>标准A</客房类型>\r\n"
                                                  "<床位数>2</床位数>\r\n<电话号码>8888</电话号码>")}});
    open();
    // Fixes two column widths, because the export pads every field according to the width of its
    // grid column.
    grid().SetColWidth(3, 1351);
    grid().SetColWidth(4, 1451);
    const QString target = QDir(dir.path()).filePath(QStringLiteral("rooms.txt"));
    sink.inputs = {target};
    window->CmdFile_Click();
    const auto inputs = sink.of(RecordingMessageSink::Kind::Input);
    ASSERT_EQ(inputs.size(), 1);
    EXPECT_EQ(inputs.first().text, QStringLiteral("本查询结果的存放文件名："));
    EXPECT_EQ(inputs.first().title, QStringLiteral("保存文件提示"));
    // The suggested name ends in the clock's date as two-digit year, month and day: 2026-03-09
    // gives 260309.
    EXPECT_EQ(QFileInfo(inputs.first().extra).fileName(), QStringLiteral("客房基本情况清单260309.txt"));
    EXPECT_EQ(QFileInfo(inputs.first().extra).absolutePath(), QDir(AppPaths::exportDir()).absolutePath());
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    const QStringList lines = tavo::DecodeGbk(bytes).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 2);
    const QString row = lines.at(1);
    const qsizetype at = row.indexOf(QStringLiteral("标准A"));
    ASSERT_GE(at, 0);
    // 16 display columns for 1351 twips ("标准A" takes 5), 18 for 1451.
    EXPECT_EQ(row.mid(at, 3 + 11 + 1 + 17 + 4),
              QStringLiteral("标准A") + QString(11, QLatin1Char(' ')) + QStringLiteral("2") + QString(17, QLatin1Char(' ')) +
                  QStringLiteral("8888"));
}

TEST_F(RoomSetTest, AFailedExportIsReported)
{
    rooms({{QStringLiteral("101"), QStringLiteral("<房间号>101</房间号>")}});
    open();
    // The folder does not exist, so the file cannot be created and the failure has to reach the
    // operator.
    sink.inputs = {QDir(dir.path()).filePath(QStringLiteral("missing/folder/rooms.txt"))};
    window->CmdFile_Click();
    ASSERT_EQ(sink.messageTexts(), QStringList({"文件无法生成!"}));
    EXPECT_EQ(sink.of(RecordingMessageSink::Kind::Message).first().title, QStringLiteral("错误"));
}

TEST_F(RoomSetTest, PrintHandsEveryCellToTheResultGrid)
{
    rooms({{QStringLiteral("101"), QStringLiteral("<房间号>101</房间号>")}});
    open();
    QStringList copied;
    QString caption;
    // The print click waits while the result grid is open, so the timer looks at the grid from
    // inside that wait and hides it, which lets the click return.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // Only the modal show waits for the operator.
        if (CmnGrd::Loaded() && CmnGrd::Instance().isVisible() && CmnGrd::Instance().isModal()) {
            copied = Column(*CmnGrd::Instance().Grd(), 1, 0);
            caption = CmnGrd::Instance().windowTitle();
            EXPECT_EQ(CmnGrd::Instance().ViewOnly(), 1);
            CmnGrd::Instance().hide();
        }
    });
    closer.start(20);
    window->LbPrint_Click();
    closer.stop();
    EXPECT_EQ(copied, QStringList({"房间号", "101"}));
    EXPECT_EQ(caption, QStringLiteral("客房基本情况定义清单"));
    // The log gets a single record for printing, under the window's own content text.
    EXPECT_EQ(login.log(), QList<MemoryLoginState::LogRecord>({{RoomSet::kLogContent, QStringLiteral("打印清单")}}));
}

TEST_F(RoomSetTest, CaptionsLogBeforeTheirHandlersExceptAdd)
{
    open();
    // The add's caption runs its handler but leaves no record of its own, so the log below begins
    // with the modify. Nothing is told for the deletion because the empty grid has no room to
    // delete.
    window->LbAdd_Click();
    window->LbModify_Click();
    window->LbDel_Click();
    EXPECT_EQ(login.log(), QList<MemoryLoginState::LogRecord>({{RoomSet::kLogContent, QStringLiteral("修改房间参数")},
                                                               {RoomSet::kLogContent, QStringLiteral("删除房间")}}));
    // The add's and the modify's checks ran.
    EXPECT_EQ(sink.messageTexts(), QStringList({"房间号错误，必须输入！", "请选择要修改的记录,再执行本功能！"}));
    login.clearLog();
    // The caption follows its button: while the button is disabled, a click on the caption neither
    // logs nor runs the handler.
    window->CmdModify()->setEnabled(false);
    window->LbModify_Click();
    EXPECT_TRUE(login.log().isEmpty());
}

TEST_F(RoomSetTest, ClosingIsRefusedWhileBusy)
{
    open();
    window->show();
    // Starts as true so that the test fails if the hook is never called. The hook tries to close
    // the window in the middle of loading, when it is busy; the same close succeeds once loading
    // is over.
    bool closed = true;
    store.onYield = [&] { closed = window->close(); };
    window->Form_Load();
    store.onYield = nullptr;
    EXPECT_FALSE(closed);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->close());
}

TEST_F(RoomSetTest, TheMenusRoomButtonOpensTheWindow)
{
    WindowRegistry registry;
    RegisterFrontdesk(registry);
    const MenuFunction* button = MenuCatalogue::FindByLabel(QStringLiteral("客房参数"));
    // Fatal because the target is read through the pointer on the next line.
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(registry.has(button->target));
    QWidget* opened = registry.load(button->target, nullptr);
    ASSERT_NE(opened, nullptr);
    EXPECT_NE(qobject_cast<RoomSet*>(opened), nullptr);
    // Loaded without a parent, so no other widget deletes the window and the test has to.
    delete opened;
}

}  // namespace
