// The staff list "员工信息管理": the employees of one department with the
// part-timers who hold a post there, or of all departments; a row's photo on
// request; grouping by department or post and sorting by any other title.
// Its buttons lead to adding, changing and deleting employees, the queries
// and the prints. While it lists or fetches a photo it is busy: the wait
// cursor shows, the department chooser is disabled and a close is refused.
//
// Adding and changing open an employee editor (EmployeeEditor.h) and go on
// when it reports closed(); meanwhile the employee buttons and the
// department chooser are disabled and a close is refused, so no second flow
// can write the same employee.
#pragma once

#include "client/common/ui/WindowBusy.h"
#include "client/personnel/rules/StaffRegister.h"
#include "client/personnel/ui/PrintFormatChooser.h"
#include "client/print/PrtFormat.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace hostra {

class EmployeeEditor;
class FlexGrid;
class ImageButton;
class PrtPageSink;
class LoginState;
class ProtocolApi;
struct LoginSession;

class FrmYgxx : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("员工信息管理");
    static inline const QString kAllDepartments = QStringLiteral("所有部门");
    static inline const QString kNotYetProvided = QStringLiteral("该功能尚未提供");
    static constexpr int kTimerMs = 500;

    // Works through the given procedures, login state and session (the
    // program passes Protocol(), CurrentLogin() and CurrentSession()); all
    // must outlive the window.
    FrmYgxx(ProtocolApi& api, LoginState& login, const LoginSession& session, QWidget* owner = nullptr);
    explicit FrmYgxx(QWidget* owner = nullptr);

    QComboBox* ComBm = nullptr;
    QGroupBox* YgqdFrm = nullptr;
    FlexGrid* YgxxQd = nullptr;
    QLineEdit* TxtBh = nullptr;
    QLineEdit* TxtXm = nullptr;
    QTimer* Timer1 = nullptr;
    ImageButton* HistCmd = nullptr;
    ImageButton* Scancmd = nullptr;
    ImageButton* CmdAdd = nullptr;
    ImageButton* CmdModify = nullptr;
    ImageButton* EditCmd = nullptr;
    ImageButton* cmdDel = nullptr;
    ImageButton* CmdPrint = nullptr;
    ImageButton* Tj_cmd = nullptr;
    ImageButton* cmdSinglePrint = nullptr;
    QWidget* DygsXz = nullptr;
    QLabel* Label8 = nullptr;
    QComboBox* DygsQd = nullptr;

    // The column titles (员工清单标题定义), the post order (岗位定义) and the
    // department order (部门名称, then the departments it lacks).
    const QStringList& BtTmp() const { return m_btTmp; }
    const QStringList& Zwtmp() const { return m_zwTmp; }
    const QStringList& Bmtmp() const { return m_bmTmp; }

    bool Busy() const { return m_busy; }
    // The roster's 58 captions; those from 性别 on name the detail record's
    // elements.
    static const QStringList& RosterCaptions();
    // The editor the list waits for; nullptr when none is open.
    EmployeeEditor* OpenEditor() const;

    // Moves the employee's records of the department into the history
    // databases, with a notice for each step or the failure; true (and
    // "删除员工信息" logged) only when everything went.
    bool MoveStaffToHistory(const QString& department, const QString& number);

