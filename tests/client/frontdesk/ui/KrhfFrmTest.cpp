// The room change window over the in-memory store: its two room lists,
// choosing the rooms, the re-confirmation in the registration form, the
// commit from the window and the room-change notice read back from the
// print buffer.
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/ui/Fjxxfrm.h"
#include "client/frontdesk/ui/KrhfFrm.h"
#include "client/frontdesk/ui/RoomChangeNotice.h"
#include "client/frontdesk/ui/RzdjFrm.h"
#include "client/print/PrtEngine.h"
#include "client/print/PrtMeasure.h"
#include "client/print/PrtPageSink.h"
#include "client/print/PrtPrev.h"
#include "client/print/PrtSet.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/WireCodec.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/RecordingFolioRegister.h"
#include "tests/support/RecordingMessageSink.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace hostra;
using namespace hostra::test;
using tavo::ClientTag::SetTagValue;
namespace cmd = tavo::protocol::cmd;
namespace arg = tavo::protocol::arg;

namespace {

const QString kRoomDb = QStringLiteral("kfxx\\Kfjbxx.Rvl");
const QString kCategories = QStringLiteral("Tavo\\Flmcxx.Rvl");
const QString kNoticeDb = QStringLiteral("dygs\\Krhftzd.Rvl");

// An empty status leaves out the 房态 tag and a null guest count leaves out 住客数, so a record without
// the tag can be told from one with a value of "0". The floor is fixed at 5 whatever the room
// number.
QString Room(const char* number, int beds, const char* guests, const char* status, const char* type = "大床房")
{
    QString record = QStringLiteral("<房间号>%1</房间号><客房类型>%2</客房类型><床位数>%3</床位数><楼层号>5</楼层号>")
                         .arg(QString::fromUtf8(number), QString::fromUtf8(type))
                         .arg(beds);
    if (*status)
        record += QStringLiteral("<房态>%1</房态>").arg(QString::fromUtf8(status));
    if (guests)
        record += QStringLiteral("<住客数>%1</住客数>").arg(QString::fromUtf8(guests));
    return record;
}

// The extra fields are set after the standard ones. The notice tests use them to add a 职务, which
// the standard block does not have.
QString Guest(const char* name, const char* room, int bed, const QList<QPair<QString, QString>>& more = {})
{
    QList<QPair<QString, QString>> fields{{"房间号", QString::fromUtf8(room)},
                                          {"客人姓名", QString::fromUtf8(name)},
                                          {"结账号", "241001090000"},
                                          {"床位", QString::number(bed)},
                                          {"证件种类", "护照"},
                                          {"证件号码", "E123"},
                                          {"房态", "入住"},
                                          {"客房类型", "大床房"},
                                          {"确认房价", "288.00"}};
    fields += more;
    QString block;
    for (const auto& f : fields)
        block = SetTagValue(block, f.first, f.second);
    return block;
}

// Record names count from 01 with two digits, so {"噪音", "空调故障"} gives 记录01 and 记录02 in that order.
// The order matters, because the window preselects the first status after use.
QList<QPair<QString, QString>> Entries(const QStringList& contents)
{
    QList<QPair<QString, QString>> entries;
    for (int i = 0; i < contents.size(); ++i)
        entries.append({QStringLiteral("记录%1").arg(i + 1, 2, 10, QLatin1Char('0')),
                        QStringLiteral("<内容>%1</内容>").arg(contents.at(i))});
    return entries;
}

// A text of the print buffer and its top, in twips from the paper's corner.
struct Printed {
    QString text;
    float top;
};
// Walks through the print buffer, where a marker line is followed by its value. "#y" sets the
// current top and "#txt" takes the text at that top, so the lines #y, 300, #txt, 甲 give 甲 at 300.
// A top stays in force until the next "#y".
QList<Printed> PrintedTexts()
{
    QFile f(PrtBufferPath());
    // Not fatal, because a function that returns a value cannot use ASSERT. A file that is not
    // there yields an empty list, and the position checks then fail on their counts.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = tavo::DecodeGbk(f.readAll()).split(QStringLiteral("\r\n"));
    QList<Printed> texts;
    float top = 0;
    // Stops one line before the end, so that a marker on the last line does not read past the
    // list.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] == QStringLiteral("#y"))
            top = lines[i + 1].toFloat();
        else if (lines[i] == QStringLiteral("#txt"))
            texts.append({lines[i + 1], top});
    }
    return texts;
}

