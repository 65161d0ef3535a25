// Every way out of the desk (the main menu's power button, its close box,
// another operator's login) taken as a clerk takes it while the fee window's
// save waits for the server: nothing is done inside the wait, the save goes
// to its end, and then the way out is made: the windows of the operator who
// left close and are unloaded, so that the fee window opens anew, without
// the deposit he typed and did not add.
//
// Every way out taken with a window of each kind holding what the clerk
// typed (a window of the menu, windows made once for the run, one shown
// modally, the card a list keeps hidden, the reminder that stays loaded):
// the next operator finds none of it, and a window left loaded that the list
// of those that stay does not know fails. The same operator back after a
// lost login finds all of it.
#include "tests/client/SaveWalk.h"

#include "client/common/ui/CmnQuery.h"
#include "client/common/ui/KeptWindows.h"
#include "client/common/ui/WindowBusy.h"
#include "client/core/EventPump.h"
#include "client/core/LoginState.h"
#include "client/core/MenuCatalogue.h"
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/FolioViewRows.h"
#include "client/folios/ui/FyxxFrm.h"
#include "client/folios/ui/JzhxxFrm.h"
#include "client/frontdesk/ui/Fjxxfrm.h"
#include "client/frontdesk/ui/RzdjFrm.h"
#include "client/office/ui/frmTimer.h"
#include "client/personnel/ui/EmployeeEditorFactory.h"
#include "client/personnel/ui/frmManRecord.h"
#include "client/shell/LostLoginTelling.h"
#include "client/shell/WhenIdle.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/auth/OperatorRecord.h"
#include "shared/text/TaggedText.h"
#include "shared/tree/DatabaseTree.h"
#include "tests/support/TestWait.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <map>

using namespace hostra;
using namespace hostra::test;
using namespace hostra::test::walk;

namespace {

const QString kOtherName = QStringLiteral("CLERK2");
const QString kOtherPassword = QStringLiteral("c2");
const QString kCharge = QStringLiteral("<金额>88.00</金额>");
const QString kOperators = QStringLiteral("USER.RVL");

// The desk as the walks leave it: another operator of the hotel, and the
// lost login told as the program binds it.
class DeskLeaving : public DeskWalk {
public:
    void SetUp() override
    {
        // Windows an earlier test of this program left are not this walk's.
        for (QWidget* w : QApplication::topLevelWidgets())
            before.append(w);
        DeskWalk::SetUp();
        if (HasFatalFailure())
            return;
        // As client/main.cpp marks it: the clock terminal reads cards with
        // nobody at the desk.
        MenuWindows().markWorksWithoutOperator(MenuCatalogue::kClockTerminalWindow);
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
    // The trigger (a click, a key) brings up a modal window; once it is
    // shown and no wait runs, `inModal` is done in it (it closes it). True
    // when it was.
    static bool WhileModal(const std::function<void()>& trigger, const std::function<void(QWidget*)>& inModal)
    {
        bool ran = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || WaitInProgress())
                return;
            poll.stop();
            inModal(modal);
            ran = true;
        });
        poll.start();
        trigger();
        poll.stop();
        return ran;
    }

    std::unique_ptr<LostLoginTelling> telling;
    // The windows there before this walk.
    QList<QPointer<QWidget>> before;
};

class WayOutWalk : public DeskLeaving, public ::testing::WithParamInterface<WayOut> {};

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

