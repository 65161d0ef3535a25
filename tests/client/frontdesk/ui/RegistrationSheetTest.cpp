// The registration sheet printed from the check-in desk over the in-memory
// store, read back from the print buffer: which cells of the stored format
// print their own text and which receive the registration's data.
#include "tests/client/print/PrtTestSupport.h"

#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/ui/RzdjFrm.h"
#include "client/frontdesk/ui/RzjdFrm.h"
#include "client/print/PrtMeasure.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/RecordingFolioRegister.h"

#include <QMap>
#include <QTimer>
#include <memory>

using namespace hostra;
using namespace hostra::test;
using tavo::ClientTag::SetTagValue;
namespace cmd = tavo::protocol::cmd;

namespace {

// The same constant seeds the rooms and reads the database back before and after printing, so the
// comparison cannot drift onto another database. The doubled backslash is a single one in the
// stored path.
const QString kRoomDb = QStringLiteral("kfxx\\Kfjbxx.Rvl");
const QString kCategories = QStringLiteral("Tavo\\Flmcxx.Rvl");
const QString kFormatDb = QStringLiteral("dygs\\lkzsdjb.Rvl");

// Folds the pairs into one tagged block that can stand as a guest slot's value in a registration.
// Only name, room, bed, folio and desk differ between guests. The name also feeds the document
// number: 王二 gives ID-王二, the text cell 6 is expected to show.
QString Guest(const char* name, const char* room, int bed, const char* folio, const char* desk)
{
    QString block;
    const QList<QPair<QString, QString>> fields{
        {"房间号", room},     {"客人姓名", name},   {"结账号", folio},      {"床位", QString::number(bed)},
        {"证件种类", "护照"}, {"证件号码", QStringLiteral("ID-%1").arg(name)},
        {"房态", "空房"},     {"确认房价", "288.00"}, {"入住日期", "2027-03-09"},
        {"性别", "男"},       {"年龄", "41"},       {"户口所在地", "杭州"}, {"职务", "工程师"},
        {"停留事由", "商务"},   {"自何处来", "上海"},   {"往何处去", "北京"},   {"预计离店", "2027-03-11"},
        {"接待", desk}};
    for (const auto& f : fields)
        block = SetTagValue(block, f.first, f.second);
    return block;
}

// The sheet's format: in 表芯 every cell 00-56 at its own left edge (0.3 cm
// apart) with the text "芯NN", so a text drawn at a cell's place names the
// cell; the other sections hold cells just inside and outside the numbers
// the sheet prints.
QString SheetFormat()
{
    // The tag is padded to two digits, so cell 7 becomes <07>. The left edge goes in as a decimal,
    // for example 0.9 for cell 3.
    auto cell = [](int n, const QString& text, double left) {
        const QString tag = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        return QStringLiteral("<%1><左边界>%2</左边界><上边界>0</上边界><文本>%3</文本></%1>\r\n")
            .arg(tag)
            .arg(left)
            .arg(text);
    };
    // These cells all sit at left edge 1, so only their text tells them apart. That edge falls
    // between core cells 3 (0.9) and 4 (1.2), which keeps coreCells from counting a title or
    // header text as core data.
    auto section = [&](const QString& name, const QList<int>& cells, const QString& prefix) {
        QString body = QStringLiteral("<%1>\r\n<高度>1</高度>\r\n").arg(name);
        for (int n : cells)
            body += cell(n, prefix + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')), 1);
        return body + QStringLiteral("</%1>\r\n").arg(name);
    };
    QString core = QStringLiteral("<表芯>\r\n<高度>1</高度>\r\n");
    // Runs through 56 inclusive, one past the last core cell expected to print, so the sheet's
    // upper limit is tested as well. Cell 56 lands at 16.8, still within the 21 wide paper.
    for (int n = 0; n <= 56; ++n)
        core += cell(n, QStringLiteral("芯%1").arg(n, 2, 10, QLatin1Char('0')), 0.3 * n);
    core += QStringLiteral("</表芯>\r\n");
    return QStringLiteral("\r\n") + section(QStringLiteral("标题"), {0, 9, 10}, QStringLiteral("题")) +
           section(QStringLiteral("表头"), {16, 17}, QStringLiteral("头")) + core +
           section(QStringLiteral("表芯1"), {0, 1, 62, 63}, QStringLiteral("一")) +
           section(QStringLiteral("表底"), {89, 90}, QStringLiteral("底"));
}

// The texts of the print buffer with the left edge each was drawn at.
QList<QPair<float, QString>> DrawnTexts(const QStringList& lines)
{
    QList<QPair<float, QString>> texts;
    // Carried from one text to the next: a text with no #x of its own gets the last edge seen.
    float x = 0;
    // The buffer holds a marker line followed by its value. Stopping one line early means the
    // value is there to read, and ++i steps over it so that a value is not examined as a marker.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] == QStringLiteral("#x"))
            x = lines[++i].toFloat();
        else if (lines[i] == QStringLiteral("#txt"))
            texts.append({x, lines[++i]});
    }
    return texts;
}

// Prints a sheet from start to end: SetUp fills the store and builds the desk, chooseAll picks the
// rooms, the test puts a registration into the shared RzdjFrm, print clicks the button, and the
// print buffer is taken apart by DrawnTexts and coreCells. The registration has to be set before
// print, because the desk reads it from that form.
class RegistrationSheetTest : public PrtTest {
protected:
    void SetUp() override
    {
        PrtTest::SetUp();
        SetParaTexts(&paras);
        SetClock(&clock);
        // The option is reached through Parameters() and not owned by the fixture, so its value is
        // kept here and put back in TearDown; otherwise the change would leak into later tests.
        autoFy = Parameters().option(QStringLiteral("AutoFy")) != 0;
        Parameters().setOption(QStringLiteral("AutoFy"), false);
        // The seeded rooms carry this same 空房 state and have no guests, and the tests count on the
        // desk offering them for choice.
        store.putItem(kCategories, QStringLiteral("可售房态"), {{"记录01", "<内容>空房</内容>"}});
        QList<QPair<QString, QString>> rooms;
        for (const char* number : {"8101", "8102", "8103"})
            rooms.append({number, QStringLiteral("<房间号>%1</房间号><房态>空房</房态><床位数>3</床位数><住客数>0</住客数>")
                                      .arg(QString::fromUtf8(number))});
        store.putItem(kRoomDb, kRoomItem, rooms);
        // Paper size and sheet format are sibling blocks in one database. The missing-format test
        // keeps the first and leaves out the second.
        store.setDatabase(kFormatDb, QStringLiteral("<纸张>\r\n<纸宽>21</纸宽>\r\n<纸高>29.7</纸高>\r\n</纸张>\r\n") +
                                         QStringLiteral("<旅客住宿登记单>") + SheetFormat() +
                                         QStringLiteral("</旅客住宿登记单>\r\n"));
        desk = std::make_unique<RzjdFrm>(store, login);
    }
    void TearDown() override
    {
        // The windows go first, while the clock, the parameter texts and the store they were given
        // still exist.
        desk.reset();
        // The form was handed this fixture's store but lives on behind Instance(), so it must be
        // deleted before the store member is destroyed. Loaded() is asked first because a test may
        // not have created the form.
        if (RzdjFrm::Loaded())
            delete &RzdjFrm::Instance();
        Parameters().setOption(QStringLiteral("AutoFy"), autoFy);
        SetClock(nullptr);
        SetParaTexts(nullptr);
        AppPaths::clearRunTempDir();
        PrtTest::TearDown();
    }
    void chooseAll()
    {
        // Row 0 is the header, and each click moves row 1 away, so the next room slides into its
        // place. With three rooms the count goes 4, 3, 2, 1. A click that left its row behind
        // would keep this loop running forever.
        while (desk->Kxkfqd()->Rows() > 1) {
            desk->Kxkfqd()->SetRow(1);
            desk->DownCmd_Click();
        }
    }
    // Clicks the print button; the preview, when it comes up, is closed.
    bool print()
    {
        // The click does not return while the preview is up, so the preview has to be closed from
        // inside by a timer. The flag makes that happen once and doubles as the result: false
        // means no preview was seen during the click.
        bool shown = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            PrtPrev* prev = PrtPrev::loaded();
            if (!shown && prev && prev->isVisible()) {
                shown = true;
                prev->Cmd_Click(10);
            }
        });
        // Must start before the click, which blocks as long as the preview is open.
        watch.start(0);
        desk->DyCmd()->click();
        return shown;
    }
    // Each 表芯 cell's texts in drawing order, found by its left edge.
    QMap<int, QStringList> coreCells(const QList<QPair<float, QString>>& texts) const
    {
        // The first pass learns which edge belongs to which cell from the 芯NN texts; the second
        // gathers every text drawn at those edges. Edges are compared as exact floats. A cell
        // whose own text was not drawn gets no entry at all.
        QMap<float, int> cellAt;
        for (const auto& [x, text] : texts)
            if (text.startsWith(QStringLiteral("芯")))
                cellAt.insert(x, text.mid(1).toInt());
        QMap<int, QStringList> cells;
        for (const auto& [x, text] : texts)
            if (cellAt.contains(x))
                cells[cellAt.value(x)].append(text);
        return cells;
    }

    ParameterTextMap paras;
    // The seconds matter: cell 38 must read 08:15:30, which no guest record holds and which
    // differs from the 081500 inside the folio number.
    FixedClock clock{QDateTime(QDate(2027, 3, 9), QTime(8, 15, 30))};
    FakeRvlStore store;
    MemoryLoginState login;
    RecordingFolioRegister folios;
    FakePrtMeasure measure;
    std::unique_ptr<RzjdFrm> desk;
    bool autoFy = false;
};

