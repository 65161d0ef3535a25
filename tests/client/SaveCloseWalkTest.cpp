// No window closes in the middle of a save: every window the main menu opens
// that saves, opened as the menu opens it, saves with the server holding its
// reply, and the clerk closes it by the title bar meanwhile. The window stays
// until the save has ended (it is not hidden while the clerk's click runs),
// the record and its log line are stored, what the save tells is told, and
// then the window closes as its own close closes it.
#include "tests/client/SaveWalk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMap>
#include <QTimer>

using namespace hostra;
using namespace hostra::test;
using namespace hostra::test::walk;

namespace {

const QList<Save>& Saves()
{
    static const QList<Save> saves = DeskSaves() + BackOfficeSaves() + ShellSaves() + PartnerSaves() + OtherSaves();
    return saves;
}

// What the title-bar close made during the held write found.
struct HeldClose {
    bool closeTaken = true;  // the close closed the window at once
    bool shown = false;      // the window still shown after it
    bool busy = false;       // and busy
};

class SaveCloseWalk : public DeskWalk, public ::testing::WithParamInterface<int> {
protected:
    void holdCloseDuringWrite(HeldClose& held, const std::function<QWidget*()>& window);
    void checkEnded(const Save& save, const QStringList& before);
    void walk(const Save& save, QWidget* opened);
    void openingSave(const Save& save);
    void checkStored(const Save& save);
};

// Notes whether the window was hidden (closed) while the clerk's click ran.
class HiddenWatch : public QObject {
public:
    explicit HiddenWatch(const tavo::ui::RecordingMessageSink& messages) : m_messages(messages) {}
    bool clickRunning = false;
    bool hiddenDuringClick = false;
    qsizetype toldBeforeHidden = 0;  // the boxes shown before that
    bool hidden = false;
    bool busyWhenHidden = false;  // its work still running then

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A caption's handler runs on the press, before the release.
        if (event->type() == QEvent::MouseButtonRelease && !watched->isWindowType() &&
            !static_cast<QWidget*>(watched)->isWindow())
            clickRunning = false;
        if (event->type() == QEvent::Hide && !hidden && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            hidden = true;
            busyWhenHidden = IsWindowBusy(static_cast<QWidget*>(watched));
        }
        if (event->type() == QEvent::Hide && clickRunning && !hiddenDuringClick) {
            hiddenDuringClick = true;
            toldBeforeHidden = m_messages.calls.size();
        }
        return false;
    }

private:
    const tavo::ui::RecordingMessageSink& m_messages;
};

}  // namespace

// The clerk's title-bar close, made while the server holds the reply of the
// save's first write (the log's aside), and what it found.
void SaveCloseWalk::holdCloseDuringWrite(HeldClose& held, const std::function<QWidget*()>& window)
{
    relay->holdNext(
        [](const RelayedRequest& r) {
            return HoldingRelay::IsWrite(r) && !r.database.startsWith(QStringLiteral("BglogRec"), Qt::CaseInsensitive);
        },
        [&held, window] {
            const QPointer<QWidget> target = window();
            held.closeTaken = TitleBarClose(target);
            held.shown = target && target->isVisible();
            held.busy = target && IsWindowBusy(target);
        });
}

// What the save told, stored and logged (the lines logged since `before`; a
// line of the same second moves an earlier one on, so the lists are compared
// as sets of lines).
void SaveCloseWalk::checkEnded(const Save& save, const QStringList& before)
{
    EXPECT_EQ(messages.messageTexts(), save.told);
    checkStored(save);
    QStringList logged = logContents();
    for (const QString& line : before)
        logged.removeOne(line);
    EXPECT_EQ(logged, save.log.isEmpty() ? QStringList{} : QStringList{save.log});
}

