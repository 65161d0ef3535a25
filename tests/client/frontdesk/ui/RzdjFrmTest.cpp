// The guest registration form over the in-memory store: showing and storing
// guests, navigation and closing, the entry aids, the photos through the fake
// camera, the quick registration and the two drivers' buffers.
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/devices/ui/AutoCam.h"
#include "client/frontdesk/ui/Fjxxfrm.h"
#include "client/frontdesk/ui/RzdjFrm.h"
#include "client/widgets/ImageButton.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/protocol/ReplyBlocks.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeCaptureBackend.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/RecordingFrontdeskSeams.h"
#include "tests/support/RecordingMessageSink.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::test;
using tavo::GetTagValue;
using tavo::ui::MsgAnswer;
using tavo::ui::RecordingMessageSink;

namespace {

// SetUp selects this database on the fake store and files the price table and the status list
// under it, so each form built from the store finds both there.
const QString kDb = QStringLiteral("Tavo\\Flmcxx.Rvl");

// Folds the pairs from left to right into one tagged text, starting from an empty string. The
// order of the pairs matters to the test that compares the tag order of a stored block.
QString Block(const QList<QPair<QString, QString>>& fields)
{
    QString text;
    for (const auto& f : fields)
        text = tavo::ClientTag::SetTagValue(text, f.first, f.second);
    return text;
}

// A guest block as it stands before anybody is typed in: room, bed and room type, but no name,
// document or price. A guest shown from it counts as incomplete until complete() has filled the
// form.
QString Desk(const QString& room, int bed, const QString& type = QStringLiteral("大床房"))
{
    return Block({{"房间号", room}, {"床位", QString::number(bed)}, {"客房类型", type}});
}

// The number is padded to two digits: 1 gives 客人01 and 10 gives 客人10, so every guest number up to
// 99 yields a tag of the same length.
QString Guest(int bed) { return QStringLiteral("客人%1").arg(bed, 2, 10, QLatin1Char('0')); }

// Walks the tag names by position, counting from 1, until an empty name marks the end. A name that
// occurs twice is listed twice, which is how a caller can tell that a field was written again
// instead of replaced.
QStringList Tags(const QString& text)
{
    QStringList names;
    for (int n = 1;; ++n) {
        const QString name = tavo::ClientTag::GetTagNameAt(text, n);
        if (name.isEmpty())
            return names;
        names.append(name);
    }
}

// Sends the press straight to the widget and handles it before returning, so the target needs no
// focus and no event loop has to run. No release follows. The event may live on the stack because
// sendEvent does not take ownership of it.
void Key(QWidget* target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// Each test gets its own form over a fresh store, clock, login and folio register. The global
// setters are given pointers to members of the fixture, so whatever SetUp installs has to be taken
// out again in TearDown before the members die.
class RzdjFrmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        AppPaths::setRootForTests(root.path());
        SetParaTexts(&paras);
        SetClock(&clock);
        login.setUserName(QStringLiteral("王小明"));
        SetCurrentLogin(&login);
        store.setDatabase(kDb);
        // Each record holds the type's name under 内容, and its other tags are the price kinds. 大床房
        // therefore offers two kinds, 房价 at 288 and 前台价 at 260, while 双床房 has only 协议价.
        store.putItem(kDb, QStringLiteral("客房类型"),
                      {{"记录01", "<内容>大床房</内容>\r\n<房价>288</房价>\r\n<前台价>260</前台价>"},
                       {"记录02", "<内容>双床房</内容>\r\n<协议价>220.5</协议价>"}});
        // 包房 is the status a newly opened guest shows, and 散客 is the one tied to the shared
        // lodging box.
        store.putItem(kDb, QStringLiteral("入住房态"),
                      {{"记录01", "<内容>包房</内容>"}, {"记录02", "<内容>散客</内容>"}});
        // Folio numbers read as year, month, day, hour, minute and second in two digits each. This
        // one is 2024-10-01 09:00:01, one second after the fixed clock, so the clock's own second
        // is still free.
        folios.folios = {"241001090001"};
        // Built last, because the constructor already fills in the dates, the receptionist and the
        // open folios from what was installed above.
        form = std::make_unique<RzdjFrm>(store);
    }
    void TearDown() override
    {
        // The form goes first, while the clock, login and camera it works with are still
        // installed.
        form.reset();
        // Fjxxfrm is not owned by the form and outlives it. Left loaded, it would carry the price
        // table it has read into the next test.
        if (Fjxxfrm::Loaded())
            Fjxxfrm::RequestUnload();
        // The global pointer is cleared before the camera object is destroyed, so it never points
        // at a dead one.
        SetCam(nullptr);
        cam.reset();
        SetCurrentLogin(nullptr);
        SetClock(nullptr);
        SetParaTexts(nullptr);
        AppPaths::clearRunTempDir();
        AppPaths::setRootForTests(QString());
    }
    // A buffer of rooms, each a list of guest blocks under 客人01, 客人02, …
    static QString Buffer(const QList<QPair<QString, QStringList>>& rooms)
    {
        QString text;
        for (const auto& room : rooms) {
            QString stay;
            // Guests are numbered by their place in the list, not by the 床位 inside the block. A
            // room whose only guest is 客人02 cannot be made here; the quick registration test
            // builds that one by hand.
            for (int b = 0; b < room.second.size(); ++b)
                stay = tavo::ClientTag::SetTagValue(stay, Guest(b + 1), room.second[b]);
            text = tavo::ClientTag::SetTagValue(text, room.first, stay);
        }
        return text;
    }
    // Opens the form without a driver window. The assertion sits in a helper, so a refused opening
    // fails the test but returns only from here, and the lines after the call still run.
    void open(const QString& buffer, RegistrationMode mode = RegistrationMode::CheckInRooms,
              RegistrationOwner owner = RegistrationOwner::CheckIn)
    {
        ASSERT_TRUE(form->OpenRegistration(owner, buffer, mode, nullptr));
    }
    // Fills the fields a complete guest needs.
    void complete(const QString& name)
    {
        // Status and folio are left to what the opening put on the form. After an opening that
        // could not read the status list, the check therefore still fails once these four fields
        // are set.
        form->Krxm->setText(name);
        form->Zjzl->setCurrentText(QStringLiteral("护照"));
        form->Zjhm->setText(QStringLiteral("E1234567"));
        form->Qrfj->setCurrentText(QStringLiteral("288"));
    }
    // Reads from the registration buffer, not from the fields on screen, so it shows only what has
    // been stored. Both numbers are positions counted from 1: stored(2, 1) is the first guest of
    // the second room, whatever the room is called.
    QString stored(int room, int guest) const
    {
        return RegistrationBuffer(RegistrationOwner::CheckIn, form->Registration(RegistrationOwner::CheckIn))
            .guestBlock(room, guest);
    }