namespace {

// A window of one kind, as the clerk types into it and leaves it, and what
// it shows when he, or the operator after him, comes to it again.
struct TypedWindow {
    const char* kind;
    // Opens it as the clerk does, types into it and leaves it as he leaves
    // it (open, or closed as its own close does).
    std::function<void(DeskLeaving&)> type;
    // Finds it as it stands, or opens it as the clerk does, and reads the
    // boxes he typed into (a list: its entries joined).
    std::function<QStringList(DeskLeaving&)> read;
    // What read gives right after type.
    QStringList typed;
};

const QString kQueryWord = QStringLiteral("赵六");
const QString kStaffName = QStringLiteral("王五");
const QString kTaskContent = QStringLiteral("晨会");
const QString kTaskTime = QStringLiteral("23:59:00");

// The charge slips' window, opened as the menu opens it.
QWidget* Slips(DeskLeaving& desk)
{
    return desk.open(QStringLiteral("QdjzFrm"));
}

// The folio view the charge slips show (Enter in 客人姓名), read while it is
// shown: the guests it lists (its folio box takes the slips' folio each
// time); closed then.
QStringList ReadFolioView(DeskLeaving& desk, const std::function<void(QWidget* view)>& typeIn = nullptr)
{
    QWidget* slips = Slips(desk);
    if (!slips)
        return {QStringLiteral("no charge slips")};
    QStringList shown{QStringLiteral("not shown")};
    const bool ran = DeskLeaving::WhileModal(
        [slips] {
            if (FocusOn(Child<QLineEdit>(slips, "Krxm")))
                WindowKey(Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier, slips);
        },
        [&](QWidget* modal) {
            auto* view = qobject_cast<JzhxxFrm*>(modal);
            if (!view)
                return;
            if (typeIn)
                typeIn(view);
            DeskLeaving::Idle([view] { return !view->Busy() && !view->RVLTrVw()->busy(); });
            QStringList guests;
            for (int r = 1; r < view->JzhmxQd()->Rows(); ++r)
                guests.append(view->JzhmxQd()->TextMatrix(r, folios::kViewGuestCol));
            guests.removeDuplicates();
            guests.removeAll(QString());
            shown = {guests.join(QLatin1Char(','))};
            TitleBarClose(view);
        });
    EXPECT_TRUE(ran) << "the folio view did not come up";
    return shown;
}

// The guest query (住客查询) as the menu runs it: its query window shown
// modally; `inQuery` is done in it, then it is closed unless it hid.
void RunGuestQuery(DeskLeaving& desk, const std::function<void(CmnQuery&)>& inQuery)
{
    const bool ran = DeskLeaving::WhileModal(
        [&desk] {
            MenuWindows().open(QStringLiteral("Zkcx_cmd_Click"), QStringLiteral("住客查询"), desk.login->menu());
        },
        [&](QWidget* modal) {
            auto* query = qobject_cast<CmnQuery*>(modal);
            if (!query)
                return;
            inQuery(*query);
            if (query->isVisible())
                TitleBarClose(query);
        });
    EXPECT_TRUE(ran) << "the query window did not come up";
}

// The employee card the staff list shows for 增加, the card input chosen.
frmManRecord* NewEmployeeCard(DeskLeaving& desk)
{
    QWidget* list = desk.open(QStringLiteral("FrmYgxx"));
    if (!list)
        return nullptr;
    StaffInputMode() = kCardInput;
    WindowClick(Child<QWidget>(list, "CmdAdd"));
    auto* card = list->findChild<frmManRecord*>();
    EXPECT_TRUE(card && card->isVisible());
    return card;
}

// The card the clerk left open, else a new one.
frmManRecord* EmployeeCard(DeskLeaving& desk)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* card = qobject_cast<frmManRecord*>(top); card && card->isVisible())
            return card;
    }
    return NewEmployeeCard(desk);
}

QWidget* Reminder(DeskLeaving& desk)
{
    return MenuWindows().open(MenuCatalogue::kReminderWindow, QStringLiteral("定时提醒"), desk.login->menu());
}

QString ComboEntries(const QComboBox* box)
{
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries.append(box->itemText(i));
    return entries.join(QLatin1Char(','));
}