// Compares whole texts and keeps the order of the buffer, so a name printed in two cells of one
// line gives the same top twice.
QList<float> TopsOf(const QList<Printed>& texts, const QString& text)
{
    QList<float> tops;
    for (const Printed& p : texts)
        if (p.text == text)
            tops << p.top;
    return tops;
}

// The text is printed once at each of the tops, in that order.
void ExpectTops(const QList<Printed>& texts, const char* text, const QList<float>& expected)
{
    const QList<float> tops = TopsOf(texts, QString::fromUtf8(text));
    // Fatal, because the loop below indexes both lists by the size of one. An empty expected list
    // states that the text is not printed at all.
    ASSERT_EQ(tops.size(), expected.size()) << text;
    // The tops were written as text and are computed in float, so a twentieth of a twip is allowed
    // for rounding.
    for (qsizetype i = 0; i < tops.size(); ++i)
        EXPECT_NEAR(tops[i], expected[i], 0.05) << text << " #" << i;
}

// Runs the window against a store in memory with a fixed clock and recorders for messages, log and
// folios. A test changes categories or sets an interceptor first if loading is to see it, then
// calls open(), choose() and the window's click handlers.
class KrhfFrmTest : public ::testing::Test {
protected:
    // Parameters, folio register and clock are process-wide pointers that are set to members of
    // this fixture, so TearDown has to take them back.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        AppPaths::setRootForTests(root.path());
        SetParaTexts(&paras);
        SetFolioRegister(&folios);
        SetClock(&clock);
        PrtEngine() = PrtEngineState{};
        // The test must not depend on the printers of the machine it runs on, so the answer is
        // fixed to none until TearDown lifts the override.
        SetPrtPrinterInstalledForTests(false);
        categories({"入住", "包房"});
        store.putItem(kCategories, QStringLiteral("可售房态"), Entries({"空房", "散客"}));
        store.putItem(kCategories, QStringLiteral("换房原因"), Entries({"噪音", "空调故障"}));
        store.putItem(kCategories, QStringLiteral("使用后房态"), Entries({"待清扫", "空房"}));
        // Only 大床房 has a price. Room 10 is a 套房, so its price column has to stay empty.
        store.putItem(kCategories, QStringLiteral("客房类型"), {{"记录01", "<内容>大床房</内容>\r\n<房价>288</房价>"}});
        // Four rooms probe the edges of the lists: 413 has zero guests, 414 has the status 包,
        // which is just a part of 包房, 415 has no guest count and 519 has no status. 10 is stored
        // before 9 to show that the lists sort by number.
        store.putItem(kRoomDb, kRoomItem,
                      {{"412", Room("412", 2, "2", "入住")},
                       {"413", Room("413", 2, "0", "入住")},
                       {"414", Room("414", 2, "2", "包")},
                       {"415", Room("415", 2, nullptr, "入住")},
                       {"10", Room("10", 1, "1", "包房", "套房")},
                       {"9", Room("9", 1, "1", "包房")},
                       {"518", Room("518", 2, nullptr, "空房")},
                       {"519", Room("519", 2, nullptr, "")},
                       {"520", Room("520", 4, "2", "散客")}});
        store.putItem(RoomStayDatabase("412"), kRoomStayItem, {});
        // Written as a real request and not with putItem, so it counts as one kSetRecord. The test
        // of equal rooms relies on that number.
        ASSERT_EQ(store.WriteRecord(RoomStayDatabase("412"), QString(), kRoomStayItem,
                                    SetTagValue(SetTagValue(QString(), "客人01", Guest("甲", "412", 1)), "客人02",
                                                Guest("乙", "412", 2))),
                  0);
    }
    // The window and the forms go first, while the clock, the folio register and the parameters
    // they may use are still set. The pointers are cleared afterwards, since the members behind
    // them die with the fixture.
    void TearDown() override
    {
        window.reset();
        if (RzdjFrm::Loaded())
            delete &RzdjFrm::Instance();
        if (Fjxxfrm::Loaded())
            Fjxxfrm::RequestUnload();
        PrtPrev::unload();
        PrtSet::unload();
        // Deletions that the unloading has queued need an event loop, and none runs here, so they
        // are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetPrtPrinterInstalledForTests(std::nullopt);
        SetClock(nullptr);
        SetFolioRegister(nullptr);
        SetParaTexts(nullptr);
        AppPaths::clearRunTempDir();
        AppPaths::setRootForTests(QString());
    }
    // Replaces the list of statuses that count as occupied. On a later call the old block is first
    // cut out of the database text, from its opening tag to the end of its closing tag, and the
    // other categories stay as they are.
    void categories(const QStringList& occupied)
    {
        if (store.hasDatabase(kCategories)) {
            const QString text = store.databaseText(kCategories);
            const int start = text.indexOf(QStringLiteral("<入住房态>"));
            const QString end = QStringLiteral("</入住房态>");
            store.setDatabase(kCategories, text.left(start) + text.mid(text.indexOf(end) + end.size()));
        }
        store.putItem(kCategories, QStringLiteral("入住房态"), Entries(occupied));
    }
    // The constructor reads the categories and rooms, so whatever a test wants the lists to show
    // has to be in the store before this call.
    void open() { window = std::make_unique<KrhfFrm>(store, login); }
    // Chooses the rooms by their rows and types the reason.
    void choose(const char* oldRoom, const char* newRoom, const char* reason = "噪音")
    {
        // Searches column 0 below the header row. A room that is not listed is reported as a
        // failure, and the header row is returned so that the helper can still finish.
        const auto rowOf = [](const FlexGrid& grid, const char* room) {
            for (int r = 1; r < grid.Rows(); ++r)
                if (grid.TextMatrix(r, 0) == QString::fromUtf8(room))
                    return r;
            ADD_FAILURE() << room << " is not listed";
            return 0;
        };
        window->KrfjQd()->SetRow(rowOf(*window->KrfjQd(), oldRoom));
        // The double click acts on the current row, so the row has to be set first.
        window->KrfjQd_DblClick();
        window->Kxkfqd()->SetRow(rowOf(*window->Kxkfqd(), newRoom));
        window->Kxkfqd_DblClick();
        // The reason is typed before the test re-confirms, because editing it later discards the
        // re-confirmation.
        window->Hfyy()->setEditText(QString::fromUtf8(reason));
    }
    // Gives the re-confirmed guests as the form holds them for the room change. It is empty while
    // the form is not loaded, so tests may call it at any point.
    QString registration() const
    {
        return RzdjFrm::Loaded() ? RzdjFrm::Instance().Registration(RegistrationOwner::RoomChange) : QString();
    }
    // Looks into the store itself, not into the window's lists, which keep their old content after
    // a commit. A record and a tag that do not exist both come back as an empty string.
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
    // The time is fixed because the notice prints it, as 09:30:15.
    FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 30, 15))};
    // Last among the members, because it refers to the store and the login state above it and must
    // be destroyed before them.
    std::unique_ptr<KrhfFrm> window;
};

