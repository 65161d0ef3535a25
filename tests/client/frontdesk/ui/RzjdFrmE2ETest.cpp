// The check-in desk against the in-process server: two rooms registered in
// the guest form with photos from the fake camera and committed; the
// registration sheet printed through the preview and the print dialog to a
// PDF read back with poppler-utils.
#include "tests/client/frontdesk/ui/FrontdeskServerTest.h"

#include "tests/client/print/PrtTestSupport.h"

#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/devices/ui/AutoCam.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "client/frontdesk/ui/Fjxxfrm.h"
#include "client/frontdesk/ui/RzdjFrm.h"
#include "client/frontdesk/ui/RzjdFrm.h"
#include "client/print/PrtFormat.h"
#include "client/print/PrtMeasure.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeCaptureBackend.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/RecordingFolioRegister.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QTimer>
#include <memory>

using namespace hostra;
using namespace hostra::test;

namespace {

// The doubled backslash is C++ escaping, so the path is Tavo\Flmcxx.Rvl. SetUp has to create this
// database before it adds the category entries.
const QString kCategories = QStringLiteral("Tavo\\Flmcxx.Rvl");

// Gives each test a server holding two empty rooms, 201 with two beds and 202 with one, plus a
// fixed clock, a login and a camera. The tests drive the desk and the guest form, then judge the
// result mostly by the records read back from the server.
class RzjdFrmE2ETest : public FrontdeskServerTest {
protected:
    void SetUp() override
    {
        FrontdeskServerTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function. Without this check
        // the lines below would go on with a server or client that never came up.
        if (HasFatalFailure())
            return;
        // The clock, the login and the camera are handed over as raw pointers to things this
        // fixture owns, so TearDown has to take each one back before the fixture dies.
        SetClock(&clock);
        login.setUserName(QStringLiteral("王小明"));
        SetCurrentLogin(&login);
        // The option outlives the fixture, so its old value is kept here and put back in TearDown.
        // Otherwise later tests would run with it switched off.
        autoFy = Parameters().option(QStringLiteral("AutoFy")) != 0;
        Parameters().setOption(QStringLiteral("AutoFy"), false);
        auto device = std::make_unique<FakeCaptureBackend>(1);
        cam = std::make_unique<AutoCam>(std::move(device));
        SetCam(cam.get());
        ASSERT_EQ(client.api.CreateDatabase(kCategories), 0);
        entries(QStringLiteral("可售房态"), {"<内容>空房</内容>", "<内容>包房</内容>"});
        entries(QStringLiteral("入住房态"), {"<内容>包房</内容>"});
        // Both rooms are given this type. Its price of 288 is also what fillGuest enters, and the
        // open-form tests count on the price box being filled without typing.
        entries(QStringLiteral("客房类型"), {"<内容>大床房</内容>\r\n<房价>288</房价>"});
        // The order matters to the tests: with both rooms chosen, registration room 1 is 201 and
        // room 2 is 202.
        room(QStringLiteral("201"), 2);
        room(QStringLiteral("202"), 1);
    }
    // GoogleTest calls this even when SetUp stopped early, so the two forms are touched only if
    // they are loaded.
    void TearDown() override
    {
        // The desk was built on client.api and login, so it goes first, while both still exist.
        desk.reset();
        if (RzdjFrm::Loaded())
            delete &RzdjFrm::Instance();
        if (Fjxxfrm::Loaded())
            Fjxxfrm::RequestUnload();
        // The shared pointer is cleared before the camera is destroyed, so nothing can reach a
        // dead device in between.
        SetCam(nullptr);
        cam.reset();
        Parameters().setOption(QStringLiteral("AutoFy"), autoFy);
        SetCurrentLogin(nullptr);
        SetClock(nullptr);
        AppPaths::clearRunTempDir();
        FrontdeskServerTest::TearDown();
    }
    // Leaves the room vacant on floor 2 with no guests, which is why a refused commit shows up
    // later as 住客数 still being 0. The assertion returns from this helper only: a failed write in
    // SetUp keeps the test body from running, but a caller inside a test body carries on.
    void room(const QString& number, int beds)
    {
        GetKfjbxx(client.api, number);  // makes the database and the item
        ASSERT_EQ(SetKfjbxx(client.api, number,
                            QStringLiteral("<房间号>%1</房间号><房态>空房</房态><楼层号>2</楼层号><客房类型>大床房</客房类型>"
                                           "<床位数>%2</床位数><住客数>0</住客数>")
                                .arg(number)
                                .arg(beds)),
                  0);
    }
    // Reads the room's record from the server on each call, so it shows what was really written
    // and not what a form displays.
    QString roomField(const QString& number, const char* tag)
    {
        return tavo::GetTagValue(GetKfjbxx(client.api, number), QString::fromUtf8(tag));
    }
    // Opens the desk, chooses every listed room and opens the registration.
    RzdjFrm& registerAll()
    {
        desk = std::make_unique<RzjdFrm>(client.api, login);
        // Row 0 is the heading, and choosing a room takes it off the free list, so row 1 is the
        // next room each time. With 201 and 202 free, Rows() goes 3, 2, 1 and the loop ends; it
        // relies on DownCmd_Click removing the row.
        while (desk->Kxkfqd()->Rows() > 1) {
            desk->Kxkfqd()->SetRow(1);
            desk->DownCmd_Click();
        }
        desk->DjCmd_Click();
        return RzdjFrm::Instance();
    }
    // Fills the guest shown with what a complete guest needs and takes the
    // document photo with the camera.
    void fillGuest(RzdjFrm& form, int room, int guest, const QString& name, const QString& document)
    {
        // The guest is selected before any box is filled, so that the values belong to that room
        // and bed. Both numbers count from 1: (1, 2) is the second bed of 201.
        form.SetForm(room, guest);
        form.Krxm->setText(name);
        form.Zjzl->setCurrentText(QStringLiteral("护照"));
        form.Zjhm->setText(document);
        form.Qrfj->setCurrentText(QStringLiteral("288"));
        // The document number has to be in its box by now, because the photo is named after it:
        // E0000001 gives E0000001.jpg.
        form.Zjpz_Click();
        // Comes last so that it takes in the boxes as finally filled.
        form.UpdateRec();
    }

