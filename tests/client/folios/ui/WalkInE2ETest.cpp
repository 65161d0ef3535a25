// Walk-ins one after the other in one run of the client, through the
// check-in desk, the registration form and the check-out window against the
// in-process server with the real folio register: a guest checked in and out,
// then the next guest, who must start a folio of their own at the time they
// arrive; a guest of the same party while the folio is open, who shares it;
// a settled folio chosen by hand, which the commit refuses; and a number the
// form made that another desk made into its folio meanwhile, which the
// commit replaces by the next free one and shows.
#include "tests/client/folios/ui/CheckoutTestSupport.h"

#include "client/core/ParameterSet.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/frontdesk/rules/FolioNumber.h"
#include "client/frontdesk/rules/FolioRegisterApi.h"
#include "client/frontdesk/ui/RzdjFrm.h"
#include "client/frontdesk/ui/RzjdFrm.h"

#include <QCheckBox>
#include <QDateEdit>
#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::folios;
using namespace hostra::test;

namespace {

class WalkInE2E : public FrontdeskServerTest {
protected:
    void SetUp() override
    {
        FrontdeskServerTest::SetUp();
        if (HasFatalFailure())
            return;
        SetProtocol(&client.api);
        SetClock(&clock);
        login.setUserName(QStringLiteral("王小明"));
        SetCurrentLogin(&login);
        CurrentSession().userName = QStringLiteral("王小明");
        CurrentSession().dept = QStringLiteral("前台");
        SetFolioRegister(&folioRegister);
        autoFy = Parameters().option(QStringLiteral("AutoFy")) != 0;
        Parameters().setOption(QStringLiteral("AutoFy"), false);
        entries(QStringLiteral("可售房态"), {"<内容>空房</内容>"});
        entries(QStringLiteral("入住房态"), {"<内容>包房</内容>"});
        entries(QStringLiteral("使用后房态"), {"<内容>脏房</内容>", "<内容>空房</内容>"});
        entries(QStringLiteral("支付方式"), {"<内容>现金</内容>"});
        entries(QStringLiteral("客房类型"), {"<内容>标准间</内容><房价>180</房价>"});
        room(QStringLiteral("101"));
        room(QStringLiteral("201"));
        desk = std::make_unique<RzjdFrm>(client.api, login);
    }
    void TearDown() override
    {
        checkout.reset();
        desk.reset();
        if (RzdjFrm::Loaded())
            delete &RzdjFrm::Instance();
        if (Fjxxfrm::Loaded())
            Fjxxfrm::RequestUnload();
        Parameters().setOption(QStringLiteral("AutoFy"), autoFy);
        SetFolioRegister(nullptr);
        CurrentSession() = LoginSession{};
        SetCurrentLogin(nullptr);
        SetClock(nullptr);
        SetProtocol(nullptr);
        AppPaths::clearRunTempDir();
        FrontdeskServerTest::TearDown();
    }

    void room(const QString& number)
    {
        GetKfjbxx(client.api, number);
        ASSERT_EQ(SetKfjbxx(client.api, number,
                            QStringLiteral("<房间号>%1</房间号><房态>空房</房态><楼层号>1</楼层号>"
                                           "<客房类型>标准间</客房类型><床位数>1</床位数><住客数>0</住客数>")
                                .arg(number)),
                  0);
    }
    QString roomField(const QString& number, const char* tag)
    {
        return tavo::GetTagValue(GetKfjbxx(client.api, number), QString::fromUtf8(tag));
    }
    QString guestField(const QString& number, const char* tag)
    {
        RoomStayService stays(client.api, login);
        return tavo::GetTagValue(tavo::GetTagValue(stays.ReadStay(number).value, QStringLiteral("客人01")),
                                 QString::fromUtf8(tag));
    }
    bool registered(const QString& folio)
    {
        return folios::FolioRegister(client.api, login, clock).LoadJzhQd().contains(folio);
    }

