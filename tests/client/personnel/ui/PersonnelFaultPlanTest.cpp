// The personnel saves under the fault plan: an employee added (a number held
// elsewhere, so the proposal; a new photo), an employee changed (a card code
// registered), an employee moved into history, and a department added and
// deleted, each with one request refused or its reply lost, followed by the
// operator's retry and compared with the undisturbed save.
#include "client/common/rules/SettledWrite.h"
#include "client/common/ui/PromptWindowApi.h"
#include "client/core/AppPaths.h"
#include "client/core/EventPump.h"
#include "client/core/LoginSession.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/personnel/rules/StaffRegister.h"
#include "client/personnel/ui/EmployeeEditorFactory.h"
#include "client/personnel/ui/FrmYgxx.h"
#include "client/personnel/ui/frmBm.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FaultPlan.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/RecordingPopupNotifier.h"
#include "tests/support/ScriptedEmployeeEditor.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace hostra::test::faults {

namespace {

using tavo::ui::MsgAnswer;

QString Record(const QString& number, const QString& name, const QString& department, const QString& more = {})
{
    return QStringLiteral("<编号>%1</编号>\r\n<姓名>%2</姓名>\r\n<所在部门>%3</所在部门>").arg(number, name, department) +
           more;
}

// 前台 holds 0004 李某, 客房部 0002 张三 and 0003 赵某; 工程部 is empty.
void PutStaff(ProtocolApi& api)
{
    for (const QString& db : {StaffDatabases::Summary(), StaffDatabases::Detail()}) {
        ASSERT_EQ(api.CreateDatabase(db), 0);
        for (const QString& item : {QStringLiteral("前台"), QStringLiteral("客房部"), QStringLiteral("工程部")})
            ASSERT_EQ(api.CreateItem(db, item, QString()), 0);
        ASSERT_EQ(api.WriteRecord(db, QStringLiteral("前台"), QStringLiteral("0004"),
                                  Record(QStringLiteral("0004"), QStringLiteral("李某"), QStringLiteral("前台"))),
                  0);
        ASSERT_EQ(api.WriteRecord(db, QStringLiteral("客房部"), QStringLiteral("0002"),
                                  Record(QStringLiteral("0002"), QStringLiteral("张三"), QStringLiteral("客房部"))),
                  0);
        ASSERT_EQ(api.WriteRecord(db, QStringLiteral("客房部"), QStringLiteral("0003"),
                                  Record(QStringLiteral("0003"), QStringLiteral("赵某"), QStringLiteral("客房部"))),
                  0);
    }
}

// Told: a failure reaches the operator as a message box or as an alert that
// is no success notice.
bool ToldSince(PlanRun& run, int mark, const RecordingPopupNotifier& notifier, int alerts,
               const QStringList& questions = {})
{
    for (const QString& text : run.messagesSince(mark)) {
        if (std::none_of(questions.begin(), questions.end(), [&](const QString& q) { return text.startsWith(q); }))
            return true;
    }
    // "保存未确认" says "是否成功": told all the same. An alert carries its
    // title above the text.
    for (int i = alerts; i < notifier.alerts.size(); ++i)
        if (notifier.alerts.at(i).text == AlertText(kSaveUnconfirmedTitle, SaveUnconfirmedText()) ||
            !notifier.alerts.at(i).text.contains(QStringLiteral("成功")))
            return true;
    return false;
}

// ---- the staff list ----

class StaffListScenario : public FaultScenario {
public:
    StaffListScenario()
    {
        m_editor = new ScriptedEmployeeEditor;
        for (const QString& mode : {kCardInput, kTableInput})
            RegisterEmployeeEditor(mode, [this] { return m_editor.data(); });
        StaffInputMode() = kCardInput;
    }
    ~StaffListScenario() override
    {
        m_window.reset();
        for (const QString& mode : {kCardInput, kTableInput})
            RegisterEmployeeEditor(mode, {});
        StaffInputMode().clear();
        delete m_editor.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void setUp(PlanRun& run) override { PutStaff(run.inspector()); }
    void prepare(PlanRun& run) override
    {
        m_session.loginName = QStringLiteral("ADMIN");
        m_session.rights = QStringLiteral("人事管理\r\n员工信息\r\n");
        run.login().setUserName(QStringLiteral("管理员"));
    }
    // The staff list opened and 客房部 chosen: its own employee 0002 and the
    // part-timers the other departments name.
    Reported load(PlanRun& run) override
    {
        const int mark = run.mark();
        m_window = std::make_unique<FrmYgxx>(run.api(), run.login(), m_session);
        m_window->show();
        m_window->ComBm->setCurrentIndex(m_window->ComBm->findText(QStringLiteral("客房部")));
        m_window->ComBm_Click();
        return run.messagesSince(mark).isEmpty() ? Reported::Done : Reported::Told;
    }
    // The departments offered and the employees listed.
    QStringList shown(PlanRun& run) override
    {
        (void)run;
        QStringList lines;
        for (int i = 0; i < m_window->ComBm->count(); ++i)
            lines.append(QStringLiteral("department ") + m_window->ComBm->itemText(i));
        const FlexGrid& grid = *m_window->YgxxQd;
        const QStringList titles = grid.Matrix().RowTexts(0);
        for (int r = 1; r < grid.Rows(); ++r) {
            QStringList cells;
            for (const QString& title : {QStringLiteral("编号"), QStringLiteral("姓名"), QStringLiteral("所在部门")})
                cells.append(grid.TextMatrix(r, int(titles.indexOf(title))));
            lines.append(QStringLiteral("listed ") + cells.join(QLatin1Char('|')));
        }
        return lines;
    }
    // The list shows only employees with both records in the department,
    // but for one whose save was told "保存未确认" (the keeper holds it).
    QStringList invariants(PlanRun& run) override
    {
        QStringList faults;
        // The department listed (a move shows the employee's new one).
        const QString department = m_window->ComBm->currentText();
        for (const QString& number : Column(*m_window->YgxxQd, 1)) {
            if (number.isEmpty() || kept(run, department, number))
                continue;
            for (const QString& db : {StaffDatabases::Summary(), StaffDatabases::Detail()})
                if (run.inspector().ReadRecord(db, department, number).contains(QStringLiteral("<ERROR>")))
                    faults.append(QStringLiteral("the list shows %1, which %2 lacks").arg(number, db));
        }
        faults += halfWritten(run);
        return faults;
    }

    // The retry from the list opened again, or after a restart.
    bool reopen(PlanRun& run) override
    {
        reopenList(run, false);
        return true;
    }
    bool restart(PlanRun& run) override
    {
        reopenList(run, true);
        return true;
    }

protected:
    // The staff list closed (its card closed unsaved first) and opened again
    // with a card of its own; a restart reads the keeper anew in between.
    void reopenList(PlanRun& run, bool restart)
    {
        if (m_editor && m_editor->isVisible())
            m_editor->closeWith(false);
        m_window.reset();
        delete m_editor.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (restart)
            run.restartKeeper();
        m_editor = new ScriptedEmployeeEditor;
        load(run);
    }
    // The keeper holds writes of that place (a save or a move into history
    // told "保存未确认"; a transfer keeps its new place's writes and its old
    // place's removal under the place it was opened from).
    static bool kept(PlanRun& run, const QString& department, const QString& number)
    {
        if (!run.keeper().entries(StaffScope(department, number)).isEmpty() ||
            !run.keeper().entries(StaffMoveScope(department, number)).isEmpty())
            return true;
        const QList<KeptWrite> entries = run.keeper().entries();
        return std::any_of(entries.cbegin(), entries.cend(), [&](const KeptWrite& e) {
            return e.scope.kind == StaffScope(QString(), QString()).kind && e.item == department && e.key == number;
        });
    }
    // A detail record without its summary, or the other way round, that no
    // save told "保存未确认" keeps for its retry to finish.
    static QStringList halfWritten(PlanRun& run)
    {
        QStringList faults;
        const StoreSnapshot state = run.snapshot();
        const QString summary = StaffDatabases::Summary().toUpper();
        const QString detail = StaffDatabases::Detail().toUpper();
        for (auto it = state.begin(); it != state.end(); ++it) {
            const QString db = it.key().section(QLatin1Char('|'), 0, 0);
            const QString rest = it.key().section(QLatin1Char('|'), 1);
            if (kept(run, rest.section(QLatin1Char('|'), 0, 0), rest.section(QLatin1Char('|'), 1)))
                continue;
            if (db == detail && !state.contains(summary + QLatin1Char('|') + rest))
                faults.append(QStringLiteral("a detail record without its summary: ") + rest);
            if (db == summary && !state.contains(detail + QLatin1Char('|') + rest))
                faults.append(QStringLiteral("a summary record without its detail: ") + rest);
        }
        return faults;
    }
    void select(const QString& number)
    {
        const int row = int(Column(*m_window->YgxxQd, 1).indexOf(number)) + 1;
        ASSERT_GT(row, 0) << number.toStdString();
        ClickCell(*m_window->YgxxQd, row, 1);
        ASSERT_EQ(m_window->TxtBh->text(), number);
    }

    QPointer<ScriptedEmployeeEditor> m_editor;
    LoginSession m_session;
    RecordingPopupNotifier m_notifier;
    std::unique_ptr<FrmYgxx> m_window;
};

// 0004 typed for 客房部, held in 前台: the proposal 005 taken, with a new
// photo.
class EmployeeAdd final : public StaffListScenario {
public:
    void prepare(PlanRun& run) override
    {
        StaffListScenario::prepare(run);
        ASSERT_TRUE(m_pictures.isValid());
        m_photo = QDir(m_pictures.path()).filePath(QStringLiteral("p.JPG"));
        QFile f(m_photo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(2000, 'x'));
    }
    Reported act(PlanRun& run) override
    {
        const int mark = run.mark();
        const int alerts = int(m_notifier.alerts.size());
        run.sink().answers = {MsgAnswer::Yes};
        m_window->CmdAdd->click();
        if (!m_editor->isVisible())
            return Reported::Told;
        m_editor->number = QStringLiteral("0004");
        m_editor->department = QStringLiteral("客房部");
        m_editor->record = Record(QStringLiteral("0004"), QStringLiteral("王五"), QStringLiteral("客房部"),
                                  QStringLiteral("\r\n<照片>") + m_photo + QStringLiteral("</照片>") + m_remark);
        m_editor->photo = m_photo;
        m_editor->closeWith(true);
        return ToldSince(run, mark, m_notifier, alerts, {QStringLiteral("这个员工编号已经使用")}) ? Reported::Told
                                                                                            : Reported::Done;
    }
    void retry(PlanRun& run) override
    {
        // The editor reopened with the entry: closed again. Otherwise the
        // whole entry once more.
        if (m_editor->isVisible()) {
            run.sink().answers = {MsgAnswer::Yes};
            m_editor->closeWith(true);
        } else {
            act(run);
        }
    }
    // 赵六 added under the free number 0031 through the same list, its card
    // closed unsaved first.
    bool otherRecord(PlanRun& run) override
    {
        addThroughList(run, MsgAnswer::Ok, QStringLiteral("0031"), QStringLiteral("赵六"));
        return true;
    }
    bool asksBeforeStoringAgain() const override { return true; }
    // Another 王五, his fields those of the kept one (no photo), added
    // through the same list under the number proposed: answered 是.
    bool equalRecord(PlanRun& run) override
    {
        addThroughList(run, MsgAnswer::Yes, QStringLiteral("0004"), QStringLiteral("王五"));
        return true;
    }
    // The same employee with a remark (其他情况) typed this time.
    bool remarkChanged(PlanRun& run) override
    {
        (void)run;
        m_remark = QStringLiteral("\r\n<其他情况>补录</其他情况>");
        return true;
    }

private:
    // An employee of 客房部 with no photo added through the list under
    // `number`, any open card closed unsaved first.
    void addThroughList(PlanRun& run, MsgAnswer answer, const QString& number, const QString& name)
    {
        if (m_editor->isVisible())
            m_editor->closeWith(false);
        run.sink().answers = {answer};
        m_window->CmdAdd->click();
        EXPECT_TRUE(m_editor->isVisible());
        m_editor->number = number;
        m_editor->department = QStringLiteral("客房部");
        m_editor->record = Record(number, name, QStringLiteral("客房部"));
        m_editor->photo.clear();
        m_editor->closeWith(true);
    }

