// Every way out of the desk (the main menu's power button, its close box,
// another operator's login) taken as a clerk takes it while the fee window's
// save waits for the server: nothing is done inside the wait, the save goes
// to its end, and then the way out is made: the windows of the operator who
// left close and are unloaded, so that the fee window opens anew, without
// the deposit he typed and did not add.
#include "tests/client/SaveWalk.h"

#include "client/common/ui/WindowBusy.h"
#include "client/core/EventPump.h"
#include "client/core/LoginState.h"
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/ui/FyxxFrm.h"
#include "client/folios/ui/JzhxxFrm.h"
#include "client/shell/LostLoginTelling.h"
#include "client/shell/WhenIdle.h"
#include "client/widgets/ImageButton.h"
#include "shared/auth/OperatorRecord.h"
#include "shared/text/TaggedText.h"
#include "tests/support/TestWait.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <map>

using namespace hostra;
using namespace hostra::test;
using namespace hostra::test::walk;

namespace {

const QString kOtherName = QStringLiteral("CLERK2");
const QString kOtherPassword = QStringLiteral("c2");
const QString kCharge = QStringLiteral("<金额>88.00</金额>");
const QString kOperators = QStringLiteral("USER.RVL");

class WayOutWalk : public DeskWalk, public ::testing::WithParamInterface<WayOut> {
public:
    void SetUp() override
    {
        DeskWalk::SetUp();
        if (HasFatalFailure())
            return;
        // As the program binds it: a request refused for want of a login is
        // told as the lost login, with the login window in front.
        telling = std::make_unique<LostLoginTelling>(Link().exchange, messages, [this] { login->onSessionLost(); });
        tavo::ui::SetMessages(telling.get());
        SeedOpenFolio(*this);
        // Another operator of the hotel, with the rights of the first.
        const QString user = reader.api.ReadRecord(kOperators, tavo::auth::OperatorRecord::kItem, QStringLiteral("USER"));
        ASSERT_FALSE(user.isEmpty());
        QString other = tavo::ClientTag::SetTagValue(user, QStringLiteral("姓名"), QStringLiteral("李四"));
        other = tavo::ClientTag::SetTagValue(other, QStringLiteral("密码"), kOtherPassword);
        ASSERT_EQ(reader.api.WriteRecord(kOperators, tavo::auth::OperatorRecord::kItem, kOtherName, other), 0);
    }
    void TearDown() override
    {
        tavo::ui::SetMessages(&messages);
        // The fee window and its folio view live as long as the program; they
        // read this fixture's server.
        if (FyxxFrm::Loaded())
            delete &FyxxFrm::Instance();
        if (JzhxxFrm::Loaded())
            delete &JzhxxFrm::Instance();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        telling.reset();
        SetOperatorAtDesk(true);
        DeskWalk::TearDown();
    }

    FyxxFrm* fee() { return FyxxFrm::Loaded() ? &FyxxFrm::Instance() : nullptr; }
    QWidget* menu() { return login->menu(); }
    template <class T>
    T* feeField(const char* name)
    {
        return fee() ? Child<T>(fee(), name) : nullptr;
    }
    // The catering charges stored on the folio, as the server holds them.
    int chargesStored()
    {
        return int(reader.api
                       .ReadRecord(folios::FolioChargeDb(OpenFolio()), QString(),
                                   folios::ChargeItemName(folios::ChargeKind::Catering))
                       .count(kCharge));
    }
    // The clerk logs in at the login window: his name and password typed,
    // then a click on 登录.
    void logIn(const QString& name, const QString& password)
    {
        auto* user = login->findChild<QComboBox*>(QStringLiteral("usercmb"));
        user->setEditText(QString());
        TypeInto(user, name);
        auto* pass = login->findChild<QLineEdit*>(QStringLiteral("passtxt"));
        pass->clear();
        if (!password.isEmpty())
            TypeInto(pass, password);
        WindowClick(login->findChild<QPushButton*>(QStringLiteral("Logincmd")));
    }
    // Runs the event loop at its top, as between the clerk's clicks (no wait
    // of the client's running), until the condition holds.
    static bool Idle(const std::function<bool()>& done, int ms = 10000) { return ::WaitFor(done, ms); }
    // The session lost under the desk (the server restarted): the next
    // request is refused for want of a login, and the login window comes
    // back in front of the clerk's windows.
    void loseSession()
    {
        Link().transport.closeConnection();
        Link().api.GetServerDate();
        ASSERT_TRUE(Idle([this] { return login->isVisible(); }));
        messages.calls.clear();
    }

    std::unique_ptr<LostLoginTelling> telling;
};

// How the clerk takes each way out, with what it makes.
struct Way {
    // Before the save: what the way needs (the login window in front).
    std::function<void(WayOutWalk&)> before;
    // While the save waits for the server.
    std::function<void(WayOutWalk&)> take;
    // Once the save has ended: what the way needs more (the login itself).
    std::function<void(WayOutWalk&)> after;
    // The charge the save adds is stored (not refused for want of a login).
    bool stored = true;
    // Who logs in to open the fee window again.
    QString next;
    QString nextPassword;
};

const std::map<WayOut, Way>& Ways()
{
    static const std::map<WayOut, Way> ways = {
        {WayOut::PowerButton,
         {nullptr,
          [](WayOutWalk& t) {
              auto* exit = t.login->menu()->findChild<ImageButton*>(QStringLiteral("exit_cmd"));
              ASSERT_NE(exit, nullptr);
              WindowClick(exit);
          },
          nullptr, true, QStringLiteral("USER"), QString()}},
        {WayOut::CloseBox,
         {nullptr, [](WayOutWalk& t) { TitleBarClose(t.login->menu()); }, nullptr, true, QStringLiteral("USER"),
          QString()}},
        {WayOut::AnotherLogin,
         {[](WayOutWalk& t) { t.loseSession(); },
          // His click on 登录 while the clerk's save waits comes to nothing.
          [](WayOutWalk& t) { WindowClick(t.login->findChild<QPushButton*>(QStringLiteral("Logincmd"))); },
          [](WayOutWalk& t) { t.logIn(kOtherName, kOtherPassword); }, false, QString(), QString()}},
    };
    return ways;
}

}  // namespace

