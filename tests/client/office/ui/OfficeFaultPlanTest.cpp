// The work plans' and reminders' saves under the fault plan: a timed task
// added, completed, deleted and archived; a work-plan task issued,
// progressed, accepted, deleted and archived; a phrase stored. Each request
// refused or its reply lost, then the operator's retry, compared with the
// undisturbed save.
#include "client/common/rules/ReadChecked.h"
#include "client/common/ui/PhraseComboController.h"
#include "client/core/LoginSession.h"
#include "client/office/rules/PlanRegister.h"
#include "client/office/rules/TaskRegister.h"
#include "client/office/rules/TimedTask.h"
#include "client/office/rules/WorkPlanScope.h"
#include "client/office/rules/WorkPlanTask.h"
#include "client/office/ui/GzjhFrm.h"
#include "client/office/ui/frmTimer.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FaultPlan.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/KeyboardInput.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace hostra::test::faults {

namespace {

using namespace office;

// The operator of PlanRun.
const QString kOperator = QStringLiteral("收银员");
const QString kDept = QStringLiteral("前台");

void Write(ProtocolApi& api, const QString& db, const QString& item, const QString& key, const QString& value)
{
    api.CreateDatabase(db);
    api.CreateItem(db, item, QString());
    ASSERT_EQ(api.WriteRecord(db, item, key, value), 0);
}

// Numbers taken from the clock may differ after a retry: the log compares
// them blanked.
QStringList LogWithoutNumbers(PlanRun& run)
{
    QStringList lines;
    for (const MemoryLoginState::LogRecord& record : run.login().log())
        lines.append(QString(record.content + QLatin1Char('|') + record.remark)
                         .replace(QRegularExpression(QStringLiteral("\\d{12}")), QStringLiteral("#")));
    return lines;
}

// Rows of a list whose key column and captions name records of one item:
// every row shows its record as stored, and no stored record of the keys
// looked at is missing from the list. A row whose change or deletion was
// told "保存未确认" (`unsure`) is not judged: which state stands is not
// known, and the row shows the one the window read, for the retry.
QStringList ListMatchesStore(ProtocolApi& inspector, const FlexGrid& grid, const QString& db, const QString& item,
                             const QStringList& keys, const QList<int>& columns, const QStringList& unsure = {})
{
    QStringList faults;
    QStringList shown;
    for (int r = 1; r < grid.Rows(); ++r) {
        const QString key = grid.TextMatrix(r, 0);
        if (key.isEmpty())
            continue;
        shown.append(key);
        if (unsure.contains(key))
            continue;
        const CheckedRead stored = ReadChecked(inspector, db, item, key);
        if (stored.outcome != ReadOutcome::Found) {
            faults.append(QStringLiteral("the list shows %1, which is not stored").arg(key));
            continue;
        }
        for (const int c : columns) {
            const QString value = tavo::GetTagValue(stored.value, grid.TextMatrix(0, c));
            if (grid.TextMatrix(r, c) != value)
                faults.append(QStringLiteral("the list shows %1 %2 = %3, the server holds %4")
                                  .arg(key, grid.TextMatrix(0, c), grid.TextMatrix(r, c), value));
        }
    }
    for (const QString& key : keys) {
        if (!shown.contains(key) && ReadChecked(inspector, db, item, key).outcome == ReadOutcome::Found)
            faults.append(QStringLiteral("the list lacks %1, which is still stored").arg(key));
    }
    return faults;
}

// The keys of the changes (writes over a stored record) the keeper holds
// under the scope: told "保存未确认".
QStringList KeptChanges(PlanRun& run, const WriteScope& scope)
{
    QStringList keys;
    for (const KeptWrite& e : run.keeper().entries(scope))
        if (e.operation == KeptOperation::Write)
            keys.append(e.key);
    return keys;
}

// What a window told as it opened, without what it found of an earlier
// click (saved or not): no failure of its loading.
QStringList ToldBesidesKeptSaves(PlanRun& run, int mark)
{
    QStringList told = run.messagesSince(mark);
    told.removeIf([](const QString& text) { return text.startsWith(kKeptSettledPrefix); });
    return told;
}

Reported ClickAndSee(PlanRun& run, ImageButton* button)
{
    const int mark = run.mark();
    button->click();
    // An earlier save told found stored is no failure of this one.
    return WithoutKeptSavesFound(run.messagesSince(mark)).isEmpty() ? Reported::Done : Reported::Told;
}

// ---- timed tasks ----

QString TimedTaskRecord(const QString& kind, const QString& state, const QString& date, const QString& content,
                        const QString& setDate = QStringLiteral("2027-03-09"))
{
    return QStringLiteral("<任务种类>%1</任务种类><任务状态>%2</任务状态><目标日期>%3</目标日期><目标时间>08:00:00</目标时间>"
                          "<任务内容>%4</任务内容><设定日期>%5</设定日期><经办单位>%6</经办单位><经手人>%7</经手人>"
                          "<经办人>%7</经办人>")
        .arg(kind, state, date, content, setDate, kDept, kOperator);
}

const QString kTaskA = QStringLiteral("270301080000");
const QString kTaskB = QStringLiteral("270309090000");

class TimedTaskScenario : public FaultScenario {
public:
    enum class Action { Add, FirstAdd, Complete, Delete, Archive };
    explicit TimedTaskScenario(Action action) : m_action(action) {}
    ~TimedTaskScenario() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void setUp(PlanRun& run) override
    {
        if (m_action == Action::FirstAdd)
            return;  // the register is made by the first task
        ProtocolApi& api = run.inspector();
        // A weekly meeting, and one task set today.
        Write(api, TaskDatabase(), kTaskItem, kTaskA,
              TimedTaskRecord(kKindWeekly, kStateTimed, QStringLiteral("2027-03-09"), QStringLiteral("周会"),
                              QStringLiteral("2027-03-01")));
        Write(api, TaskDatabase(), kTaskItem, kTaskB,
              TimedTaskRecord(kKindOnce, m_action == Action::Archive ? kStateDone : kStateTimed,
                              QStringLiteral("2027-03-10"), QStringLiteral("送花")));
    }
    // The register listed as it loads: one that could not be read is told,
    // never shown as a register without tasks. The category boxes only
    // offer what may be typed.
    Reported load(PlanRun& run) override
    {
        const int mark = run.mark();
        window = std::make_unique<frmTimer>(run.api(), run.login(), CurrentSession(), run.clock());
        window->SetDelay([&run](int ms) { run.clock().advanceMs(ms); });
        window->show();
        if (!ToldBesidesKeptSaves(run, mark).isEmpty())
            return Reported::Told;
        fill();
        return Reported::Done;
    }
    QStringList shown(PlanRun& run) override
    {
        (void)run;
        QStringList rows;
        const FlexGrid& list = *window->RwxxQd();
        for (int r = 0; r < list.Rows(); ++r)
            rows.append(list.Matrix().RowTexts(r).join(QLatin1Char('|')));
        return rows;
    }
    void fill()
    {
        FlexGrid& list = *window->RwxxQd();
        switch (m_action) {
        case Action::Add:
        case Action::FirstAdd:
            window->CmdAdd()->click();
            window->Rwnr()->setEditText(QStringLiteral("叫醒"));
            window->Mbsj()->setText(QStringLiteral("07:00:00"));
            break;
        case Action::Complete:
            ClickCell(list, 1, 0);
            ASSERT_EQ(window->Rwdh()->text(), kTaskA);
            window->Rwzt()->setEditText(kStateContinue);
            window->Cljg()->setEditText(QStringLiteral("已开"));
            break;
        case Action::Delete:
            // Once deleted, the task is no longer listed: nothing to pick.
            if (Column(list, kTaskKey).contains(kTaskB))
                ClickCell(list, int(Column(list, kTaskKey).indexOf(kTaskB)) + 1, 0);
            break;
        case Action::Archive:
            break;
        }
    }
    Reported act(PlanRun& run) override
    {
        // The task deleted already (found so by a window opened again): the
        // clerk sees it gone and deletes nothing.
        if (m_action == Action::Delete && window->Rwdh()->text() != kTaskB)
            return Reported::Done;
        const int mark = run.mark();
        const Reported reported = ClickAndSee(run, button());
        // A deletion or archive told "保存未确认" leaves its row, as a failed
        // one does.
        m_deletionUnsure = (m_action == Action::Delete || m_action == Action::Archive) &&
                           run.messagesSince(mark).contains(SaveUnconfirmedText());
        return reported;
    }
    // An add equal to a task found standing, or a completion of a task
    // whose completion was found standing, asks before it stores.
    bool asksBeforeStoringAgain() const override { return adds() || m_action == Action::Complete; }
    QString cannotMeet(RetryMode mode) const override
    {
        if (mode == RetryMode::RemarkChanged && adds())
            return QStringLiteral("a timed task has no remark: its content and moment are what it is");
        if ((mode == RetryMode::EqualRecord || mode == RetryMode::RemarkChanged) &&
            (m_action == Action::Delete || m_action == Action::Archive))
            return QStringLiteral("a deletion or an archive has no equal record and no remark");
        return {};
    }
    // The retry modes: the window closed and opened again, the task typed in
    // or picked anew (a restart reads the keeper anew in between).
    bool reopen(PlanRun& run) override { return reopenWindow(run, false); }
    bool restart(PlanRun& run) override { return reopenWindow(run, true); }
    // Another task (送报) added first: through the window opened again for
    // an add, through the same window otherwise; then the save's task typed
    // in or picked again.
    bool otherRecord(PlanRun& run) override
    {
        if (adds() && !reopenWindow(run, false))
            return false;
        run.clock().advanceMs(60000);
        window->Rwdh()->clear();
        window->CmdAdd()->click();
        window->Rwnr()->setEditText(QStringLiteral("送报"));
        window->Mbsj()->setText(QStringLiteral("06:30:00"));
        window->CmdAdd()->click();
        EXPECT_TRUE(Column(*window->RwxxQd(), kTaskKey).contains(window->Rwdh()->text()));
        window->Rwdh()->clear();
        fill();
        return true;
    }
    // The same completion with its result written out at more length: a
    // completion of the same task, asked for (否).
    bool remarkChanged(PlanRun& run) override
    {
        (void)run;
        if (m_action != Action::Complete)
            return false;
        fill();
        window->Cljg()->setEditText(QStringLiteral("已开（补录）"));
        return true;
    }
    // Another wake-up call of the same moment added a minute later (asked
    // for, 是); or the weekly task completed once more with another result.
    bool equalRecord(PlanRun& run) override
    {
        if (adds()) {
            run.clock().advanceMs(60000);
            window->Rwdh()->clear();
            fill();
            window->CmdAdd()->click();
            window->Rwdh()->clear();
            fill();
            return true;
        }
        if (m_action != Action::Complete)
            return false;
        ClickCell(*window->RwxxQd(), 1, 0);
        window->Rwzt()->setEditText(kStateContinue);
        window->Cljg()->setEditText(QStringLiteral("改期"));
        window->CmdModify()->click();
        fill();
        return true;
    }
    // After the save, the weekly task is archived once it is done: what the
    // list shows is what the archive goes by.
    QStringList invariants(PlanRun& run) override
    {
        QList<int> columns;
        for (int c = 1; c < kTaskColumns; ++c)
            columns.append(c);
        QStringList keys{kTaskA, kTaskB};
        QStringList unsure = KeptChanges(run, TimedTaskScope());
        if (m_deletionUnsure)
            unsure.append(kTaskB);
        return ListMatchesStore(run.inspector(), *window->RwxxQd(), TaskDatabase(), kTaskItem, keys, columns, unsure);
    }
    void mask(StoreSnapshot& state) override { RenumberByContent(state, {kTaskItem}); }

private:
    bool adds() const { return m_action == Action::Add || m_action == Action::FirstAdd; }
    bool reopenWindow(PlanRun& run, bool restart)
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (restart)
            run.restartKeeper();
        return load(run) == Reported::Done;
    }
    ImageButton* button() const
    {
        switch (m_action) {
        case Action::Add:
        case Action::FirstAdd: return window->CmdAdd();
        case Action::Complete: return window->CmdModify();
        case Action::Delete: return window->cmdDel();
        case Action::Archive: return window->CmdRange();
        }
        return nullptr;
    }