// Occupied rooms need a status that equals a listed one and at least one guest, which leaves three
// of the nine. The other list takes rooms with a sellable status and a free bed.
TEST_F(KrhfFrmTest, ListsTheRoomsWithGuestsAndTheRoomsWithFreeBedsByWholeStatusNames)
{
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("客人换房"));
    const FlexGrid& occupied = *window->KrfjQd();
    ASSERT_EQ(occupied.Cols(), 8);
    // Sorted as text, 10 and 412 would come before 9. 413 and 415 drop out for want of guests, and
    // 414 because 包 is not the whole name 包房.
    EXPECT_EQ(Column(occupied, 0, 0), QStringList({"房间号", "9", "10", "412"}));
    EXPECT_EQ(Column(occupied, 7, 0), QStringList({"房价", "288", "", "288"}));  // 套房 has no price
    QStringList headers;
    for (int c = 0; c < occupied.Cols(); ++c)
        headers << occupied.TextMatrix(0, c);
    EXPECT_EQ(headers, QStringList({"房间号", "房态", "楼层号", "客房类型", "床位数", "住客数", "电话号码", "房价"}));
    EXPECT_EQ(occupied.TextMatrix(3, 5), QStringLiteral("2"));
    EXPECT_EQ(window->Kxnum()->text(), QStringLiteral("3"));

    const FlexGrid& vacant = *window->Kxkfqd();
    // 520 has two guests in four beds, so it is still offered. 519 has no stored status and is
    // listed as 空房.
    EXPECT_EQ(Column(vacant, 0, 0), QStringList({"房间号", "518", "519", "520"}));
    EXPECT_EQ(Column(vacant, 1, 0), QStringList({"房态", "空房", "空房", "散客"}));
    // A vacant room without a guest count is shown with 0, while 415, which lacks the count too,
    // is left out of the occupied rooms.
    EXPECT_EQ(Column(vacant, 5, 0), QStringList({"住客数", "0", "0", "2"}));

    // The first status after use is preselected, whereas the reason starts empty and has to be
    // given by the operator.
    EXPECT_EQ(window->Yhft()->currentText(), QStringLiteral("待清扫"));
    EXPECT_TRUE(window->Hfyy()->currentText().isEmpty());
    EXPECT_EQ(window->Hfyy()->count(), 2);
    EXPECT_TRUE(RzdjFrm::Loaded());
    // The registration form is loaded together with the window but stays hidden until a
    // re-confirmation.
    EXPECT_FALSE(RzdjFrm::Instance().isVisible());
}

