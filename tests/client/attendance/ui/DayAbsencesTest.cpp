// The day's absences after a lost reply, a failed store or another desk's
// change, with real 考勤 windows over real connections: a click acts only on
// what the clerk chose for it, and the grid lists what is stored or still
// unknown, each row named by the element that holds it.
#include "tests/client/attendance/ui/DayAbsencesSupport.h"

#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/SettledWrite.h"
#include "client/core/LoginSession.h"
#include "client/widgets/FlexGrid.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/SourceScan.h"

#include <QComboBox>
#include <QRegularExpression>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace hostra::test::faults {

namespace {

namespace cmd = tavo::protocol::cmd;

const QString kListName = QStringLiteral("03-09的缺勤记录");
const QString kFailedText = QStringLiteral("缺勤记录保存失败!");
const QString kRevisionFailed = QStringLiteral("记录修改失败!");

// "1 0003/早班/事假/1.0/甲": as listed() and StoredAbsences() show a row.
QString Shown(int element, const AbsenceOf& a)
{
    return QStringLiteral("%1 %2/%3/%4/%5/%6")
        .arg(element > 0 ? QString::number(element) : QString())
        .arg(a.number, a.shift, a.leaveClass, a.amount, a.note);
}

QStringList Named(const QList<AbsenceOf>& absences)
{
    QStringList rows;
    for (int i = 0; i < absences.size(); ++i)
        rows.append(Shown(i + 1, absences.at(i)));
    return rows;
}

class DayAbsences : public ::testing::Test, protected AbsenceDayRun {
protected:
    void SetUp() override { start(); }