    // Collects the messages the program shows, so the tests can compare their texts.
    tavo::ui::RecordingMessageSink m_messages;
    // The fixed day makes the name of the day's arrivals database predictable.
    FixedClock clock{QDateTime(QDate(2027, 3, 9), QTime(8, 15, 30))};
    MemoryLoginState login;
    RecordingFolioRegister folios;
    std::unique_ptr<AutoCam> cam;
    std::unique_ptr<RzjdFrm> desk;
    bool autoFy = false;
};

// Fills all three beds, commits once, and then follows that commit through the room records, the
// arrivals, the stay records, the photos, the log and the folios.
TEST_F(RzjdFrmE2ETest, TwoRoomsWithThreeGuestsAndTheirPhotosAreCheckedIn)
{
    RzdjFrm& form = registerAll();
    ASSERT_EQ(desk->ChosenRooms().size(), 2);
    fillGuest(form, 1, 1, QStringLiteral("张三"), QStringLiteral("E0000001"));
    fillGuest(form, 1, 2, QStringLiteral("李四"), QStringLiteral("E0000002"));
    fillGuest(form, 2, 1, QStringLiteral("王五"), QStringLiteral("E0000003"));
    const QString local = LocalPhotoPath(QStringLiteral("E0000001.jpg"));
    // Proves the photo was on disk before the commit. Without this, its absence afterwards could
    // just mean that it was never taken.
    ASSERT_TRUE(QFileInfo::exists(local));

    desk->QrCmd_Click();

    EXPECT_EQ(roomField("201", "住客数"), QStringLiteral("2"));
    EXPECT_EQ(roomField("202", "住客数"), QStringLiteral("1"));
    EXPECT_EQ(roomField("201", "房态"), QStringLiteral("包房"));
    EXPECT_EQ(roomField("202", "房态"), QStringLiteral("包房"));

    // Three arrivals, keyed 1 to 3, in the day's arrivals database.
    const QString arrivals = RoomStayService::ArrivalsDatabase(QStringLiteral("2027-03-09"));
    // The file name is the date as two digits each of year, month and day: 2027-03-09 becomes
    // 270309.
    EXPECT_EQ(arrivals, QStringLiteral("kszl\\rzjl\\270309.rvl"));
    QStringList names;
    for (const char* key : {"1", "2", "3"})
        names.append(tavo::GetTagValue(client.api.ReadRecord(arrivals, kArrivalItem, QString::fromUtf8(key)),
                                       QStringLiteral("客人姓名")));
    // Which guest gets which key is left open, so the names are sorted before comparing. QString
    // sorts by code unit, which puts 张 (5F20) before 李 (674E) and 王 (738B).
    names.sort();
    EXPECT_EQ(names, QStringList({"张三", "李四", "王五"}));
    // Reading a missing key gives an error text, so this shows that the numbering stopped at 3.
    EXPECT_TRUE(client.api.ReadRecord(arrivals, kArrivalItem, QStringLiteral("4")).contains(QStringLiteral("<ERROR>")));

    // Each stay record holds exactly the complete blocks.
    const QString stay201 = client.api.ReadRecord(RoomStayDatabase("201"), QString(), kRoomStayItem);
    const QString stay202 = client.api.ReadRecord(RoomStayDatabase("202"), QString(), kRoomStayItem);
    // The inner call cuts out the guest's block and the outer one takes the name from it. The name
    // tag repeats in each block, so it has to be looked up within one.
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(stay201, "客人01"), "客人姓名"), QStringLiteral("张三"));
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(stay201, "客人02"), "客人姓名"), QStringLiteral("李四"));
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(stay202, "客人01"), "客人姓名"), QStringLiteral("王五"));
    EXPECT_FALSE(stay201.contains(QStringLiteral("<客人03>")));
    EXPECT_FALSE(stay202.contains(QStringLiteral("<客人02>")));

    // The photos went to the server's guest-photo folder and left the disk.
    for (const char* photo : {"E0000001.jpg", "E0000002.jpg", "E0000003.jpg"}) {
        EXPECT_TRUE(QFileInfo::exists(server.path(QStringLiteral("krzp/") + QString::fromUtf8(photo)))) << photo;
        EXPECT_FALSE(QFileInfo::exists(LocalPhotoPath(QString::fromUtf8(photo)))) << photo;
    }

    // The commit is logged once as a whole, with the room count and the room numbers in the
    // remark, not once per room.
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log().at(0).content, QStringLiteral("入住登记"));
    EXPECT_EQ(login.log().at(0).remark, QStringLiteral("2间客房:201,202"));
    // The first room makes the guests' new folio; the second enters it.
    QStringList entered;
    // The second half of each recorded pair is the room number.
    for (const auto& e : folios.entered)
        entered.append(e.second);
    EXPECT_EQ(entered, QStringList({"201"}));
    QStringList joined;
    for (const auto& e : folios.moved)
        joined.append(e.second);
    EXPECT_EQ(joined, QStringList({"202"}));
}