    // Chooses the vacant room and opens the registration of its guest.
    RzdjFrm& registerRoom(const QString& number)
    {
        desk->FreshCmd_Click();
        FlexGrid& vacant = *desk->Kxkfqd();
        for (int r = 1; r < vacant.Rows(); ++r)
            if (vacant.TextMatrix(r, 0) == number)
                vacant.SetRow(r);
        desk->DownCmd_Click();
        EXPECT_EQ(desk->ChosenRooms().size(), 1);
        desk->DjCmd_Click();
        return RzdjFrm::Instance();
    }
    void typeGuest(RzdjFrm& form, const QString& name, const QString& passport)
    {
        form.Krxm->setText(name);
        form.Zjzl->setCurrentText(QStringLiteral("护照"));
        form.Zjhm->setText(passport);
        form.Qrfj->setCurrentText(QStringLiteral("180"));
        form.ExitCmd_Click();  // stores the guest and hides the form
    }
    // Checks the folio out in the check-out window, paying what is due.
    void checkOut(const QString& folio)
    {
        checkout = std::make_unique<JztfFrm>(client.api, login, tree);
        checkout->Jzh()->setEditText(folio);
        ASSERT_EQ(checkout->Folio(), folio);
        checkout->Jzdxqd()->SetTextMatrix(1, kFeeCol, QStringLiteral("90.00"));
        checkout->Timer1_Timer();
        bool paid = false;
        WhenPaymentDialog(checkout.get(), [&](QrtfFrm& dialog) {
            dialog.Ssje()->setText(dialog.Ysje()->text());
            dialog.QrCmd()->click();
            paid = true;
        });
        checkout->QrCmd()->click();
        ASSERT_TRUE(paid);
    }

    FixedClock clock{QDateTime(QDate(2027, 3, 9), QTime(13, 29, 5))};
    MemoryLoginState login;
    tavo::ui::RecordingMessageSink sink;
    FrontdeskFolioRegister folioRegister;
    ProtocolTreeStore tree{client.api};
    std::unique_ptr<RzjdFrm> desk;
    std::unique_ptr<JztfFrm> checkout;
    bool autoFy = false;
};

}  // namespace

TEST_F(WalkInE2E, TheNextWalkInAfterACheckOutStartsAFolioOfTheirOwnAtTheirOwnTime)
{
    RzdjFrm& form = registerRoom(QStringLiteral("101"));
    const QString first = form.Jzh->currentText();
    EXPECT_EQ(first, QStringLiteral("270309132905"));
    EXPECT_TRUE(form.Ffkr->isChecked());
    typeGuest(form, QStringLiteral("张三"), QStringLiteral("E0000001"));
    desk->QrCmd_Click();
    ASSERT_EQ(guestField("101", "客人姓名"), QStringLiteral("张三"));
    ASSERT_TRUE(registered(first));

    checkOut(first);
    EXPECT_EQ(sink.messageTexts(), QStringList{QStringLiteral("账务已经结清")});
    sink.calls.clear();
    EXPECT_FALSE(registered(first));
    EXPECT_EQ(roomField("101", "房态"), QStringLiteral("脏房"));
    EXPECT_EQ(guestField("101", "客人姓名"), QString());

    // Eight minutes later the next walk-in takes 201.
    clock.set(QDateTime(QDate(2027, 3, 9), QTime(13, 37, 40)));
    RzdjFrm& again = registerRoom(QStringLiteral("201"));
    const QString second = again.Jzh->currentText();
    EXPECT_EQ(second, QStringLiteral("270309133740"));
    EXPECT_TRUE(again.Ffkr->isChecked());
    EXPECT_EQ(again.Rzsj->text(), QStringLiteral("13:37"));
    EXPECT_EQ(again.Rzrq->date(), QDate(2027, 3, 9));
    EXPECT_FALSE(again.Jzh->findText(first) >= 0);  // the settled folio is not offered
    typeGuest(again, QStringLiteral("李四"), QStringLiteral("E0000002"));
    desk->QrCmd_Click();
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(',').toStdString();

    EXPECT_EQ(guestField("201", "客人姓名"), QStringLiteral("李四"));
    EXPECT_EQ(guestField("201", "结账号"), second);
    EXPECT_EQ(guestField("201", "付费客人"), QStringLiteral("1"));
    EXPECT_EQ(guestField("201", "入住时间"), QStringLiteral("13:37"));
    EXPECT_TRUE(registered(second));
    EXPECT_FALSE(registered(first));  // the settled folio stays closed
}

