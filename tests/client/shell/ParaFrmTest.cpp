/*
 * Exercises the parameter window ParaFrm through its named widgets, from the entries of the
 * parameter set to the workday calendar in its grid. A calendar test stores records, logs in, and
 * then calls Timer1_Timer itself to load them instead of waiting for the timer; before the login a
 * tick loads nothing. Adds and deletes change only the grid until SaveRq is clicked, after which
 * the stored keys and the save log are compared. Server trouble is staged through channel.refuse,
 * which sees each request and either lets it pass or supplies the reply in its place.
 */
#include "tests/client/core/WorkdayTestSupport.h"

#include "client/common/rules/SettledWrite.h"
#include "client/widgets/FlexGrid.h"
#include "client/shell/ParaFrm.h"
#include "tests/support/RecordingMessageSink.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::RecordingMessageSink;

namespace {

class ParaFrmTest : public WorkdayFixture {
protected:
    void SetUp() override
    {
        WorkdayFixture::SetUp();
        // Built last, because the window is handed the base fixture's parameters, protocol,
        // session and clock.
        frm = std::make_unique<ParaFrm>(parameters, api, client.transport, session, clock);
    }
    void TearDown() override
    {
        // The window goes before the base fixture takes down what it was built on.
        frm.reset();
        WorkdayFixture::TearDown();
    }