// The record the save stores stands on the server.
void SaveCloseWalk::checkStored(const Save& save)
{
    const QString item = save.stored.itemChosen ? save.stored.itemChosen() : save.stored.item;
    if (save.stored.check) {
        save.stored.check(*this);
    } else if (item.isEmpty()) {
        // The record is the item itself: the database names it.
        QStringList items;
        for (int n = 1;; ++n) {
            const QString name = reader.api.GetItemName(save.stored.database(*this), n);
            if (name.isEmpty())
                break;
            items.append(QStringLiteral("<") + name + QStringLiteral(">"));
        }
        EXPECT_TRUE(items.contains(save.stored.holds)) << items.join(",").toStdString();
    } else {
        // The item read whole.
        const QString stored = reader.api.ReadRecord(save.stored.database(*this), QString(), item);
        EXPECT_TRUE(stored.contains(save.stored.holds)) << stored.left(400).toStdString();
    }
}

// The clerk fills the window, clicks to save, and closes the window by its
// title bar while the server holds the save's reply.
void SaveCloseWalk::walk(const Save& save, QWidget* opened)
{
    QWidget* button = save.fill(*this, opened);
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(messages.calls.isEmpty()) << messages.messageTexts().join(",").toStdString();
    // The window the clerk clicks in (a card the menu's window opened), or
    // the one the card hands its entry to.
    const QPointer<QWidget> window = save.closesOpened ? opened : button->window();
    const QStringList logBefore = logContents();

    HeldClose held;
    holdCloseDuringWrite(held, [window] { return window.data(); });
    HiddenWatch watch(messages);
    window->installEventFilter(&watch);
    watch.clickRunning = true;
    // Runs once the window's own handler of the click has returned (a
    // button's; a caption clicked runs its handler on the press).
    auto* clicked = qobject_cast<QAbstractButton*>(button);
    if (save.act) {
        // A key's handler runs inside the key; what follows it is judged by
        // the busy state the window had when it went.
        watch.clickRunning = false;
        save.act(button);
    } else {
        if (clicked)
            QObject::connect(clicked, &QAbstractButton::clicked, &watch, [&watch] { watch.clickRunning = false; });
        else
            button->installEventFilter(&watch);
        WindowClick(button);
    }
    EXPECT_FALSE(watch.clickRunning) << "the click ran nothing";
    ASSERT_FALSE(relay->held().word.isEmpty())
        << "the save sent no write; told: " << messages.messageTexts().join(",").toStdString();
    EXPECT_FALSE(held.closeTaken);
    EXPECT_TRUE(held.shown);
    EXPECT_TRUE(held.busy);
    // Hidden only by the save's own end, after all it tells.
    EXPECT_FALSE(watch.busyWhenHidden && !save.hidesWhenSaved) << "closed while its save ran";
    if (watch.hiddenDuringClick)
        EXPECT_TRUE(save.hidesWhenSaved && watch.toldBeforeHidden == save.told.size())
            << "closed before its save had ended";
    // The save ended as it ends with the window open: its record and log
    // line stored, and told what it tells.
    checkEnded(save, logBefore);
    if (save.keptOpen) {
        EXPECT_TRUE(WaitFor([&] { return window && !IsWindowBusy(window) && !CloseIsHeld(window); }));
        EXPECT_TRUE(window && window->isVisible());
        return;
    }
    // Then the close the clerk asked for is made.
    EXPECT_TRUE(WaitFor([&] { return !window || !window->isVisible(); }));
}

// A window whose work starts as it opens (the night audit): closed while
// the server holds one of its writes, it stays until the work has ended.
void SaveCloseWalk::openingSave(const Save& save)
{
    const QStringList logBefore = logContents();
    HeldClose held;
    holdCloseDuringWrite(held, [&save] { return MenuWindows().window(save.window); });
    const QPointer<QWidget> window = MenuWindows().open(save.window, save.window, login->menu());
    ASSERT_NE(window, nullptr);
    // Busy or not when it went: hidden only once its work had ended.
    struct BusyAtHide : QObject {
        bool hidden = false;
        bool busy = false;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Hide && !hidden) {
                hidden = true;
                busy = IsWindowBusy(static_cast<QWidget*>(watched));
            }
            return false;
        }
    } hide;
    window->installEventFilter(&hide);
    // The work's timer ticks at the top of the event loop, where the clerk waits.
    ASSERT_TRUE(AtTheTop([&] { return !relay->held().word.isEmpty(); }, 30000)) << "the work sent no write";
    EXPECT_TRUE(AtTheTop([&] { return !window || !window->isVisible(); }, 60000));
    EXPECT_FALSE(held.closeTaken);
    EXPECT_TRUE(held.shown);
    EXPECT_TRUE(held.busy);
    EXPECT_TRUE(hide.hidden);
    EXPECT_FALSE(hide.busy) << "closed before its work had ended";
    checkEnded(save, logBefore);
}