    QTemporaryDir root;
    ParameterTextMap paras;
    // The time stands still at 2024-10-01 09:00:00. The arrival and departure dates, the time of
    // 09:00, ages, birthday notes, new folio numbers and photo names expected below all follow
    // from it.
    FixedClock clock{QDateTime(QDate(2024, 10, 1), QTime(9, 0))};
    MemoryLoginState login;
    RecordingMessageSink messages;
    RecordingFolioRegister folios;
    FakeRvlStore store;
    // Not owned: the device is moved into cam, so this pointer is good only as long as cam lives.
    FakeCaptureBackend* camera = nullptr;
    std::unique_ptr<AutoCam> cam;
    // Declared after everything it uses, so that even without TearDown it would be destroyed
    // before the store it was built on.
    std::unique_ptr<RzdjFrm> form;
};

}  // namespace

TEST_F(RzdjFrmTest, LoadingSetsTheDatesTheReceptionistAndTheOpenFolios)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("住客信息"));
    EXPECT_EQ(form->Rzrq->date(), QDate(2024, 10, 1));
    // The departure is preset to the day after the arrival.
    EXPECT_EQ(form->Yjld->date(), QDate(2024, 10, 2));
    EXPECT_EQ(form->Rzrq->displayFormat(), QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(form->Rzsj->text(), QStringLiteral("09:00"));
    EXPECT_EQ(form->Jd->text(), QStringLiteral("王小明"));
    ASSERT_EQ(form->Jzh->count(), 1);
    EXPECT_EQ(form->Jzh->itemText(0), QStringLiteral("241001090001"));
}

TEST_F(RzdjFrmTest, ADeskBlockIsWrittenInPlaceAndAnEmptiedRemarkDisappears)
{
    open(Buffer({{"101", {Desk("101", 1)}}}), RegistrationMode::CheckInOneRoom);
    complete(QStringLiteral("张三"));
    form->Tssm->setCurrentText(QStringLiteral("VIP"));
    form->UpdateRec();
    const QString block = stored(1, 1);
    const QStringList tags = Tags(block);
    ASSERT_GE(tags.size(), 6);
    // The three desk fields keep their places at the front and the fields of the form follow them.
    // The next line compares the list with a set of the same names, so a field written a second
    // time would make the sizes differ.
    EXPECT_EQ(tags.mid(0, 6), QStringList({"房间号", "床位", "客房类型", "客人姓名", "结账号", "特殊说明"}));
    EXPECT_EQ(tags.size(), QSet<QString>(tags.begin(), tags.end()).size());
    // The price was typed as 288 and is stored with two decimals.
    EXPECT_EQ(GetTagValue(block, "确认房价"), QStringLiteral("288.00"));
    EXPECT_EQ(GetTagValue(block, "接待"), QStringLiteral("王小明"));
    EXPECT_EQ(GetTagValue(block, "房态"), QStringLiteral("包房"));

    form->Tssm->setCurrentText(QString());
    form->UpdateRec();
    // Searches for the bare name, so an element left behind with an empty value would fail as
    // well.
    EXPECT_FALSE(stored(1, 1).contains(QStringLiteral("特殊说明")));
}

TEST_F(RzdjFrmTest, TheTenthGuestOfATenBedRoomIsEditedInPlace)
{
    QStringList beds;
    for (int b = 1; b <= 10; ++b)
        beds.append(Desk("301", b));
    open(Buffer({{"301", beds}}), RegistrationMode::CheckInOneRoom);
    form->SetForm(1, 10);
    // The position is written as room, dot, guest. The guest part is a whole number and not a
    // decimal fraction: 1.10 is guest 10, not guest 1.
    EXPECT_EQ(form->Rptr->text(), QStringLiteral("1.10"));
    EXPECT_EQ(form->Cwh->text(), QStringLiteral("10"));
    form->Krxm->setText(QStringLiteral("十号"));
    form->UpdateRec();
    const QString stay = GetTagValue(form->Registration(RegistrationOwner::CheckIn), "301");
    // Looked up by tag and not by position, so this also proves the two-digit name. The line after
    // it shows that guest 10 was not mistaken for guest 01.
    EXPECT_EQ(GetTagValue(GetTagValue(stay, "客人10"), "客人姓名"), QStringLiteral("十号"));
    EXPECT_TRUE(GetTagValue(GetTagValue(stay, "客人01"), "客人姓名").isEmpty());
}

TEST_F(RzdjFrmTest, ANewFolioDiffersFromTheBufferAndTheRegister)
{
    // The current second is taken in the buffer, the next in the register.
    folios.folios = {"241001090001"};
    form = std::make_unique<RzdjFrm>(store);
    QString other = Desk("102", 1);
    other = tavo::ClientTag::SetTagValue(other, "结账号", "241001090000");
    open(Buffer({{"101", {Desk("101", 1)}}, {"102", {other}}}));
    // 241001090000 is the clock's own second but already stands in room 102's block, and
    // 241001090001 is open in the register, so the number moves on twice.
    EXPECT_EQ(form->Jzh->currentText(), QStringLiteral("241001090002"));
    EXPECT_TRUE(form->Ffkr->isChecked());
}

