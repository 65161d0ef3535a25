// The night-audit window "夜审统计功能": opening it starts the audit, which
// runs one step per tick of its 100 ms timer (stopped while a step works)
// and writes its log into YsStat. A tick while another window waits for the
// server is skipped (ServerTicks): the step runs at the next tick after it. While the audit runs the window refuses to
// close. Afterwards the log can be printed in the stored format
// "夜审记录清单" and saved as a text file.
#pragma once

#include "client/common/ui/WindowBusy.h"
#include "client/folios/rules/NightAudit.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QTimer;

namespace hostra {

class ImageButton;
class LoginState;
class ProtocolApi;

class YstjFrm : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("夜审统计功能");

    // Works through the given procedures and login state; both must outlive
    // the window.
    YstjFrm(ProtocolApi& api, LoginState& login, QWidget* owner = nullptr);
    // The program's: Protocol() and CurrentLogin().
    explicit YstjFrm(QWidget* owner = nullptr);
    ~YstjFrm() override;

    QLineEdit* Jsrq() const { return m_jsrq; }
    QComboBox* Jsft() const { return m_jsft; }
    QLineEdit* Jsr() const { return m_jsr; }
    QLineEdit* Jbdw() const { return m_jbdw; }
    QListWidget* YsStat() const { return m_ysStat; }
    QProgressBar* PercentBar() const { return m_percentBar; }
    QLabel* Percent() const { return m_percent; }
    QTimer* Timer1() const { return m_timer1; }
    ImageButton* CmdPrint() const { return m_cmdPrint; }
    ImageButton* CmdFile() const { return m_cmdFile; }

    // The audit is running: the window refuses to close.
    bool Busy() const { return m_busy; }
    const folios::NightAudit& Audit() const { return *m_audit; }
    // The log as YsStat shows it.
    QStringList LogLines() const;

    // Runs the step the audit stands at.
    void Timer1_Timer();
    // Prints the log and shows it in the preview.
    void CmdPrint_Click();
    // Saves the log as a GBK text file, lines ended by CR LF.
    void CmdFile_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void SetBusy(bool busy);
    void AddLine(const QString& line);

    ProtocolApi& m_api;
    LoginState& m_login;

    QLineEdit* m_jsrq = nullptr;
    QComboBox* m_jsft = nullptr;
    QLineEdit* m_jsr = nullptr;
    QLineEdit* m_jbdw = nullptr;
    QListWidget* m_ysStat = nullptr;
    QProgressBar* m_percentBar = nullptr;
    QLabel* m_percent = nullptr;
    QTimer* m_timer1 = nullptr;
    ImageButton* m_cmdPrint = nullptr;
    ImageButton* m_cmdFile = nullptr;

    WindowBusyFlag m_busy{this};
    std::unique_ptr<folios::NightAudit> m_audit;
};

// Lines per page of the printed log: the page's height inside its margins,
// less the first line's offset above and below, in line spacings, rounded
// half to even; at least 1.
int NightAuditLinesPerPage(float paperHeight, float topMargin, float bottomMargin, float firstLine, float spacing);

}  // namespace hostra