// One window of each kind that outlives the use the clerk made of it.
const QList<TypedWindow>& TypedWindows()
{
    static const QList<TypedWindow> windows = {
        {"the folio view, made once for the run and shown modally by the charge slips and the fee window",
         [](DeskLeaving& desk) {
             ReadFolioView(desk, [](QWidget* view) { TypeInto(Child<QLineEdit>(view, "Jzh"), OpenFolio()); });
         },
         [](DeskLeaving& desk) { return ReadFolioView(desk); },
         // The guest of the folio the clerk typed.
         {QStringLiteral("赵六")}},
        {"a window of the menu: the charge slips",
         [](DeskLeaving& desk) {
             QWidget* slips = Slips(desk);
             ASSERT_NE(slips, nullptr);
             TypeInto(Child<QComboBox>(slips, "Jzh"), OpenFolio());
             ASSERT_TRUE(DeskLeaving::Idle([slips] { return !IsWindowBusy(slips); }, 20000));
             TypeInto(Child<QLineEdit>(slips, "Xfje"), QStringLiteral("45"));
         },
         [](DeskLeaving& desk) -> QStringList {
             QWidget* slips = Slips(desk);
             if (!slips)
                 return {QStringLiteral("no charge slips")};
             return {Child<QComboBox>(slips, "Jzh")->currentText(), Child<QLineEdit>(slips, "Xfje")->text()};
         },
         {OpenFolio(), QStringLiteral("45")}},
        {"the fee window, made once for the run",
         [](DeskLeaving& desk) {
             QWidget* fee = desk.open(QStringLiteral("FyxxFrm"));
             ASSERT_NE(fee, nullptr);
             TypeInto(Child<QComboBox>(fee, "Jzh"), OpenFolio());
             ASSERT_TRUE(DeskLeaving::Idle([fee] { return !IsWindowBusy(fee); }, 20000));
             TypeInto(Child<QLineEdit>(fee, "Yje"), QStringLiteral("5"));
         },
         [](DeskLeaving& desk) -> QStringList {
             // Its folio box offers the open folios of the register.
             QWidget* fee = desk.open(QStringLiteral("FyxxFrm"));
             if (!fee)
                 return {QStringLiteral("no fee window")};
             return {Child<QLineEdit>(fee, "Yje")->text()};
         },
         {QStringLiteral("5")}},
        {"the query window, made once for the run: the words searched for are offered again",
         [](DeskLeaving& desk) {
             RunGuestQuery(desk, [](CmnQuery& query) {
                 TypeInto(query.BxTj(), kQueryWord);
                 auto* search = Child<QWidget>(&query, "Search_cmd");
                 ASSERT_TRUE(DeskLeaving::Idle([search] { return search->isEnabled(); }));
                 WindowClick(search);
             });
             // The search ran to its end: its list, or that it found nothing.
             ASSERT_TRUE(DeskLeaving::Idle([] { return !WaitInProgress(); }));
         },
         [](DeskLeaving& desk) {
             QStringList shown{QStringLiteral("not shown")};
             RunGuestQuery(desk, [&shown](CmnQuery& query) {
                 shown = {query.BxTj()->currentText() + ComboEntries(query.BxTj())};
             });
             return shown;
         },
         {kQueryWord}},
        {"the employee card its list keeps loaded and hidden",
         [](DeskLeaving& desk) {
             frmManRecord* card = NewEmployeeCard(desk);
             ASSERT_NE(card, nullptr);
             TypeInto(Child<QLineEdit>(card, "YgXm"), kStaffName);
             // Closed by the way out: the new employee is not saved.
             desk.messages.answers.append(tavo::ui::MsgAnswer::No);
         },
         [](DeskLeaving& desk) -> QStringList {
             frmManRecord* card = EmployeeCard(desk);
             if (!card)
                 return {QStringLiteral("no card")};
             return {Child<QLineEdit>(card, "YgXm")->text()};
         },
         {kStaffName}},
        {"the reminder window, which stays loaded for its timer",
         [](DeskLeaving& desk) {
             QWidget* reminder = Reminder(desk);
             ASSERT_NE(reminder, nullptr);
             TypeInto(Child<QComboBox>(reminder, "Rwnr"), kTaskContent);
             TypeInto(Child<QLineEdit>(reminder, "Mbsj"), kTaskTime);
         },
         [](DeskLeaving& desk) -> QStringList {
             QWidget* reminder = Reminder(desk);
             if (!reminder)
                 return {QStringLiteral("no reminder")};
             return {Child<QComboBox>(reminder, "Rwnr")->currentText(), Child<QLineEdit>(reminder, "Mbsj")->text()};
         },
         {kTaskContent, kTaskTime}},
    };
    return windows;
}

