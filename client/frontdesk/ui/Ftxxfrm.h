// The room-status board "客房状态信息": every room at one glance, as a
// colour-block table by floor (tab 图示房态, KfztTb) and as a room list with
// statistics by status, floor and room type (tab 表格房态). A click on a
// legend block or label sets the selected room's status by hand; a double
// click on a room opens its guest list. Each operator's choice of shown
// statuses, floors and room types is kept on the server.
//
// The legend, the floors and the room types are read when the window opens;
// a reload (FreshCmd) reads rooms, statuses and guests afresh. Busy (loading
// or reloading): shown with the wait cursor; the window refuses to close
// meanwhile.
#pragma once

#include "client/common/ui/WindowBusy.h"
#include "client/frontdesk/rules/RoomBoardModel.h"
#include "client/frontdesk/ui/KfxxFrm.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QListWidget;
class QTabWidget;

namespace hostra {

class FlexGrid;
class ImageButton;
class LoginState;
class ProtocolApi;

class Ftxxfrm : public QWidget {
    Q_OBJECT
public:
    // Works through the given procedures and login state; both must outlive
    // the window.
    Ftxxfrm(ProtocolApi& api, LoginState& login, QWidget* owner = nullptr);
    explicit Ftxxfrm(QWidget* owner = nullptr);

    QLabel* Fttl(int k) const { return m_fttl.value(k); }
    QCheckBox* Ftxz(int k) const { return m_ftxz.value(k); }
    QLabel* Ftlb(int k) const { return m_ftlb.value(k); }
    QListWidget* Xslc() const { return m_xslc; }
    QListWidget* Xsfx() const { return m_xsfx; }
    QTabWidget* SSTab1() const { return m_ssTab1; }
    FlexGrid* KfztTb() const { return m_kfztTb; }
    FlexGrid* KfztQd() const { return m_kfztQd; }
    FlexGrid* FttjQd() const { return m_fttjQd; }
    FlexGrid* LctjQd() const { return m_lctjQd; }
    FlexGrid* FxtjQd() const { return m_fxtjQd; }
    ImageButton* FreshCmd() const { return m_freshCmd; }
    ImageButton* PrtCmd() const { return m_prtCmd; }
    ImageButton* SaveCmd() const { return m_saveCmd; }
    // The guest list, once a double click opened it.
    KfxxFrm* GuestList() const { return m_guestList; }

    bool Busy() const { return m_busy > 0; }
    // The colour a legend slot paints (invalid: the grid's default).
    QColor SlotColour(int k) const;

    // Fills the list with the rooms' floors; false when the rooms could not
    // be read (the list is then empty, and that is not no floors).
    bool LoadLcQd(QListWidget* list);
    void LoadFtQd(FlexGrid& grid);
    void MakeFtTb(FlexGrid& grid);
    void SetFtLcFxtjQd();

public slots:
    void Form_Load();
    void FreshCmd_Click();
    void KfztTb_Click();
    void KfztTb_DblClick();
    void KfztQd_Click();
    void KfztQd_DblClick();
    // A click on a legend block or label: the selected room takes its status.
    void Fttl_Click(int k);
    void Ftlb_Click(int k);
    void PrtCmd_Click();
    void SaveCmd_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadGxsd();
    void SaveGxsd();
    // Tells a read that got no answer; false when the window is gone.
    bool TellUnread(const QString& text);
    void SetBusy(bool busy);
    void ChangeStatus(int k);
    // A change that stands: the room's block takes the colour, its row the
    // status, and the operation log records it.
    void ShowStatusChange(const QString& room, const QString& oldStatus, const QString& newStatus,
                          const QColor& colour);
    // The room's block takes the colour and its row the status.
    void ShowStatus(const QString& room, const QString& status, const QColor& colour);
    // What the stay read again after a change found: guests who came in got
    // their status back (shown, and the change refused as for a room with
    // guests), or the stay could not be read (told). False when something
    // was told or the window is gone.
    bool ShowGuestsCheck(const QString& room, const GuestsCheck& guests);
    QString SelectedRoom() const;
    void OpenGuestList(const QString& room);
    QString ListTitle() const;

    ProtocolApi& m_api;
    LoginState& m_login;
    RoomBoardModel m_model;
    QStringList m_checkInStatuses;
    bool m_checkInStatusesRead = false;
    bool m_typesRead = true;
    // The stored display choices could not be read: they are not written
    // over when the board closes.
    bool m_settingsRead = true;
    int m_busy = 0;
    WindowBusyFlag m_busyState{this};  // set while m_busy > 0
    bool m_reloading = false;

    QList<QLabel*> m_fttl;
    QList<QCheckBox*> m_ftxz;
    QList<QLabel*> m_ftlb;
    QListWidget* m_xslc = nullptr;
    QListWidget* m_xsfx = nullptr;
    QTabWidget* m_ssTab1 = nullptr;
    FlexGrid* m_kfztTb = nullptr;
    FlexGrid* m_kfztQd = nullptr;
    FlexGrid* m_fttjQd = nullptr;
    FlexGrid* m_lctjQd = nullptr;
    FlexGrid* m_fxtjQd = nullptr;
    ImageButton* m_freshCmd = nullptr;
    ImageButton* m_prtCmd = nullptr;
    ImageButton* m_saveCmd = nullptr;
    QPointer<KfxxFrm> m_guestList;
};

}  // namespace hostra