TEST_F(RzdjFrmTest, AKeptFolioShowsWhoseItIsInTheCheckInOnly)
{
    // 李四 stays in 201 on the open folio 241001090001, which the form still
    // holds from his registration.
    const QString registerDb = QStringLiteral("kzxx\\Jzh.Rvl");
    // The same guest block is stored twice in the folio's record below: under room 201 as its bed,
    // and under 基本信息.
    const QString lisi = Block({{"客人姓名", "李四"}, {"散住", "0"}, {"付费客人", "1"}, {"证件号码", "E1"}});
    // The folio details live in another database than the price and status lists, so the store is
    // switched to it before the record is put in.
    store.setDatabase(registerDb);
    store.putItem(registerDb, QStringLiteral("结账号信息"),
                  {{"241001090001", Block({{"201", Block({{"床位01", lisi}})}, {"基本信息", lisi}})}});
    form->Jzh->setCurrentText(QStringLiteral("241001090001"));

    // A walk-in into 202 is shown on that folio, not paying: the form says whose.
    open(Buffer({{"202", {Desk("202", 1)}}}), RegistrationMode::CheckInOneRoom);
    EXPECT_EQ(form->Jzh->currentText(), QStringLiteral("241001090001"));
    EXPECT_FALSE(form->Ffkr->isChecked());
    EXPECT_TRUE(form->JzhOwner->isVisibleTo(form.get()));
    EXPECT_EQ(form->JzhOwner->text(), QStringLiteral("付费客人：李四  房间：201"));
    EXPECT_TRUE(form->JzhOwner->isReadOnly());

    // A folio of the walk-in's own: nobody else's.
    form->Ffkr->setChecked(false);
    // Off first and then on, so that the second call is a change whatever the box showed before.
    // Qt signals a check box only when its state really changes.
    form->Ffkr->setChecked(true);
    EXPECT_NE(form->Jzh->currentText(), QStringLiteral("241001090001"));
    EXPECT_TRUE(form->JzhOwner->text().isEmpty());
    // Chosen from the list again: told again.
    form->Jzh->setCurrentIndex(form->Jzh->findText(QStringLiteral("241001090001")));
    EXPECT_EQ(form->JzhOwner->text(), QStringLiteral("付费客人：李四  房间：201"));

    // An unreadable register is no folio of nobody's.
    store.scriptReply(tavo::protocol::cmd::kReadRecord, tavo::ErrorBlock(QStringLiteral("命令响应超时")));
    // Showing the same guest again makes the form look up the owner afresh, and that read gets the
    // scripted error. The box has to say so, since an empty one would mean that the folio belongs
    // to nobody else.
    form->SetForm(1, 1);
    EXPECT_EQ(form->JzhOwner->text(), QStringLiteral("结账号信息读取失败"));
    // Hiding, unlike closing, runs no store or drop of the registration; it only frees the form
    // for the other driver.
    form->hide();

    // The room change keeps its folios as they are: nothing is told.
    open(Buffer({{"205", {Desk("205", 1)}}}), RegistrationMode::RoomChange, RegistrationOwner::RoomChange);
    form->Jzh->setCurrentText(QStringLiteral("241001090001"));
    EXPECT_FALSE(form->JzhOwner->isVisibleTo(form.get()));
    EXPECT_TRUE(form->JzhOwner->text().isEmpty());
}

TEST_F(RzdjFrmTest, ALaterRoomOfTheRegistrationShowsThePayerOfItsFolio)
{
    open(Buffer({{"101", {Desk("101", 1)}}, {"102", {Desk("102", 1)}}}));
    // The first guest pays a new folio: nobody else's.
    EXPECT_TRUE(form->Ffkr->isChecked());
    EXPECT_TRUE(form->JzhOwner->text().isEmpty());
    complete(QStringLiteral("张三"));
    form->NextR_Click();
    ASSERT_EQ(form->Position(), (GuestPosition{2, 1}));
    EXPECT_FALSE(form->Ffkr->isChecked());
    // The folio was made a moment ago and the store has no record of it. The name and room can
    // only come from the registration itself, where NextR_Click has just stored 张三.
    EXPECT_EQ(form->JzhOwner->text(), QStringLiteral("付费客人：张三  房间：101"));
}

TEST_F(RzdjFrmTest, TheCheckOfABlockLeavesTheShownGuestAlone)
{
    open(Buffer({{"101", {Desk("101", 1)}}}), RegistrationMode::CheckInOneRoom);
    form->Krxm->setText(QStringLiteral("张三"));
    const QString resident = Block({{"客人姓名", "李四"}, {"证件种类", "身份证"}, {"证件号码", "110105198001010021"}});
    // The result is a sum of flags, one for each kind of failing, so three of them make 56 and a
    // caller can pick out a single one with a bitwise and.
    EXPECT_EQ(testKrJbxxFail(resident), 8 + 16 + 32);
    // The block carries a resident number. The check of the screen would fill in residence and age
    // from such a number; the check of a block must leave these fields empty.
    EXPECT_TRUE(form->Hkszd->text().isEmpty());
    EXPECT_TRUE(form->Krnl->text().isEmpty());
    EXPECT_EQ(form->Krxm->text(), QStringLiteral("张三"));
}

TEST_F(RzdjFrmTest, NavigationOverTwoRoomsOfTwoGuests)
{
    open(Buffer({{"101", {Desk("101", 1), Desk("101", 2)}}, {"102", {Desk("102", 1), Desk("102", 2)}}}));
    // An incomplete first guest is refused.
    form->NextC_Click();
    // value(0) yields an empty string when no message was recorded, so a missing message fails the
    // comparison instead of reading past the end of the list.
    EXPECT_EQ(messages.messageTexts().value(0), QStringLiteral("客人的主要信息不全，不能继续下一位"));
    EXPECT_EQ(form->Position(), (GuestPosition{1, 1}));

    complete(QStringLiteral("张三"));
    form->Gzdw->setText(QStringLiteral("某公司"));
    const QString folio = form->Jzh->currentText();
    form->NextC_Click();
    EXPECT_EQ(form->Position(), (GuestPosition{1, 2}));
    // Kept fields carry over to the new guest; plain ones do not.
    EXPECT_TRUE(form->Krxm->text().isEmpty());
    EXPECT_EQ(form->Gzdw->text(), QStringLiteral("某公司"));
    EXPECT_EQ(form->Jzh->currentText(), folio);

    complete(QStringLiteral("李四"));
    form->NextC_Click();  // the last guest: stored, and nothing new shown
    EXPECT_EQ(form->Position(), (GuestPosition{1, 2}));
    EXPECT_EQ(GetTagValue(stored(1, 2), "客人姓名"), QStringLiteral("李四"));

    form->Krxm->setText(QStringLiteral("改名"));
    // An empty document kind is enough to make the guest incomplete, which leaves the new name 改名
    // unstored.
    form->Zjzl->setCurrentText(QString());
    form->NextR_Click();  // incomplete on guest 2: moves on without storing
    EXPECT_EQ(form->Position(), (GuestPosition{2, 1}));
    EXPECT_EQ(GetTagValue(stored(1, 2), "客人姓名"), QStringLiteral("李四"));
    EXPECT_EQ(form->Fh->text(), QStringLiteral("102"));

    // LastR stores without checking.
    form->Krxm->setText(QStringLiteral("王五"));
    form->LastR_Click();
    // Going back a room lands on its first guest, although the room was left from its second.
    EXPECT_EQ(form->Position(), (GuestPosition{1, 1}));
    EXPECT_EQ(GetTagValue(stored(2, 1), "客人姓名"), QStringLiteral("王五"));
}