// The windows that stay loaded, hidden, once an operator has left the desk,
// by name, and why nothing of his is shown in them.
const QMap<QString, QString>& StayingWindows()
{
    static const QMap<QString, QString> staying{
        {QStringLiteral("loginfrm"), QStringLiteral("the login window, hidden while an operator works: the desk's own; "
                                                    "its password box is emptied at every login")},
        {QStringLiteral("backgrd"), QStringLiteral("the start-up picture, hidden for the rest of the run")},
        {QStringLiteral("mainfrm"), QStringLiteral("the menu hidden by the power button: it holds no box, and the "
                                                   "next login unloads it")},
        {MenuCatalogue::kReminderWindow, QStringLiteral("the reminder window: its timer runs on for every operator; "
                                                        "cleared of what was typed")},
        {QStringLiteral("WaitFrm"), QStringLiteral("the message window: notices for every operator and for none; its "
                                                   "box takes no typing")},
        {QStringLiteral("Wck_comm"), QStringLiteral("the transport window: the connection's own settings and trace")},
        {QStringLiteral("MCIPlayer"), QStringLiteral("the sound output, never shown: the reminder and the clock "
                                                     "terminal play through it")},
        {QStringLiteral("AutoCam"), QStringLiteral("the camera, held by the clock terminal, which works on without "
                                                   "an operator")},
    };
    return staying;
}

// The windows loaded and hidden now that the list does not know (but
// pop-ups and tips, which belong to a window and go with it, and those
// that work on without an operator), as "name (class)".
QStringList UnknownHiddenWindows(const DeskLeaving& desk)
{
    QStringList unknown;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (w->isVisible() || type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop ||
            desk.before.contains(w) || WorksWithoutOperator(w) || StayingWindows().contains(w->objectName()))
            continue;
        unknown.append(
            QStringLiteral("%1 (%2)").arg(w->objectName(), QString::fromLatin1(w->metaObject()->className())));
    }
    return unknown;
}

}  // namespace