TEST_F(RegistrationSheetTest, TheFirstRoomsCompleteGuestsFillTheSlotsAndTheRoomListNamesEveryRoom)
{
    chooseAll();
    // This guest has a room, folio and bed but no name or document. It must be passed over for the
    // guest slot, yet its folio still heads the sheet and the log remark.
    QString incomplete = SetTagValue(SetTagValue(QString(), "房间号", "8101"), "结账号", "270309081500");
    incomplete = SetTagValue(incomplete, "床位", "1");
    QString first;
    first = SetTagValue(first, "客人01", incomplete);
    first = SetTagValue(first, "客人02", Guest("王二", "8101", 2, "270309081501", "前台甲"));
    first = SetTagValue(first, "客人03", Guest("张三", "8101", 3, "270309081502", "前台乙"));
    // The registration nests by tag: room number, then guest slot, then the guest's fields. Room
    // 8103 has a slot with nothing but its room number and must still appear in the room list.
    QString buffer = SetTagValue(QString(), "8101", first);
    buffer = SetTagValue(buffer, "8102", SetTagValue(QString(), "客人01", Guest("李四", "8102", 1, "270309081503", "前台丙")));
    buffer = SetTagValue(buffer, "8103", SetTagValue(QString(), "客人01", SetTagValue(QString(), "房间号", "8103")));
    RzdjFrm& form = RzdjFrm::Instance(&store);
    form.SetRegistration(RegistrationOwner::CheckIn, buffer);
    const QString roomsBefore = store.databaseText(kRoomDb);
    // Drops the requests made while choosing rooms, so the check at the end sees only what
    // printing sent.
    store.clearRequests();

    ASSERT_TRUE(print());

    const QList<QPair<float, QString>> texts = DrawnTexts(BufferLines());
    QStringList all;
    for (const auto& t : texts)
        all.append(t.second);
    // Own texts: 标题 00-09, 表头 00-16, 表芯1 01-62, 表底 00-89.
    for (const char* shown : {"题00", "题09", "头16", "一01", "一62", "底89", "芯00", "芯55"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(shown))) << shown;
    for (const char* left : {"题10", "头17", "一00", "一63", "底90", "芯56"})
        EXPECT_FALSE(all.contains(QString::fromUtf8(left))) << left;

    const QMap<int, QStringList> cells = coreCells(texts);
    // An empty result means that nothing was added to the cell, because mid(1) of an empty list is
    // empty too. Dropping the first text relies on the cell's own text being drawn before its
    // data.
    auto data = [&](int cell) { return cells.value(cell).mid(1); };  // after the cell's own text
    const QStringList rooms{QStringLiteral("8101,8102,8103")};
    EXPECT_EQ(data(35), rooms);
    EXPECT_EQ(data(39), rooms);
    EXPECT_EQ(data(37), QStringList{"2027-03-09"});
    EXPECT_EQ(data(52), QStringList{"2027-03-09"});
    EXPECT_EQ(data(38), QStringList{"08:15:30"});
    EXPECT_EQ(data(34), QStringList{"270309081500"});
    EXPECT_EQ(data(41), QStringList{"270309081500"});
    // Name, sex, age and home place appear twice, in cells 0 to 3 and again in 26 to 29. That is
    // why the empty-cell loop below skips 26 to 29.
    const QMap<int, QString> slot1{{0, "王二"},        {1, "男"},    {2, "41"},   {3, "杭州"},       {4, "工程师"},
                                   {5, "护照"},      {6, "ID-王二"}, {8, "商务"}, {9, "上海"},        {10, "北京"},
                                   {12, "2027-03-11"}, {26, "王二"}, {27, "男"},  {28, "41"},         {29, "杭州"}};
    for (auto it = slot1.begin(); it != slot1.end(); ++it)
        EXPECT_EQ(data(it.key()), QStringList{it.value()}) << it.key();
    for (int cell : {7, 11})
        EXPECT_TRUE(data(cell).isEmpty()) << cell;
    for (int cell = 13; cell <= 33; ++cell)
        if (cell < 26 || cell > 29)
            EXPECT_TRUE(data(cell).isEmpty()) << cell;  // slot 2 stays empty
    // The desk name comes from 王二, the guest who was printed, and not from 张三 (前台乙) or 李四 (前台丙).
    EXPECT_EQ(data(54), QStringList{"前台甲"});
    EXPECT_FALSE(all.contains(QStringLiteral("张三")));
    EXPECT_FALSE(all.contains(QStringLiteral("李四")));

    // Printing changes nothing and writes nothing but the log.
    EXPECT_EQ(form.Registration(RegistrationOwner::CheckIn), buffer);
    EXPECT_EQ(store.databaseText(kRoomDb), roomsBefore);
    for (const FakeRvlStore::Request& r : store.requests())
        EXPECT_TRUE(r.command == cmd::kReadRecord) << r.command.toStdString();
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log().at(0).content, QStringLiteral("入住登记打印功能"));
    EXPECT_EQ(login.log().at(0).remark, QStringLiteral("270309081500,8101,8102,8103"));
}

