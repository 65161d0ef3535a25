// The room change "客人换房": the guests of one occupied room move to a room
// with free beds. The operator chooses both rooms from their lists, gives a
// reason and the status the old room is to get, re-confirms the guests in
// the registration form (stay data only), then commits the move and may
// print the room-change notice. While the lists load or a step talks to the
// server the window is busy: its buttons and lists are disabled and it
// refuses to close. As it opens, before it lists the rooms, it settles the
// room changes this workstation left unfinished (RoomChangeCommit::
// SettleKept): finished and told saved, or told not saved.
#pragma once

#include "client/common/ui/WindowBusy.h"
#include "client/frontdesk/rules/RoomRecordService.h"

#include <QList>
#include <QWidget>

class QComboBox;
class QLineEdit;

namespace hostra {

class FlexGrid;
class ImageButton;
class LoginState;
class ProtocolApi;

class KrhfFrm : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("客人换房");

    // Works through the given procedures and login state (the program passes
    // Protocol() and CurrentLogin()); both must outlive the window.
    KrhfFrm(ProtocolApi& api, LoginState& login, QWidget* owner = nullptr);
    explicit KrhfFrm(QWidget* owner = nullptr);

    FlexGrid* KrfjQd() const { return m_krfjQd; }
    FlexGrid* Kxkfqd() const { return m_kxkfqd; }
    QLineEdit* Kxnum() const { return m_kxnum; }
    QComboBox* Khft() const { return m_khft; }
    QComboBox* Kxft() const { return m_kxft; }
    QLineEdit* Yfjh() const { return m_yfjh; }
    QLineEdit* Xfjh() const { return m_xfjh; }
    QComboBox* Hfyy() const { return m_hfyy; }
    QComboBox* Yhft() const { return m_yhft; }
    ImageButton* JgbCmd() const { return m_jgbCmd; }
    ImageButton* FtCmd() const { return m_ftCmd; }
    ImageButton* XgCmd() const { return m_xgCmd; }
    ImageButton* QrCmd() const { return m_qrCmd; }
    ImageButton* DyCmd() const { return m_dyCmd; }
    bool Busy() const { return m_busy; }

    // Lists in the grid (laid out as the room lists) the rooms that hold
    // guests and whose status is in the list ("入住,包房,"); returns them.
    // answered (when given) is false when the rooms could not be read.
    QList<RoomRow> LoadKxkfQd(FlexGrid& grid, const QString& statusList, bool* answered = nullptr);

    // A press on a list's header row empties its room box and sorts the list.
    void KrfjQd_Click();
    void Kxkfqd_Click();
    // Choose the room of the list's current row.
    void KrfjQd_DblClick();
    void Kxkfqd_DblClick();
    void Hfyy_Change();
    void XgCmd_Click();
    void QrCmd_Click();
    void DyCmd_Click();
    void FtCmd_Click();
    void JgbCmd_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    // False when the rooms could not be read (the lists are then empty).
    bool LoadRoomLists();
    void SetBusy(bool busy);
    // Whether the statuses after use are read, read again when the loading
    // could not; false (the operator told) when they still cannot be.
    bool AfterUseStatusesRead();
    void ShowList(FlexGrid& grid, const QList<RoomRow>& rows) const;
    void ForgetRegistration();

    ProtocolApi& m_api;
    LoginState& m_login;
    QList<RoomRow> m_occupied;
    QList<RoomRow> m_vacant;
    WindowBusyFlag m_busy{this};
    bool m_afterUseRead = false;

    FlexGrid* m_krfjQd = nullptr;
    FlexGrid* m_kxkfqd = nullptr;
    QLineEdit* m_kxnum = nullptr;
    QComboBox* m_khft = nullptr;
    QComboBox* m_kxft = nullptr;
    QLineEdit* m_yfjh = nullptr;
    QLineEdit* m_xfjh = nullptr;
    QComboBox* m_hfyy = nullptr;
    QComboBox* m_yhft = nullptr;
    ImageButton* m_jgbCmd = nullptr;
    ImageButton* m_ftCmd = nullptr;
    ImageButton* m_xgCmd = nullptr;
    ImageButton* m_qrCmd = nullptr;
    ImageButton* m_dyCmd = nullptr;
};

}  // namespace hostra