    Action m_action;
    bool m_deletionUnsure = false;
    std::unique_ptr<frmTimer> window;
};

// ---- work plans ----

const QString kPlanA = QStringLiteral("270308100000");

QString PlanRecord(const QString& responsible, const QString& issuer, const QString& more = QString())
{
    return QStringLiteral("<接受状态>下达</接受状态><目标日期>2027-03-12</目标日期><任务内容>检修空调</任务内容>"
                          "<责任人>%1</责任人><主办单位>%4</主办单位>%3<部门>%4</部门><下达>%2</下达>"
                          "<日期>2027-03-08</日期>")
        .arg(responsible, issuer, more, kDept);
}

class WorkPlanScenario : public FaultScenario {
public:
    enum class Action { Issue, Progress, Accept, Delete, Archive, Phrase };
    explicit WorkPlanScenario(Action action) : m_action(action) {}
    ~WorkPlanScenario() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void setUp(PlanRun& run) override
    {
        ProtocolApi& api = run.inspector();
        Write(api, QStringLiteral("Ygxx\\YgJmxx.RVL"), kDept, QStringLiteral("001"),
              QStringLiteral("<姓名>张工</姓名><所在部门>前台</所在部门>"));
        switch (m_action) {
        case Action::Progress:
            // The operator is responsible: a progress note. Its detail is
            // read when the task is taken up, and stays as stored.
            Write(api, PlanDatabase(), kPlanItem, kPlanA,
                  PlanRecord(kOperator, QStringLiteral("经理"), QStringLiteral("<任务细节><单位>甲公司</单位></任务细节>")));
            break;
        case Action::Accept:
        case Action::Archive:
            // The operator issued it, 张工 is responsible: an acceptance.
            Write(api, PlanDatabase(), kPlanItem, kPlanA, PlanRecord(QStringLiteral("张工"), kOperator));
            break;
        case Action::Delete:
            Write(api, PlanDatabase(), kPlanItem, kPlanA, PlanRecord(QStringLiteral("张工"), kOperator));
            break;
        case Action::Issue:
        case Action::Phrase:
            break;
        }
    }
    void prepare(PlanRun& run) override
    {
        CurrentSession().rights += QStringLiteral("整理计划\r\n所有计划\r\n");
        // The archive's acceptance before it is a save of its own.
        if (m_action == Action::Archive)
            open(run);
    }
    // The window opened, its list filled and the task taken up: a list or a
    // task that could not be read is told, never shown as none.
    Reported load(PlanRun& run) override
    {
        if (m_action == Action::Archive)
            return Reported::Done;
        const int mark = run.mark();
        open(run);
        return ToldBesidesKeptSaves(run, mark).isEmpty() ? Reported::Done : Reported::Told;
    }
    // The phrase and department boxes only offer what may be typed (a
    // phrase list is read again before a phrase changes it): what is decided
    // on is the list, the task taken up and its detail.
    QStringList shown(PlanRun& run) override
    {
        (void)run;
        QStringList lines;
        const FlexGrid& list = *window->JhrwQd();
        for (int r = 0; r < list.Rows(); ++r)
            lines.append(list.Matrix().RowTexts(r).join(QLatin1Char('|')));
        lines.append(QStringLiteral("task ") + window->XdrqTag() + QStringLiteral(" detail ") + window->RwxjTag());
        return lines;
    }
    // The window opened (with `takeUp` false, only listed: the archive's
    // window opened again).
    void open(PlanRun& run, bool takeUp = true)
    {
        const int mark = run.mark();
        LoginSession& session = CurrentSession();
        window = std::make_unique<GzjhFrm>(run.api(), run.login(), session, run.clock(), m_scope);
        window->SetDelay([&run](int ms) { run.clock().advanceMs(ms); });
        window->show();
        // After a told failure the operator goes no further.
        if (!ToldBesidesKeptSaves(run, mark).isEmpty() || !takeUp)
            return;
        fill(run);
    }
    // The window filled in for the save, as the clerk does.
    void fill(PlanRun& run)
    {
        const int mark = run.mark();
        FlexGrid& list = *window->JhrwQd();
        const auto select = [&] {
            for (int r = 1; r < list.Rows(); ++r)
                if (list.TextMatrix(r, kPlanKey) == kPlanA)
                    DoubleClickCell(list, r, 1);
        };
        switch (m_action) {
        case Action::Issue:
            window->Zrr()->setEditText(QStringLiteral("张工"));
            window->Rwnr()->setEditText(QStringLiteral("更换灯泡"));
            break;
        case Action::Progress:
            select();
            window->Jdsm()->setEditText(QStringLiteral("已订配件"));
            break;
        case Action::Accept:
        case Action::Archive:
            select();
            if (!ToldBesidesKeptSaves(run, mark).isEmpty())
                return;
            window->Ysdw()->setEditText(kDept);
            ClickAt(window->Ysr(), QPoint(5, 5));
            ASSERT_EQ(window->Ysr()->text(), kOperator);
            if (m_action == Action::Archive) {
                const int accepted = run.mark();
                window->CmdModify()->click();
                ASSERT_TRUE(run.messagesSince(accepted).isEmpty());
            }
            break;
        case Action::Delete:
            select();
            break;
        case Action::Phrase:
            window->Jdsm()->setFocus();
            window->Jdsm()->setEditText(QStringLiteral(" 等待配件 "));
            break;
        }
    }
    Reported act(PlanRun& run) override
    {
        switch (m_action) {
        case Action::Issue: return ClickAndSee(run, window->CmdAdd());
        case Action::Progress:
        case Action::Accept: return ClickAndSee(run, window->CmdModify());
        case Action::Delete:
        case Action::Archive: {
            // The task deleted already (found so by a window opened
            // again): the clerk sees it gone and deletes nothing.
            if (m_action == Action::Delete && window->XdrqTag() != kPlanA)
                return Reported::Done;
            const int mark = run.mark();
            const Reported reported =
                ClickAndSee(run, m_action == Action::Delete ? window->cmdDel() : window->CmdRange());
            m_removalUnsure = run.messagesSince(mark).contains(SaveUnconfirmedText());
            return reported;
        }
        case Action::Phrase: {
            const int mark = run.mark();
            window->Jdsm()->setFocus();
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QApplication::sendEvent(QApplication::focusWidget(), &enter);
            return run.messagesSince(mark).isEmpty() ? Reported::Done : Reported::Told;
        }
        }
        return Reported::Done;
    }
    void retry(PlanRun& run) override
    {
        if (m_action == Action::Phrase)
            window->Jdsm()->setEditText(QStringLiteral(" 等待配件 "));
        act(run);
    }
    // An issue equal to a plan found standing, or a change of a task whose
    // change was found standing, asks before it stores.
    bool asksBeforeStoringAgain() const override
    {
        return m_action == Action::Issue || m_action == Action::Progress || m_action == Action::Accept;
    }
    QString cannotMeet(RetryMode mode) const override
    {
        if (mode == RetryMode::RemarkChanged && m_action == Action::Issue)
            return QStringLiteral("a work plan has no remark: every field it holds is part of the task");
        if (mode == RetryMode::EqualRecord && m_action == Action::Accept)
            return QStringLiteral("an accepted task is closed: no other change of it can be made");
        if ((mode == RetryMode::EqualRecord || mode == RetryMode::RemarkChanged) &&
            (m_action == Action::Delete || m_action == Action::Archive))
            return QStringLiteral("a deletion or an archive has no equal record and no remark");
        if ((mode == RetryMode::EqualRecord || mode == RetryMode::RemarkChanged) && m_action == Action::Phrase)
            return QStringLiteral("a phrase list holds each phrase once: a phrase equal to the kept one is that "
                                  "phrase, and a phrase has no remark");
        return {};
    }
    // The retry modes: the window closed and opened again, the plan typed in
    // or taken up anew (a restart reads the keeper anew in between).
    bool reopen(PlanRun& run) override { return reopenWindow(run, false); }
    bool restart(PlanRun& run) override { return reopenWindow(run, true); }
    // Another plan (检修电梯) issued first through the same window, a minute
    // later, and the save's plan typed in or taken up again a minute after
    // that (a plan issued within the same second as another asks whether to
    // add a new record); for the phrase, another phrase entered first. For
    // the archive, a progress phrase stored first through the same window:
    // issuing a plan would refresh the list, and an accepted task is
    // listed only until then, so that an undisturbed archive after it
    // would find nothing to archive.
    bool otherRecord(PlanRun& run) override
    {
        if (m_action == Action::Phrase) {
            window->Jdsm()->setFocus();
            window->Jdsm()->setEditText(QStringLiteral("已经完成"));
            act(run);
            window->Jdsm()->setEditText(QStringLiteral(" 等待配件 "));
            return true;
        }
        if (m_action == Action::Archive) {
            const int mark = run.mark();
            EXPECT_TRUE(FocusOn(window->Jdsm()));
            window->Jdsm()->setEditText(QStringLiteral("已经完成"));
            WindowKey(Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier, window.get());
            EXPECT_EQ(run.messagesSince(mark), QStringList{});
            EXPECT_GE(window->Jdsm()->findText(QStringLiteral("已经完成")), 0);
            return true;
        }
        run.clock().advanceMs(60000);
        if (m_action != Action::Issue)
            window->FreshCmd()->click();
        window->Zrr()->setEditText(QStringLiteral("张工"));
        window->Rwnr()->setEditText(QStringLiteral("检修电梯"));
        const int mark = run.mark();
        window->CmdAdd()->click();
        // A plan left unconfirmed in this window lends it no number.
        EXPECT_FALSE(run.messagesSince(mark).contains(QStringLiteral("该任务号已经存在，增加一个新的纪录吗？")));
        run.clock().advanceMs(60000);
        if (m_action == Action::Archive)
            return true;
        fill(run);
        return true;
    }
    // The same plan issued again a minute later, another plan meant (asked
    // for, 是); or another change of the same task (its progress note).
    bool equalRecord(PlanRun& run) override
    {
        if (m_action == Action::Issue) {
            run.clock().advanceMs(60000);
            fill(run);
            window->CmdAdd()->click();
            run.clock().advanceMs(60000);
            fill(run);
            return true;
        }
        if (m_action != Action::Progress)
            return false;
        fill(run);
        window->Jdsm()->setEditText(QStringLiteral("配件已到"));
        window->CmdModify()->click();
        fill(run);
        return true;
    }
    // The same change with its note changed: the progress note, or the
    // acceptance's note.
    bool remarkChanged(PlanRun& run) override
    {
        if (m_action == Action::Progress) {
            fill(run);
            window->Jdsm()->setEditText(QStringLiteral("已订配件（补录）"));
            return true;
        }
        if (m_action == Action::Accept) {
            fill(run);
            window->Yssm()->setEditText(QStringLiteral("补录"));
            return true;
        }
        return false;
    }
    QStringList invariants(PlanRun& run) override
    {
        if (m_action == Action::Phrase) {
            // The box lists the phrase only when it is stored.
            const QString stored = run.inspector().ReadRecord(PlanPhraseDatabase(kOperator), QString(),
                                                               QStringLiteral("进度说明"));
            const bool listed = window->Jdsm()->findText(QStringLiteral("等待配件")) >= 0;
            if (listed && !stored.contains(QStringLiteral("等待配件")))
                return {QStringLiteral("the box lists a phrase that is not stored")};
            return {};
        }
        QList<int> columns;
        for (int c = 1; c < kPlanColumns; ++c)
            columns.append(c);
        // A deletion or archive told "保存未确认" leaves its row, as a failed
        // one does.
        QStringList unsure = KeptChanges(run, WorkPlanScope());
        if (m_removalUnsure)
            unsure.append(kPlanA);
        return ListMatchesStore(run.inspector(), *window->JhrwQd(), PlanDatabase(), kPlanItem, {kPlanA}, columns,
                                unsure);
    }
    void mask(StoreSnapshot& state) override { RenumberByContent(state, {kPlanItem}); }
    QStringList log(PlanRun& run) override { return LogWithoutNumbers(run); }
    // The archive logs each click, as its Part asks.
    QStringList attemptLogged() const override { return {QStringLiteral("整理计划任务信息")}; }

private:
    bool reopenWindow(PlanRun& run, bool restart)
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (restart)
            run.restartKeeper();
        const int mark = run.mark();
        open(run, m_action != Action::Archive);
        return ToldBesidesKeptSaves(run, mark).isEmpty();
    }

    Action m_action;
    bool m_removalUnsure = false;
    PlanScopeState m_scope;
    std::unique_ptr<GzjhFrm> window;
};