TEST_F(KrhfFrmTest, ChoosingARoomFillsItsBoxAndStatusAndAHeaderClickEmptiesIt)
{
    open();
    window->show();
    choose("412", "518");
    EXPECT_EQ(window->Yfjh()->text(), QStringLiteral("412"));
    // The box keeps the row of the chosen room in its Tag property: 412 is row 3 after 9 and 10,
    // and 518 is row 1 of the other list.
    EXPECT_EQ(window->Yfjh()->property("Tag").toString(), QStringLiteral("3"));
    EXPECT_EQ(window->Khft()->currentText(), QStringLiteral("入住"));
    EXPECT_EQ(window->Xfjh()->text(), QStringLiteral("518"));
    EXPECT_EQ(window->Xfjh()->property("Tag").toString(), QStringLiteral("1"));
    EXPECT_EQ(window->Kxft()->currentText(), QStringLiteral("空房"));

    // A header click empties the box that belongs to that list and leaves the other one alone,
    // which is why the new room is checked in between.
    ClickHeader(*window->KrfjQd(), 2);
    EXPECT_TRUE(window->Yfjh()->text().isEmpty());
    EXPECT_EQ(window->Xfjh()->text(), QStringLiteral("518"));
    ClickHeader(*window->Kxkfqd(), 0);
    EXPECT_TRUE(window->Xfjh()->text().isEmpty());

    // A list without rooms chooses nothing.
    window->Kxkfqd()->SetRows(1);
    // With nothing but the header row left, a double click must not take the header text 房间号 for a
    // room.
    window->Kxkfqd_DblClick();
    EXPECT_TRUE(window->Xfjh()->text().isEmpty());
}

TEST_F(KrhfFrmTest, ReconfirmingShowsTheMovedGuestsAndASecondTimeTheEditsOfTheFirst)
{
    open();
    window->XgCmd_Click();  // nothing chosen: nothing happens
    EXPECT_FALSE(RzdjFrm::Instance().isVisible());
    choose("412", "518");
    window->XgCmd_Click();

    RzdjFrm& form = RzdjFrm::Instance();
    ASSERT_TRUE(form.isVisible());
    EXPECT_EQ(form.ShownFor(), RegistrationOwner::RoomChange);
    EXPECT_TRUE(form.NextR->isHidden());
    EXPECT_FALSE(form.Grxx->isEnabled());
    EXPECT_TRUE(form.Rzxx->isEnabled());
    // The form already shows the new room, although the guests were read from the stay of 412, and
    // it starts with the first guest.
    EXPECT_EQ(form.Fh->text(), QStringLiteral("518"));
    EXPECT_EQ(form.Krxm->text(), QStringLiteral("甲"));
    // Rooms and guests in the buffer are counted from 1. The second guest is checked because the
    // form displays the first, so this shows that the room and the reason were written for both.
    RegistrationBuffer buffer(RegistrationOwner::RoomChange, registration());
    ASSERT_EQ(buffer.roomName(1), QStringLiteral("518"));
    ASSERT_EQ(buffer.guestCount(1), 2);
    EXPECT_EQ(tavo::GetTagValue(buffer.guestBlock(1, 2), "特殊说明"), QStringLiteral("从412因为:噪音换房"));
    EXPECT_EQ(tavo::GetTagValue(buffer.guestBlock(1, 2), "房间号"), QStringLiteral("518"));

    // The operator adjusts the price of the first guest and closes the form.
    form.Qrfj->setCurrentText(QStringLiteral("250"));
    form.close();
    EXPECT_FALSE(form.isVisible());
    // The count is taken just before the second click. If the stay were read again, the number
    // would grow and the edited price would be replaced by the stored 288.00.
    const int reads = store.requestCount(cmd::kReadRecord);
    window->XgCmd_Click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(store.requestCount(cmd::kReadRecord), reads);  // not read again
    EXPECT_EQ(form.Qrfj->currentText(), QStringLiteral("250.00"));
    EXPECT_EQ(tavo::GetTagValue(RegistrationBuffer(RegistrationOwner::RoomChange, registration()).guestBlock(1, 1),
                                "确认房价"),
              QStringLiteral("250.00"));
    form.close();

    // Editing the reason discards the re-confirmation; so does another room.
    window->Hfyy()->setEditText(QStringLiteral("噪音大"));
    EXPECT_TRUE(registration().isEmpty());
    window->XgCmd_Click();
    EXPECT_FALSE(registration().isEmpty());
    form.close();
    // Row 2 of the vacant rooms is 519. The buffer was made for 518 and must not be committed for
    // another room.
    window->Kxkfqd()->SetRow(2);
    window->Kxkfqd_DblClick();
    EXPECT_EQ(window->Xfjh()->text(), QStringLiteral("519"));
    EXPECT_TRUE(registration().isEmpty());
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
}

