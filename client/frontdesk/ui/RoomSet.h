// The room set-up window "客房基本信息管理": the list of every room with add,
// modify and delete of one room at a time (floor, type, beds, telephone,
// network port, remark and photo), printing through the common result grid
// and the list as a fixed-width text file. The room-record operations
// themselves live in client/frontdesk/rules (RoomRecordService.h): other
// windows call them without this window.
//
// Busy (the list or a row loading): shown with the wait cursor; the window
// refuses to close meanwhile. Each command button disables itself while its
// server work runs.
#pragma once

#include "client/common/rules/GuardedWrite.h"
#include "client/common/rules/SettledWrite.h"
#include "client/common/ui/WindowBusy.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/devices/rules/PictureFit.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace hostra {

class CaptionLabel;
class FlexGrid;
class ImageButton;
class LoginState;
class ProtocolApi;

class RoomSet : public QWidget {
    Q_OBJECT
public:
    static inline const QString kLogContent = QStringLiteral("房间基本参数设定");

    // Works through the given procedures and login state (the program passes
    // Protocol() and CurrentLogin()); both must outlive the window.
    RoomSet(ProtocolApi& api, LoginState& login, QWidget* owner = nullptr);
    explicit RoomSet(QWidget* owner = nullptr);

    QLineEdit* Fjh() const { return m_fjh; }
    QLineEdit* Lch() const { return m_lch; }
    QComboBox* Fjlx() const { return m_fjlx; }
    QLineEdit* Cws() const { return m_cws; }
    QLineEdit* Dhhm() const { return m_dhhm; }
    QLineEdit* Wldk() const { return m_wldk; }
    QLineEdit* Sm() const { return m_sm; }
    QLineEdit* Zp() const { return m_zp; }
    QLabel* ImgZp() const { return m_imgZp; }
    FlexGrid* KfxxQd() const { return m_kfxxQd; }
    ImageButton* FindPic() const { return m_findPic; }
    ImageButton* CmdAdd() const { return m_cmdAdd; }
    ImageButton* CmdModify() const { return m_cmdModify; }
    ImageButton* cmdDel() const { return m_cmdDel; }
    ImageButton* CmdPrint() const { return m_cmdPrint; }
    ImageButton* CmdFile() const { return m_cmdFile; }
    CaptionLabel* LbAdd() const { return m_lbAdd; }
    CaptionLabel* LbModify() const { return m_lbModify; }
    CaptionLabel* LbDel() const { return m_lbDel; }
    CaptionLabel* LbPrint() const { return m_lbPrint; }
    CaptionLabel* LbSave() const { return m_lbSave; }
    QTimer* Timer1() const { return m_timer1; }

    bool Busy() const { return m_busy; }
    // The frame every photo is fitted into (twips, relative to ImgZp's parent).
    TwipsBox PhotoBox() const { return m_photoBox; }

public slots:
    void Form_Load();
    void CmdAdd_Click();
    void CmdModify_Click();
    void cmdDel_Click();
    void FindPic_Click();
    void CmdPrint_Click();
    void CmdFile_Click();
    void KfxxQd_Click();
    void KfxxQd_DblClick();
    // The captions: a log record (not for LbAdd), then the button's handler,
    // while the button is enabled.
    void LbAdd_Click();
    void LbModify_Click();
    void LbDel_Click();
    void LbPrint_Click();
    void LbSave_Click();
    void Timer1_Timer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetBusy(bool busy);
    // Loads the grid's current row into the fields and shows its photo.
    void LoadRow();
    // Trims the typed boxes and writes the trimmed texts back.
    void TrimFields();
    // The room number may serve as a record key; reports when it may not.
    bool CheckRoomNumber();
    // Uploads Zp's file as the room's photo; the stored name, or "" when
    // nothing was uploaded.
    QString UploadPhoto(const QString& room);
    // The record as `change` makes it from the record as it stands, read as
    // `read` ("" for an absent one), by compare-and-set; a failed write is
    // told here (one that could not be settled as SaveUnconfirmedText), a
    // refusal is the caller's to tell.
    GuardedWrite WriteRoom(const QString& room, const QString& read, const RecordChange& change);
    // Settles the adds and deletions an earlier click (in this window, one
    // since closed, or before a restart) could not settle, shows in the list
    // those found done (roomDone: that room's add, or its deletion, among
    // them) and tells the clerk what it found: done ("…已经保存"), or not
    // done ("…没有保存，请重新操作") unless this click makes it again. An add
    // of the room is this click's only when it holds `added` (the room this
    // add would store, its photo aside): the clerk's retry, told so
    // ("…已经保存，本次没有重复保存"). False, after SaveUnconfirmedText, while
    // one still cannot be settled: the click writes nothing.
    bool SettleEarlierWrites(const QString& room = QString(), bool deletion = false, bool* roomDone = nullptr,
                             const QString& added = QString());
    void RemoveRoomRow(const QString& room);
    void ShowError(const QString& text, const QString& title);
    void ShowNotice(const QString& text);

    ProtocolApi& m_api;
    LoginState& m_login;
    WindowBusyFlag m_busy{this};
    // Adds (the record) and deletions ("") whose answer never came and whose
    // record could not be read: settled by the next add, modify or delete.
    UnconfirmedWrites m_unconfirmed{RoomSetScope()};
    TwipsBox m_photoBox;

    QGroupBox* m_frame1 = nullptr;
    QGroupBox* m_frame2 = nullptr;
    QLineEdit* m_fjh = nullptr;
    QLineEdit* m_lch = nullptr;
    QComboBox* m_fjlx = nullptr;
    QLineEdit* m_cws = nullptr;
    QLineEdit* m_dhhm = nullptr;
    QLineEdit* m_wldk = nullptr;
    QLineEdit* m_sm = nullptr;
    QLineEdit* m_zp = nullptr;
    QWidget* m_photoFrame = nullptr;
    QLabel* m_imgZp = nullptr;
    FlexGrid* m_kfxxQd = nullptr;
    ImageButton* m_findPic = nullptr;
    ImageButton* m_cmdAdd = nullptr;
    ImageButton* m_cmdModify = nullptr;
    ImageButton* m_cmdDel = nullptr;
    ImageButton* m_cmdPrint = nullptr;
    ImageButton* m_cmdFile = nullptr;
    CaptionLabel* m_lbAdd = nullptr;
    CaptionLabel* m_lbModify = nullptr;
    CaptionLabel* m_lbDel = nullptr;
    CaptionLabel* m_lbPrint = nullptr;
    CaptionLabel* m_lbSave = nullptr;
    QTimer* m_timer1 = nullptr;
};

}  // namespace hostra
