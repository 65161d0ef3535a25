// The timed-task window "定时任务计划": the list of current reminder tasks
// (RwxxQd), the fields of one task and seven buttons: add (two phases: an
// empty or listed number prepares a new task, any other number stores the
// fields under a free key), complete, delete the newest task, archive,
// history query, save as text and print. Its reminder timer (Timer1, 15 s)
// runs from the load until the window is unloaded, shown or hidden: the
// first due task sounds the alarm, brings the window up, shows the task and
// reloads the list.
//
// Closing hides the window; closing it while hidden unloads it. One flag
// covers the loading, the add, the completion, the delete, the archive and
// the tick: a tick that finds it set, or finds any window waiting for the
// server, returns at once. The list is ordered by key after every load.
// The window writes no operation-log record.
#pragma once

#include "client/common/rules/SettledWrite.h"
#include "client/common/ui/WindowBusy.h"
#include "client/office/rules/TaskRegister.h"

#include <QMetaObject>
#include <QWidget>
#include <functional>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QTimer;

namespace hostra {

class ClockService;
class FlexGrid;
class ImageButton;
class LoginState;
class ProtocolApi;
struct LoginSession;

class frmTimer : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("定时任务计划");
    static inline const QString kListTitle = QStringLiteral("定时任务信息清单");

    // Works through the given procedures, login state, operator and clock
    // (the program passes Protocol(), CurrentLogin(), CurrentSession() and
    // Clock()); all must outlive the window. The history query's searches go
    // through Protocol().
    frmTimer(ProtocolApi& api, LoginState& login, const LoginSession& session, const ClockService& clock,
             QWidget* owner = nullptr);
    explicit frmTimer(QWidget* owner = nullptr);

    QLineEdit* Rwdh() const { return m_rwdh; }
    QComboBox* Rwzl() const { return m_rwzl; }
    QComboBox* Rwzt() const { return m_rwzt; }
    QDateEdit* Mbrq() const { return m_mbrq; }
    QLineEdit* Mbsj() const { return m_mbsj; }
    QComboBox* Rwnr() const { return m_rwnr; }
    QDateEdit* Sdrq() const { return m_sdrq; }
    QComboBox* Xgdw() const { return m_xgdw; }
    QLineEdit* Jbdw() const { return m_jbdw; }
    QLineEdit* Jsr() const { return m_jsr; }
    QComboBox* Cljg() const { return m_cljg; }
    QDateEdit* Ssrq() const { return m_ssrq; }
    QLineEdit* Sssj() const { return m_sssj; }
    QLineEdit* Jbr() const { return m_jbr; }
    QLineEdit* Dqsj() const { return m_dqsj; }
    FlexGrid* RwxxQd() const { return m_rwxxQd; }
    ImageButton* CmdAdd() const { return m_cmdAdd; }
    ImageButton* CmdModify() const { return m_cmdModify; }
    ImageButton* cmdDel() const { return m_cmdDel; }
    ImageButton* CmdRange() const { return m_cmdRange; }
    ImageButton* HistCmd() const { return m_histCmd; }
    ImageButton* CmdFile() const { return m_cmdFile; }
    ImageButton* CmdPrint() const { return m_cmdPrint; }
    QTimer* Timer1() const { return m_timer1; }
    QString TaskDb() const { return m_taskDb; }
    bool Busy() const { return m_busy; }

    // The wait between keys of an add (DelayMs unless set), and the sound
    // when the alarm cannot be played (QApplication::beep unless set).
    void SetDelay(std::function<void(int ms)> delay) { m_delay = std::move(delay); }
    void SetBeep(std::function<void()> beep) { m_beep = std::move(beep); }