// Guest data was already entered for 201 when the room is given back. The commit must go by the
// rooms chosen at that moment and leave 201 as it was seeded.
TEST_F(RzjdFrmE2ETest, AGivenBackRoomIsNeitherWrittenNorLoggedWhenAnotherIsChosenAtOnce)
{
    // Added before the desk is built, so that the desk's list of free rooms has it from the start.
    room(QStringLiteral("203"), 1);
    desk = std::make_unique<RzjdFrm>(client.api, login);
    desk->Kxkfqd()->SetRow(1);  // 201
    desk->DownCmd_Click();
    desk->DjCmd_Click();
    RzdjFrm& form = RzdjFrm::Instance();
    fillGuest(form, 1, 1, QStringLiteral("张三"), QStringLiteral("E0000001"));
    // Within one counter period: 201 given back, 203 chosen.
    desk->Yxkfqd()->SetRow(1);
    desk->UpCmd_Click();
    // The position of 203 is searched for, since the list has just changed with 201 coming back. A
    // result of -1 means it is not listed, and the check for more than 0 also rules out the
    // heading row.
    const int row203 = [&] {
        for (int r = 1; r < desk->Kxkfqd()->Rows(); ++r)
            if (desk->Kxkfqd()->TextMatrix(r, 0) == QStringLiteral("203"))
                return r;
        return -1;
    }();
    ASSERT_GT(row203, 0);
    desk->Kxkfqd()->SetRow(row203);
    desk->DownCmd_Click();

    desk->QrCmd_Click();

    // The remaining checks are all about 201 being absent: no guest count, no name in the stay
    // record, no mention in the log and no folio. The loops also hold for empty lists, so nothing
    // is claimed here about 203.
    EXPECT_EQ(roomField("201", "住客数"), QStringLiteral("0"));
    EXPECT_FALSE(client.api.ReadRecord(RoomStayDatabase("201"), QString(), kRoomStayItem).contains(QStringLiteral("张三")));
    for (const auto& entry : login.log())
        EXPECT_FALSE(entry.remark.contains(QStringLiteral("201"))) << entry.remark.toStdString();
    for (const auto& e : folios.entered)
        EXPECT_NE(e.second, QStringLiteral("201"));
}

