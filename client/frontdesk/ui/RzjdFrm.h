// The check-in desk "客人入住登记": the rooms that can still take guests,
// filtered by the allowed statuses, and the rooms chosen for a party; the
// registration of the chosen rooms in the guest registration form and its
// commit. While the lists load or the commit runs the desk is busy: its
// buttons and grids are disabled and it refuses to close.
#pragma once

#include "client/common/ui/WindowBusy.h"
#include "client/frontdesk/rules/CheckInCommit.h"
#include "client/frontdesk/rules/CheckInRules.h"
#include "client/frontdesk/rules/RoomChoice.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QGroupBox;
class QTimer;

namespace hostra {

class FlexGrid;
class ImageButton;
class LoginState;
class ProtocolApi;

class RzjdFrm : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("客人入住登记");

    // Works through the given procedures and login state (the program passes
    // Protocol() and CurrentLogin()); both must outlive the window.
    RzjdFrm(ProtocolApi& api, LoginState& login, QWidget* owner = nullptr);
    explicit RzjdFrm(QWidget* owner = nullptr);

    FlexGrid* Kxkfqd() const { return m_kxkfqd; }
    FlexGrid* Yxkfqd() const { return m_yxkfqd; }
    QLineEdit* Kxnum() const { return m_kxnum; }
    QLineEdit* Yxnum() const { return m_yxnum; }
    QListWidget* Ftys() const { return m_ftys; }
    QLabel* ImgZp() const { return m_imgZp; }
    ImageButton* FreshCmd() const { return m_freshCmd; }
    ImageButton* DownCmd() const { return m_downCmd; }
    ImageButton* UpCmd() const { return m_upCmd; }
    ImageButton* DjCmd() const { return m_djCmd; }
    ImageButton* QrCmd() const { return m_qrCmd; }
    ImageButton* DyCmd() const { return m_dyCmd; }
    ImageButton* FtCmd() const { return m_ftCmd; }
    ImageButton* JgbCmd() const { return m_jgbCmd; }
    RoomChoice& Choice() { return m_choice; }
    bool Busy() const { return m_busy; }

    void FreshCmd_Click();
    void DownCmd_Click();
    void UpCmd_Click();
    void DjCmd_Click();
    void QrCmd_Click();
    void DyCmd_Click();
    void Kxkfqd_Click();
    void FtCmd_Click();
    void JgbCmd_Click();
    void Timer1_Timer();

    // The chosen rooms as the registration and the commit read them.
    QList<ChosenRoom> ChosenRooms() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    // The check-ins this workstation left unfinished, settled and told as
    // the desk opens (CheckInCommit::SettleKept). False when the desk went
    // away meanwhile.
    bool SettleKept();
    void SetBusy(bool busy);
    void ShowLists(int vacantRow, int chosenRow);
    void PruneRegistration();

    ProtocolApi& m_api;
    LoginState& m_login;
    RoomChoice m_choice;
    WindowBusyFlag m_busy{this};
    bool m_statusesRead = false;

    FlexGrid* m_kxkfqd = nullptr;
    FlexGrid* m_yxkfqd = nullptr;
    QLineEdit* m_kxnum = nullptr;
    QLineEdit* m_yxnum = nullptr;
    QGroupBox* m_frame1 = nullptr;
    QListWidget* m_ftys = nullptr;
    QLabel* m_imgZp = nullptr;
    QTimer* m_timer1 = nullptr;
    ImageButton* m_freshCmd = nullptr;
    ImageButton* m_downCmd = nullptr;
    ImageButton* m_upCmd = nullptr;
    ImageButton* m_djCmd = nullptr;
    ImageButton* m_qrCmd = nullptr;
    ImageButton* m_dyCmd = nullptr;
    ImageButton* m_ftCmd = nullptr;
    ImageButton* m_jgbCmd = nullptr;
};

}  // namespace hostra