    // The next write of that word: served and its reply lost (standing), or
    // refused (not written), and the reads that would settle it refused.
    void leaveUnknown(const QString& word, Fault fault = Fault::Lost)
    {
        run.channel().leaveUnknown(word, WriteSettleTiming().reads, fault);
    }
    QStringList stored() { return StoredAbsences(run.inspector()); }
    int logged(const QString& content)
    {
        int n = 0;
        for (const MemoryLoginState::LogRecord& record : run.login().log())
            n += record.content == content ? 1 : 0;
        return n;
    }
};

// The clerk deletes 王五's 早班 (row 1); the reply of its store is lost, or
// the store never arrived, and the check is refused: "保存未确认", the grid
// shows the row gone, the current row on the last row (丙) as the colouring
// leaves it. He clicks 删除 once more, as the box invites: the delete is
// settled (made again while the grid still shows it, when it had not
// landed) and told saved, and nothing more is deleted. The rows are named
// by the elements that hold them: a revision of a row that moved up writes
// its own absence.
TEST_F(DayAbsences, DeletingOnceMoreAfterAnUnconfirmedDeleteDeletesNothingMore)
{
    struct Case {
        const char* what;
        Fault fault;
    };
    for (const Case& c : {Case{"its reply lost", Fault::Lost}, Case{"never arrived", Fault::Refused}}) {
        SCOPED_TRACE(c.what);
        run.inspector().WriteRecord(kAbsenceDayDb, QString(), kAbsenceItem, AbsenceListOf({Jia(), Yi(), Bing()}));
        run.login().clearLog();
        AbsenceWindow& w = open();
        w.choose(1);
        int alerts = int(notifier.alerts.size());
        leaveUnknown(cmd::kReplaceRecord, c.fault);
        w.clickDelete();
        ASSERT_TRUE(run.channel().leftUnknown());
        EXPECT_EQ(alertsSince(alerts), QStringList{SaveUnconfirmedText()});
        EXPECT_EQ(w.listed(), (QStringList{Shown(0, Yi()), Shown(0, Bing())}));
        ASSERT_EQ(w.grid().Row(), 2);

        const int mark = run.mark();
        alerts = int(notifier.alerts.size());
        w.clickDelete();
        EXPECT_EQ(run.messagesSince(mark), QStringList{KeptSaveFoundText(kListName)});
        EXPECT_TRUE(alertsSince(alerts).isEmpty());
        EXPECT_EQ(stored(), Named({Yi(), Bing()}));
        EXPECT_EQ(w.listed(), Named({Yi(), Bing()}));
        EXPECT_EQ(logged(QStringLiteral("手工删除缺勤记录操作")), 1);
        EXPECT_TRUE(run.keeper().entries(AttendanceCheckScope()).isEmpty());

        // Row 1 (乙) moved up, row 2 (丙) is the last: each writes its own.
        w.revise(1, absence_col::kNote, QStringLiteral("核实"));
        w.revise(2, absence_col::kAmount, QStringLiteral("0.5"));
        AbsenceOf yi = Yi();
        yi.note = QStringLiteral("核实");
        AbsenceOf bing = Bing();
        bing.amount = QStringLiteral("0.5");
        EXPECT_EQ(stored(), Named({yi, bing}));
        EXPECT_EQ(run.messagesSince(mark), QStringList{KeptSaveFoundText(kListName)});
        EXPECT_TRUE(alertsSince(alerts).isEmpty());
        desk.reset();
    }
}

// An add of 张三's 早班 (丁) whose reply is lost, found standing by the next
// click in the same window: the list is listed as a load lists it, the added
// row named by its element; a revision of the added row, of a row that
// moved and of the last row writes each its own absence, nothing refused.
TEST_F(DayAbsences, AfterItsOwnStoreIsFoundStandingEveryRowRevisesItsOwnAbsence)
{
    AbsenceWindow& w = open();
    w.fillAdd(Ding());
    leaveUnknown(cmd::kReplaceRecord);
    w.clickAdd();
    ASSERT_TRUE(run.channel().leftUnknown());
    // Not known to stand: shown as made, named by nothing until settled.
    ASSERT_EQ(w.listed(), (QStringList{Shown(0, Jia()), Shown(0, Yi()), Shown(0, Bing()), Shown(0, Ding())}));

    const int mark = run.mark();
    const int alerts = int(notifier.alerts.size());
    w.revise(4, absence_col::kNote, QStringLiteral("补交病假条"));
    EXPECT_EQ(run.messagesSince(mark), QStringList{KeptSaveFoundText(QStringLiteral("张三的缺勤（早班）"))});
    AbsenceOf ding = Ding();
    ding.note = QStringLiteral("补交病假条");
    EXPECT_EQ(stored(), Named({Jia(), Yi(), Bing(), ding}));
    EXPECT_EQ(w.listed(), Named({Jia(), Yi(), Bing(), ding}));

    // Then a delete of row 1, stored: the rows below move up and are named
    // anew; revisions of row 1 (乙) and of the last row (丁) land on them.
    w.choose(1);
    w.clickDelete();
    w.revise(1, absence_col::kClass, QStringLiteral("病假"));
    w.revise(3, absence_col::kAmount, QStringLiteral("2"));
    AbsenceOf yi = Yi();
    yi.leaveClass = QStringLiteral("病假");
    ding.amount = QStringLiteral("2.0");
    EXPECT_EQ(stored(), Named({yi, Bing(), ding}));
    EXPECT_EQ(run.messagesSince(mark), QStringList{KeptSaveFoundText(QStringLiteral("张三的缺勤（早班）"))});
    EXPECT_TRUE(alertsSince(alerts).isEmpty());
}

// An add of 丁 whose reply is lost stands; the clerk sorts the list by 编号
// (丁 first). A 删除 of the row he chose (丙) settles the add, which lists
// the list in its stored order: the current row stays on 丙, and 丙 alone
// is deleted. A click on 丁's cell settles nothing more there; made where
// the settling left 丁's row holding another absence (甲), it ends there.
TEST_F(DayAbsences, AClickActsOnTheAbsenceTheClerkChoseWhateverTheSettlingListedAtItsPlace)
{
    AbsenceWindow& w = open();
    w.fillAdd(Ding());
    leaveUnknown(cmd::kReplaceRecord);
    w.clickAdd();
    ASSERT_TRUE(run.channel().leftUnknown());
    w.sortByNumber();
    ASSERT_EQ(w.rowOf(Ding()), 1);
    w.choose(w.rowOf(Bing()));
    int mark = run.mark();
    w.clickDelete();
    const QString found = KeptSaveFoundText(QStringLiteral("张三的缺勤（早班）"));
    EXPECT_EQ(run.messagesSince(mark), QStringList{found});
    EXPECT_EQ(stored(), Named({Jia(), Yi(), Ding()}));
    EXPECT_EQ(w.listed(), Named({Jia(), Yi(), Ding()}));

    // Kept again, then the note clicked on 丁's row of the sorted list.
    w.fillAdd(Wu());
    leaveUnknown(cmd::kReplaceRecord);
    w.clickAdd();
    ASSERT_TRUE(run.channel().leftUnknown());
    w.sortByNumber();
    ASSERT_EQ(w.rowOf(Ding()), 1);
    mark = run.mark();
    w.revise(1, absence_col::kNote, QStringLiteral("核实"));
    EXPECT_EQ(run.messagesSince(mark), QStringList{KeptSaveFoundText(QStringLiteral("张三的缺勤（午班）"))});
    EXPECT_EQ(stored(), Named({Jia(), Yi(), Ding(), Wu()}));
    ClickCell(w.grid(), w.rowOf(Ding()), absence_col::kNote);
    AbsenceOf ding = Ding();
    ding.note = QStringLiteral("核实");
    EXPECT_EQ(stored(), Named({Jia(), Yi(), ding, Wu()}));
}

// A store told "缺勤记录保存失败!" leaves the grid on the list last known
// stored: an add's boxes keep the absence as the clerk typed it (not taken
// as proposals) and the add made again stores it once; a failed delete
// leaves the current row on the absence it meant, and 删除 made again
// deletes that one alone; a failed generation lists the day's list as it
// stands. A revision both of whose writes were refused is listed as before
// ("记录修改失败!"), and the same click writes it.
TEST_F(DayAbsences, AFailedStoreOrRevisionLeavesTheListAsStoredAndTheClickMadeAgainStoresItOnce)
{
    AbsenceWindow& w = open();
    // The add.
    w.fillAdd(Ding());
    int alerts = int(notifier.alerts.size());
    api.refuse = 2;
    w.clickAdd();
    EXPECT_EQ(alertsSince(alerts), QStringList{kFailedText});
    EXPECT_EQ(stored(), Named({Jia(), Yi(), Bing()}));
    EXPECT_EQ(w.listed(), Named({Jia(), Yi(), Bing()}));
    EXPECT_EQ(w.window().Qqsm()->text(), Ding().note);
    // Typed on at its end, not over: the box holds the clerk's text.
    ASSERT_TRUE(FocusOn(w.window().Qqsm()));
    w.window().Qqsm()->end(false);
    WindowType(QStringLiteral("条"), &w.window());
    EXPECT_EQ(w.window().Qqsm()->text(), QStringLiteral("丁条"));
    EXPECT_EQ(logged(QStringLiteral("手工增加处理缺勤记录操作")), 1);
    w.clickAdd();
    AbsenceOf ding = Ding();
    ding.note = QStringLiteral("丁条");
    EXPECT_EQ(stored(), Named({Jia(), Yi(), Bing(), ding}));

    // The delete of 乙.
    w.choose(w.rowOf(Yi()));
    alerts = int(notifier.alerts.size());
    api.refuse = 2;
    w.clickDelete();
    EXPECT_EQ(alertsSince(alerts), QStringList{kFailedText});
    EXPECT_EQ(w.listed(), Named({Jia(), Yi(), Bing(), ding}));
    EXPECT_EQ(w.grid().Row(), 2);
    EXPECT_EQ(w.window().YgBh()->currentText(), Yi().number);
    w.clickDelete();
    EXPECT_EQ(stored(), Named({Jia(), Bing(), ding}));

    // A revision of 丙's note.
    alerts = int(notifier.alerts.size());
    api.refuse = 2;
    w.revise(w.rowOf(Bing()), absence_col::kNote, QStringLiteral("核实"));
    EXPECT_EQ(alertsSince(alerts), QStringList{kRevisionFailed});
    EXPECT_EQ(w.listed(), Named({Jia(), Bing(), ding}));
    ClickCell(w.grid(), w.rowOf(Bing()), absence_col::kNote);
    AbsenceOf bing = Bing();
    bing.note = QStringLiteral("核实");
    EXPECT_EQ(stored(), Named({Jia(), bing, ding}));

    // The generation: the day's list stays listed as it stands.
    alerts = int(notifier.alerts.size());
    api.refuse = 2;
    w.generate(run.sink());
    EXPECT_EQ(alertsSince(alerts), QStringList{kFailedText});
    EXPECT_EQ(stored(), Named({Jia(), bing, ding}));
    EXPECT_EQ(w.listed(), Named({Jia(), bing, ding}));
}

// An add or a delete left unconfirmed (it never arrived), then the day
// chosen again and back: the grid lists what stands, so the next add or
// delete tells the kept store not saved ("…没有保存，请重新操作"); the add
// goes on as a plain add, stored once, nothing asked; the delete ends there.
// Left unconfirmed and the grid still showing it, an add made again is told
// saved and then asked, as the absence now stands: 否 stores nothing more.
TEST_F(DayAbsences, AnUnconfirmedAddOrDeleteIsMadeAgainOnlyWhileTheGridShowsIt)
{
    struct Case {
        const char* what;
        bool add;
        bool dayAgain;
        QStringList told;
        QList<AbsenceOf> stands;
        bool revisedFirst = false;  // 乙's note revised, stored, before the add
    };
    const QString question = QStringLiteral("上次未确认的张三的缺勤（早班）已经保存（操作员：王经理）。本次是否另记一笔？");
    AbsenceOf yi = Yi();
    yi.note = QStringLiteral("核实");
    const QList<Case> cases{
        {"add after a revision of its own, the grid still showing it", true, false,
         {KeptSaveFoundText(QStringLiteral("张三的缺勤（早班）")), question, kNotSavedThisTime},
         {Jia(), yi, Bing(), Ding()}, true},
        {"add after a revision of its own, the day chosen again", true, true, {KeptSaveNotFoundText(kListName)},
         {Jia(), yi, Bing(), Ding()}, true},
        {"add, the day chosen again", true, true, {KeptSaveNotFoundText(kListName)}, {Jia(), Yi(), Bing(), Ding()}},
        {"delete, the day chosen again", false, true, {KeptSaveNotFoundText(kListName)}, {Jia(), Yi(), Bing()}},
        {"add, the grid still showing it", true, false,
         {KeptSaveFoundText(QStringLiteral("张三的缺勤（早班）")), question, kNotSavedThisTime},
         {Jia(), Yi(), Bing(), Ding()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run.inspector().WriteRecord(kAbsenceDayDb, QString(), kAbsenceItem, AbsenceListOf({Jia(), Yi(), Bing()}));
        run.keeper().forgetToldBefore(QDate(2027, 3, 11));
        AbsenceWindow& w = open();
        if (c.revisedFirst)
            w.revise(2, absence_col::kNote, yi.note);
        if (c.add)
            w.fillAdd(Ding());
        else
            w.choose(1);
        leaveUnknown(cmd::kReplaceRecord, Fault::Refused);
        c.add ? w.clickAdd() : w.clickDelete();
        ASSERT_TRUE(run.channel().leftUnknown());
        if (c.dayAgain) {
            w.dayAgain();
            EXPECT_EQ(w.listed(), Named({Jia(), c.revisedFirst ? yi : Yi(), Bing()}));
            w.choose(1);
        }
        const int mark = run.mark();
        c.add ? w.clickAdd() : w.clickDelete();
        EXPECT_EQ(run.messagesSince(mark), c.told);
        EXPECT_EQ(stored(), Named(c.stands));
        EXPECT_EQ(w.listed(), Named(c.stands));
        EXPECT_TRUE(run.keeper().entries(AttendanceCheckScope()).isEmpty());
        desk.reset();
    }
}

// An add of 丁 that never arrived, unconfirmed; another desk then deletes
// 丙. However the clerk comes back (his next add in the same window, the
// window opened again, the program started again), the kept add is told as
// another desk's change, never stored over it, and the list is listed as it
// stands; his add made again is stored on it.
TEST_F(DayAbsences, AKeptStoreOverAListChangedElsewhereIsToldSoHoweverTheClerkComesBack)
{
    for (const int reopened : {0, 1, 2}) {
        SCOPED_TRACE(reopened);
        run.inspector().WriteRecord(kAbsenceDayDb, QString(), kAbsenceItem, AbsenceListOf({Jia(), Yi(), Bing()}));
        AbsenceWindow* w = &open();
        w->fillAdd(Ding());
        leaveUnknown(cmd::kReplaceRecord, Fault::Refused);
        w->clickAdd();
        ASSERT_TRUE(run.channel().leftUnknown());
        std::unique_ptr<DeskConnection> other = run.connectDesk();
        ASSERT_TRUE(other);
        other->act([&] {
            AbsenceWindow b(other->api());
            b.choose(3);
            b.clickDelete();
        });
        ASSERT_EQ(stored(), Named({Jia(), Yi()}));

        const int mark = run.mark();
        if (reopened > 0) {
            w = &reopen(reopened == 2);
            w->fillAdd(Ding());
        }
        // Told, listed as it stands: the click that settled it ends there.
        w->clickAdd();
        EXPECT_EQ(run.messagesSince(mark), QStringList{kAbsenceChangedText});
        if (reopened == 0)
            EXPECT_EQ(stored(), Named({Jia(), Yi()}));
        if (reopened == 0)
            w->clickAdd();
        EXPECT_EQ(stored(), Named({Jia(), Yi(), Ding()}));
        EXPECT_EQ(w->listed(), Named({Jia(), Yi(), Ding()}));
        EXPECT_TRUE(run.keeper().entries(AttendanceCheckScope()).isEmpty());
        desk.reset();
    }
}

// An add of 丁 left unconfirmed in one window; another window of the
// workstation (its keeper the same) opens on the day and settles it, telling
// what it found. The first window, still showing the add as made, judges it
// again from what stands at its next add: told as the other was, listed as
// it stands, and the add goes on (asked about, when 丁 stands).
TEST_F(DayAbsences, AStoreShownInOneWindowAndSettledByAnotherIsJudgedAgainFromWhatStands)
{
    const QString question = QStringLiteral("上次未确认的张三的缺勤（早班）已经保存（操作员：王经理）。本次是否另记一笔？");
    struct Case {
        const char* what;
        Fault fault;
        QString told;
        QStringList again;
    };
    const QList<Case> cases{
        {"standing", Fault::Lost, KeptSaveFoundText(QStringLiteral("张三的缺勤（早班）")), {question, kNotSavedThisTime}},
        {"never arrived", Fault::Refused, KeptSaveNotFoundText(kListName), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run.inspector().WriteRecord(kAbsenceDayDb, QString(), kAbsenceItem, AbsenceListOf({Jia(), Yi(), Bing()}));
        run.keeper().forgetToldBefore(QDate(2027, 3, 11));
        AbsenceWindow& first = open();
        first.fillAdd(Ding());
        leaveUnknown(cmd::kReplaceRecord, c.fault);
        first.clickAdd();
        ASSERT_TRUE(run.channel().leftUnknown());
        int mark = run.mark();
        {
            AbsenceWindow second(api);
            EXPECT_EQ(run.messagesSince(mark), QStringList{c.told});
        }
        mark = run.mark();
        first.clickAdd();
        EXPECT_EQ(run.messagesSince(mark), QStringList{c.told} + c.again);
        EXPECT_EQ(stored(), Named({Jia(), Yi(), Bing(), Ding()}));
        EXPECT_EQ(first.listed(), Named({Jia(), Yi(), Bing(), Ding()}));
        desk.reset();
    }
}

// Desk A lists 李四's 病假 and 事假 of his 早班 beside 王五's 早班 (甲).
// Another desk deletes 甲, or revises the class of A's row's absence: A's
// class revision of its 病假 row is judged by the absence the row listed
// (编号, 班次名称 and 缺勤类别), so it lands on no other absence: refused,
// told, the list shown again; made again, it lands on the 病假.
TEST_F(DayAbsences, AClassRevisionLandsOnlyOnTheAbsenceItsRowListed)
{
    AbsenceOf sick = Bing();
    sick.leaveClass = QStringLiteral("病假");
    sick.note = QStringLiteral("病");
    AbsenceOf leave = Bing();
    leave.note = QStringLiteral("事");
    struct Case {
        const char* what;
        std::function<void(AbsenceWindow&)> elsewhere;
        QList<AbsenceOf> before;  // after the other desk
    };
    AbsenceOf sickLate = sick;
    sickLate.leaveClass = QStringLiteral("旷工");
    const QList<Case> cases{
        {"a row above deleted", [](AbsenceWindow& b) {
             b.choose(1);
             b.clickDelete();
         },
         {sick, leave}},
        {"the absence's class revised",
         [](AbsenceWindow& b) { b.revise(2, absence_col::kClass, QStringLiteral("旷工")); },
         {Jia(), sickLate, leave}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run.inspector().WriteRecord(kAbsenceDayDb, QString(), kAbsenceItem, AbsenceListOf({Jia(), sick, leave}));
        AbsenceWindow& a = open();
        ASSERT_EQ(a.rowOf(sick), 2);
        // The other workstation: its own connection, keeper and window.
        std::unique_ptr<DeskConnection> other = run.connectDesk();
        ASSERT_TRUE(other);
        other->act([&] {
            AbsenceWindow b(other->api());
            c.elsewhere(b);
        });
        ASSERT_EQ(stored(), Named(c.before));

        const int mark = run.mark();
        a.revise(2, absence_col::kClass, QStringLiteral("迟到"));
        EXPECT_EQ(run.messagesSince(mark), QStringList{kAbsenceChangedText});
        EXPECT_EQ(stored(), Named(c.before));
        EXPECT_EQ(a.listed(), Named(c.before));

        ClickCell(a.grid(), a.rowOf(sick.number, sick.shift, sick.note), absence_col::kClass);
        QList<AbsenceOf> after = c.before;
        for (AbsenceOf& absence : after)
            if (absence.note == sick.note)
                absence.leaveClass = QStringLiteral("迟到");
        EXPECT_EQ(stored(), Named(after));
        EXPECT_EQ(run.messagesSince(mark), QStringList{kAbsenceChangedText});
        desk.reset();
    }
}

// A revises 王五's 午班 (乙, element 2); the reply is lost and the check
// refused: "保存未确认", the revision stands. Another desk then deletes 甲:
// the list is stored renumbered, element 2 holds 李四's 丙. A's settling (at
// his next click in the same window, the window opened again, or after a
// restart) finds the element no longer holding 王五's 午班: told as another
// desk's change, never "没有保存" and never under 李四's name, nothing
// written; the click that settled it ends there. A kept revision of an
// older file, which names no absence, is told by the day's list.
TEST_F(DayAbsences, AKeptRevisionWhoseAbsenceMovedIsToldAsAnotherDesksChangeNeverUnderAnotherName)
{
    struct Case {
        const char* what;
        int reopened;  // 0 the same window, 1 opened again, 2 after a restart
    };
    AbsenceOf yi = Yi();
    yi.note = QStringLiteral("A的说明");
    for (const Case& c : {Case{"the same window", 0}, Case{"opened again", 1}, Case{"after a restart", 2}}) {
        SCOPED_TRACE(c.what);
        run.inspector().WriteRecord(kAbsenceDayDb, QString(), kAbsenceItem, AbsenceListOf({Jia(), Yi(), Bing()}));
        AbsenceWindow* a = &open();
        leaveUnknown(cmd::kReplaceRecord);
        a->revise(2, absence_col::kNote, yi.note);
        ASSERT_TRUE(run.channel().leftUnknown());
        ASSERT_EQ(stored(), Named({Jia(), yi, Bing()}));
        std::unique_ptr<DeskConnection> other = run.connectDesk();
        ASSERT_TRUE(other);
        other->act([&] {
            AbsenceWindow b(other->api());
            b.choose(1);
            b.clickDelete();
        });
        ASSERT_EQ(stored(), Named({yi, Bing()}));

        const int mark = run.mark();
        AbsenceOf bing = Bing();
        bing.note = QStringLiteral("核实");
        if (c.reopened > 0) {
            // Settled as it opens: told, the list as it stands.
            a = &reopen(c.reopened == 2);
            EXPECT_EQ(run.messagesSince(mark), QStringList{kAbsenceChangedText});
            EXPECT_EQ(a->listed(), Named({yi, Bing()}));
            a->revise(a->rowOf(Bing()), absence_col::kNote, bing.note);
        } else {
            // A note on 丙's row: the kept revision settled first, and the
            // click ends there; made again, it writes.
            a->revise(a->rowOf(Bing()), absence_col::kNote, bing.note);
            EXPECT_EQ(run.messagesSince(mark), QStringList{kAbsenceChangedText});
            EXPECT_EQ(stored(), Named({yi, Bing()}));
            EXPECT_EQ(a->listed(), Named({yi, Bing()}));
            ClickCell(a->grid(), a->rowOf(Bing()), absence_col::kNote);
        }
        EXPECT_EQ(run.messagesSince(mark), QStringList{kAbsenceChangedText});
        EXPECT_EQ(stored(), Named({yi, bing}));
        EXPECT_TRUE(run.keeper().entries(AttendanceCheckScope()).isEmpty());
        desk.reset();
    }

    // Kept by an older program: no absence named; the element now holds
    // another absence than the one it revised.
    run.inspector().WriteRecord(kAbsenceDayDb, QString(), kAbsenceItem, AbsenceListOf({Jia(), Yi(), Bing()}));
    UnconfirmedWrites(AttendanceCheckScope())
        .keep({kAbsenceDayDb, kAbsenceItem, QStringLiteral("2"), QStringLiteral("<缺勤说明>旧</缺勤说明>"),
               QString(), {QStringLiteral("缺勤说明")}});
    const int mark = run.mark();
    open();
    EXPECT_EQ(run.messagesSince(mark), QStringList{KeptSaveNotFoundText(kListName)});
}

// A day of 8,500 absences (a large staff on a day the clock-ins were not
// recorded): one request holding the list known and the list stored would
// pass the server's request limit, the list alone does not. An add and a
// delete are stored all the same, compared just before a plain write of the
// list (no compare-and-set request sent); another desk's change before the
// click is still refused, told, and listed as it stands.
TEST_F(DayAbsences, AListTooLongToBeSentTwiceInOneRequestIsStoredByAnAddOrADelete)
{
    QList<AbsenceOf> many;
    for (int i = 0; i < 8500; ++i)
        many.append({QString::number(1000 + i), QStringLiteral("员工%1").arg(1000 + i), QStringLiteral("早班"),
                     QStringLiteral("事假"), QStringLiteral("1.0"), QStringLiteral("没有任何考勤纪录,默认为事假")});
    const QString list = AbsenceListOf(many);
    ASSERT_GE(2 * list.size(), tavo::kMaxLookupLength);
    ASSERT_EQ(run.inspector().WriteRecord(kAbsenceDayDb, QString(), kAbsenceItem, list), 0);
    AbsenceWindow& w = open();
    ASSERT_EQ(w.grid().Rows(), 8501);

    const int alerts = int(notifier.alerts.size());
    const int sent = int(run.channel().words().size());
    w.fillAdd(Ding());
    w.clickAdd();
    w.choose(1);
    w.clickDelete();
    EXPECT_TRUE(alertsSince(alerts).isEmpty());
    EXPECT_FALSE(run.channel().words().mid(sent).contains(cmd::kReplaceRecord));
    QList<AbsenceOf> stands = many.mid(1) + QList<AbsenceOf>{Ding()};
    EXPECT_EQ(stored(), Named(stands));
    EXPECT_EQ(w.listed(), Named(stands));

    // Another desk's revision of the last absence: the next delete is refused.
    AbsenceOf last = stands.last();
    last.note = QStringLiteral("别处");
    stands.last() = last;
    ASSERT_EQ(run.inspector().WriteRecord(kAbsenceDayDb, QString(), kAbsenceItem, AbsenceListOf(stands)), 0);
    const int mark = run.mark();
    w.choose(1);
    w.clickDelete();
    EXPECT_EQ(run.messagesSince(mark), QStringList{kAbsenceChangedText});
    EXPECT_EQ(stored(), Named(stands));
    EXPECT_EQ(w.listed(), Named(stands));
}

// Every place of the client that stores the day's absence list, and every
// place of the revision window that names the absence grid's rows by their
// elements, listed with what it is: a store's outcome reaches the grid only
// through the one rule (ListAfterStore, listed by listAbsences). A place
// this list does not know fails the test until it is judged here.
TEST(DayAbsenceSites, EveryStoreOfTheDaysListAndEveryNamingOfItsRowsGoesThroughTheOneListing)
{
    const QMap<QString, QString> known{
        {QStringLiteral("client/attendance/ui/frmCheck.cpp: frmCheck::SaveQqList"),
         QStringLiteral("stores the day's list (an add, a delete, the generation, a kept store made again) and lists "
                        "its outcome")},
        {QStringLiteral("client/attendance/ui/frmCheck.cpp: frmCheck::listAbsences"),
         QStringLiteral("the one place the absence grid takes its rows and their names")},
        {QStringLiteral("client/attendance/ui/frmCheck.cpp: ResetToOneRow"),
         QStringLiteral("a grid emptied down to its placeholder row, named by nothing")},
    };
    const QMap<QString, QString> sources = tavo::test::SourceFiles(QStringLiteral(TAVO_SOURCE_DIR));
    ASSERT_GT(sources.size(), 500);
    const QRegularExpression store(QStringLiteral("\\bStoreAbsenceList\\s*\\("));
    const QRegularExpression naming(QStringLiteral("\\bSetRowData\\s*\\("));
    QStringList sites;
    for (auto file = sources.cbegin(); file != sources.cend(); ++file) {
        const QMap<QString, QString> functions = tavo::test::FunctionsOf(file.value());
        for (auto f = functions.cbegin(); f != functions.cend(); ++f) {
            const bool stores = f.key() != QStringLiteral("StoreAbsenceList") && store.match(f.value()).hasMatch();
            const bool names = file.key() == QStringLiteral("client/attendance/ui/frmCheck.cpp") &&
                               naming.match(f.value()).hasMatch();
            if (stores || names)
                sites.append(file.key() + QStringLiteral(": ") + f.key());
        }
    }
    for (const QString& site : sites)
        EXPECT_TRUE(known.contains(site)) << "not listed: " << site.toStdString();
    for (auto it = known.cbegin(); it != known.cend(); ++it)
        EXPECT_TRUE(sites.contains(it.key())) << "listed, but no longer a site: " << it.key().toStdString();
    // The store lists its outcome through the rule, and the listing is the
    // one place the grid's rows are named.
    const QString save =
        tavo::test::FunctionsOf(sources.value(QStringLiteral("client/attendance/ui/frmCheck.cpp")))
            .value(QStringLiteral("frmCheck::SaveQqList"));
    for (const char* name : {"ListAfterStore", "listAbsences"})
        EXPECT_TRUE(save.contains(QLatin1String(name))) << "SaveQqList does not use " << name;
}

}  // namespace

}  // namespace hostra::test::faults