// The driver's confirm takes the guest shown only from a form shown for that
// driver by that window, at a guest of its buffer, and only complete.
TEST_F(RzdjFrmTest, TheDriversConfirmTakesTheGuestShownOnlyWhenHeIsItsOwnAndComplete)
{
    QWidget desk, otherDesk;
    const QString two = Buffer({{"101", {Desk("101", 1)}}, {"102", {Desk("102", 1)}}});
    ASSERT_TRUE(form->OpenRegistration(RegistrationOwner::CheckIn, two, RegistrationMode::CheckInRooms, &desk));
    complete(QStringLiteral("张三"));
    form->NextR_Click();
    ASSERT_EQ(form->Position(), (GuestPosition{2, 1}));
    complete(QStringLiteral("王五"));
    // Kept to compare the whole buffer after each refusal: a refused call must not store even a
    // part of the guest shown.
    const QString before = form->Registration(RegistrationOwner::CheckIn);

    struct Refused {
        const char* why;
        RegistrationOwner owner;
        QWidget* window;
    };
    // Each row differs in a single value from the accepted call, which is CheckIn with &desk, so a
    // refusal can be put down to that value.
    for (const Refused& r : {Refused{"another window", RegistrationOwner::CheckIn, &otherDesk},
                             Refused{"no window", RegistrationOwner::CheckIn, nullptr},
                             Refused{"the room change", RegistrationOwner::RoomChange, &desk}}) {
        EXPECT_FALSE(form->TakeShownGuest(r.owner, r.window)) << r.why;
        EXPECT_EQ(form->Registration(RegistrationOwner::CheckIn), before) << r.why;
    }

    // An incomplete guest is left on screen, the registration as it was.
    form->Zjzl->setCurrentText(QString());
    EXPECT_FALSE(form->TakeShownGuest(RegistrationOwner::CheckIn, &desk));
    EXPECT_EQ(form->Registration(RegistrationOwner::CheckIn), before);
    EXPECT_EQ(form->Krxm->text(), QStringLiteral("王五"));

    // Complete: taken as moving on would take him; the form stays on him.
    form->Zjzl->setCurrentText(QStringLiteral("护照"));
    EXPECT_TRUE(form->TakeShownGuest(RegistrationOwner::CheckIn, &desk));
    EXPECT_EQ(GetTagValue(stored(2, 1), "客人姓名"), QStringLiteral("王五"));
    EXPECT_EQ(GetTagValue(stored(1, 1), "客人姓名"), QStringLiteral("张三"));
    EXPECT_EQ(form->Position(), (GuestPosition{2, 1}));
    EXPECT_TRUE(form->isVisible());

    // The registration pruned to 102 alone: the guest shown stands at no
    // guest of it and is not written over 102's.
    form->SetRegistration(RegistrationOwner::CheckIn, Buffer({{"102", {Desk("102", 1)}}}));
    form->SetForm(1, 1);
    complete(QStringLiteral("王五"));
    // Position 1.1 exists in this buffer too, but it is now room 103 while the form still shows
    // the guest of 102. A valid position alone is therefore not enough to take him.
    form->SetRegistration(RegistrationOwner::CheckIn, Buffer({{"103", {Desk("103", 1)}}}));
    const QString pruned = form->Registration(RegistrationOwner::CheckIn);
    EXPECT_FALSE(form->TakeShownGuest(RegistrationOwner::CheckIn, &desk));
    EXPECT_EQ(form->Registration(RegistrationOwner::CheckIn), pruned);

    // Closed (hidden): nothing is taken.
    form->SetRegistration(RegistrationOwner::CheckIn, Buffer({{"102", {Desk("102", 1)}}}));
    form->SetForm(1, 1);
    complete(QStringLiteral("王五"));
    form->hide();
    EXPECT_FALSE(form->TakeShownGuest(RegistrationOwner::CheckIn, &desk));
    EXPECT_EQ(GetTagValue(stored(1, 1), "客人姓名"), QString());
    form->ClearRegistration(RegistrationOwner::CheckIn);

    // Shown for the room change, opened by the same window: its guest is
    // the room change's, and its buffer is left as it is.
    const QString change = Buffer({{"205", {Desk("205", 1)}}});
    ASSERT_TRUE(form->OpenRegistration(RegistrationOwner::RoomChange, change, RegistrationMode::RoomChange, &desk));
    complete(QStringLiteral("赵六"));
    EXPECT_FALSE(form->TakeShownGuest(RegistrationOwner::CheckIn, &desk));
    // Even the owner and window the form was opened with are refused here, because the form is
    // shown for the room change.
    EXPECT_FALSE(form->TakeShownGuest(RegistrationOwner::RoomChange, &desk));
    EXPECT_EQ(form->Registration(RegistrationOwner::RoomChange), change);
    EXPECT_TRUE(form->Registration(RegistrationOwner::CheckIn).isEmpty());
}

TEST_F(RzdjFrmTest, ClosingAtTheFirstGuestDropsTheBufferAndAsksWhenOthersWereTyped)
{
    const QString two = Buffer({{"101", {Desk("101", 1)}}, {"102", {Desk("102", 1)}}});
    open(two);
    // Room 101 is incomplete and nobody in the other room has a name, so there is nothing to lose
    // and the form closes without a question.
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->Registration(RegistrationOwner::CheckIn).isEmpty());
    EXPECT_TRUE(messages.calls.isEmpty());

    QString named = Desk("102", 1);
    // A name in the second room is all it takes for the close to ask.
    named = tavo::ClientTag::SetTagValue(named, "客人姓名", "王五");
    const QString typed = Buffer({{"101", {Desk("101", 1)}}, {"102", {named}}});
    open(typed);
    messages.answers = {MsgAnswer::No};
    form->close();
    ASSERT_EQ(messages.messageTexts().size(), 1);
    EXPECT_EQ(messages.messageTexts()[0], QStringLiteral("第一位客人信息不完整，关闭将放弃本次全部登记，确定吗？"));
    EXPECT_TRUE(form->isVisible());
    // Answering No leaves everything as it was: the form stays open and the buffer is the same
    // text, character for character.
    EXPECT_EQ(form->Registration(RegistrationOwner::CheckIn), typed);

    messages.answers = {MsgAnswer::Yes};
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->Registration(RegistrationOwner::CheckIn).isEmpty());
}

TEST_F(RzdjFrmTest, ClosingOnAnIncompleteLaterGuestKeepsTheBufferAndDropsTheEdits)
{
    const QString two = Buffer({{"101", {Desk("101", 1), Desk("101", 2)}}});
    open(two, RegistrationMode::CheckInOneRoom);
    // SetForm only shows another guest and stores nothing on the way, otherwise the buffer could
    // not equal its opening text at the end.
    form->SetForm(1, 2);
    form->Krxm->setText(QStringLiteral("未完"));
    form->Zjzl->setCurrentText(QString());
    form->close();
    EXPECT_FALSE(form->isVisible());
    // Unlike at the first guest, the buffer survives the close. The whole text is compared, so the
    // name 未完 must not have reached it.
    EXPECT_EQ(form->Registration(RegistrationOwner::CheckIn), two);
}