// Every way out taken with a window of each kind holding what the clerk
// typed: after it no window is left loaded that the list of those that stay
// does not know, the reminder stays loaded with its timer running and its
// fields empty, and the next operator finds nothing of what was typed.
TEST_P(WayOutWalk, NoWindowShowsTheNextOperatorWhatTheOneBeforeTyped)
{
    for (const TypedWindow& window : TypedWindows()) {
        SCOPED_TRACE(window.kind);
        window.type(*this);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(window.read(*this), window.typed) << "what the clerk typed, as he left it";
    }
    const QPointer<QWidget> reminder = MenuWindows().window(MenuCatalogue::kReminderWindow);
    ASSERT_FALSE(reminder.isNull());
    const QPointer<QWidget> clerksMenu = menu();
    messages.calls.clear();

    switch (GetParam()) {
    case WayOut::PowerButton:
        WindowClick(menu()->findChild<ImageButton*>(QStringLiteral("exit_cmd")));
        break;
    case WayOut::CloseBox:
        TitleBarClose(menu());
        break;
    case WayOut::AnotherLogin:
        loseSession();
        logIn(kOtherName, kOtherPassword);
        break;
    }
    ASSERT_TRUE(Idle([&] { return !clerksMenu || !clerksMenu->isVisible(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Only the new employee's question was asked, and answered 否.
    EXPECT_EQ(messages.messageTexts(), QStringList{QStringLiteral("保存当前新员工记录吗？")});

    EXPECT_EQ(UnknownHiddenWindows(*this), QStringList{}) << "a window kept loaded the list does not know";
    EXPECT_FALSE(FyxxFrm::Loaded());
    EXPECT_FALSE(JzhxxFrm::Loaded());
    EXPECT_FALSE(CmnQuery::Loaded());
    // The reminder stays loaded, its timer running, none of its fields holding
    // what was typed.
    ASSERT_FALSE(reminder.isNull());
    EXPECT_FALSE(reminder->isVisible());
    EXPECT_TRUE(Child<QTimer>(reminder, "Timer1")->isActive());
    EXPECT_EQ(Child<QComboBox>(reminder, "Rwnr")->currentText(), QString());
    EXPECT_EQ(Child<QLineEdit>(reminder, "Mbsj")->text(), QString());

    if (GetParam() != WayOut::AnotherLogin) {
        ASSERT_TRUE(login->isVisible());
        logIn(QStringLiteral("USER"), QString());
    }
    ASSERT_TRUE(menu() && menu()->isVisible());
    EXPECT_TRUE(OperatorAtDesk());
    messages.calls.clear();
    for (const TypedWindow& window : TypedWindows()) {
        SCOPED_TRACE(window.kind);
        const QStringList shown = window.read(*this);
        ASSERT_EQ(shown.size(), window.typed.size()) << shown.join(QLatin1Char('|')).toStdString();
        for (const QString& box : shown)
            EXPECT_EQ(box, QString()) << "what the operator before typed: "
                                      << window.typed.join(QLatin1Char('|')).toStdString();
    }
    // The reminder the next operator opened is the one loaded for the timer.
    EXPECT_EQ(MenuWindows().window(MenuCatalogue::kReminderWindow), reminder.data());
}

// A lost login is no way out: the same operator, logging in again, finds
// every window as he left it, what he typed still in it.
TEST_F(DeskLeaving, TheSameOperatorBackAfterALostLoginFindsWhatHeTypedInEveryKindOfWindow)
{
    for (const TypedWindow& window : TypedWindows()) {
        SCOPED_TRACE(window.kind);
        window.type(*this);
        ASSERT_FALSE(HasFatalFailure());
    }
    const QPointer<QWidget> clerksMenu = menu();
    loseSession();
    logIn(QStringLiteral("USER"), QString());
    ASSERT_TRUE(Idle([this] { return !login->isVisible(); }));
    EXPECT_EQ(menu(), clerksMenu.data());
    EXPECT_TRUE(FyxxFrm::Loaded());
    EXPECT_TRUE(JzhxxFrm::Loaded());
    for (const TypedWindow& window : TypedWindows()) {
        SCOPED_TRACE(window.kind);
        EXPECT_EQ(window.read(*this), window.typed);
    }
    EXPECT_TRUE(messages.calls.isEmpty()) << messages.messageTexts().join(",").toStdString();
}

// Every window the menu opens, opened and left open: after the exit none is
// left loaded that the list of those that stay does not know, and the next
// operator's login finds none of them.
TEST_F(DeskLeaving, AfterTheExitNoWindowTheMenuOpenedStaysLoadedUnlessListed)
{
    QStringList names = MenuWindows().windowNames();
    // The category editor, opened by an action of its own.
    names.append(QStringLiteral("FlmcFrm"));
    QList<QPointer<QWidget>> opened;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        opened.append(open(name));
    }
    // The windows kept for the run that the desk's windows load were loaded.
    ASSERT_TRUE(RzdjFrm::Loaded());
    ASSERT_TRUE(Fjxxfrm::Loaded());
    messages.calls.clear();
    WindowClick(menu()->findChild<ImageButton*>(QStringLiteral("exit_cmd")));
    ASSERT_TRUE(Idle([this] { return login->isVisible(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(messages.calls.isEmpty()) << messages.messageTexts().join(",").toStdString();
    EXPECT_FALSE(OperatorAtDesk());
    EXPECT_EQ(UnknownHiddenWindows(*this), QStringList{}) << "a window kept loaded the list does not know";
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names.at(i).toStdString());
        const QWidget* w = opened.at(i);
        if (names.at(i) == MenuCatalogue::kClockTerminalWindow)
            EXPECT_TRUE(w && w->isVisible()) << "the clock terminal works on without an operator";
        else if (names.at(i) == MenuCatalogue::kReminderWindow)
            EXPECT_TRUE(w && !w->isVisible());
        else
            EXPECT_EQ(w, nullptr) << "still loaded";
    }
    EXPECT_FALSE(RzdjFrm::Loaded());
    EXPECT_FALSE(Fjxxfrm::Loaded());
}