    QTemporaryDir m_pictures;
    QString m_photo;
    QString m_remark;
};

// 0002's record changed in the card: a job title and a card code, set on
// the record the card loaded.
class EmployeeChange final : public StaffListScenario {
public:
    Reported act(PlanRun& run) override
    {
        const int mark = run.mark();
        const int alerts = int(m_notifier.alerts.size());
        select(QStringLiteral("0002"));
        m_window->CmdModify->click();
        if (!m_editor->isVisible())
            return Reported::Told;
        QString record = m_editor->loaded;
        record = tavo::ClientTag::SetTagValue(record, QStringLiteral("职务"), QStringLiteral("领班"));
        record = tavo::ClientTag::SetTagValue(record, QStringLiteral("识别卡号"), QStringLiteral("8800000009"));
        if (!m_remark.isEmpty())
            record = tavo::ClientTag::SetTagValue(record, QStringLiteral("其他情况"), m_remark);
        m_editor->record = record;
        m_editor->closeWith(true);
        return ToldSince(run, mark, m_notifier, alerts) ? Reported::Told : Reported::Done;
    }
    bool asksBeforeStoringAgain() const override { return true; }
    // 0003 changed first (his job title), the card of 0002 closed unsaved.
    bool otherRecord(PlanRun& run) override
    {
        (void)run;
        changeLoaded(QStringLiteral("0003"), QStringLiteral("职务"), QStringLiteral("领班"));
        return true;
    }
    // Another change of 0002 (his sex), answered 是.
    bool equalRecord(PlanRun& run) override
    {
        (void)run;
        changeLoaded(QStringLiteral("0002"), QStringLiteral("性别"), QStringLiteral("男"));
        return true;
    }
    // The same change with a remark (其他情况) typed this time.
    bool remarkChanged(PlanRun& run) override
    {
        (void)run;
        m_remark = QStringLiteral("补录");
        return true;
    }

private:
    // The employee opened in the card, one field set on what it loaded.
    void changeLoaded(const QString& number, const QString& tag, const QString& value)
    {
        if (m_editor->isVisible())
            m_editor->closeWith(false);
        select(number);
        m_window->CmdModify->click();
        ASSERT_TRUE(m_editor->isVisible());
        m_editor->record = tavo::ClientTag::SetTagValue(m_editor->loaded, tag, value);
        m_editor->closeWith(true);
    }
    QString m_remark;

public:
    void retry(PlanRun& run) override
    {
        if (m_editor->isVisible())
            m_editor->closeWith(true);
        else
            act(run);
    }
};

// 0002 张三 moved in the card: to 工程部 under his number (his records of
// 客房部 deleted), or to the number 0012 in 客房部, his old number moved
// into history (是). The clerk's retry is the same move from the list of
// 客房部; once a settling finished the move, 客房部 no longer lists him and
// there is nothing left to retry.
class EmployeeMove final : public StaffListScenario {
public:
    explicit EmployeeMove(bool renumber) : m_renumber(renumber) {}

