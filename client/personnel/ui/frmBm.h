// The department window "部门信息管理": lists the departments (the items of
// the staff summary database), adds a department under a typed name to both
// staff databases and deletes the selected one once both its items are
// shown to be empty. While it lists or changes departments it is busy: a
// close asked meanwhile is held and made once that has ended.
#pragma once

#include "client/common/ui/WindowBusy.h"
#include "client/personnel/rules/DepartmentRegister.h"

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace hostra {

class FlexGrid;
class ImageButton;
class LoginState;
class ProtocolApi;

class frmBm : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("部门信息管理");
    static constexpr int kTimerMs = 500;

    // Works through the given procedures and login state (the program passes
    // Protocol() and CurrentLogin()); both must outlive the window.
    frmBm(ProtocolApi& api, LoginState& login, QWidget* owner = nullptr);
    explicit frmBm(QWidget* owner = nullptr);

    QGroupBox* Frame1 = nullptr;
    FlexGrid* Bmqd = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Bmmc = nullptr;
    ImageButton* CmdAddBm = nullptr;
    QLabel* LbAdd = nullptr;
    ImageButton* CmdDelBm = nullptr;
    QLabel* LbDel = nullptr;
    QTimer* Timer1 = nullptr;

    bool Busy() const { return m_busy; }

    // Lists the departments afresh.
    void LoadBmQd();

public slots:
    void Timer1_Timer();
    void CmdAddBm_Click();
    void LbAdd_Click() { CmdAddBm_Click(); }
    void CmdDelBm_Click();
    void LbDel_Click() { CmdDelBm_Click(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // As the window opens: the department changes it left unconfirmed (in
    // this run or before a restart) settled and told in one box.
    void settleKeptAtOpening();
    // What a click (or the opening) found of changes earlier clicks left
    // unconfirmed: the departments found added or removed whole logged as
    // their clicks would have logged them, and all of it told in one box.
    void reportEarlier(const DepartmentRegister& departments);
    void setBusy(bool busy);
    // False (after telling the operator) for a name that cannot be a
    // department.
    bool acceptName(const QString& name);

    ProtocolApi& m_api;
    LoginState& m_login;
    WindowBusyFlag m_busy{this};
    bool m_shown = false;
};

}  // namespace hostra