TEST_F(KrhfFrmTest, AStayThatCannotBeReadOpensNoRegistration)
{
    open();
    choose("412", "518");
    // The interceptor sees requests before the store does: a string is taken as the answer, and
    // nullopt lets the request go through. Here just the stay of 412 times out, so lists and
    // categories are not affected.
    store.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReadRecord && r.arg(arg::kDatabase) == RoomStayDatabase("412"))
            return QStringLiteral("<ERROR>命令响应超时</ERROR>");
        return std::nullopt;
    };
    window->XgCmd_Click();
    store.interceptor = nullptr;
    EXPECT_EQ(sink.messageTexts(), QStringList({"客房：412 数据读取失败，请重试！"}));
    EXPECT_FALSE(RzdjFrm::Instance().isVisible());
    EXPECT_TRUE(registration().isEmpty());
    // Leaving early after the failed read must end the busy state as well, or the window would
    // refuse to close.
    EXPECT_FALSE(window->Busy());
}

TEST_F(KrhfFrmTest, TheSameRoomAsOldAndNewIsRefusedAtReconfirmationAndCommit)
{
    // With 散客 in both categories and two of four beds taken, 520 appears in both lists, which is
    // the one way to choose it twice. The category has to change before open() reads it.
    categories({"入住", "包房", "散客"});
    open();
    choose("520", "520");
    ASSERT_EQ(window->Yfjh()->text(), window->Xfjh()->text());
    window->XgCmd_Click();
    EXPECT_FALSE(RzdjFrm::Instance().isVisible());
    window->QrCmd_Click();
    // One message comes from the re-confirmation and one from the commit, so the commit makes this
    // check itself and does not rely on the step before it.
    ASSERT_EQ(sink.calls.size(), 2);
    for (const auto& call : sink.calls) {
        EXPECT_EQ(call.text, QStringLiteral("原房间和新房间不能相同！"));
        EXPECT_EQ(call.title, QStringLiteral("必要参数不全"));
    }
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), 1);  // the stay written by the set-up only
    EXPECT_EQ(recordOf("520", "住客数"), QStringLiteral("2"));
}

TEST_F(KrhfFrmTest, TheCommitEmptiesTheBoxesKeepsTheBufferAndTheListsAndIsRefusedASecondTime)
{
    open();
    choose("412", "518");
    window->XgCmd_Click();
    RzdjFrm::Instance().close();
    // Kept for the comparison after the commit, which empties the boxes but has to leave the
    // form's buffer unchanged.
    const QString confirmed = registration();
    window->QrCmd_Click();
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    EXPECT_EQ(recordOf("518", "住客数"), QStringLiteral("2"));
    EXPECT_EQ(recordOf("412", "房态"), QStringLiteral("待清扫"));
    EXPECT_TRUE(window->Yfjh()->text().isEmpty());
    EXPECT_TRUE(window->Xfjh()->text().isEmpty());
    EXPECT_TRUE(window->Hfyy()->currentText().isEmpty());
    EXPECT_EQ(registration(), confirmed);
    // 412 is still listed although it has no guests any more, because the lists are not read again
    // after a commit.
    EXPECT_EQ(Column(*window->KrfjQd(), 0), QStringList({"9", "10", "412"}));
    ASSERT_EQ(login.log().size(), 1);

    // The notice has nothing to print once the boxes are empty.
    window->DyCmd_Click();
    // Print the notice with empty boxes and no print buffer is written. No message appears either,
    // as the list checked below holds just the one from the second commit.
    EXPECT_FALSE(QFile::exists(PrtBufferPath()));
    window->QrCmd_Click();
    // The buffer still holds the confirmed guests, so it is the empty box for the old room that
    // stops a second move.
    EXPECT_EQ(sink.messageTexts(), QStringList({"换房当然要先选择原房间！"}));
}