// The desk's ✔ pressed while the registration form is still open, as the
// clerk presses it: 201 (two beds, 包房) and 202 chosen, the guests typed into
// the form's boxes, the form's and the desk's buttons clicked.
class OpenFormCommitTest : public RzjdFrmE2ETest {
protected:
    // The desk shown with both rooms chosen, and the form opened on 201's
    // first guest by the desk's registration button.
    RzdjFrm& openForm()
    {
        desk = std::make_unique<RzjdFrm>(client.api, login);
        // The window has to be shown and active, because these tests send mouse and key events to
        // it instead of calling the handlers directly.
        EXPECT_TRUE(ShowActive(desk.get()));
        while (desk->Kxkfqd()->Rows() > 1) {
            desk->Kxkfqd()->SetRow(1);
            desk->DownCmd_Click();
        }
        // The EXPECT form is needed here: the fatal ASSERT macros work only in functions returning
        // void, and this one returns the form.
        EXPECT_EQ(desk->ChosenRooms().size(), 2);
        WindowClick(desk->DjCmd());
        RzdjFrm& form = RzdjFrm::Instance();
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(ShowActive(&form));
        return form;
    }
    // A click into the box, what it holds selected, the text typed.
    static void typeInto(QWidget* box, const QString& text)
    {
        WindowClick(box);
        // Selecting everything first makes the typed text replace what the box held instead of
        // being inserted into it.
        WindowKey(Qt::Key_A, QString(), Qt::ControlModifier, box);
        WindowType(text, box);
    }
    // The guest shown typed whole: name, document kind and number (the
    // room's price is the table's).
    static void typeGuest(RzdjFrm& form, const QString& name, const QString& document)
    {
        typeInto(form.Krxm, name);
        typeInto(form.Zjzl, QStringLiteral("护照"));
        typeInto(form.Zjhm, document);
        // Reading the boxes back shows that the keystrokes arrived, so a later failure points at
        // the commit and not at the typing.
        EXPECT_EQ(form.Krxm->text(), name);
        EXPECT_EQ(form.Zjhm->text(), document);
        EXPECT_FALSE(form.Qrfj->currentText().isEmpty());
    }
    QString stayGuest(const char* room, const char* guest)
    {
        const QString stay = client.api.ReadRecord(RoomStayDatabase(QString::fromUtf8(room)), QString(), kRoomStayItem);
        return tavo::GetTagValue(tavo::GetTagValue(stay, QString::fromUtf8(guest)), QStringLiteral("客人姓名"));
    }
    // Rooms that were entered come before rooms that were moved. For 201 starting the folio and
    // 202 joining it, the result is 201, 202.
    QStringList foliosEntered() const
    {
        QStringList rooms;
        for (const auto& e : folios.entered)
            rooms.append(e.second);
        for (const auto& e : folios.moved)
            rooms.append(e.second);
        return rooms;
    }
    // Looks only for the fixed part of the message, so it matches whichever room number stands in
    // front.
    bool toldNotTyped() const
    {
        for (const QString& text : m_messages.messageTexts())
            if (text.contains(QStringLiteral("客人信息还没有输入")))
                return true;
        return false;
    }
};