TEST_F(RzdjFrmTest, PriceKindsComeFromThePriceTable)
{
    open(Buffer({{"101", {Desk("101", 1)}}}), RegistrationMode::CheckInOneRoom);
    ASSERT_EQ(form->Fjzl->count(), 2);
    EXPECT_EQ(form->Fjzl->itemText(0), QStringLiteral("房价"));
    EXPECT_EQ(form->Fjzl->itemText(1), QStringLiteral("前台价"));
    // The entries of the price box stand in the same order as the price kinds and always show two
    // decimals.
    EXPECT_EQ(form->Qrfj->itemText(0), QStringLiteral("288.00"));
    EXPECT_EQ(form->Qrfj->itemText(1), QStringLiteral("260.00"));
    form->Fjzl->setCurrentText(QStringLiteral("前台价"));
    EXPECT_EQ(form->Qrfj->currentText(), QStringLiteral("260.00"));
    EXPECT_TRUE(form->Qrfj->isEnabled());
    form->Fjzl->setCurrentText(QStringLiteral("房价"));
    EXPECT_EQ(form->Qrfj->currentText(), QStringLiteral("288.00"));
    // With the kind 房价 the price is fixed and its box is disabled, while 前台价 left it open to
    // editing.
    EXPECT_FALSE(form->Qrfj->isEnabled());

    form->Qrfj->setCurrentText(QStringLiteral("abc"));
    // Called directly, since the test moves no real focus. Text that is not a number becomes 0.00.
    form->Qrfj_LostFocus();
    EXPECT_EQ(form->Qrfj->currentText(), QStringLiteral("0.00"));

    // Changing the room type on the form is enough to load its prices. 套房 has no record in the
    // price table, so the form says so and the kinds of the former type are cleared.
    form->Kflx->setText(QStringLiteral("套房"));
    EXPECT_EQ(messages.messageTexts().value(0), QStringLiteral("房型：套房 没有确定可用房价，请在分类设定中定义！"));
    EXPECT_EQ(form->Fjzl->count(), 0);
}

TEST_F(RzdjFrmTest, StatusAndSharedLodgingFollowEachOther)
{
    open(Buffer({{"101", {Desk("101", 1)}}}), RegistrationMode::CheckInOneRoom);
    EXPECT_EQ(form->Ft->currentText(), QStringLiteral("包房"));
    EXPECT_FALSE(form->Skhz->isChecked());
    // Each field drives the other: ticking the box selects 散客, and choosing 包房 afterwards unticks
    // it.
    form->Skhz->setChecked(true);
    EXPECT_EQ(form->Ft->currentText(), QStringLiteral("散客"));
    form->Ft->setCurrentText(QStringLiteral("包房"));
    EXPECT_FALSE(form->Skhz->isChecked());
}

TEST_F(RzdjFrmTest, TimeAndAgeAids)
{
    open(Buffer({{"101", {Desk("101", 1)}}}), RegistrationMode::CheckInOneRoom);
    const struct {
        const char* typed;
        const char* result;
    } times[] = {{"7:3", "07:03"}, {"23:59:01", "23:59"}, {":30", ":30"}, {"0930", "0930"}, {"1", "09:00"}};
    for (const auto& t : times) {
        form->Rzsj->setText(QString::fromUtf8(t.typed));
        form->Rzsj_LostFocus();
        EXPECT_EQ(form->Rzsj->text(), QString::fromUtf8(t.result)) << t.typed;
    }

    form->Krnl->setText(QStringLiteral("81"));
    form->Krnl_LostFocus();
    EXPECT_EQ(form->Krnl->text(), QStringLiteral("81"));
    form->Krnl->setText(QStringLiteral("121"));
    form->Krnl_LostFocus();
    EXPECT_TRUE(form->Krnl->text().isEmpty());
    // An age of 81 is questioned but kept, while 121 is questioned and cleared. The count of two
    // also shows that none of the times above raised a message.
    ASSERT_EQ(messages.calls.size(), 2);
    EXPECT_EQ(messages.calls[0].title, QStringLiteral("客人年龄特别"));
}

TEST_F(RzdjFrmTest, EnterOnAResidentNumberFillsTheGuestAndMovesOn)
{
    open(Buffer({{"101", {Desk("101", 1)}}}), RegistrationMode::CheckInOneRoom);
    form->Zjzl->setCurrentText(QStringLiteral("护照"));
    form->Tssm->setCurrentText(QStringLiteral("VIP"));
    // Born two days ahead of today's date: the note is added.
    form->Zjhm->setText(QStringLiteral("１１０１０５１９８０") + QStringLiteral("1003002X"));
    EXPECT_EQ(form->Zjhm->text(), QStringLiteral("11010519801003002X"));
    EXPECT_EQ(form->Hmws->text(), QStringLiteral("18"));
    Key(form->Zjhm, Qt::Key_Return);
    EXPECT_EQ(form->Zjzl->currentText(), QStringLiteral("身份证"));
    EXPECT_EQ(form->Hkszd->text(), QStringLiteral("北京市,市辖区,朝阳区"));
    // Born on 1980-10-03, the guest has not yet had his birthday on 2024-10-01, so the 44 years
    // between the two dates count as 43.
    EXPECT_EQ(form->Krnl->text(), QStringLiteral("43"));
    // The seventeenth digit, here 2, gives the sex in a resident number: even is female.
    EXPECT_EQ(form->Krxb->currentText(), QStringLiteral("女"));
    // The note is added behind the remark already there, separated by a semicolon, and does not
    // replace it.
    EXPECT_EQ(form->Tssm->currentText(), QStringLiteral("VIP; 生日:1980-10-03"));
    EXPECT_EQ(form->focusWidget(), form->Zhcl);

    // Three days ahead: no note.
    form->Tssm->setCurrentText(QStringLiteral("VIP"));
    form->Zjhm->setText(QStringLiteral("110105198010040021"));
    Key(form->Zjhm, Qt::Key_Return);
    EXPECT_EQ(form->Tssm->currentText(), QStringLiteral("VIP"));

    // Sixteen digits is neither of the lengths a resident number has, 15 or 18, so the focus goes
    // to the document kind and not on to Zhcl.
    form->Zjhm->setText(QStringLiteral("1234567890123456"));
    Key(form->Zjhm, Qt::Key_Return);
    EXPECT_EQ(form->focusWidget(), form->Zjzl);
}