TEST_F(KrhfFrmTest, StatusListsThatCouldNotBeReadAreToldNotShownAsNoRooms)
{
    // Both categories are tried in turn, since a failure of either one would leave rooms out of a
    // list without a sign.
    for (const char* category : {"入住房态", "可售房态"}) {
        const QString failing = QString::fromUtf8(category);
        store.interceptor = [failing](const FakeRvlStore::Request& r) -> std::optional<QString> {
            // A category is read as a whole, with its name as the key, so comparing the key picks
            // out the one that is to fail.
            if (r.command == tavo::protocol::cmd::kReadRecord && r.arg(tavo::protocol::arg::kKey) == failing)
                return QStringLiteral("<ERROR>无法连接服务器</ERROR>");
            return std::nullopt;
        };
        sink.calls.clear();
        open();
        EXPECT_EQ(sink.messageTexts(), QStringList({"房态分类读取失败，房间没有全部列出，请重新打开！"})) << category;
        // The window reads its lists while it is constructed, so the next round needs a new one.
        window.reset();
    }
    store.interceptor = {};
    // The counter-check: with nothing failing, opening the window gives no message.
    sink.calls.clear();
    open();
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(KrhfFrmTest, RoomsThatCouldNotBeReadAreToldNotShownAsNoGuests)
{
    store.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
        // The rooms are read in one request for the whole item, so one failure empties both lists.
        // The operator must not take that for a house without guests.
        if (r.command == tavo::protocol::cmd::kReadRecord && r.arg(tavo::protocol::arg::kKey) == kRoomItem)
            return QStringLiteral("<ERROR>命令响应超时</ERROR>");
        return std::nullopt;
    };
    open();
    // One row means that nothing but the headers is there.
    EXPECT_EQ(window->KrfjQd()->Rows(), 1);
    EXPECT_EQ(window->Kxkfqd()->Rows(), 1);
    EXPECT_EQ(window->Kxnum()->text(), QStringLiteral("0"));
    EXPECT_EQ(sink.messageTexts(), QStringList({"客房信息读取失败，房间没有列出，请重新打开！"}));
    EXPECT_EQ(sink.calls.value(0).title, QStringLiteral("错误"));
}

TEST_F(KrhfFrmTest, AChangeWaitsForTheStatusesAfterUseAndReadsThemAgain)
{
    // The status the old room takes is never guessed from a list that could
    // not be read.
    bool failing = true;
    // The flag is captured by reference, so the failure can be lifted further down without
    // replacing the interceptor.
    store.interceptor = [&failing](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (failing && r.command == tavo::protocol::cmd::kReadRecord &&
            r.arg(tavo::protocol::arg::kKey) == QStringLiteral("使用后房态"))
            return QStringLiteral("<ERROR>命令响应超时</ERROR>");
        return std::nullopt;
    };
    open();
    // The failed read leaves the list of statuses empty. Opening stays silent about it, and the
    // single message checked below comes from the commit.
    EXPECT_EQ(window->Yhft()->count(), 0);
    choose("412", "518");
    window->XgCmd_Click();
    RzdjFrm::Instance().close();
    window->QrCmd_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList({"使用后房态读取失败，没有换房，请重试！"}));
    EXPECT_EQ(sink.calls.value(0).title, "错误");
    // Both rooms have to be as before, because the statuses are needed before the first write and
    // not just for the last step.
    EXPECT_EQ(recordOf("412", "房态"), QStringLiteral("入住"));
    EXPECT_EQ(recordOf("518", "住客数"), QString());
    // The chosen room stays in its box, so the operator can confirm again without repeating the
    // choice.
    EXPECT_EQ(window->Yfjh()->text(), "412");
    EXPECT_TRUE(login.log().isEmpty());

    // Read once more at the next confirm, the change goes through.
    failing = false;
    sink.calls.clear();
    window->QrCmd_Click();
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    // The retry has filled the list and selected its first entry, and this is the status that 412
    // receives.
    EXPECT_EQ(window->Yhft()->currentText(), "待清扫");
    EXPECT_EQ(recordOf("412", "房态"), QStringLiteral("待清扫"));
    EXPECT_EQ(recordOf("518", "住客数"), QStringLiteral("2"));
}

