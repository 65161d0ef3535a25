// The shop-unit set-up window "铺面房基本信息管理": the list of every shop-front
// rental unit with add, modify and delete of one unit at a time (floor, area,
// telephone, network port, remarks and photo), printing through the common
// result grid and the list as a fixed-width text file. The record operations
// themselves live in client/registers/rules (ShopUnit.h).
//
// What an earlier click left unconfirmed is settled and told as the window
// opens; a change of a unit whose change was found standing asks first.
//
// Busy (the list or a row loading): shown with the wait cursor; the window
// refuses to close meanwhile. Each command button disables itself while its
// server work runs.
#pragma once

#include "client/common/rules/SettledWrite.h"
#include "client/common/ui/WindowBusy.h"
#include "client/registers/rules/ShopUnit.h"
#include "client/devices/rules/PictureFit.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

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

class ShopSet : public QWidget {
    Q_OBJECT
public:
    static inline const QString kLogContent = QStringLiteral("铺面房基本参数设定");
    static inline const QString kListTitle = QStringLiteral("铺面房基本情况清单");

    // Works through the given procedures and login state (the program passes
    // Protocol() and CurrentLogin()); both must outlive the window.
    ShopSet(ProtocolApi& api, LoginState& login, QWidget* owner = nullptr);
    explicit ShopSet(QWidget* owner = nullptr);

    QLineEdit* Pm() const { return m_pm; }
    QLineEdit* Lch() const { return m_lch; }
    QLineEdit* Mj() const { return m_mj; }
    QLineEdit* Dhhm() const { return m_dhhm; }
    QLineEdit* Zp() const { return m_zp; }
    QLineEdit* Wldk() const { return m_wldk; }
    QLineEdit* Sm() const { return m_sm; }
    QLabel* ImgZp() const { return m_imgZp; }
    FlexGrid* PmxxQd() const { return m_pmxxQd; }
    ImageButton* FindPic() const { return m_findPic; }
    ImageButton* CmdAdd() const { return m_cmdAdd; }
    ImageButton* cmdDel() const { return m_cmdDel; }
    ImageButton* CmdModify() const { return m_cmdModify; }
    ImageButton* CmdFile() const { return m_cmdFile; }
    ImageButton* CmdPrint() const { return m_cmdPrint; }
    CaptionLabel* LbAdd() const { return m_lbAdd; }
    CaptionLabel* LbDel() const { return m_lbDel; }
    CaptionLabel* LbModify() const { return m_lbModify; }
    CaptionLabel* LbSave() const { return m_lbSave; }
    CaptionLabel* LbPrint() const { return m_lbPrint; }
    QTimer* Timer1() const { return m_timer1; }

    bool Busy() const { return m_busy; }
    // The box every photo is fitted into (twips, relative to ImgZp's parent).
    TwipsBox PhotoBox() const { return m_photoBox; }

    // Shows one unit in the list: its row (by 铺面名), else a new last row.
    void UpdatePmGrid(const QString& unit, const QString& record);
    // Fills the grid (its caption row kept) with every unit, at most 1000,
    // sorted by name and numbered.
    void LoadPmQd(FlexGrid& grid);
    // The record operations of client/registers/rules/ShopUnit.h.
    QString GetPmjbxx(const QString& unit);
    int SetPmjbxx(const QString& unit, const QString& record);
    int SetPmft(const QString& unit, const QString& status);

public slots:
    void Form_Load();
    void CmdAdd_Click();
    void CmdModify_Click();
    void cmdDel_Click();
    void FindPic_Click();
    void CmdPrint_Click();
    void CmdFile_Click();
    void PmxxQd_Click();
    void PmxxQd_DblClick();
    // The captions: a log record where the window keeps one, then the
    // button's handler, while the button is enabled.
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
    void TrimFields();
    // The unit name may serve as a record key; reports when it may not.
    bool CheckUnitName();
    enum class Upload { None, Done, Failed };
    // Uploads the file chosen through FindPic, when Zp still names it, as
    // the unit's photo; name receives the stored name.
    Upload UploadPhoto(const QString& unit, QString& name);
    // Writes the record over `before` (the unit as read) under the rule for
    // writes; reports a failure, or a write that could not be settled (kept
    // for the next click).
    // `change` names what the click typed (ChangeDigest), so that a later
    // click making the same change makes a kept one found not written.
    bool WriteUnit(const QString& unit, const QString& record, const std::optional<QString>& before,
                   const QString& change = QString());
    // What a modify typed: the boxes that hold text, with their tags.
    QString ChangeDigest() const;
    // The field boxes' texts, in ShopUnitFieldTags order.
    QStringList FieldTexts() const;
    // The boxes start from what they hold now, for `unit` (ShopUnitStart);
    // a save of them left unknown before is theirs no more.
    void StartFromBoxes(const QString& unit);
    // Settles the writes earlier clicks kept, in this window, another or
    // before a restart, as the window opens and before a click writes: a
    // unit found written is shown as stored, one whose deletion was not
    // made is listed again, and what was found is told in one box (a change
    // found written remembered, so that another change of that unit asks
    // first), except a write of `unit` found not made, which the click makes
    // itself (`redoes`). False when one is still unknown (told) or the
    // window went away: the click then writes nothing.
    bool SettleEarlierSaves(const std::function<bool(const UnconfirmedWrites::Entry&)>& redoes = {});
    // A change of the unit: any change of the same unit is a revision of
    // its row.
    static QString RevisionEqual(const QString& unit);
    void ReportSaveFailed();
    void ReportUploadFailed();

    ProtocolApi& m_api;
    LoginState& m_login;
    WindowBusyFlag m_busy{this};
    TwipsBox m_photoBox;
    // The file last chosen through FindPic: the only file ever uploaded.
    QString m_chosenPhoto;
    // What the field boxes started from: a change writes only the boxes
    // the clerk changed since.
    ShopUnitStart m_start;
    // The boxes as they stood at a save whose outcome was left unknown: they
    // become the start once that save is found standing.
    ShopUnitStart m_unsureStart;
    // Writes of earlier clicks whose outcome could not be settled.
    UnconfirmedWrites m_unconfirmed{ShopUnitScope()};

    QGroupBox* m_frame1 = nullptr;
    QGroupBox* m_frame2 = nullptr;
    QLineEdit* m_pm = nullptr;
    QLineEdit* m_lch = nullptr;
    QLineEdit* m_mj = nullptr;
    QLineEdit* m_dhhm = nullptr;
    QLineEdit* m_zp = nullptr;
    QLineEdit* m_wldk = nullptr;
    QLineEdit* m_sm = nullptr;
    QWidget* m_photoFrame = nullptr;
    QLabel* m_imgZp = nullptr;
    FlexGrid* m_pmxxQd = nullptr;
    ImageButton* m_findPic = nullptr;
    ImageButton* m_cmdAdd = nullptr;
    ImageButton* m_cmdDel = nullptr;
    ImageButton* m_cmdModify = nullptr;
    ImageButton* m_cmdFile = nullptr;
    ImageButton* m_cmdPrint = nullptr;
    CaptionLabel* m_lbAdd = nullptr;
    CaptionLabel* m_lbDel = nullptr;
    CaptionLabel* m_lbModify = nullptr;
    CaptionLabel* m_lbSave = nullptr;
    CaptionLabel* m_lbPrint = nullptr;
    QTimer* m_timer1 = nullptr;
};

}  // namespace hostra