TEST_F(RzdjFrmTest, EnterMovesOnAsTabAndTheFolioTakesNoBlanks)
{
    open(Buffer({{"101", {Desk("101", 1)}}}), RegistrationMode::CheckInOneRoom);
    form->Gzdw->setFocus();
    Key(form->Gzdw, Qt::Key_Return);
    // focusWidget() gives the child of the form that last took the focus, whether or not the
    // window is active, so this works on a machine without a desktop as well.
    EXPECT_NE(form->focusWidget(), form->Gzdw);

    Key(form->Krxm, Qt::Key_Return);
    // From the name, Enter goes to the document number. The event was sent to the name box
    // directly, so it did not need the focus beforehand.
    EXPECT_EQ(form->focusWidget(), form->Zjhm);

    // Typed as a keyboard gives it, to the folio box (the focus widget).
    form->Jzh->setCurrentText(QString());
    ASSERT_TRUE(FocusOn(form->Jzh));
    TypeText(QStringLiteral(" 1 2"));
    // Both the leading blank and the one between the digits are dropped while typing.
    EXPECT_EQ(form->Jzh->currentText(), QStringLiteral("12"));
}

TEST_F(RzdjFrmTest, PhotosGoIntoTheRunFolderUnderSafeNames)
{
    auto device = std::make_unique<FakeCaptureBackend>(1);
    // Taken before the move below, after which device is empty.
    camera = device.get();
    cam = std::make_unique<AutoCam>(std::move(device));
    SetCam(cam.get());
    open(Buffer({{"101", {Desk("101", 1)}}}), RegistrationMode::CheckInOneRoom);

    form->Zjhm->setText(QStringLiteral("12345678"));
    form->Zjpz_Click();
    EXPECT_EQ(form->Zjzp->text(), QStringLiteral("12345678.jpg"));
    EXPECT_TRUE(QFileInfo::exists(QDir(AppPaths::runTempDir()).filePath(QStringLiteral("12345678.jpg"))));
    EXPECT_FALSE(form->imgZj->pixmap().isNull());

    form->Zjhm->setText(QStringLiteral("..\\..\\a"));
    form->Zjpz_Click();
    ASSERT_FALSE(camera->captures.isEmpty());
    const QFileInfo written(camera->captures.last());
    // Canonical paths are compared, so a temporary folder reached through a link still counts as
    // the same one. The number with its parent folder steps must not lead the file out of the run
    // folder.
    EXPECT_EQ(QDir(written.absolutePath()).canonicalPath(), QDir(AppPaths::runTempDir()).canonicalPath());
    EXPECT_FALSE(form->Zjzp->text().contains(QLatin1Char('\\')));

    form->Krxm->setText(QStringLiteral("张三"));
    form->Rxpz_Click();
    // A portrait is named after the guest, followed by the clock as year, month, day, hour and
    // minute, two digits each.
    EXPECT_EQ(form->Rxzp->text(), QStringLiteral("张三2410010900.jpg"));

    // The stored name comes back with the guest; a name without a file
    // clears the picture.
    form->UpdateRec();
    QString other = Desk("101", 2);
    other = tavo::ClientTag::SetTagValue(other, "证件照片", "gone.jpg");
    form->SetRegistration(RegistrationOwner::CheckIn,
                          Buffer({{"101", {stored(1, 1), other}}}));
    // The guest without a file is shown first. That clears the picture, so the one seen for guest
    // 1 afterwards must have been loaded again by its stored name.
    form->SetForm(1, 2);
    EXPECT_TRUE(form->imgZj->pixmap().isNull());
    form->SetForm(1, 1);
    EXPECT_FALSE(form->imgZj->pixmap().isNull());
}

TEST_F(RzdjFrmTest, WithoutACameraThePhotoButtonSaysSo)
{
    auto device = std::make_unique<FakeCaptureBackend>(0);
    cam = std::make_unique<AutoCam>(std::move(device));
    SetCam(cam.get());
    open(Buffer({{"101", {Desk("101", 1)}}}), RegistrationMode::CheckInOneRoom);
    form->Zjhm->setText(QStringLiteral("12345678"));
    form->Zjpz_Click();
    ASSERT_FALSE(messages.calls.isEmpty());
    EXPECT_EQ(messages.calls.last().text, QStringLiteral("没有可用的摄像头"));
    EXPECT_EQ(messages.calls.last().title, QStringLiteral("提示"));
    // No name is put into the field, so the guest cannot be stored with a photo that was never
    // taken.
    EXPECT_TRUE(form->Zjzp->text().isEmpty());
}

TEST_F(RzdjFrmTest, CopyAndPasteCarryTheFolioButNotThePayer)
{
    open(Buffer({{"101", {Desk("101", 1), Desk("101", 2)}}}), RegistrationMode::CheckInOneRoom);
    complete(QStringLiteral("张<三>"));
    const QString folio = form->Jzh->currentText();
    // The two handlers work the other way round from their names: PasteKr_Click keeps a copy of
    // the guest shown, and CopyKr_Click puts that copy into the form.
    form->PasteKr_Click();
    EXPECT_TRUE(form->CopyKr->isEnabled());
    // Angle brackets would read as tags inside the block, so they are turned into their full-width
    // forms, and that is how the name comes back when it is put in.
    EXPECT_EQ(GetTagValue(form->copiedGuestText(), "客人姓名"), QStringLiteral("张＜三＞"));
    form->NextC_Click();
    form->Ffkr->setChecked(false);
    form->CopyKr_Click();
    EXPECT_EQ(form->Krxm->text(), QStringLiteral("张＜三＞"));
    EXPECT_EQ(form->Jzh->currentText(), folio);
    // The copied guest was paying for the folio, but the payer mark stays as it was on the form,
    // so the folio does not get a second payer. The bed also remains that of the guest being
    // filled.
    EXPECT_FALSE(form->Ffkr->isChecked());
    EXPECT_EQ(form->Cwh->text(), QStringLiteral("2"));
}