// Nothing here calls UpdateRec for 王五, unlike fillGuest. When ✔ is clicked the guest stands only
// in the boxes of the open form, and the commit has to pick the entry up from there.
TEST_F(OpenFormCommitTest, TheSecondRoomsGuestTypedWholeInTheOpenFormIsCheckedIn)
{
    RzdjFrm& form = openForm();
    typeGuest(form, QStringLiteral("张三"), QStringLiteral("E0000001"));
    WindowClick(form.NextR);
    // Guards against typing the second guest over the first one if the form did not move on.
    ASSERT_EQ(form.Fh->text(), QStringLiteral("202"));
    typeGuest(form, QStringLiteral("王五"), QStringLiteral("E0000003"));

    WindowClick(desk->QrCmd());

    EXPECT_FALSE(toldNotTyped()) << m_messages.messageTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(stayGuest("201", "客人01"), QStringLiteral("张三"));
    EXPECT_EQ(stayGuest("202", "客人01"), QStringLiteral("王五"));
    // The count follows the guests and not the beds: 201 has two beds but only one guest.
    EXPECT_EQ(roomField("201", "住客数"), QStringLiteral("1"));
    EXPECT_EQ(roomField("202", "住客数"), QStringLiteral("1"));
    EXPECT_EQ(foliosEntered(), QStringList({"201", "202"}));
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log().at(0).remark, QStringLiteral("2间客房:201,202"));
}

// One incomplete guest holds back the whole commit, including 201, whose guest is complete.
TEST_F(OpenFormCommitTest, AnIncompleteGuestShownIsToldAsBeforeAndNothingIsWritten)
{
    RzdjFrm& form = openForm();
    typeGuest(form, QStringLiteral("张三"), QStringLiteral("E0000001"));
    WindowClick(form.NextR);
    ASSERT_EQ(form.Fh->text(), QStringLiteral("202"));
    // A name, no document number.
    typeInto(form.Krxm, QStringLiteral("王五"));

    WindowClick(desk->QrCmd());

    EXPECT_TRUE(m_messages.messageTexts().contains(QStringLiteral("客房：202 客人信息还没有输入! 不能完成登记!")))
        << m_messages.messageTexts().join(QLatin1Char('\n')).toStdString();
    // Both counts are still the seeded 0, so 201 was not written ahead of the refusal for 202.
    EXPECT_EQ(roomField("201", "住客数"), QStringLiteral("0"));
    EXPECT_EQ(roomField("202", "住客数"), QStringLiteral("0"));
    EXPECT_TRUE(login.log().isEmpty());
    // The form still shows what was typed; the registration holds none of it.
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.Krxm->text(), QStringLiteral("王五"));
    // Looks into the registration behind the boxes. Block (2, 1) is the first guest of 202 and has
    // no name, while block (1, 1) still has 张三, entered before the form moved on. QString()
    // compares equal to an empty string, so either kind passes.
    const RegistrationBuffer buffer(RegistrationOwner::CheckIn, form.Registration(RegistrationOwner::CheckIn));
    EXPECT_EQ(tavo::GetTagValue(buffer.guestBlock(2, 1), QStringLiteral("客人姓名")), QString());
    EXPECT_EQ(tavo::GetTagValue(buffer.guestBlock(1, 1), QStringLiteral("客人姓名")), QStringLiteral("张三"));
}