TEST_F(WalkInE2E, AGuestOfTheSameVisitSharesTheFolioWhileItIsOpen)
{
    RzdjFrm& form = registerRoom(QStringLiteral("101"));
    const QString folio = form.Jzh->currentText();
    typeGuest(form, QStringLiteral("张三"), QStringLiteral("E0000001"));
    desk->QrCmd_Click();
    ASSERT_TRUE(registered(folio));

    clock.set(QDateTime(QDate(2027, 3, 9), QTime(13, 40)));
    RzdjFrm& again = registerRoom(QStringLiteral("201"));
    // The open folio carries over to the next guest, who does not pay it.
    EXPECT_EQ(again.Jzh->currentText(), folio);
    EXPECT_FALSE(again.Ffkr->isChecked());
    EXPECT_EQ(again.Rzsj->text(), QStringLiteral("13:40"));
    typeGuest(again, QStringLiteral("李四"), QStringLiteral("E0000002"));
    desk->QrCmd_Click();
    EXPECT_EQ(guestField("201", "结账号"), folio);
    EXPECT_EQ(guestField("201", "付费客人"), QStringLiteral("0"));
}

TEST_F(WalkInE2E, TheCommitRefusesAFolioSettledSinceItWasChosen)
{
    RzdjFrm& form = registerRoom(QStringLiteral("101"));
    const QString folio = form.Jzh->currentText();
    typeGuest(form, QStringLiteral("张三"), QStringLiteral("E0000001"));
    desk->QrCmd_Click();

    // The next guest is put on the folio while it is open ...
    RzdjFrm& again = registerRoom(QStringLiteral("201"));
    ASSERT_EQ(again.Jzh->currentText(), folio);
    typeGuest(again, QStringLiteral("李四"), QStringLiteral("E0000002"));
    // ... and another desk settles it before the commit.
    checkOut(folio);
    ASSERT_FALSE(registered(folio));
    sink.calls.clear();

    desk->QrCmd_Click();
    ASSERT_EQ(sink.messageTexts(), QStringList{QStringLiteral("结账号") + folio +
                                               QStringLiteral("已结清，请重新选择或生成新的结账号")});
    EXPECT_EQ(guestField("201", "客人姓名"), QString());
    EXPECT_EQ(roomField("201", "住客数"), QStringLiteral("0"));
    EXPECT_FALSE(registered(folio));
    // The registration waits for another folio.
    EXPECT_EQ(desk->ChosenRooms().size(), 1);
}

TEST_F(WalkInE2E, ANumberAnotherDeskMadeMeanwhileIsReplacedByTheNextFreeOneAndShown)
{
    RzdjFrm& form = registerRoom(QStringLiteral("101"));
    const QString made = form.Jzh->currentText();
    ASSERT_EQ(made, QStringLiteral("270309132905"));
    typeGuest(form, QStringLiteral("张三"), QStringLiteral("E0000001"));

    // Another desk's form made the same number in the same second, and its
    // check-in of 王五 into 201 committed first.
    const QString other = Slot(1, StayGuest(QStringLiteral("王五"), made, QStringLiteral("1")));
    ASSERT_EQ(folios::FolioRegister(client.api, login, clock).UpdateJzhByRmRec(other, QStringLiteral("201")), kRegisterEntered);
    const auto stored = [this](const QString& folio) {
        return ReadChecked(client.api, FolioRegisterDb(), kRegisterItem, folio).value;
    };
    const QString theirs = stored(made);

    desk->QrCmd_Click();
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(',').toStdString();
    const QString next = QStringLiteral("270309132906");
    EXPECT_EQ(guestField("101", "结账号"), next);
    EXPECT_EQ(form.Jzh->currentText(), next);
    EXPECT_TRUE(registered(next));
    EXPECT_TRUE(stored(next).contains(QStringLiteral("张三")));
    // The other desk's folio is as it made it.
    EXPECT_EQ(stored(made), theirs);
}