TEST_P(WayOutWalk, TakenDuringASaveItWaitsForItThenEndsTheOperatorsWork)
{
    const auto found = Ways().find(GetParam());
    ASSERT_NE(found, Ways().end()) << "a way out the walk does not know: " << int(GetParam());
    const Way& way = found->second;

    auto* feeWindow = qobject_cast<FyxxFrm*>(open(QStringLiteral("FyxxFrm")));
    ASSERT_NE(feeWindow, nullptr);
    TypeInto(Child<QComboBox>(feeWindow, "Jzh"), OpenFolio());
    ASSERT_TRUE(Idle([feeWindow] { return !IsWindowBusy(feeWindow); }, 20000));
    // A deposit typed and not added.
    TypeInto(feeField<QLineEdit>("Yje"), QStringLiteral("5"));
    TypeInto(feeField<QLineEdit>("Xysm"), QStringLiteral("A1"));
    // A charge, saved with 增加.
    QTabBar* tabs = Child<QTabWidget>(feeWindow, "SSTab1")->tabBar();
    WindowClick(tabs, tabs->tabRect(2).center());
    TypeInto(feeField<QComboBox>("Cymc"), QStringLiteral("中餐"));
    TypeInto(feeField<QLineEdit>("Xfje"), QStringLiteral("88"));
    if (way.before) {
        way.before(*this);
        ASSERT_FALSE(HasFatalFailure());
    }
    ASSERT_TRUE(ShowActive(feeWindow));

    const QPointer<QWidget> clerksMenu = menu();
    const QString clerk = CurrentSession().userName;
    bool taken = false;
    bool standingMeanwhile = false;
    relay->holdNext([](const RelayedRequest&) { return true; },
                    [&] {
                        way.take(*this);
                        taken = true;
                        // Later in the same wait: nothing of the way out made.
                        QTimer::singleShot(150, feeWindow, [&] {
                            standingMeanwhile = fee() && fee()->isVisible() && clerksMenu &&
                                                clerksMenu->isVisible() && OperatorAtDesk() &&
                                                CurrentSession().userName == clerk;
                        });
                    },
                    600);
    WindowClick(feeField<QPushButton>("XfAdd"));
    ASSERT_TRUE(taken) << "the save sent nothing";
    EXPECT_TRUE(standingMeanwhile);
    // The save went to its end: its charge stored once (or refused whole,
    // for want of a login, and told so).
    EXPECT_EQ(chargesStored(), way.stored ? 1 : 0);
    if (!way.stored)
        EXPECT_EQ(messages.messageTexts(), QStringList{LostLoginTelling::Told()});
    else
        EXPECT_TRUE(messages.calls.isEmpty()) << messages.messageTexts().join(",").toStdString();

    // What follows the save once it is over (the lost login told) runs.
    Idle([] { return false; }, 200);
    if (way.after) {
        ASSERT_TRUE(Idle([this] { return login->isVisible() && ClientIdle(); }));
        way.after(*this);
    }
    // Then the work ends: the fee window closed and unloaded, the clerk's
    // menu gone from the screen, nobody at the desk but who logged in.
    ASSERT_TRUE(Idle([this] { return !FyxxFrm::Loaded(); }));
    EXPECT_TRUE(!clerksMenu || !clerksMenu->isVisible());
    if (way.after) {
        EXPECT_EQ(CurrentSession().userName, QStringLiteral("李四"));
        EXPECT_TRUE(OperatorAtDesk());
    } else {
        EXPECT_TRUE(login->isVisible());
        EXPECT_FALSE(OperatorAtDesk());
        logIn(way.next, way.nextPassword);
        ASSERT_NE(menu(), nullptr);
        ASSERT_TRUE(menu()->isVisible());
    }
    EXPECT_EQ(chargesStored(), way.stored ? 1 : 0);

    // The next opening builds the fee window anew: nothing of what the clerk
    // typed.
    ASSERT_NE(open(QStringLiteral("FyxxFrm")), nullptr);
    EXPECT_EQ(feeField<QLineEdit>("Yje")->text(), QString());
    EXPECT_EQ(feeField<QLineEdit>("Xysm")->text(), QString());
    EXPECT_EQ(feeField<QLineEdit>("Xfje")->text(), QString());
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, WayOutWalk, ::testing::ValuesIn(kWaysOut),
                         [](const ::testing::TestParamInfo<WayOut>& info) {
                             switch (info.param) {
                             case WayOut::PowerButton:
                                 return std::string("PowerButton");
                             case WayOut::CloseBox:
                                 return std::string("CloseBox");
                             case WayOut::AnotherLogin:
                                 return std::string("AnotherLogin");
                             }
                             return "Way" + std::to_string(int(info.param));
                         });
