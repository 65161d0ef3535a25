// The work-plan window "工作计划管理": the open tasks of one scope (JhrwQd,
// refreshed by FreshCmd through four scopes in turn), the fields of one task
// with the issue frame (Xdfrm) and the acceptance frame (Yzfrm), the unit
// fields that fill their person fields from the staff list, the acceptor's
// signature (Ysr) and four phrase fields whose lists the operator keeps on
// the server. The three store buttons issue a task, record progress or its
// acceptance and delete it; the detail button opens the task-detail card;
// the archive moves finished tasks into their month's history database, and
// two queries search the current and the archived tasks.
//
// The window is busy from its load until the first list is shown and during
// every refresh (the wait pointer is shown): the list and the buttons are
// refused meanwhile, and a close is held and made once it has ended. The scope moves on with every refresh for
// the whole run of the program.
#pragma once

#include "client/common/rules/SettledWrite.h"
#include "client/common/ui/WindowBusy.h"
#include "client/office/rules/PlanRegister.h"

#include <QCursor>
#include <QHash>
#include <QDate>
#include <QString>
#include <QWidget>
#include <functional>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace hostra {

class ClockService;
class FlexGrid;
class ImageButton;
class LoginState;
class PhraseComboController;
class ProtocolApi;
struct LoginSession;

namespace office {
class PlanScopeState;
}

class GzjhFrm : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTarget = QStringLiteral("GzjhFrm");
    static inline const QString kCaption = QStringLiteral("工作计划管理");
    static inline const QString kListTitle = QStringLiteral("计划任务信息清单");
    static constexpr int kTimerMs = 300;

    // Works through the given procedures, login state (the operator's name),
    // operator (rights and department), clock and scope state; all must
    // outlive the window. The program passes Protocol(), CurrentLogin(),
    // CurrentSession(), Clock() and ProgramPlanScope(). Loads at once.
    GzjhFrm(ProtocolApi& api, LoginState& login, const LoginSession& session, const ClockService& clock,
            office::PlanScopeState& scope, QWidget* owner = nullptr);
    explicit GzjhFrm(QWidget* owner = nullptr);

    FlexGrid* JhrwQd() const { return m_jhrwQd; }
    QGroupBox* Xdfrm() const { return m_xdfrm; }
    QLineEdit* Xdrq() const { return m_xdrq; }
    QLineEdit* Xddw() const { return m_xddw; }
    QLineEdit* Xd() const { return m_xd; }
    QDateEdit* Mbrq() const { return m_mbrq; }
    QComboBox* Zbdw() const { return m_zbdw; }
    QComboBox* Zrr() const { return m_zrr; }
    QComboBox* Rwnr() const { return m_rwnr; }
    QPushButton* Rwxj() const { return m_rwxj; }
    QComboBox* Jdsm() const { return m_jdsm; }
    QComboBox* Jszt() const { return m_jszt; }
    QComboBox* Xbdw() const { return m_xbdw; }
    QComboBox* Xbr() const { return m_xbr; }
    QComboBox* Xbyq() const { return m_xbyq; }
    QGroupBox* Yzfrm() const { return m_yzfrm; }
    QLineEdit* Wcrq() const { return m_wcrq; }
    QLineEdit* Ysr() const { return m_ysr; }
    QComboBox* Ysdw() const { return m_ysdw; }
    QComboBox* Yssm() const { return m_yssm; }
    QComboBox* Dw() const { return m_dw; }
    QLineEdit* cz() const { return m_cz; }
    QLabel* Ti() const { return m_ti; }
    QLabel* RqLbl() const { return m_rqLbl; }
    QLabel* TmLbl() const { return m_tmLbl; }
    ImageButton* CmdAdd() const { return m_cmdAdd; }
    ImageButton* CmdModify() const { return m_cmdModify; }
    ImageButton* cmdDel() const { return m_cmdDel; }
    ImageButton* CmdPrint() const { return m_cmdPrint; }
    ImageButton* FreshCmd() const { return m_freshCmd; }
    ImageButton* CurrCmd() const { return m_currCmd; }
    ImageButton* HistCmd() const { return m_histCmd; }
    ImageButton* CmdRange() const { return m_cmdRange; }
    QTimer* Timer1() const { return m_timer1; }

    // The task number of the task shown ("" while a new task is entered),
    // and the detail text of the task shown or just entered on the card.
    QString XdrqTag() const { return m_xdrqTag; }
    QString RwxjTag() const { return m_rwxjTag; }
    void SetRwxjTag(const QString& text) { m_rwxjTag = text; }

    // The phrase list of a phrase field (Rwnr, Xbyq, Yssm, Jdsm).
    PhraseComboController* Phrases(QComboBox* field) const;

    // The work-plan database and item, fixed at the load.
    QString PlanDb() const { return m_planDb; }
    QString PlanItem() const { return m_planItem; }
    bool Busy() const { return m_busy; }
    // The custom pointer of Rwxj: the shown task has detail text.
    static QCursor DetailCursor();

    // The wait between task numbers (DelayMs unless set).
    void SetDelay(std::function<void(int ms)> delay) { m_delay = std::move(delay); }

    // The history database of the month of a date, and of the month a task
    // was issued in.
    QString JhrwLsDB(const QDate& day) const;
    QString LsJhRwDB(const QString& taskNumber) const;