    Reported act(PlanRun& run) override
    {
        const int mark = run.mark();
        const int alerts = int(m_notifier.alerts.size());
        // The card kept open with the entry after a told failure: closed
        // again with it.
        if (!m_editor->isVisible()) {
            if (m_window->ComBm->currentText() != QStringLiteral("客房部")) {
                m_window->ComBm->setCurrentIndex(m_window->ComBm->findText(QStringLiteral("客房部")));
                m_window->ComBm_Click();
            }
            if (!Column(*m_window->YgxxQd, 1).contains(QStringLiteral("0002")))
                return run.messagesSince(mark).isEmpty() ? Reported::Done : Reported::Told;
            select(QStringLiteral("0002"));
            m_window->CmdModify->click();
            if (!m_editor->isVisible())
                return Reported::Told;
            QString record = m_editor->loaded;
            if (m_renumber) {
                record = tavo::ClientTag::SetTagValue(record, QStringLiteral("编号"), QStringLiteral("0012"));
                m_editor->number = QStringLiteral("0012");
            } else {
                record = tavo::ClientTag::SetTagValue(record, QStringLiteral("所在部门"), QStringLiteral("工程部"));
                m_editor->department = QStringLiteral("工程部");
            }
            if (!m_remark.isEmpty())
                record = tavo::ClientTag::SetTagValue(record, QStringLiteral("其他情况"), m_remark);
            m_editor->record = record;
        }
        // 是: the old number goes into history.
        run.sink().answers = {MsgAnswer::Yes};
        m_editor->closeWith(true);
        return ToldSince(run, mark, m_notifier, alerts, {StaffRegister::kOldNumberQuestion}) ? Reported::Told
                                                                                         : Reported::Done;
    }
    // 0003 赵某's job title changed first through the same list, the card
    // of 0002 closed unsaved.
    bool otherRecord(PlanRun& run) override
    {
        (void)run;
        if (m_editor->isVisible())
            m_editor->closeWith(false);
        if (m_window->ComBm->currentText() != QStringLiteral("客房部")) {
            m_window->ComBm->setCurrentIndex(m_window->ComBm->findText(QStringLiteral("客房部")));
            m_window->ComBm_Click();
        }
        select(QStringLiteral("0003"));
        m_window->CmdModify->click();
        EXPECT_TRUE(m_editor->isVisible());
        m_editor->record = tavo::ClientTag::SetTagValue(m_editor->loaded, QStringLiteral("职务"), QStringLiteral("领班"));
        m_editor->closeWith(true);
        return true;
    }
    // The same move with a remark (其他情况) typed this time, the card kept
    // open after the failure closed unsaved first.
    bool remarkChanged(PlanRun& run) override
    {
        (void)run;
        if (m_editor->isVisible())
            m_editor->closeWith(false);
        m_remark = QStringLiteral("补录");
        return true;
    }
    QString cannotMeet(RetryMode mode) const override
    {
        if (mode == RetryMode::EqualRecord)
            return QStringLiteral("an employee stands in one place: another move of him from his old place finds "
                                  "the kept one and finishes it, never asks");
        return {};
    }

private:
    const bool m_renumber;
    QString m_remark;
};

// 0002 deleted, confirmed with OK: moved into the history databases.
class EmployeeDelete final : public StaffListScenario {
public:
    Reported act(PlanRun& run) override
    {
        const int mark = run.mark();
        const int alerts = int(m_notifier.alerts.size());
        select(QStringLiteral("0002"));
        run.sink().answers = {MsgAnswer::Ok};
        m_window->cmdDel->click();
        m_told = ToldSince(run, mark, m_notifier, alerts, {QStringLiteral("确认要删除员工")});
        return m_told ? Reported::Told : Reported::Done;
    }
    void retry(PlanRun& run) override
    {
        if (Column(*m_window->YgxxQd, 1).contains(QStringLiteral("0002")))
            act(run);
    }
    // 0003 deleted first through the same list.
    bool otherRecord(PlanRun& run) override
    {
        select(QStringLiteral("0003"));
        run.sink().answers = {MsgAnswer::Ok};
        m_window->cmdDel->click();
        return true;
    }
    QString cannotMeet(RetryMode mode) const override
    {
        if (mode == RetryMode::EqualRecord)
            return QStringLiteral("a deletion is of one employee: deleting him again moves nothing more (the list "
                                  "tells him moved already)");
        if (mode == RetryMode::RemarkChanged)
            return QStringLiteral("a deletion carries no remark");
        return {};
    }
    QStringList invariants(PlanRun& run) override
    {
        QStringList faults = StaffListScenario::invariants(run);
        // A history record only for an employee no longer listed.
        const StoreSnapshot state = run.snapshot();
        const bool inHistory = std::any_of(state.keyBegin(), state.keyEnd(), [](const QString& key) {
            return key.startsWith(StaffDatabases::SummaryHistory().toUpper() + QLatin1Char('|'));
        });
        const bool listed = state.contains(SnapshotKey(StaffDatabases::Summary().toUpper(), QStringLiteral("客房部"),
                                                       QStringLiteral("0002")));
        if (inHistory && listed && !m_told)
            faults.append(QStringLiteral("a history record with the employee still listed, and nothing told"));
        return faults;
    }
private:
    bool m_told = false;
};

// ---- the department window ----

class DepartmentScenario : public FaultScenario {
public:
    ~DepartmentScenario() override
    {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void setUp(PlanRun& run) override { PutStaff(run.inspector()); }
    void prepare(PlanRun& run) override
    {
        (void)run;
        m_window = std::make_unique<frmBm>();
        m_window->show();
        ASSERT_EQ(m_window->Bmqd->Rows(), departments() + 1);
    }
    // The departments the starting data holds.
    virtual int departments() const { return 3; }
    // Not told: the department saved stands in both databases as the
    // save left it, and the list (when it could be read) shows that.
    QStringList invariants(PlanRun& run) override
    {
        QStringList faults;
        if (m_told)
            return faults;
        const bool wanted = m_department == QStringLiteral("餐饮部");
        for (const QString& db : {StaffDatabases::Summary(), StaffDatabases::Detail()}) {
            bool held = false;
            for (int n = 1;; ++n) {
                const QString name = run.inspector().GetItemName(db, n);
                if (name.isEmpty())
                    break;
                held = held || name == m_department;
            }
            if (held != wanted)
                faults.append(QStringLiteral("reported done, yet %1 %2 %3")
                                  .arg(db, held ? QStringLiteral("holds") : QStringLiteral("lacks"), m_department));
        }
        const QStringList shown = Column(*m_window->Bmqd, 1);
        if (shown.size() > 1 && shown.contains(m_department) != wanted)
            faults.append(QStringLiteral("the list shows %1 wrongly").arg(m_department));
        return faults;
    }

    // A refused creation or deletion leaves the department in one database:
    // the retry completes it and, as the department window does for any
    // half-made department, reports the other database's refusal; the log
    // holds only successes. The state is compared; the success lines not.
    QStringList log(PlanRun& run) override
    {
        QStringList lines;
        for (const QString& line : FaultScenario::log(run))
            if (!line.startsWith(QStringLiteral("修改创建部门成功|")) && !line.startsWith(QStringLiteral("删除部门|")))
                lines.append(line);
        return lines;
    }

protected:
    // The buttons follow the window's timer, as the operator sees them.
    void waitEnabled(ImageButton* button) const
    {
        WaitUntil([button] { return button->isEnabled(); }, 2000);
        ASSERT_TRUE(button->isEnabled());
    }

    // The window closed and opened again; a restart reads the keeper anew
    // in between.
    void reopenWindow(PlanRun& run, bool restart)
    {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (restart)
            run.restartKeeper();
        m_window = std::make_unique<frmBm>();
        m_window->show();
    }
    Reported told(PlanRun& run, int mark)
    {
        m_told = !run.messagesSince(mark).isEmpty();
        return m_told ? Reported::Told : Reported::Done;
    }

    bool m_told = false;
    QString m_department;
    RecordingPopupNotifier m_notifier;
    std::unique_ptr<frmBm> m_window;
};

class DepartmentAdd final : public DepartmentScenario {
public:
    QString cannotMeet(RetryMode mode) const override
    {
        if (mode == RetryMode::EqualRecord)
            return QStringLiteral("a department is known by its name alone and each name is held once: a department "
                                  "equal to the kept one is that department");
        if (mode == RetryMode::RemarkChanged)
            return QStringLiteral("a department carries no remark");
        return {};
    }
    bool reopen(PlanRun& run) override
    {
        reopenWindow(run, false);
        return true;
    }
    bool restart(PlanRun& run) override
    {
        reopenWindow(run, true);
        return true;
    }
    // 保安部 added first through the same window.
    bool otherRecord(PlanRun& run) override
    {
        m_window->Bmmc->setText(QStringLiteral("保安部"));
        waitEnabled(m_window->CmdAddBm);
        m_window->CmdAddBm->click();
        return true;
    }