// Same guests as in the first open-form test, but ✔ is pressed while an empty bed is shown. An
// untouched guest must count as a free bed and not as an unfinished entry like the one that stops
// the commit above.
TEST_F(OpenFormCommitTest, AnUntouchedSecondGuestOfABookedRoomShownPassesAsAnEmptyBed)
{
    RzdjFrm& form = openForm();
    typeGuest(form, QStringLiteral("张三"), QStringLiteral("E0000001"));
    WindowClick(form.NextR);
    ASSERT_EQ(form.Fh->text(), QStringLiteral("202"));
    typeGuest(form, QStringLiteral("王五"), QStringLiteral("E0000003"));
    // Back to 201 and on to its second bed, left as it came.
    WindowClick(form.LastR);
    // Moves to the next guest within the room, so the room number stays 201 while the guest number
    // becomes 2.
    WindowClick(form.NextC);
    ASSERT_EQ(form.Fh->text(), QStringLiteral("201"));
    ASSERT_EQ(form.Krh->text(), QStringLiteral("2"));
    // The case depends on this bed being blank; any leftover name would make it an incomplete
    // guest instead.
    ASSERT_TRUE(form.Krxm->text().isEmpty());

    WindowClick(desk->QrCmd());

    EXPECT_FALSE(toldNotTyped()) << m_messages.messageTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(stayGuest("201", "客人01"), QStringLiteral("张三"));
    EXPECT_EQ(stayGuest("202", "客人01"), QStringLiteral("王五"));
    // The empty bed must leave no block at all in the stay record, not even a blank one.
    EXPECT_FALSE(client.api.ReadRecord(RoomStayDatabase("201"), QString(), kRoomStayItem)
                     .contains(QStringLiteral("<客人02>")));
    EXPECT_EQ(roomField("201", "住客数"), QStringLiteral("1"));
    EXPECT_EQ(roomField("202", "住客数"), QStringLiteral("1"));
}

// Runs a command-line tool and returns its standard output. If the tool does not start within ten
// seconds, the test is marked failed and an empty string comes back, so the caller's text checks
// fail as well. A non-zero exit code also fails the test, but the output is still returned.
QString RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << program.toStdString() << " cannot be run (poppler-utils missing?)";
        return QString();
    }
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Adds what printing needs to the check-in fixture: a fresh print engine and a format database
// holding only the paper size. The sheet's own format is left out, so a test can run with or
// without it.
class RegistrationSheetE2ETest : public RzjdFrmE2ETest {
protected:
    void SetUp() override
    {
        RzjdFrmE2ETest::SetUp();
        if (HasFatalFailure())
            return;
        // The engine state is shared by the whole process, so it is reset here to keep an earlier
        // test's printing from showing through.
        PrtEngine() = PrtEngineState{};
        SetPrtPrinterInstalledForTests(false);
        InstallPrtFontSubstitutions();
        ASSERT_TRUE(QDir().mkpath(server.path(QStringLiteral("dygs"))));
        m_db = PrtFormatDatabase(QStringLiteral("DygsLj"), QStringLiteral("ZsdjFmt"));
        ASSERT_EQ(client.api.CreateDatabase(m_db), 0);
        // The paper is 21 by 29.7, which is A4 in centimetres.
        ASSERT_EQ(client.api.WriteRecord(m_db, QString(), QStringLiteral("纸张"),
                                         QStringLiteral("\r\n<纸宽>21</纸宽>\r\n<纸高>29.7</纸高>\r\n")),
                  0);
    }
    void TearDown() override
    {
        // The printer is shared too, and the path set by printToPdf lies in a temporary folder
        // that is gone once the test body ends.
        PrtPrinter().setOutputFileName(QString());
        PrtPrev::unload();
        PrtSet::unload();
        // Runs the deletions that were put off with deleteLater now, before the base TearDown
        // takes away the desk and the server.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The empty value lifts the override set in SetUp, so later tests are not bound by it.
        SetPrtPrinterInstalledForTests(std::nullopt);
        RzjdFrmE2ETest::TearDown();
    }
    void writeSheetFormat()
    {
        // Template for one cell: %1 is the cell's number, used as its tag, %2 the left edge, %3
        // the top edge and %4 the text. The four-argument arg() fills them in one pass.
        const QString cell = QStringLiteral("<%1><字体>宋体</字体><字号>12</字号><左边界>%2</左边界><上边界>%3</上边界>"
                                            "<单元宽>8</单元宽><单元高>0.8</单元高><方式>左对齐</方式><文本>%4</文本></%1>\r\n");
        // A title band 1.5 high and a body 10 high, holding labels only. Guest names and room
        // numbers found in the PDF must therefore come from the registration.
        const QString format = QStringLiteral("\r\n<标题>\r\n<高度>1.5</高度>\r\n") +
                               cell.arg("00", "5", "0.5", QStringLiteral("旅客住宿登记单")) +
                               QStringLiteral("</标题>\r\n<表芯>\r\n<高度>10</高度>\r\n") +
                               cell.arg("00", "2", "2", QStringLiteral("姓名")) +
                               cell.arg("35", "2", "4", QStringLiteral("房号")) + QStringLiteral("</表芯>\r\n");
        ASSERT_EQ(client.api.WriteRecord(m_db, QString(), kRegistrationSheetName, format), 0);
    }
    // Clicks the print button; from the preview the print button, then the
    // print dialog's print button. False when no preview came up.
    bool printToPdf(const QString& pdf)
    {
        PrtPrinter().setOutputFileName(pdf);
        // Cleared before each run so that an earlier stop does not carry over into this one.
        PrtEngine().PrtStopFlag = false;
        bool shown = false, printed = false;
        // Two timers: a timer does not fire again inside its own handler, and
        // the print dialog runs inside the preview's.
        QTimer dialog;
        // With an interval of 0 the timer fires whenever the event loop is idle, so it keeps
        // polling until the dialog is visible. The flag makes sure the button is pressed only
        // once.
        QObject::connect(&dialog, &QTimer::timeout, [&] {
            if (PrtSet* set = PrtSet::loaded(); !printed && set && set->isVisible()) {
                printed = true;
                set->Command1_Click();
            }
        });
        dialog.start(0);
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            PrtPrev* prev = PrtPrev::loaded();
            if (!shown && prev && prev->isVisible()) {
                shown = true;
                prev->Cmd_Click(3);
                prev->Cmd_Click(10);
            }
        });
        watch.start(0);
        // The timers can act only while this click is running an event loop. They and the flags
        // they capture are locals, so the polling ends when the function returns.
        desk->DyCmd()->click();
        // Also false when the preview came up but the print dialog did not.
        return shown && printed;
    }

    const QString kRegistrationSheetName = QStringLiteral("旅客住宿登记单");
    QString m_db;
};