TEST_F(RzdjFrmTest, QuickRegistrationFillsEachRoomsFirstGuestElement)
{
    QString shared = Desk("102", 2);
    shared = tavo::ClientTag::SetTagValue(shared, "房态", "散客");
    shared = tavo::ClientTag::SetTagValue(shared, "散住", "1");
    QString text = Buffer({{"101", {Desk("101", 1)}}});
    // Room 102 has a 客人02 and no 客人01, so its first guest is the first element present and not the
    // one numbered 1.
    text = tavo::ClientTag::SetTagValue(text, "102", Block({{"客人02", shared}}));
    text = tavo::ClientTag::SetTagValue(text, "103", Block({{"客人01", Desk("103", 1, "双床房")}}));
    open(text);

    complete(QStringLiteral("张三"));
    form->KsCmd_Click();
    EXPECT_FALSE(form->isVisible());
    const RegistrationBuffer after(RegistrationOwner::CheckIn, form->Registration(RegistrationOwner::CheckIn));
    // Writing to a fixed 客人01 would have added a guest to the room; the existing element must be
    // filled instead.
    EXPECT_FALSE(after.stayRecord(2).contains(QStringLiteral("客人01")));
    EXPECT_EQ(GetTagValue(after.guestBlock(2, 1), "客人姓名"), QStringLiteral("张三"));
    EXPECT_EQ(GetTagValue(after.guestBlock(2, 1), "床位"), QStringLiteral("2"));
    // Bed and status remain those of the room's own element, although the guest copied into it is
    // registered as 包房.
    EXPECT_EQ(GetTagValue(after.guestBlock(2, 1), "房态"), QStringLiteral("散客"));
    const QString room3 = after.guestBlock(3, 1);
    EXPECT_EQ(GetTagValue(room3, "客人姓名"), QStringLiteral("张三"));
    EXPECT_EQ(GetTagValue(room3, "房间号"), QStringLiteral("103"));
    // Room 103 is of another type, so the price and price kind agreed for 大床房 are not carried over
    // to it.
    EXPECT_FALSE(room3.contains(QStringLiteral("确认房价")));
    EXPECT_FALSE(room3.contains(QStringLiteral("房价种类")));
}

TEST_F(RzdjFrmTest, EachDriverKeepsItsOwnBuffer)
{
    const QString change = Buffer({{"205", {Desk("205", 1)}}});
    open(change, RegistrationMode::RoomChange, RegistrationOwner::RoomChange);
    EXPECT_FALSE(form->Grxx->isEnabled());
    EXPECT_FALSE(form->NextR->isVisibleTo(form.get()));
    EXPECT_FALSE(form->CopyKr->isEnabled());

    // The check-in is refused while the form is shown for the room change.
    EXPECT_FALSE(form->OpenRegistration(RegistrationOwner::CheckIn, Buffer({{"101", {Desk("101", 1)}}}),
                                        RegistrationMode::CheckInOneRoom, nullptr));
    EXPECT_EQ(messages.calls.last().text, RzdjFrm::kBusyText);
    EXPECT_EQ(messages.calls.last().title, RzdjFrm::kBusyTitle);
    // The refused call has left the form on the guest of the room change.
    EXPECT_EQ(form->Fh->text(), QStringLiteral("205"));

    form->hide();
    // The check-in driver finds an empty buffer of its own.
    EXPECT_TRUE(form->Registration(RegistrationOwner::CheckIn).isEmpty());
    open(Buffer({{"101", {Desk("101", 1)}}}), RegistrationMode::CheckInOneRoom);
    EXPECT_EQ(form->Fh->text(), QStringLiteral("101"));
    EXPECT_TRUE(form->Grxx->isEnabled());
    EXPECT_TRUE(form->NextR->isVisibleTo(form.get()));
    form->close();
    form->ClearRegistration(RegistrationOwner::CheckIn);
    // Closing and clearing the check-in must not touch the other driver's buffer, which is still
    // the text it was opened with.
    EXPECT_EQ(form->Registration(RegistrationOwner::RoomChange), change);
}

TEST_F(RzdjFrmTest, TheScreenCheckTrimsAndFillsFromAResidentNumber)
{
    open(Buffer({{"101", {Desk("101", 1)}}}), RegistrationMode::CheckInOneRoom);
    form->Krxm->setText(QStringLiteral("  张三 "));
    form->Zjzl->setCurrentText(kResidentCard);
    form->Zjhm->setText(QStringLiteral("110105198001010021"));
    form->Hkszd->setText(QStringLiteral("上海"));
    // Eleven digits, one short of a folio number. The check empties the box and reports the folio
    // as missing.
    form->Jzh->setCurrentText(QStringLiteral("24100109000"));
    form->Qrfj->setCurrentText(QString());
    // The whole value is compared, so nothing apart from folio and price may be reported. The name
    // counts as given once its blanks are trimmed.
    EXPECT_EQ(form->testFormKrJbxxFail(), GuestCheck::kFolio | GuestCheck::kPrice);
    EXPECT_EQ(form->Krxm->text(), QStringLiteral("张三"));
    EXPECT_TRUE(form->Jzh->currentText().isEmpty());
    EXPECT_EQ(form->Hkszd->text(), QStringLiteral("上海"));  // a typed residence stays
    // Born on 1980-01-01, this guest has already had his birthday by the clock's date and gets the
    // full 44.
    EXPECT_EQ(form->Krnl->text(), QStringLiteral("44"));
    EXPECT_EQ(form->Krxb->currentText(), QStringLiteral("女"));

    // Enter in a date picker moves on as Tab would.
    form->Rzrq->setFocus();
    Key(form->Rzrq, Qt::Key_Return);
    EXPECT_NE(form->focusWidget(), form->Rzrq);
}

namespace {

// The two ways a read gets no answer, as the core reports them.
const char* const kNoAnswer[] = {"<ERROR>无法连接服务器</ERROR>", "<ERROR>命令响应超时</ERROR>"};

// Answers the reads of that category with the reply while it lives.
struct FailingCategory {
    FailingCategory(FakeRvlStore& store, const QString& category, const QString& reply) : m_store(store)
    {
        // The category and the reply are captured by value because the store keeps the function
        // after the constructor has returned. Returning nullopt lets the store answer as usual, so
        // the other reads still work.
        store.interceptor = [category, reply](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if (r.command == tavo::protocol::cmd::kReadRecord && r.arg(tavo::protocol::arg::kKey) == category)
                return reply;
            return std::nullopt;
        };
    }
    // Clears the interceptor and does not restore an earlier one, so two of these must not overlap
    // on the same store.
    ~FailingCategory() { m_store.interceptor = nullptr; }
    FakeRvlStore& m_store;
};

}  // namespace