    // Looks a widget up by its object name. A missing one, or one of another type, is reported by
    // name and null is returned.
    template <typename T>
    T* find(const char* name)
    {
        T* w = frm->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Reads the date column from row 1 on, since row 0 holds the captions; a grid with one row
    // therefore gives an empty list.
    QStringList gridDates()
    {
        QStringList dates;
        for (int r = 1; r < frm->grid().Rows(); ++r)
            dates.append(frm->grid().TextMatrix(r, 1));
        return dates;
    }
    // Fills the three inputs and clicks the button, as a clerk would. The weekday is an index into
    // Hsxq, where 0 is 星期天 and 1 is 星期一. The add may be turned down: an empty note or a date
    // already in the grid leaves the rows as they were.
    void add(const QString& note, const QDate& date, int weekday)
    {
        find<QComboBox>("Rqsm")->setEditText(note);
        find<QDateEdit>("Tsrq")->setDate(date);
        find<QComboBox>("Hsxq")->setCurrentIndex(weekday);
        find<QToolButton>("AddRq")->click();
    }

    RecordingMessageSink messages;
    std::unique_ptr<ParaFrm> frm;
};

TEST_F(ParaFrmTest, ReadOnlyEntriesAreDisabledAndEditsReachTheSet)
{
    EXPECT_EQ(frm->windowTitle(), QStringLiteral("宾馆系统基本参数"));
    QTabWidget& tabs = frm->tabs();
    ASSERT_EQ(tabs.count(), 5);
    EXPECT_EQ(tabs.tabText(0), QStringLiteral("数据库路径参数"));
    EXPECT_EQ(tabs.tabText(4), QStringLiteral("考勤相关参数"));
    // The text entries on the first three tabs are all read-only; the check that the list is not
    // empty keeps the inner loop from passing on nothing.
    for (int t = 0; t < 3; ++t) {
        const auto edits = tabs.widget(t)->findChildren<QLineEdit*>();
        EXPECT_FALSE(edits.isEmpty());
        for (QWidget* w : edits)
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    }
    int tab4Texts = 0;
    for (QLineEdit* w : tabs.widget(3)->findChildren<QLineEdit*>()) {
        ++tab4Texts;
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    }
    EXPECT_EQ(tab4Texts, 10);
    // Each entry of the set is tied to its widget by name alone: the object name equals the
    // entry's name, and the editable flag, tooltip and text come from the entry.
    for (const ParameterEntry& e : parameters.entries()) {
        QWidget* w = frm->findChild<QWidget*>(e.name);
        ASSERT_NE(w, nullptr) << e.name.toStdString();
        EXPECT_EQ(w->isEnabled(), e.editable) << e.name.toStdString();
        EXPECT_EQ(w->toolTip(), e.tooltip) << e.name.toStdString();
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            EXPECT_EQ(edit->text(), e.value);
    }
    EXPECT_EQ(find<QLineEdit>("XYtks")->toolTip(),
              QStringLiteral("早上在这个时间以前的客人算昨天，房费计算全天，在此时间以后的客人，到中午算半天。"));

    QCheckBox* autoFy = find<QCheckBox>("AutoFy");
    EXPECT_TRUE(autoFy->isChecked());
    autoFy->click();
    EXPECT_EQ(parameters.option(QStringLiteral("AutoFy")), 0);
    // The field is emptied and then typed into one character at a time. The events carry key code
    // 0 and only their text, so the input has to be taken from the text.
    find<QLineEdit>("GzrDB")->setText(QString());
    for (const QChar c : QStringLiteral("gzr2.rvl")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(find<QLineEdit>("GzrDB"), &press);
    }
    EXPECT_EQ(parameters.text(QStringLiteral("GzrDB")), QStringLiteral("gzr2.rvl"));
    // The calendar follows the edited parameter at once, without the window being built again.
    EXPECT_EQ(frm->calendar().database(), QStringLiteral("Tavo\\gzr2.rvl"));
    // A newly made set still has the option at 1, so the click changed this set and not the
    // defaults.
    EXPECT_EQ(ParameterSet().option(QStringLiteral("AutoFy")), 1);
}

TEST_F(ParaFrmTest, ShownWindowRefusesToCloseAndHidesOnDeactivation)
{
    frm->show();
    EXPECT_EQ(frm->tabs().currentIndex(), 3);
    frm->tabs().setCurrentIndex(4);
    // Neither this day nor the option below is saved, so finding them after the window is shown
    // again proves that hiding keeps its state.
    add(QStringLiteral("公司假日"), QDate(2031, 5, 1), 0);
    find<QCheckBox>("KqQdSx")->click();

    // A visible window refuses the close and stays on screen; losing the activation is what hides
    // it.
    EXPECT_FALSE(frm->close());
    EXPECT_TRUE(frm->isVisible());

    QWidget other;
    other.show();
    QApplication::setActiveWindow(frm.get());
    QApplication::setActiveWindow(&other);
    QEvent deactivate(QEvent::WindowDeactivate);
    if (frm->isVisible())  // the platform may not move the activation
        QCoreApplication::sendEvent(frm.get(), &deactivate);
    EXPECT_FALSE(frm->isVisible());

    frm->show();
    EXPECT_EQ(frm->tabs().currentIndex(), 4);  // only the first show brings tab 4 forward
    EXPECT_EQ(gridDates(), QStringList{QStringLiteral("2031-05-01")});
    EXPECT_FALSE(find<QCheckBox>("KqQdSx")->isChecked());
    EXPECT_EQ(parameters.option(QStringLiteral("KqQdSx")), 0);
}

TEST_F(ParaFrmTest, CalendarLoadsOnceAfterTheLogin)
{
    // Stored out of both key and date order, so the comparison below shows that loading keeps the
    // stored order: 002, 001, 003.
    store(CalendarRecord("002", "调休加班", "2031-05-10", "星期一") + CalendarRecord("001", "法定假日", "2031-05-01", "星期天") +
          CalendarRecord("003", "法定假日", "2031-05-02", "星期天"));
    EXPECT_EQ(frm->timer1().interval(), 500);
    EXPECT_TRUE(frm->timer1().isActive());
    // The grid's tag tells whether the calendar is still to be read: Load until a load succeeds
    // here, Loaded afterwards.
    EXPECT_EQ(frm->grid().Tag(), QStringLiteral("Load"));
    // A tick before the login sends no request and leaves only the caption row.
    frm->Timer1_Timer();
    EXPECT_EQ(frm->grid().Rows(), 1);
    EXPECT_EQ(channel.words, QStringList());

    login();
    frm->Timer1_Timer();
    EXPECT_EQ(frm->grid().Tag(), QStringLiteral("Loaded"));
    EXPECT_EQ(gridDates(), (QStringList{"2031-05-10", "2031-05-01", "2031-05-02"}));
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(frm->grid().TextMatrix(0, c), WorkdayCalendar::Captions().at(c));
    EXPECT_GT(frm->grid().ColWidth(2), 0);
    // Filling the grid from the server does not count as a change, so there is nothing to save
    // yet.
    EXPECT_FALSE(find<QToolButton>("SaveRq")->isEnabled());

    // Taken after the load, so an unchanged count shows that neither the direct tick nor the
    // running timer asks the server again. The pause covers two intervals of 500 ms.
    const int sent = int(channel.words.size());
    frm->Timer1_Timer();
    Pause(1100);  // two more ticks of the running timer
    EXPECT_EQ(channel.words.size(), sent);
    EXPECT_EQ(frm->grid().Rows(), 4);
}

TEST_F(ParaFrmTest, CloseIsRefusedWhileTheLoadWaitsForTheServer)
{
    store(CalendarRecord("001", "法定假日", "2031-05-01", "星期天"));
    login();
    std::optional<bool> acceptedWhileBusy;
    // Used here only as a way into the middle of the load: on the first list request it sends the
    // window a close event, then returns nullopt so that the request goes on normally. The
    // optional also serves as the mark that this was done.
    channel.refuse = [&](const QString& word, const QString&) -> std::optional<QString> {
        if (word == QStringLiteral("记录清单") && !acceptedWhileBusy) {
            // The window has not been shown, so the refusal comes from the load in progress and
            // not from its being visible.
            QCloseEvent close;
            QCoreApplication::sendEvent(frm.get(), &close);
            acceptedWhileBusy = close.isAccepted();
        }
        return std::nullopt;
    };
    frm->Timer1_Timer();
    ASSERT_TRUE(acceptedWhileBusy.has_value());
    EXPECT_FALSE(*acceptedWhileBusy);
    // The load has finished by the time Timer1_Timer returns, leaving the window idle with the
    // captions and one day.
    EXPECT_FALSE(frm->busy());
    EXPECT_EQ(frm->grid().Rows(), 2);
    QCloseEvent close;
    QCoreApplication::sendEvent(frm.get(), &close);
    EXPECT_TRUE(close.isAccepted());  // hidden and idle: nothing holds it
}

// The calendar's load with its list or a record read refused, or the reply
// lost after the server answered: the grid shows no calendar as the stored
// one, the failure is told, and the next add reads it again first, so that
// the save never replaces the stored days by the one added.
TEST_F(ParaFrmTest, ACalendarLoadWithoutAnAnswerIsToldAndReadAgainBeforeAnAdd)
{
    store(CalendarRecord("001", "法定假日", "2031-05-01", "星期天") + CalendarRecord("002", "法定假日", "2031-05-05", "星期天"));
    login();
    // Four cases: the list or a record read, each either refused or answered and then lost.
    for (const QString word : {QStringLiteral("记录清单"), QStringLiteral("读取记录")}) {
        for (const bool lost : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(word, lost ? "lost" : "refused").toStdString());
            // A new window for each case, because one that has loaded its calendar does not load
            // it again.
            frm = std::make_unique<ParaFrm>(parameters, api, client.transport, session, clock);
            messages.calls.clear();
            // Only the first matching request fails. The later ones must get through, or the add
            // could not read the calendar again.
            bool fired = false;
            channel.refuse = [&, word, lost](const QString& sent, const QString& request) -> std::optional<QString> {
                if (fired || sent != word)
                    return std::nullopt;
                fired = true;
                if (!lost)
                    return kNoConnectionReply;
                // For a lost reply the request really reaches the server before the timeout is
                // returned; for a refused one it is never sent.
                client.exchange.SendCommand(request);
                return kTimeoutReply;
            };
            frm->Timer1_Timer();
            channel.refuse = nullptr;
            EXPECT_EQ(messages.messageTexts(), QStringList{ParaFrm::kCalendarUnread});
            EXPECT_EQ(messages.calls.value(0).title, QStringLiteral("错误"));
            EXPECT_EQ(frm->grid().Rows(), 1);

            messages.calls.clear();
            // The add reads the two stored days first and then puts the new one between them by
            // date. Without that reading the grid would hold 2031-05-04 alone, and the save would
            // wipe out the others.
            add(QStringLiteral("调休加班"), QDate(2031, 5, 4), 1);
            EXPECT_TRUE(messages.calls.isEmpty());
            EXPECT_EQ(gridDates(), (QStringList{"2031-05-01", "2031-05-04", "2031-05-05"}));
            find<QToolButton>("SaveRq")->click();
            EXPECT_EQ(storedKeys(), (QStringList{"001", "002", "003"}));
            // Back to the two stored days for the next case.
            frm->grid().SetRow(2);
            find<QToolButton>("DelRq")->click();
            find<QToolButton>("SaveRq")->click();
            // Fatal, since the next case starts from these two days and would otherwise fail for a
            // misleading reason.
            ASSERT_EQ(storedKeys(), (QStringList{"001", "002"}));
        }
    }
}

TEST_F(ParaFrmTest, MissingCalendarStaysEmptyAndTheFirstSaveCreatesIt)
{
    login();
    // With no calendar stored, the load gives an empty grid and no message, unlike a load that
    // failed.
    frm->Timer1_Timer();
    EXPECT_EQ(frm->grid().Rows(), 1);
    add(QStringLiteral("法定假日"), QDate(2031, 5, 1), 0);
    QToolButton* save = find<QToolButton>("SaveRq");
    ASSERT_TRUE(save->isEnabled());
    save->click();
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(messages.calls.isEmpty());
    EXPECT_EQ(storedKeys(), QStringList{QStringLiteral("001")});
    // One save leaves exactly one log record.
    EXPECT_EQ(logRecords(WorkdayCalendar::kSaveLog), 1);
}

TEST_F(ParaFrmTest, AddingAndDeletingThroughTheInputs)
{
    store(CalendarRecord("001", "法定假日", "2031-05-01", "星期天") + CalendarRecord("002", "法定假日", "2031-05-05", "星期天"));
    login();
    frm->Timer1_Timer();
    QToolButton* save = find<QToolButton>("SaveRq");
    EXPECT_FALSE(save->isEnabled());

    add(QStringLiteral("调休加班"), QDate(2031, 5, 4), 1);
    EXPECT_EQ(gridDates(), (QStringList{"2031-05-01", "2031-05-04", "2031-05-05"}));
    EXPECT_EQ(frm->grid().TextMatrix(2, 0), QStringLiteral("调休加班"));
    EXPECT_EQ(frm->grid().TextMatrix(2, 2), kMonday);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(messages.calls.isEmpty());

    // The date alone decides what counts as a repeat: this day differs in note and weekday from
    // the stored 2031-05-05 and is still turned down.
    add(QStringLiteral("公司假日"), QDate(2031, 5, 5), 2);
    ASSERT_EQ(messages.calls.size(), 1);
    EXPECT_EQ(messages.calls.at(0).text, QStringLiteral("不能重复定义！"));
    EXPECT_EQ(messages.calls.at(0).title, QStringLiteral("错误"));
    EXPECT_EQ(frm->grid().Rows(), 4);

    // An empty note adds no row and, unlike a repeated date, raises no message.
    add(QString(), QDate(2031, 6, 1), 2);
    EXPECT_EQ(frm->grid().Rows(), 4);
    EXPECT_EQ(messages.calls.size(), 1);

    // Saved first so that the button is off again, and its coming back on can only be due to the
    // deletion.
    save->click();
    EXPECT_FALSE(save->isEnabled());
    frm->grid().SetRow(2);
    // Row 2 is 2031-05-04. Deleting it puts its note, date and weekday back into the inputs, where
    // they can be corrected and added again.
    find<QToolButton>("DelRq")->click();
    EXPECT_TRUE(save->isEnabled());
    EXPECT_EQ(gridDates(), (QStringList{"2031-05-01", "2031-05-05"}));
    EXPECT_EQ(find<QComboBox>("Rqsm")->currentText(), QStringLiteral("调休加班"));
    EXPECT_EQ(find<QDateEdit>("Tsrq")->date(), QDate(2031, 5, 4));
    EXPECT_EQ(find<QComboBox>("Hsxq")->currentText(), kMonday);
    EXPECT_EQ(messages.calls.size(), 1);
}

// The calendar written, its answer lost and the requests after it refused:
// with one read back refused it is found saved; with none answered the
// clerk is told the save could not be confirmed, and the button stays to
// make it (the same whole calendar again, never a second one).
TEST_F(ParaFrmTest, ASaveWhoseAnswerIsLostIsReadBackBeforeAnythingIsTold)
{
    // The timing is shared and changed through a reference, so it is copied here for the last line
    // to put back. A pause of 0 keeps the repeated reads from slowing the test.
    const SettleTiming timing = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    // One refusal leaves a later read to find the saved calendar; as many refusals as there are
    // reads leaves none that is answered.
    for (const int refused : {1, WriteSettleTiming().reads}) {
        SCOPED_TRACE(refused);
        store(CalendarRecord("001", "法定假日", "2031-05-01", "星期天"));
        login();
        frm = std::make_unique<ParaFrm>(parameters, api, client.transport, session, clock);
        frm->Timer1_Timer();
        messages.calls.clear();
        add(QStringLiteral("调休加班"), QDate(2031, 5, 4), 1);
        bool lost = false;
        int left = refused;
        // Works in two phases. The first write is passed to the server but answered with a
        // timeout; after that the next requests, whatever their word, are refused until left
        // reaches 0, and the rest pass.
        channel.refuse = [&](const QString& word, const QString& request) -> std::optional<QString> {
            if (!lost && word == QStringLiteral("修改记录")) {
                lost = true;
                client.exchange.SendCommand(request);
                return kTimeoutReply;
            }
            if (lost && left > 0) {
                --left;
                return kNoConnectionReply;
            }
            return std::nullopt;
        };
        QToolButton* save = find<QToolButton>("SaveRq");
        // Counted anew in each round, because the log keeps the records of the earlier round and
        // only the difference matters.
        const int logged = logRecords(WorkdayCalendar::kSaveLog);
        save->click();
        channel.refuse = nullptr;
        // The write arrived in both rounds; they differ only in whether the window could find that
        // out.
        EXPECT_EQ(storedKeys(), (QStringList{"001", "002"}));
        if (refused == 1) {
            EXPECT_TRUE(messages.calls.isEmpty()) << messages.messageTexts().join('|').toStdString();
            EXPECT_FALSE(save->isEnabled());
            EXPECT_EQ(logRecords(WorkdayCalendar::kSaveLog), logged + 1);
            continue;
        }
        EXPECT_EQ(messages.messageTexts(), QStringList{kSaveUnconfirmedNoted});
        ASSERT_TRUE(save->isEnabled());
        // An unconfirmed save is not logged, even though the server has the calendar. The record
        // is written when the second click succeeds.
        EXPECT_EQ(logRecords(WorkdayCalendar::kSaveLog), logged);
        messages.calls.clear();
        save->click();
        EXPECT_TRUE(messages.calls.isEmpty());
        // Saving the same calendar again still leaves two keys, so the repeat replaces the stored
        // days and does not add to them.
        EXPECT_EQ(storedKeys(), (QStringList{"001", "002"}));
        EXPECT_EQ(logRecords(WorkdayCalendar::kSaveLog), logged + 1);
    }
    WriteSettleTiming() = timing;
}

TEST_F(ParaFrmTest, PastDateIsRefusedAndThePickerResetToNow)
{
    QDateEdit* tsrq = find<QDateEdit>("Tsrq");
    EXPECT_EQ(tsrq->displayFormat(), QStringLiteral("yyyy-MM-dd"));
    // By the fixture's clock 2 April is not yet past and is taken silently, while 31 March is
    // refused.
    tsrq->setDate(QDate(2031, 4, 2));
    EXPECT_TRUE(messages.calls.isEmpty());
    tsrq->setDate(QDate(2031, 3, 31));
    ASSERT_EQ(messages.calls.size(), 1);
    EXPECT_EQ(messages.calls.at(0).title, QStringLiteral("不能设定"));
    EXPECT_EQ(messages.calls.at(0).text, ParaFrm::kPastDate);
    // The picker goes back to the clock's full date and time, not to the 2 April accepted before.
    EXPECT_EQ(tsrq->dateTime(), clock.now());
}

TEST_F(ParaFrmTest, DigitKeysPickTheWeekday)
{
    QComboBox* hsxq = find<QComboBox>("Hsxq");
    EXPECT_EQ(hsxq->count(), 7);
    EXPECT_FALSE(hsxq->isEditable());
    // A digit picks the entry with that index, except 7, which wraps to 0 because the list starts
    // with 星期天. Key 6 stands between 7 and 0 so that the second 0 has to be reached by a real
    // change.
    const struct {
        Qt::Key key;
        const char* text;
        int index;
    } cases[] = {{Qt::Key_3, "3", 3}, {Qt::Key_7, "7", 0}, {Qt::Key_6, "6", 6}, {Qt::Key_0, "0", 0}, {Qt::Key_1, "1", 1}};
    for (const auto& c : cases) {
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, QString::fromLatin1(c.text));
        QCoreApplication::sendEvent(hsxq, &press);
        EXPECT_EQ(hsxq->currentIndex(), c.index) << c.text;
    }
    // The last case left the box on index 1, so this press has to move it before the text is
    // compared.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
    QCoreApplication::sendEvent(hsxq, &press);
    EXPECT_EQ(hsxq->currentText(), QStringLiteral("星期天"));
}

}  // namespace
