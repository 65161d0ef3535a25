// No window closes in the middle of a save: every window the main menu opens
// that saves, opened as the menu opens it, saves with the server holding its
// reply, and the clerk closes it by the title bar meanwhile. The window stays
// until the save has ended (it is not hidden while the clerk's click runs),
// the record and its log line are stored, what the save tells is told, and
// then the window closes as its own close closes it.
#include "tests/client/SaveWalk.h"

#include <QAbstractButton>
#include <QEvent>

using namespace hostra;
using namespace hostra::test;
using namespace hostra::test::walk;

namespace {

const QList<Save>& Saves()
{
    static const QList<Save> saves = DeskSaves() + BackOfficeSaves() + ShellSaves();
    return saves;
}

class SaveCloseWalk : public DeskWalk, public ::testing::WithParamInterface<int> {};

// Notes whether the window was hidden (closed) while the clerk's click ran.
class HiddenWatch : public QObject {
public:
    bool clickRunning = false;
    bool hiddenDuringClick = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && clickRunning)
            hiddenDuringClick = true;
        return false;
    }
};

}  // namespace

TEST_P(SaveCloseWalk, ClosedDuringItsSaveTheWindowStaysUntilTheSaveHasEndedThenCloses)
{
    const Save& save = Saves().at(GetParam());
    if (save.seed) {
        save.seed(*this);
        if (HasFatalFailure())
            return;
    }
    const QPointer<QWidget> window = open(save.window);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    ASSERT_TRUE(messages.calls.isEmpty()) << messages.messageTexts().join(",").toStdString();
    QWidget* button = save.fill(*this, window);
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(messages.calls.isEmpty()) << messages.messageTexts().join(",").toStdString();
    const QStringList logBefore = logContents();

    bool closeTaken = true;
    bool shownWhileHeld = false;
    bool busyWhileHeld = false;
    relay->holdNext(
        [](const RelayedRequest& r) {
            return HoldingRelay::IsWrite(r) && !r.database.startsWith(QStringLiteral("BglogRec"), Qt::CaseInsensitive);
        },
        [&] {
            closeTaken = TitleBarClose(window);
            shownWhileHeld = window && window->isVisible();
            busyWhileHeld = window && IsWindowBusy(window);
        });
    HiddenWatch watch;
    window->installEventFilter(&watch);
    watch.clickRunning = true;
    // Runs once the window's own handler of the click has returned.
    auto* clicked = qobject_cast<QAbstractButton*>(button);
    ASSERT_NE(clicked, nullptr);
    QObject::connect(clicked, &QAbstractButton::clicked, &watch, [&watch] { watch.clickRunning = false; });
    WindowClick(button);
    EXPECT_FALSE(watch.clickRunning) << "the click ran nothing";
    ASSERT_FALSE(relay->held().word.isEmpty())
        << "the save sent no write; told: " << messages.messageTexts().join(",").toStdString();
    EXPECT_FALSE(closeTaken);
    EXPECT_TRUE(shownWhileHeld);
    EXPECT_TRUE(busyWhileHeld);
    EXPECT_FALSE(watch.hiddenDuringClick) << "closed before its save had ended";
    // The save ended as it ends with the window open: its record and log
    // line stored, and told what it tells.
    EXPECT_EQ(messages.messageTexts(), save.told);
    const QString item = save.stored.itemChosen ? save.stored.itemChosen() : save.stored.item;
    if (item.isEmpty()) {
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
    // The lines logged since (a line of the same second moves an earlier
    // one on: the lists are compared as sets of lines).
    QStringList logged = logContents();
    for (const QString& line : logBefore)
        logged.removeOne(line);
    EXPECT_EQ(logged, save.log.isEmpty() ? QStringList{} : QStringList{save.log});
    if (save.keptOpen) {
        EXPECT_TRUE(WaitFor([&] { return window && !IsWindowBusy(window) && !CloseIsHeld(window); }));
        EXPECT_TRUE(window && window->isVisible());
        return;
    }
    // Then the close the clerk asked for is made.
    EXPECT_TRUE(WaitFor([&] { return !window || !window->isVisible(); }));
}

INSTANTIATE_TEST_SUITE_P(EveryWindowThatSaves, SaveCloseWalk, ::testing::Range(0, int(Saves().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return Saves().at(info.param).window.toStdString();
                         });