    Reported act(PlanRun& run) override
    {
        const int mark = run.mark();
        m_department = QStringLiteral("餐饮部");
        m_window->Bmmc->setText(m_department);
        waitEnabled(m_window->CmdAddBm);
        m_window->CmdAddBm->click();
        return told(run, mark);
    }
};

class DepartmentDelete final : public DepartmentScenario {
public:
    // 财务部 is empty too.
    void setUp(PlanRun& run) override
    {
        DepartmentScenario::setUp(run);
        for (const QString& db : {StaffDatabases::Summary(), StaffDatabases::Detail()})
            ASSERT_EQ(run.inspector().CreateItem(db, QStringLiteral("财务部"), QString()), 0);
    }
    int departments() const override { return 4; }
    bool reopen(PlanRun& run) override
    {
        reopenWindow(run, false);
        return true;
    }
    bool restart(PlanRun& run) override
    {
        reopenWindow(run, true);
        return true;
    }
    // 财务部 deleted first through the same window.
    bool otherRecord(PlanRun& run) override
    {
        (void)run;
        const int row = int(Column(*m_window->Bmqd, 1).indexOf(QStringLiteral("财务部"))) + 1;
        EXPECT_GT(row, 0);
        ClickCell(*m_window->Bmqd, row, 1);
        waitEnabled(m_window->CmdDelBm);
        m_window->CmdDelBm->click();
        return true;
    }
    QString cannotMeet(RetryMode mode) const override
    {
        if (mode == RetryMode::EqualRecord)
            return QStringLiteral("a department is known by its name alone: deleting it again deletes nothing more");
        if (mode == RetryMode::RemarkChanged)
            return QStringLiteral("a deletion carries no remark");
        return {};
    }
    Reported act(PlanRun& run) override
    {
        const int mark = run.mark();
        m_department = QStringLiteral("工程部");
        const int row = int(Column(*m_window->Bmqd, 1).indexOf(m_department)) + 1;
        if (row < 1)
            return Reported::Told;  // not listed: nothing to delete
        ClickCell(*m_window->Bmqd, row, 1);
        waitEnabled(m_window->CmdDelBm);
        m_window->CmdDelBm->click();
        return told(run, mark);
    }
};

const ScenarioRow kRows[] = {
    {"adding an employee", [] { return std::make_unique<EmployeeAdd>(); }},
    {"changing an employee with a card code", [] { return std::make_unique<EmployeeChange>(); }},
    {"transferring an employee to another department", [] { return std::make_unique<EmployeeMove>(false); }},
    {"changing an employee's number", [] { return std::make_unique<EmployeeMove>(true); }},
    {"deleting an employee into history", [] { return std::make_unique<EmployeeDelete>(); }},
    {"adding a department", [] { return std::make_unique<DepartmentAdd>(); }},
    {"deleting a department", [] { return std::make_unique<DepartmentDelete>(); }},
};

class PersonnelFaultPlan : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(PersonnelFaultPlan, EveryRequestRefusedOrItsReplyLostEndsWhereTheUndisturbedSaveEnds)
{
    RunFaultPlan(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Saves, PersonnelFaultPlan, ::testing::ValuesIn(kRows), ScenarioTestName);

class PersonnelTwoFaultPlan : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(PersonnelTwoFaultPlan, EachWritesReplyLostAndItsRecoveryRefusedEndsWhereTheUndisturbedSaveEnds)
{
    RunTwoFaultPlan(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Saves, PersonnelTwoFaultPlan, ::testing::ValuesIn(kRows), ScenarioTestName);

// The whole retry matrix (make test-keeper-matrix): every save of the
// table, each write left unknown, retried from the window opened again,
// after a restart, and after another record; the saves without a retry
// mode are listed.
class PersonnelRetryMatrix : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(PersonnelRetryMatrix, EveryWriteLeftUnknownRetriedInEveryModeEndsWhereTheUndisturbedSaveEnds)
{
    RunRetryMatrix(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Saves, PersonnelRetryMatrix, ::testing::ValuesIn(kRows), ScenarioTestName);

// The family's sample of the retry modes in every run: an employee added,
// each write left unknown, retried from the list opened again, after a
// restart and after another employee.
TEST(PersonnelRetryModes, AnEmployeeLeftUnknownIsStoredOnceInEveryRetryMode)
{
    EXPECT_EQ(RunRetryModes(kRows[0]), QStringList{});
}

}  // namespace

}  // namespace hostra::test::faults