TEST_F(KrhfFrmTest, WhileTheCommitRunsTheWindowIsDisabledAndRefusesToCloseAndClosingUnloadsThePrices)
{
    open();
    window->show();
    choose("412", "518");
    window->XgCmd_Click();
    RzdjFrm::Instance().close();
    // Starts as true, so the check below fails if the interceptor never came to try closing the
    // window.
    bool closed = true;
    QList<bool> enabled;
    store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
        // The first write is the moment to look, since it happens inside QrCmd_Click while the
        // commit is under way. Once the list is filled, later writes pass without another attempt
        // to close.
        if ((r.command == cmd::kSetRecord || r.command == cmd::kReplaceRecord) && enabled.isEmpty()) {
            // QWidget::close returns false when the window ignores the close event, which is what
            // a running commit has to do.
            closed = window->close();
            for (QWidget* w : {static_cast<QWidget*>(window->QrCmd()), static_cast<QWidget*>(window->XgCmd()),
                               static_cast<QWidget*>(window->DyCmd()), static_cast<QWidget*>(window->KrfjQd()),
                               static_cast<QWidget*>(window->Kxkfqd())})
                enabled.append(w->isEnabled());
        }
        return std::nullopt;
    };
    window->QrCmd_Click();
    store.interceptor = nullptr;
    EXPECT_FALSE(closed);
    EXPECT_EQ(enabled, QList<bool>(5, false));
    // The attempt to close must not have stopped the commit: 518 has received both guests.
    EXPECT_EQ(recordOf("518", "住客数"), QStringLiteral("2"));
    EXPECT_TRUE(window->isVisible());

    ASSERT_TRUE(Fjxxfrm::Loaded());
    // The same call succeeds once the commit is over, and it takes Fjxxfrm with it, which was
    // still loaded one line above.
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(Fjxxfrm::Loaded());
}

// Prints from hand-made buffers without opening the window, so cell positions and refusals can be
// checked apart from the steps that lead to them.
class RoomChangeNoticeTest : public KrhfFrmTest {
protected:
    void SetUp() override
    {
        KrhfFrmTest::SetUp();
        // Makes one cell of the format with its number as the tag, its place in centimetres and a
        // stored text. That text tells the tests whether the notice filled the cell or left it
        // alone.
        const auto cell = [](int n, float left, float top, const char* text) {
            return QStringLiteral("<%1><左边界>%2</左边界><上边界>%3</上边界><文本>%4</文本></%1>")
                .arg(n, 2, 10, QLatin1Char('0'))
                .arg(left)
                .arg(top)
                .arg(QString::fromUtf8(text));
        };
        // The guest line has 17 cells, all 2 cm below its own top. Cells 05 and 08 have texts of
        // their own so that they can be told from the others, which hold 格.
        QString guestLine;
        for (int n = 1; n <= 17; ++n)
            guestLine += cell(n, n, 2, n == 5 ? "职务栏" : n == 8 ? "存八" : "格");
        // The format has four areas: title, body, the line repeated for guests, and foot. Body
        // cell 08 stores 不印, which must not appear on paper.
        store.setDatabase(kNoticeDb, QStringLiteral("<库说明>\r\n</库说明>\r\n<客人换房通知单>\r\n<标题>") +
                                         cell(0, 5, 0, "客人换房通知单") + QStringLiteral("</标题>\r\n<表芯>") +
                                         cell(1, 1, 2, "房") + cell(3, 4, 2, "时") + cell(8, 8, 2, "不印") +
                                         QStringLiteral("</表芯>\r\n<表芯1>") + guestLine +
                                         QStringLiteral("</表芯1>\r\n<表底>") + cell(0, 1, 4, "经手人") +
                                         QStringLiteral("</表底>\r\n</客人换房通知单>\r\n"));
    }
    // Numbers the guests in the order of the names and wraps them in the tag of room 518. The
    // first has an empty 职务, and the third has no 结账号, which makes that guest incomplete for the
    // notice.
    QString buffer(const QStringList& names)
    {
        QString room;
        for (int i = 0; i < names.size(); ++i) {
            QString block = Guest(names[i].toUtf8().constData(), "518", i + 1, {{"职务", "经理"}});
            if (i == 0)
                block = SetTagValue(block, "职务", QString());
            if (i == 2)
                block = SetTagValue(block, "结账号", QString());
            room = SetTagValue(room, QStringLiteral("客人%1").arg(i + 1, 2, 10, QLatin1Char('0')), block);
        }
        return SetTagValue(QString(), "518", room);
    }
    FakePrtMeasure measure;
};