const ScenarioRow kRows[] = {
    {"timed task added", [] { return std::make_unique<TimedTaskScenario>(TimedTaskScenario::Action::Add); }},
    {"first timed task added",
     [] { return std::make_unique<TimedTaskScenario>(TimedTaskScenario::Action::FirstAdd); }},
    {"timed task completed", [] { return std::make_unique<TimedTaskScenario>(TimedTaskScenario::Action::Complete); }},
    {"timed task deleted", [] { return std::make_unique<TimedTaskScenario>(TimedTaskScenario::Action::Delete); }},
    {"timed tasks archived", [] { return std::make_unique<TimedTaskScenario>(TimedTaskScenario::Action::Archive); }},
    {"work plan issued", [] { return std::make_unique<WorkPlanScenario>(WorkPlanScenario::Action::Issue); }},
    {"work plan progressed", [] { return std::make_unique<WorkPlanScenario>(WorkPlanScenario::Action::Progress); }},
    {"work plan accepted", [] { return std::make_unique<WorkPlanScenario>(WorkPlanScenario::Action::Accept); }},
    {"work plan deleted", [] { return std::make_unique<WorkPlanScenario>(WorkPlanScenario::Action::Delete); }},
    {"work plans archived", [] { return std::make_unique<WorkPlanScenario>(WorkPlanScenario::Action::Archive); }},
    {"work plan phrase stored", [] { return std::make_unique<WorkPlanScenario>(WorkPlanScenario::Action::Phrase); }},
};