public slots:
    // Lists the chosen department (or all of them).
    void ComBm_Click();
    // A click on the grid: a title groups or sorts, a data row is selected
    // (and its photo shown when the click is in the 照片 column).
    void YgxxQd_Click();
    void Timer1_Timer();

    // Adding (in the input mode asked at the first add of the run), changing
    // the selected employee in the card (CmdModify) or the table editor
    // (EditCmd), and deleting into history. Each needs the right 员工信息.
    void CmdAdd_Click();
    void CmdModify_Click();
    void EditCmd_Click();
    void cmdDel_Click();
    // The staff queries, the list disabled and busy meanwhile.
    void Scancmd_Click();
    void HistCmd_Click();
    // The roster of the listed employees and the staffing table of every
    // department, shown modally in the common result window; the staffing
    // table leaves the list empty with no department chosen.
    void CmdPrint_Click();
    void Tj_cmd_Click();
    void cmdSinglePrint_Click();
    void cmdSinglePrint_DblClick();
    void DygsQd_DblClick();
    // Prints the chosen format's 标题 and 表头: through the preview, or
    // directly (into the sink when given); false when nothing was printed.
    bool PrintCard(PrtOutput output, PrtPageSink* sink = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // The open editor was closed by the operator: the add or change goes on.
    void editorClosed();

private:
    enum class EditorUse { Add, Change };

    void startChange(const QString& mode);
    void openEditor(EmployeeEditor* editor, EditorUse use, const QString& mode);
    // Shows the editor again with its entry, after a save that failed.
    void reopenEditor();
    // The list is done with the editor.
    void endEditorUse();
    void setEditorOpen(bool open);
    void finishAdd();
    // What a later save found of earlier saves left unconfirmed: logged as
    // their clicks would have logged them (adds, changes, old numbers moved
    // into history), the rows of places a finished transfer or number
    // change left removed, and told in one box with the moves into history
    // found finished (logged as deletions).
    void reportEarlier(const StaffWrite& w, const QList<StaffRegister::FinishedMove>& finished = {});
    // As the list opens: what staff saves and moves into history left
    // unconfirmed (in this run, or before a restart) settled and told in
    // one box, logged as their clicks would have logged them.
    void settleKeptAtOpening();
    void finishChange(const QString& loaded);
    // The employee listed at that place was not found where the change
    // looks for him: what this workstation left unconfirmed is settled
    // and told first. True when it took him from there (told).
    bool settleGoneEmployee(const QString& department, const QString& number);
    void reportPhotoFailure();
    // A save that could not be settled (SaveUnconfirmedText).
    void tellUnconfirmed();
    bool reportHistoryMove(const HistoryMove& move, const QString& department, const QString& number);
    // The record as a new last row, numbered like the others.
    void appendRecordRow(const QString& record);
    // Removes the first row whose 编号 is the number, keeping column 0.
    void removeNumberRow(const QString& number);
    // Removes the row of the employee listed at that place (the department
    // his row names, else the department listed).
    void removePlaceRow(const QString& department, const QString& number);
    // Chooses the department in ComBm and lists it.
    void showDepartment(const QString& department);

    void Form_Load();
    void LayOutGrid();
    void setBusy(bool busy);
    void appendRow(const QString& record);
    void titleClick(int col);
    void rowClick(int row, int col);
    void showPhoto(int row, int col);
    // The departments of the chooser, without its last entry 所有部门.
    QStringList listedDepartments() const;
    // Puts the departments read into the chooser (before 所有部门, the
    // choice kept) and into the department order.
    void addDepartments(const QStringList& departments);
    // True once the department list has been read; a list the opening could
    // not read is read again here, and told when it still cannot be.
    bool departmentsRead();
    // A read that failed, told to the operator (title 错误).
    void tellUnread(const QString& text);
    void notYetProvided();
    // Runs a staff query with the list disabled and busy.
    void runQuery(void (*query)(QWidget*));

    std::unique_ptr<PrintFormatChooser> m_formats;
    ProtocolApi& m_api;
    LoginState& m_login;
    const LoginSession& m_session;
    QStringList m_btTmp;
    QStringList m_zwTmp;
    QStringList m_bmTmp;
    // The department list was read (an unread one is empty, and read again
    // before the list acts on it).
    bool m_departmentsRead = false;
    WindowBusyFlag m_busy{this};
    QPointer<EmployeeEditor> m_editor;
    EditorUse m_use = EditorUse::Add;
    QString m_editorMode;
    // The department and number a change was opened for.
    QString m_changeDepartment;
    QString m_changeNumber;
    // What a save or a deletion could not settle: the next one settles it
    // first (StaffRegister).
    StaffPending m_pending;
};

}  // namespace hostra