// Takes three presses in turn: no rooms chosen is silent, rooms without a registration bring a
// message, and a registration held under another owner counts as none. No press may leave a log
// record.
TEST_F(RegistrationSheetTest, WithoutRoomsNothingHappensAndWithoutARegistrationItIsTold)
{
    EXPECT_FALSE(print());
    EXPECT_TRUE(m_messages.calls.isEmpty());

    chooseAll();
    EXPECT_FALSE(print());
    ASSERT_EQ(m_messages.calls.size(), 1);
    EXPECT_EQ(m_messages.calls.at(0).text, QStringLiteral("还没有登记客人信息，或没有有效的登记信息，无法打印！"));
    EXPECT_EQ(m_messages.calls.at(0).title, QStringLiteral("以后再打印"));

    // A room-change registration in the form is not the desk's.
    RzdjFrm::Instance(&store).SetRegistration(
        RegistrationOwner::RoomChange,
        SetTagValue(QString(), "8101", SetTagValue(QString(), "客人01", Guest("王二", "8101", 1, "270309081501", "甲"))));
    EXPECT_FALSE(print());
    // The messages are not cleared in between, so two means one more since the last press.
    EXPECT_EQ(m_messages.calls.size(), 2);
    EXPECT_TRUE(login.log().isEmpty());
}

TEST_F(RegistrationSheetTest, AMissingFormatIsToldAndNothingPrints)
{
    // The format is removed after the desk was built, so the refusal shows that it is looked up at
    // printing time and not kept from the start.
    store.removeDatabase(kFormatDb);
    store.setDatabase(kFormatDb, QStringLiteral("<纸张>\r\n<纸宽>21</纸宽>\r\n</纸张>\r\n"));
    chooseAll();
    RzdjFrm::Instance(&store).SetRegistration(
        RegistrationOwner::CheckIn,
        SetTagValue(QString(), "8101", SetTagValue(QString(), "客人01", Guest("王二", "8101", 1, "270309081501", "甲"))));
    EXPECT_FALSE(print());
    ASSERT_EQ(m_messages.calls.size(), 1);
    EXPECT_EQ(m_messages.calls.at(0).text, QStringLiteral("打印格式旅客住宿登记单不存在!"));
    EXPECT_EQ(m_messages.calls.at(0).title, QStringLiteral("注意"));
    EXPECT_TRUE(login.log().isEmpty());
}

}  // namespace