// An accepted task archived, one step of its move left unknown (its reply
// lost, the settling reads refused): the task is no longer listed once the
// window reads its list again, so the window opened again (or after a
// restart) tells whether the move stands, and an unfinished move is
// finished by the next 整理; the task ends in the history only.
TEST(OfficeRetry, AnArchiveLeftUnknownIsToldWhereTheWindowOpensAndFinishedByTheNextArchive)
{
    struct Case {
        const char* name;
        QString word;  // the step whose reply is lost
        bool restart;
        QString toldAtOpening;
    };
    const QString task = QStringLiteral("计划任务") + kPlanA;
    const Case cases[] = {
        {"the copy into the history", tavo::protocol::cmd::kSetRecord, false,
         KeptSaveNotFoundText(QStringLiteral("整理") + task + QStringLiteral("（张工：检修空调）"))},
        {"the copy, after a restart", tavo::protocol::cmd::kSetRecord, true,
         KeptSaveNotFoundText(QStringLiteral("整理") + task + QStringLiteral("（张工：检修空调）"))},
        {"the removal from the plans", tavo::protocol::cmd::kDeleteRecord, false,
         KeptSaveFoundText(QStringLiteral("整理") + task)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlanRun run;
        ASSERT_TRUE(run.ready());
        WorkPlanScenario scenario(WorkPlanScenario::Action::Archive);
        scenario.setUp(run);
        scenario.prepare(run);
        run.channel().leaveUnknown(c.word, WriteSettleTiming().reads);
        int mark = run.mark();
        ASSERT_EQ(scenario.act(run), Reported::Told);
        ASSERT_TRUE(run.channel().leftUnknown());
        ASSERT_TRUE(run.messagesSince(mark).contains(SaveUnconfirmedText()));
        EXPECT_EQ(run.keeper().entries().size(), 1);

        mark = run.mark();
        ASSERT_TRUE(c.restart ? scenario.restart(run) : scenario.reopen(run));
        EXPECT_EQ(run.messagesSince(mark), QStringList{c.toldAtOpening});
        mark = run.mark();
        EXPECT_EQ(scenario.act(run), Reported::Done);
        EXPECT_EQ(run.messagesSince(mark), QStringList{});
        EXPECT_TRUE(run.keeper().entries().isEmpty());
        EXPECT_EQ(ReadChecked(run.inspector(), PlanDatabase(), kPlanItem, kPlanA).outcome, ReadOutcome::Missing);
        const CheckedRead history = ReadChecked(run.inspector(), PlanHistoryDatabaseOf(kPlanA), kPlanItem, kPlanA);
        ASSERT_EQ(history.outcome, ReadOutcome::Found);
        EXPECT_TRUE(history.value.contains(QStringLiteral("<验收单位>前台</验收单位>")));
    }
}

class OfficeFaultPlan : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(OfficeFaultPlan, EveryRequestRefusedOrItsReplyLostEndsWhereTheUndisturbedSaveEnds)
{
    RunFaultPlan(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Saves, OfficeFaultPlan, ::testing::ValuesIn(kRows), ScenarioTestName);

class OfficeTwoFaultPlan : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(OfficeTwoFaultPlan, EachWritesReplyLostAndItsRecoveryRefusedEndsWhereTheUndisturbedSaveEnds)
{
    RunTwoFaultPlan(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Saves, OfficeTwoFaultPlan, ::testing::ValuesIn(kRows), ScenarioTestName);

// The whole retry matrix (make test-keeper-matrix): every save of the
// table, each write left unknown, retried from the window opened again,
// after a restart, and after another record; the saves without a retry
// mode are listed.
class OfficeRetryMatrix : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(OfficeRetryMatrix, EveryWriteLeftUnknownRetriedInEveryModeEndsWhereTheUndisturbedSaveEnds)
{
    RunRetryMatrix(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Saves, OfficeRetryMatrix, ::testing::ValuesIn(kRows), ScenarioTestName);

// The family's sample of the retry modes in every run: a timed task added,
// each write left unknown, retried from the window opened again, after a
// restart and after another task.
TEST(OfficeRetryModes, ATimedTaskLeftUnknownIsStoredOnceInEveryRetryMode)
{
    EXPECT_EQ(RunRetryModes(kRows[0]), QStringList{});
}

}  // namespace

}  // namespace hostra::test::faults