// 包房 is the default only beside a status list that was read: a list that
// could not be read gives the guest no status (the check refuses it, so the
// guest is never stored as 包房, whom the audit would not bill), and it is
// read again at the next opening.
TEST_F(RzdjFrmTest, AStatusListThatCouldNotBeReadGivesNoStatusAndIsReadAgain)
{
    for (const char* reply : kNoAnswer) {
        // A new form for each reply, since the one from the round before has already read its
        // status list.
        form = std::make_unique<RzdjFrm>(store);
        messages.calls.clear();
        {
            FailingCategory failing(store, QStringLiteral("入住房态"), QString::fromUtf8(reply));
            open(Buffer({{"101", {Desk("101", 1)}}}), RegistrationMode::CheckInOneRoom);
        }
        EXPECT_EQ(messages.messageTexts(), QStringList({RzdjFrm::kStatusesUnread})) << reply;
        EXPECT_EQ(messages.calls.value(0).title, QStringLiteral("错误"));
        EXPECT_EQ(form->Ft->count(), 0);
        EXPECT_TRUE(form->Ft->currentText().isEmpty()) << reply;
        complete(QStringLiteral("张三"));
        EXPECT_NE(form->testFormKrJbxxFail() & GuestCheck::kRoomStatus, 0);
        form->close();
        // The guest was incomplete for want of a status, so the close at the first guest dropped
        // the registration. The second opening then starts anew on the same form.
        EXPECT_TRUE(form->Registration(RegistrationOwner::CheckIn).isEmpty()) << reply;

        messages.calls.clear();
        open(Buffer({{"101", {Desk("101", 1)}}}), RegistrationMode::CheckInOneRoom);
        EXPECT_TRUE(messages.calls.isEmpty()) << messages.messageTexts().join(",").toStdString();
        EXPECT_EQ(form->Ft->count(), 2);
        EXPECT_EQ(form->Ft->currentText(), QStringLiteral("包房"));
        complete(QStringLiteral("张三"));
        form->close();
        // This time closing stored the guest, which shows that the list was read again and gave
        // him his status.
        EXPECT_EQ(GetTagValue(stored(1, 1), "房态"), QStringLiteral("包房"));
    }
}

// The price table of the session could not be read: told as such, never as a
// room type without prices; no price is taken meanwhile, and the next guest
// shown reads it again and offers its prices.
TEST_F(RzdjFrmTest, APriceTableThatCouldNotBeReadIsToldTakesNoPriceAndIsReadAgain)
{
    for (const char* reply : kNoAnswer) {
        // Unloaded so that each round begins without a price table; one kept from the round before
        // would hide the failing read.
        if (Fjxxfrm::Loaded())
            Fjxxfrm::RequestUnload();
        form = std::make_unique<RzdjFrm>(store);
        messages.calls.clear();
        // Starts the count of reads at the end of the round from zero.
        store.clearRequests();
        {
            FailingCategory failing(store, QStringLiteral("客房类型"), QString::fromUtf8(reply));
            open(Buffer({{"101", {Desk("101", 1), Desk("101", 2)}}}), RegistrationMode::CheckInOneRoom);
            EXPECT_EQ(messages.messageTexts(), QStringList({kPriceTableUnread})) << reply;
            EXPECT_EQ(messages.calls.value(0).title, QStringLiteral("错误"));
            EXPECT_EQ(form->Fjzl->count(), 0);
            complete(QStringLiteral("张三"));
            EXPECT_NE(form->testFormKrJbxxFail() & GuestCheck::kPrice, 0) << reply;
        }
        // The next guest shown, of the same type: the table is read again.
        messages.calls.clear();
        // Both beds have the type 大床房, so the second read must not depend on the room type having
        // changed.
        form->SetForm(1, 2);
        EXPECT_TRUE(messages.calls.isEmpty()) << messages.messageTexts().join(",").toStdString();
        ASSERT_EQ(form->Fjzl->count(), 2) << reply;
        EXPECT_EQ(form->Fjzl->itemText(0), QStringLiteral("房价"));
        form->SetForm(1, 1);
        complete(QStringLiteral("张三"));
        EXPECT_EQ(form->testFormKrJbxxFail(), 0);
        // Read once more, and then kept.
        int reads = 0;
        for (const FakeRvlStore::Request& r : store.requests())
            if (r.command == tavo::protocol::cmd::kReadRecord && r.arg(tavo::protocol::arg::kKey) == "客房类型")
                ++reads;
        // One failed read and one that succeeded. Going back to guest 1 and checking him must add
        // no third.
        EXPECT_EQ(reads, 2) << reply;
    }
}

namespace {

// A register whose list of open folios could not be read.
class UnreadRegister final : public FolioRegisterApi {
public:
    int UpdateJzhByRmRec(const QString&, const QString&) override { return kRegisterFailed; }
    int EnterIntoOpenFolios(const QString&, const QString&) override { return kRegisterFailed; }
    int ReturnIntoOpenFolios(const QString&, const QString&) override { return kRegisterFailed; }
    bool WithdrawGuests(const QString&, const QString&, QList<FolioKeptOpen>* = nullptr) override { return false; }
    bool DelRmFromJzh(const QString&, const QString&) override { return false; }
    QStringList LoadJzhQd(bool* answered = nullptr) override
    {
        // The caller may pass no pointer. The empty list returned alone looks the same as a
        // register without open folios; this flag is what tells them apart.
        if (answered)
            *answered = false;
        return {};
    }
    FolioStanding FolioStatus(const QString&) override { return FolioStanding::Unknown; }
};

}  // namespace

// A carried folio leaves the form only when the register, read, no longer
// lists it open: a register that could not be read is not one without it.
TEST_F(RzdjFrmTest, ACarriedFolioStaysWhenTheRegisterCouldNotBeRead)
{
    const QString carried = QStringLiteral("241001090001");
    // Set before the opening, so the form already holds the folio as if from an earlier
    // registration.
    form->Jzh->setCurrentText(carried);
    {
        UnreadRegister unread;
        SetFolioRegister(&unread);
        open(Buffer({{"101", {Desk("101", 1)}}}), RegistrationMode::CheckInOneRoom);
        // The fixture's register is put back before unread goes out of scope, otherwise the global
        // pointer would be left on a destroyed object.
        SetFolioRegister(&folios);
    }
    EXPECT_EQ(form->Jzh->currentText(), carried);
    // The list of choices is empty because nothing could be read, yet the number stays as the text
    // of the box.
    EXPECT_EQ(form->Jzh->count(), 0);
    form->hide();

    // Read, and no longer open: a folio of its own.
    folios.folios.clear();
    open(Buffer({{"101", {Desk("101", 1)}}}), RegistrationMode::CheckInOneRoom);
    // The register now answers with an empty list, which does count as the folio being closed, so
    // a new number of twelve digits takes its place.
    EXPECT_NE(form->Jzh->currentText(), carried);
    EXPECT_EQ(form->Jzh->currentText().size(), 12);
}
