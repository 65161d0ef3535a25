// The room set-up window against the in-process server: what lands in the
// room database file and in the file store.
#include "tests/client/frontdesk/ui/FrontdeskServerTest.h"

#include "client/core/AppPaths.h"
#include "client/core/ProtocolApi.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/ui/RoomSet.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/WireCodec.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/RecordingMessageSink.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <memory>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::RecordingMessageSink;

namespace {

// The client's procedures, with the room reads answered by a time-out while
// armed.
class TimingOutReads final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    // Off at first, so a test can store rooms normally and arm the time-out afterwards.
    bool armed = false;

    // Only reads of the room item are cut off. Other procedures still reach the server, so a write
    // sent after the failed read would show up in the room file.
    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        if (armed && i == kRoomItem)
            return Unanswered(QStringLiteral("<ERROR>命令响应超时</ERROR>"));
        return ForwardingProtocolApi::ReadRecord(d, i, k);
    }
};

// Runs the window on the wrapped procedures in api, while the tests prepare and check records
// through client.api. The second path is not touched by the armed time-out.
class RoomSetE2ETest : public FrontdeskServerTest {
protected:
    void SetUp() override
    {
        FrontdeskServerTest::SetUp();
        // A fatal assertion in the base set-up only leaves that function, so it has to be asked
        // for here before a window is built on a server that may not be running.
        if (HasFatalFailure())
            return;
        window = std::make_unique<RoomSet>(api, login);
        window->show();
    }
    void TearDown() override
    {
        // The window uses the server's connection, so it goes before the base class takes the
        // server down.
        window.reset();
        FrontdeskServerTest::TearDown();
    }
    QByteArray roomFile() const
    {
        // Reads the file afresh on each call. A file that cannot be opened gives empty bytes, so a
        // test comparing two states needs a room in the file first.
        QFile file(server.path(QStringLiteral("kfxx/Kfjbxx.Rvl")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Every box is set on each call, and leaving out the photo empties its box, so a picture from
    // an earlier add is not carried along. The beds go in as 1.5 and are expected in the file as
    // 2.
    void add(const QString& room, const QString& photo = {})
    {
        window->Fjh()->setText(room);
        window->Lch()->setText(QStringLiteral("3"));
        window->Cws()->setText(QStringLiteral("1.5"));
        window->Fjlx()->setEditText(QStringLiteral("大床房"));
        window->Zp()->setText(photo);
        window->CmdAdd_Click();
    }
    QString picture(const QString& folder, QSize size)
    {
        // The file name is room.jpg in each folder, so two pictures can clash by name while their
        // sizes tell them apart. The folder is created first because saving an image does not
        // create it.
        const QString path = QDir(root.path()).filePath(folder + QStringLiteral("/room.jpg"));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        EXPECT_TRUE(image.save(path, "JPG"));
        return path;
    }

    TimingOutReads api{client.api};
    MemoryLoginState login;
    RecordingMessageSink sink;
    std::unique_ptr<RoomSet> window;
};

TEST_F(RoomSetE2ETest, AddWritesTheRoomOnceAndOnlyOnce)
{
    add(QStringLiteral(" 301 "));
    ASSERT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(QLatin1Char(',')).toStdString();
    const QByteArray first = roomFile();
    const QString text = tavo::DecodeGbk(first);
    const qsizetype item = text.indexOf(QStringLiteral("<客房基本信息>"));
    const qsizetype key = text.indexOf(QStringLiteral("<301>"));
    ASSERT_GE(item, 0);
    ASSERT_GT(key, item);
    // Each tag must start after the one before it, which pins the order of room number, floor,
    // beds and type. Starting from the key and ending before </301> keeps all of them inside this
    // room's record.
    qsizetype last = key;
    for (const QString& tag : {QStringLiteral("<房间号>301</房间号>"), QStringLiteral("<楼层号>3</楼层号>"),
                               QStringLiteral("<床位数>2</床位数>"), QStringLiteral("<客房类型>大床房</客房类型>")}) {
        const qsizetype at = text.indexOf(tag);
        EXPECT_GT(at, last) << tag.toStdString();
        last = at;
    }
    EXPECT_LT(last, text.indexOf(QStringLiteral("</301>")));

    // The second add must be refused with the file unchanged byte for byte, so not even a rewrite
    // with equal values would be hidden by decoding.
    add(QStringLiteral("301"));
    EXPECT_EQ(sink.messageTexts(), QStringList({"房间信息已经存在，请使用修改命令"}));
    EXPECT_EQ(roomFile(), first);
}

// Room 301 exists and 302 does not, yet both adds get the same failure message. A read without an
// answer may be taken neither for a free number nor for an existing room.
TEST_F(RoomSetE2ETest, AReadThatTimesOutWritesNothing)
{
    add(QStringLiteral("301"));
    const QByteArray first = roomFile();
    api.armed = true;
    add(QStringLiteral("301"));
    add(QStringLiteral("302"));
    EXPECT_EQ(sink.messageTexts(),
              QStringList({"房间信息保存失败，可能需要重新登录数据库！", "房间信息保存失败，可能需要重新登录数据库！"}));
    EXPECT_EQ(roomFile(), first);
}

// Both pictures are called room.jpg. The room number put in front of the stored name keeps the
// second upload from replacing the first.
TEST_F(RoomSetE2ETest, EachRoomKeepsItsOwnPhoto)
{
    add(QStringLiteral("301"), picture(QStringLiteral("a"), QSize(40, 20)));
    add(QStringLiteral("302"), picture(QStringLiteral("b"), QSize(20, 40)));
    ASSERT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(QFileInfo::exists(server.path(QStringLiteral("kfzp/301_room.jpg"))));
    EXPECT_TRUE(QFileInfo::exists(server.path(QStringLiteral("kfzp/302_room.jpg"))));

    FlexGrid& grid = *window->KfxxQd();
    // The sizes are each other's transpose, 40 by 20 and 20 by 40, so a swapped or stale picture
    // fails the comparison.
    for (const auto& [row, size] : {std::pair{1, QSize(40, 20)}, std::pair{2, QSize(20, 40)}}) {
        grid.SetRow(row);
        grid.SetCol(1);
        window->KfxxQd_DblClick();
        EXPECT_EQ(window->ImgZp()->pixmap().size(), size) << row;
    }
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(RoomSetE2ETest, ModifyKeepsTheFrontDesksTags)
{
    add(QStringLiteral("301"));
    // Adds a guest count and a room state behind the window's back, two tags it has no box for.
    // The modify below must carry them through.
    ASSERT_EQ(SetKfjbxx(client.api, QStringLiteral("301"),
                        GetKfjbxx(client.api, QStringLiteral("301")) + QStringLiteral("\r\n<住客数>1</住客数>")),
              0);
    ASSERT_EQ(SetKfft(client.api, QStringLiteral("301"), QStringLiteral("住人")), 0);
    window->Fjh()->setText(QStringLiteral("301"));
    // Emptied boxes must leave the stored floor, beds and type alone; only the remark has a new
    // value.
    window->Lch()->clear();
    window->Cws()->clear();
    window->Fjlx()->setEditText(QString());
    window->Sm()->setText(QStringLiteral("朝南"));
    window->CmdModify_Click();
    const QString record = GetKfjbxx(client.api, QStringLiteral("301"));
    for (const QString& tag : {QStringLiteral("<楼层号>3</楼层号>"), QStringLiteral("<床位数>2</床位数>"),
                               QStringLiteral("<客房类型>大床房</客房类型>"), QStringLiteral("<住客数>1</住客数>"),
                               QStringLiteral("<房态>住人</房态>"), QStringLiteral("<说明>朝南</说明>")})
        EXPECT_TRUE(record.contains(tag)) << tag.toStdString();

    // A room with a guest stays.
    window->KfxxQd()->SetRow(1);
    window->cmdDel_Click();
    EXPECT_EQ(sink.messageTexts().last(), QStringLiteral("客房：301 还有住客，不能删除！"));
    EXPECT_FALSE(GetKfjbxx(client.api, QStringLiteral("301")).isEmpty());
}

// The clerk types each box and clicks 增加. A room number that would make the
// record's tags a reply's frame mark ("<CmdID:005>") is refused with the
// window's message, nothing written; a number with ":" that forms no mark is
// a room like any other.
TEST_F(RoomSetE2ETest, ARoomNumberedLikeAReplysFrameIsRefusedAsTyped)
{
    add(QStringLiteral("301"));
    ASSERT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(QLatin1Char(',')).toStdString();
    const QByteArray before = roomFile();
    // Works through focus, keys and a real click where add() sets the texts directly. An ASSERT
    // inside leaves only this lambda, so the caller goes on to its own checks.
    const auto typeAndAdd = [&](const QString& room) {
        for (const auto& [box, text] : {std::pair<QWidget*, QString>{window->Fjh(), room},
                                        {window->Lch(), QStringLiteral("5")},
                                        {window->Cws(), QStringLiteral("2")},
                                        {window->Fjlx(), QStringLiteral("大床房")}}) {
            ASSERT_TRUE(FocusOn(box));
            PressKey(Qt::Key_A, QStringLiteral("a"), Qt::ControlModifier);  // select what the box holds
            TypeText(text);
        }
        // Makes sure the box took every typed character, colon included, so that the refusal comes
        // from the add's check and not from a filtered box.
        ASSERT_EQ(window->Fjh()->text(), room);
        ClickAt(window->CmdAdd(), window->CmdAdd()->rect().center());
    };

    typeAndAdd(QStringLiteral("CmdID:005"));
    EXPECT_EQ(sink.messageTexts(), QStringList({"房间号不能含有空格或<>/字符！"}));
    EXPECT_EQ(roomFile(), before);
    EXPECT_EQ(Column(*window->KfxxQd(), 1), QStringList({"301"}));

    sink.calls.clear();
    typeAndAdd(QStringLiteral("A:5"));
    // The colon alone is no reason for refusal: A:5 is stored and listed after 301.
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(GetKfjbxx(client.api, QStringLiteral("A:5")).contains(QStringLiteral("<楼层号>5</楼层号>")));
    EXPECT_EQ(Column(*window->KfxxQd(), 1), QStringList({"301", "A:5"}));
}

// Setting a state on an unknown room must fail with a nonzero result and must not create a record
// that holds nothing but the state.
TEST_F(RoomSetE2ETest, SetKfftOnAMissingRoomWritesNothing)
{
    EXPECT_NE(SetKfft(client.api, QStringLiteral("999"), QStringLiteral("脏房")), 0);
    EXPECT_FALSE(tavo::DecodeGbk(roomFile()).contains(QStringLiteral("999")));
}

}  // namespace