TEST_F(RoomChangeNoticeTest, OneLinePerCompleteGuestHalfACentimetreApart)
{
    ImagePageSink pages;
    ASSERT_TRUE(RoomChangeNotice::Print(
        store, RegistrationBuffer(RegistrationOwner::RoomChange, buffer({"甲", "乙", "丙", "丁"})), "518", &pages));
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    EXPECT_EQ(pages.pages.size(), 1);
    const QList<Printed> texts = PrintedTexts();
    // Turns a distance in centimetres into the twips of the print buffer. For the first guest line
    // the line offset of 0.5 and the cell's own 2 give top(2.5), which is 3.5 times kPrtTwipsPerCm
    // less 120.
    const auto top = [](float cm) { return (1.0f + cm) * kPrtTwipsPerCm - 120; };

    // The guests' names fill cells 01 and 14 of their lines; 丙 is incomplete.
    ExpectTops(texts, "甲", {top(0.5f + 2), top(0.5f + 2)});
    ExpectTops(texts, "乙", {top(1.0f + 2), top(1.0f + 2)});
    // 丁 is the fourth guest but stands on the third line, at 1.5 cm, because the incomplete 丙
    // takes up no space.
    ExpectTops(texts, "丁", {top(1.5f + 2), top(1.5f + 2)});
    ExpectTops(texts, "丙", {});
    // 甲 has no 职务: cell 05 keeps its stored text on that line only.
    ExpectTops(texts, "职务栏", {top(0.5f + 2)});
    ExpectTops(texts, "经理", {top(1.0f + 2), top(1.5f + 2)});
    // In the guest lines cell 08 keeps its stored text, once for each of the three printed guests,
    // unlike cell 08 of the body.
    EXPECT_EQ(TopsOf(texts, "存八").size(), 3);

    // The body: the room, the time of the clock, cell 08 blank, at 0.5 cm;
    // the title at 0, the foot at 0.5 cm.
    ExpectTops(texts, "518", {top(0.5f + 2)});
    // The time is that of the fixed clock, so the notice takes it from the clock service and not
    // from the system.
    ExpectTops(texts, "09:30:15", {top(0.5f + 2)});
    ExpectTops(texts, "不印", {});
    ExpectTops(texts, "客人换房通知单", {top(0)});
    // The foot does not move down with the guest lines: its offset is 0.5 cm, although the last
    // guest stands at 1.5 cm.
    ExpectTops(texts, "经手人", {top(0.5f + 4)});
}

TEST_F(RoomChangeNoticeTest, AForeignOrEmptyBufferAndAMissingFormatPrintNothing)
{
    // The second case holds a guest who would be printed if the buffer belonged to a room change,
    // so the owner alone is the reason for the refusal.
    const struct {
        const char* what;
        RegistrationOwner owner;
        QString text;
        QString message;
    } cases[] = {
        {"empty", RegistrationOwner::RoomChange, QString(), "还没有换房信息，或没有有效的换房信息，无法打印！"},
        {"check-in's", RegistrationOwner::CheckIn, buffer({"甲"}), "还没有换房信息，或没有有效的换房信息，无法打印！"},
    };
    for (const auto& c : cases) {
        sink.calls.clear();
        ImagePageSink pages;
        EXPECT_FALSE(RoomChangeNotice::Print(store, RegistrationBuffer(c.owner, c.text), "518", &pages)) << c.what;
        ASSERT_EQ(sink.calls.size(), 1) << c.what;
        EXPECT_EQ(sink.calls[0].text, c.message) << c.what;
        EXPECT_EQ(sink.calls[0].title, QStringLiteral("以后再打印")) << c.what;
        EXPECT_TRUE(pages.pages.isEmpty()) << c.what;
    }
    sink.calls.clear();
    // Now the buffer is good and the format is gone, so the message has to name the format and not
    // the guests.
    store.removeDatabase(kNoticeDb);
    ImagePageSink pages;
    EXPECT_FALSE(RoomChangeNotice::Print(store, RegistrationBuffer(RegistrationOwner::RoomChange, buffer({"甲"})), "518",
                                         &pages));
    EXPECT_EQ(sink.messageTexts(), QStringList({"打印格式客人换房通知单不存在!"}));
    EXPECT_TRUE(pages.pages.isEmpty());
}

}  // namespace