TEST_P(SaveCloseWalk, ClosedDuringItsSaveTheWindowStaysUntilTheSaveHasEndedThenCloses)
{
    const Save& save = Saves().at(GetParam());
    if (save.seed) {
        save.seed(*this);
        if (HasFatalFailure())
            return;
    }
    if (!save.fill) {
        openingSave(save);
        return;
    }
    QWidget* window = open(save.window);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    ASSERT_TRUE(messages.calls.isEmpty()) << messages.messageTexts().join(",").toStdString();
    if (!save.opens) {
        walk(save, window);
        return;
    }
    // A card the window shows modally: the walk runs while it is shown, and
    // the click that opened it returns once it has closed.
    QWidget* opener = save.opens(*this, window);
    ASSERT_NE(opener, nullptr);
    bool walked = false;
    // Looked for from the event loop: the card is shown once what the
    // window settles before it is done.
    QTimer shown;
    shown.setInterval(10);
    QObject::connect(&shown, &QTimer::timeout, window, [&] {
        QWidget* card = QApplication::activeModalWidget();
        if (!card || WaitInProgress())
            return;
        shown.stop();
        walk(save, card);
        walked = true;
    });
    shown.start();
    WindowClick(opener);
    EXPECT_TRUE(walked);
}

INSTANTIATE_TEST_SUITE_P(EveryWindowThatSaves, SaveCloseWalk, ::testing::Range(0, int(Saves().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return Saves().at(info.param).window.toStdString();
                         });

namespace {

// The windows the menu opens that store nothing of their own: a close is
// theirs whenever it comes.
const QMap<QString, QString>& WindowsThatDoNotSave()
{
    static const QMap<QString, QString> windows = {
        {QStringLiteral("Jzhfrm"), QStringLiteral("the folio picker: reads the register")},
        {QStringLiteral("RVLView"), QStringLiteral("the database browser: reads")},
        {QStringLiteral("PicView"), QStringLiteral("the photo viewer: reads")},
        {QStringLiteral("frmCx"), QStringLiteral("the attendance query: reads")},
        {QStringLiteral("FrmTj"), QStringLiteral("the attendance statistics: reads and prints")},
        {QStringLiteral("FrmKqCount"), QStringLiteral("the monthly attendance lists: read, print and export")},
        {QStringLiteral("YybbFrm"), QStringLiteral("the business report: reads, prints and exports")},
        {QStringLiteral("HdfjFrm"), QStringLiteral("the call sorting list: lays out its list only")},
        {QStringLiteral("QfdxFrm"), QStringLiteral("the SMS list: writes a file of the workstation")},
        {QStringLiteral("QfyjFrm"), QStringLiteral("the mass e-mail: sends mail, keeps its tasks in files")},
        {QStringLiteral("PlDyxf"), QStringLiteral("the envelope printing: prints")},
    };
    return windows;
}

}  // namespace

// Every window the menu opens is walked, or stores nothing of its own.
TEST(SaveCloseWalkCoverage, EveryWindowTheMenuOpensIsWalkedOrStoresNothing)
{
    ProtocolTreeStore serverTree(Serv());
    WindowRegistry windows;
    RegisterEveryFeature(windows, serverTree);
    QStringList walked;
    for (const Save& save : Saves())
        walked.append(save.window);
    QStringList names = windows.windowNames();
    // The category editor, opened by an action of its own.
    names.append(QStringLiteral("FlmcFrm"));
    for (const QString& name : names) {
        EXPECT_TRUE(walked.contains(name) || WindowsThatDoNotSave().contains(name)) << name.toStdString();
    }
}