    // Empties the fields of a task (the operator's name and department
    // with them) and sets the dates to today, the list left as it is: what
    // the operator who leaves the desk typed is not the next one's.
    void ClearEntries();

public slots:
    void Form_Load();
    void RwxxQd_Click();
    void Mbrq_LostFocus();
    void Mbsj_LostFocus();
    void CmdAdd_Click();
    void CmdModify_Click();
    void cmdDel_Click();
    void CmdRange_Click();
    void HistCmd_Click();
    void CmdFile_Click();
    void CmdPrint_Click();
    void Timer1_Timer();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    void ShowTaskRow(int row);
    // The entry fields the operator edits, and their values.
    QList<QWidget*> Entries() const;
    QStringList EntryValues() const;
    // Whether the operator is entering something: an entry field has the
    // keyboard, or the fields differ from the task last shown in them.
    bool Editing() const;
    // The list's rows replaced by these (at least one data row, empty).
    void ShowTasks(const QList<QStringList>& rows);
    // The tasks from the server; the list stays as it is when the read fails.
    void ReloadTasks();
    QList<QStringList> DataRows() const;
    QStringList ListedKeys() const;
    void Prepare();
    // The proposed boxes show proposals (a new task) or the task's own
    // values (stored, or loaded for revision).
    void TakeProposedAs(bool proposals);
    void Store(const QString& key);
    // The task the fields show, as an add stores it (its key cell empty).
    QStringList TaskCells() const;
    // Settles the writes earlier clicks kept, in this window, another or
    // before a restart (their answer lost and the task unreadable), as the
    // window opens and before a click writes: a task found stored is listed
    // as stored; one found not stored is told, unless the click makes that
    // save again (`redoes`). What was found is told in one box (by key,
    // content and target moment), each save found stored remembered so that
    // an add equal to it, or a completion of its task, asks first. Every
    // write settled leaves the keeper. The writes found stored, each with
    // the task as it stands; unsettled (told) when one is still unknown or
    // the window went away, and the click then writes nothing.
    QList<std::pair<UnconfirmedWrites::Entry, QString>> SettleEarlierSaves(
        bool& unsettled, const std::function<bool(const UnconfirmedWrites::Entry&)>& redoes = {});
    void DropRow(int row);
    void PlayAlarm();
    void Beep();
    void Message(const QString& text, const QString& title);

    ProtocolApi& m_api;
    LoginState& m_login;
    const LoginSession& m_session;
    const ClockService& m_clock;
    std::function<void(int ms)> m_delay;
    std::function<void()> m_beep;
    // Writes of earlier clicks whose outcome could not be settled: the
    // workstation's keeper holds them under the timed tasks' scope.
    UnconfirmedWrites m_unconfirmed{office::TimedTaskScope()};
    QString m_taskDb;
    WindowBusyFlag m_busy{this};
    QStringList m_shownEntries;
    QMetaObject::Connection m_alarmFailed;
    QMetaObject::Connection m_alarmDone;

    QLineEdit* m_rwdh = nullptr;
    QComboBox* m_rwzl = nullptr;
    QComboBox* m_rwzt = nullptr;
    QDateEdit* m_mbrq = nullptr;
    QLineEdit* m_mbsj = nullptr;
    QComboBox* m_rwnr = nullptr;
    QDateEdit* m_sdrq = nullptr;
    QComboBox* m_xgdw = nullptr;
    QLineEdit* m_jbdw = nullptr;
    QLineEdit* m_jsr = nullptr;
    QComboBox* m_cljg = nullptr;
    QDateEdit* m_ssrq = nullptr;
    QLineEdit* m_sssj = nullptr;
    QLineEdit* m_jbr = nullptr;
    QLineEdit* m_dqsj = nullptr;
    FlexGrid* m_rwxxQd = nullptr;
    ImageButton* m_cmdAdd = nullptr;
    ImageButton* m_cmdModify = nullptr;
    ImageButton* m_cmdDel = nullptr;
    ImageButton* m_cmdRange = nullptr;
    ImageButton* m_histCmd = nullptr;
    ImageButton* m_cmdFile = nullptr;
    ImageButton* m_cmdPrint = nullptr;
    QTimer* m_timer1 = nullptr;
};

}  // namespace hostra