public slots:
    void Form_Load();
    void FreshCmd_Click();
    void JhrwQd_Click();
    void JhrwQd_DblClick();
    void JhrwQd_KeyPress(int keyAscii);
    void Timer1_Timer();
    void CmdPrint_Click();
    void Zbdw_Click();
    void Xbdw_Click();
    void Ysdw_Click();
    void Ysr_Click();
    // Every key is dropped; keyAscii as typed (Enter 13, Esc 27, Backspace 8).
    void Ysr_KeyPress(int keyAscii);
    void CmdAdd_Click();
    void CmdModify_Click();
    void cmdDel_Click();
    void CmdRange_Click();
    void HistCmd_Click();
    void CurrCmd_Click();
    void Rwxj_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    void ShowTaskRow(int row);
    void ClearEntry();
    // TmLbl: "共有条目：" and the number of tasks listed.
    void ShowCount();
    void SetBusy(bool busy);
    bool YsrSignable() const;
    QStringList ListedNumbers() const;
    int RowOf(const QString& number) const;
    void ShowRowNearTop(int row);
    // The task an issue stores, as the fields show it now (its number cell
    // empty), and its record.
    QStringList IssueCells() const;
    // Settles the writes earlier clicks kept, in this window, another or
    // before a restart (their answer lost and the task unreadable), as the
    // window opens and before a click writes: a task found stored is listed
    // as stored and its save logged; one found not stored is told, unless
    // the click makes that save again (`redoes`). What was found is told in
    // one box (by number, person and task), each save found stored
    // remembered so that an issue equal to it, or a change of its task,
    // asks first. Every write settled leaves the keeper. The writes found
    // stored, each with the task as it stands; unsettled (told) when one is
    // still unknown or the window went away, and the click then writes
    // nothing.
    // An archive's move left unknown is settled only as the window opens
    // (`archives`): found standing, it is told; found not finished, it is
    // told and stays kept, and the next 整理 finishes it (an accepted task
    // is no longer listed to be archived from the list).
    QList<std::pair<UnconfirmedWrites::Entry, QString>> SettleEarlierSaves(
        bool& unsettled, const std::function<bool(const UnconfirmedWrites::Entry&)>& redoes = {},
        bool archives = false);
    // The tasks whose archive was left unfinished or unknown: kept, to be
    // archived by the next 整理 whether or not the list shows them.
    QStringList KeptArchives() const;
    void RunQuery(bool history);
    void Message(const QString& text, const QString& title);

    ProtocolApi& m_api;
    LoginState& m_login;
    const LoginSession& m_session;
    const ClockService& m_clock;
    office::PlanScopeState& m_scope;
    std::function<void(int ms)> m_delay;
    QString m_planDb;
    QString m_planItem;
    QString m_xdrqTag;
    QString m_rwxjTag;
    // Writes of earlier clicks whose outcome could not be settled: the
    // workstation's keeper holds them under the work plans' scope, a
    // change with the fields it changed (its log remark, written once it
    // is found stored).
    UnconfirmedWrites m_unconfirmed{office::WorkPlanScope()};
    WindowBusyFlag m_busy{this};

    FlexGrid* m_jhrwQd = nullptr;
    QGroupBox* m_xdfrm = nullptr;
    QLineEdit* m_xdrq = nullptr;
    QLineEdit* m_xddw = nullptr;
    QLineEdit* m_xd = nullptr;
    QDateEdit* m_mbrq = nullptr;
    QComboBox* m_zbdw = nullptr;
    QComboBox* m_zrr = nullptr;
    QComboBox* m_rwnr = nullptr;
    QPushButton* m_rwxj = nullptr;
    QComboBox* m_jdsm = nullptr;
    QComboBox* m_jszt = nullptr;
    QComboBox* m_xbdw = nullptr;
    QComboBox* m_xbr = nullptr;
    QComboBox* m_xbyq = nullptr;
    QGroupBox* m_yzfrm = nullptr;
    QLineEdit* m_wcrq = nullptr;
    QLineEdit* m_ysr = nullptr;
    QComboBox* m_ysdw = nullptr;
    QComboBox* m_yssm = nullptr;
    QComboBox* m_dw = nullptr;
    QLineEdit* m_cz = nullptr;
    QLabel* m_ti = nullptr;
    QLabel* m_rqLbl = nullptr;
    QLabel* m_tmLbl = nullptr;
    ImageButton* m_cmdAdd = nullptr;
    ImageButton* m_cmdModify = nullptr;
    ImageButton* m_cmdDel = nullptr;
    ImageButton* m_cmdPrint = nullptr;
    ImageButton* m_freshCmd = nullptr;
    ImageButton* m_currCmd = nullptr;
    ImageButton* m_histCmd = nullptr;
    ImageButton* m_cmdRange = nullptr;
    QTimer* m_timer1 = nullptr;
};

}  // namespace hostra