TEST_F(RegistrationSheetE2ETest, TheSheetPrintsThroughThePreviewToPdf)
{
    writeSheetFormat();
    RzdjFrm& form = registerAll();
    fillGuest(form, 1, 1, QStringLiteral("张三"), QStringLiteral("E0000001"));
    // Hiding the form does not drop its registration; the guest entered above is still expected on
    // the sheet.
    form.hide();
    QTemporaryDir out;
    const QString pdf = QDir(out.path()).filePath(QStringLiteral("sheet.pdf"));

    ASSERT_TRUE(printToPdf(pdf));

    // The final dash makes pdftotext write to standard output, which is what RunTool returns, and
    // -layout keeps the text placed as on the page.
    const QString text = RunTool(QStringLiteral("pdftotext"), {"-layout", pdf, "-"});
    // Both chosen rooms are on the sheet, although only 201 has a guest.
    EXPECT_TRUE(text.contains(QStringLiteral("201,202"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("张三"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("旅客住宿登记单"))) << text.toStdString();
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log().at(0).content, QStringLiteral("入住登记打印功能"));
}

// The format database exists but writeSheetFormat is not called, so the sheet's record is missing.
// The print button must then end in a single message, with no preview, no file and no log entry.
TEST_F(RegistrationSheetE2ETest, AFormatDatabaseWithoutTheSheetPrintsNothing)
{
    RzdjFrm& form = registerAll();
    fillGuest(form, 1, 1, QStringLiteral("张三"), QStringLiteral("E0000001"));
    form.hide();
    QTemporaryDir out;
    const QString pdf = QDir(out.path()).filePath(QStringLiteral("sheet.pdf"));

    EXPECT_FALSE(printToPdf(pdf));

    EXPECT_FALSE(QFileInfo::exists(pdf));
    // Fatal, because the next line reads element 0.
    ASSERT_EQ(m_messages.calls.size(), 1);
    EXPECT_EQ(m_messages.calls.at(0).text, QStringLiteral("打印格式旅客住宿登记单不存在!"));
    EXPECT_TRUE(login.log().isEmpty());
}

}  // namespace
