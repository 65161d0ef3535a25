// The guest registration form "住客信息": one guest of one room at a time,
// edited in the registration buffer its driver (the check-in desk or the room
// change) hands it. The form keeps one buffer per driver, so neither driver
// sees the other's registration; while it is shown for one driver the other
// is refused. Closing it while shown only hides it.
#pragma once

#include "client/common/ui/WindowBusy.h"
#include "client/frontdesk/rules/GuestBlock.h"
#include "client/frontdesk/rules/RegistrationBuffer.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <map>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace hostra {

class ImageButton;
class ProtocolApi;

// What a driver lets the operator do: the check-in of one room or of
// several (room navigation and quick registration), or the room change
// (stay data only).
// A stored photo name reduced to a bare name in the run's picture folder,
// where the form keeps the photos it takes.
QString LocalPhotoPath(const QString& stored);

enum class RegistrationMode { CheckInOneRoom, CheckInRooms, RoomChange };

class RzdjFrm : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("住客信息");
    static inline const QString kBusyText = QStringLiteral("住客信息窗口正在另一项操作中使用，请先完成！");
    static inline const QString kBusyTitle = QStringLiteral("请稍候");
    static inline const QString kOwnerUnread = QStringLiteral("结账号信息读取失败");
    // The statuses a registration may give could not be read: no status is
    // taken for the guest (never 包房 for an unread list).
    static inline const QString kStatusesUnread =
        QStringLiteral("入住房态读取失败，房态没有列出，请关闭后重新登记！");

    // The program's form, loaded on first use.
    static RzdjFrm& Instance(ProtocolApi* api = nullptr);
    static bool Loaded();

    explicit RzdjFrm(ProtocolApi& api, QWidget* parent = nullptr);
    ~RzdjFrm() override;

    // The driving API.
    // Opens the driver's registration on the buffer: fills the status list,
    // sets the arrival to now, refills the open folios (dropping a carried
    // folio that is no longer open), sets the buttons and panels of the mode,
    // shows the first guest and shows the form modeless (not parented to the
    // driver's window: the form and its buffers outlive every driver). False
    // (told "请稍候") while the form is shown for the other driver.
    bool OpenRegistration(RegistrationOwner owner, const QString& buffer, RegistrationMode mode,
                          QWidget* ownerWindow);
    // The driver's buffer text ("" when none).
    QString Registration(RegistrationOwner owner) const;
    // Replaces the driver's buffer (pruning, cleaning); the form shown for
    // that driver keeps its position. An empty buffer forgets the numbers
    // made for it.
    void SetRegistration(RegistrationOwner owner, const QString& buffer);
    void ClearRegistration(RegistrationOwner owner);
    // The numbers the form made for new folios that the driver's buffer
    // still holds: the commit claims them, never joining a folio another
    // desk made under one of them.
    QSet<QString> MadeFolios(RegistrationOwner owner) const;
    // The commit took other numbers for these (another desk held them): the
    // folio box shows the number taken.
    void FoliosRenumbered(RegistrationOwner owner, const QList<QPair<QString, QString>>& renumbered);
    // The new folios the driver's commits made (claimed) that its buffer
    // still holds: they stand for this registration, and its later rooms
    // enter them as they stand, from a desk opened again too.
    QSet<QString> ClaimedFolios(RegistrationOwner owner) const;
    void FoliosClaimed(RegistrationOwner owner, const QSet<QString>& claimed);
    // The driver the form was last opened for.
    RegistrationOwner ShownFor() const { return m_owner; }
    GuestPosition Position() const { return m_pos; }

    // Shows the guest at the position of the current buffer; nothing when
    // there is none.
    void SetForm(int room, int guest);
    // Stores the fields on screen into the guest at the position.
    void UpdateRec();
    // The driver's confirm takes the guest shown into its buffer when he is
    // complete, as moving on to the next guest would: the clerk sees him
    // typed. Only while the form is shown for that driver, opened by that
    // window, and shows a guest of its buffer; true when he was taken. An
    // incomplete guest is left on screen for the commit's checks to tell.
    bool TakeShownGuest(RegistrationOwner owner, const QWidget* driverWindow);
    // The check of the fields on screen; trims them and fills the residence,
    // age and sex from a resident number.
    GuestCheckMask testFormKrJbxxFail();
    // The copy the paste uses.
    const QString& copiedGuestText() const { return m_copied; }

    // Controls, by panel.
    QGroupBox* Grxx = nullptr;
    QLineEdit* Krxm = nullptr;
    QComboBox* Krxb = nullptr;
    QLineEdit* Krnl = nullptr;
    QComboBox* Zjzl = nullptr;
    QLineEdit* Zjhm = nullptr;
    QLineEdit* Hmws = nullptr;
    QLineEdit* Hkszd = nullptr;
    QComboBox* Jzh = nullptr;
    QCheckBox* Ffkr = nullptr;
    // Whose folio Jzh holds, in the check-in's mode: its paying guest and
    // room from the register (or from this registration's other guests).
    QLineEdit* JzhOwner = nullptr;

    QGroupBox* Lxxx = nullptr;
    QLineEdit* Gzdw = nullptr;
    QComboBox* Gzzw = nullptr;
    QComboBox* Zhcl = nullptr;
    QComboBox* Whcq = nullptr;
    QComboBox* Tlsy = nullptr;
    QComboBox* Jddw = nullptr;

    QGroupBox* Rzxx = nullptr;
    QLineEdit* Fh = nullptr;
    QLineEdit* Krh = nullptr;
    QLineEdit* Cwh = nullptr;
    QComboBox* Ft = nullptr;
    QCheckBox* Skhz = nullptr;
    QLineEdit* Kflx = nullptr;
    QComboBox* Fjzl = nullptr;
    QComboBox* Qrfj = nullptr;
    QComboBox* Tssm = nullptr;
    QDateEdit* Rzrq = nullptr;
    QLineEdit* Rzsj = nullptr;
    QDateEdit* Yjld = nullptr;

    QGroupBox* RxzpFrm = nullptr;
    QLabel* imgKr = nullptr;
    QLineEdit* Rxzp = nullptr;
    ImageButton* Rxpz = nullptr;
    QGroupBox* Zjzpfrm = nullptr;
    QLabel* imgZj = nullptr;
    QLineEdit* Zjzp = nullptr;
    ImageButton* Zjpz = nullptr;

    QLineEdit* Jd = nullptr;
    ImageButton* LastR = nullptr;
    ImageButton* NextR = nullptr;
    ImageButton* LastC = nullptr;
    ImageButton* NextC = nullptr;
    ImageButton* KsCmd = nullptr;
    ImageButton* PasteKr = nullptr;
    ImageButton* CopyKr = nullptr;
    ImageButton* ExitCmd = nullptr;
    QLabel* Rptr = nullptr;

public slots:
    void LastC_Click();
    void NextC_Click();
    void LastR_Click();
    void NextR_Click();
    void ExitCmd_Click();
    void Kflx_Change();
    void Fjzl_Change();
    void Qrfj_LostFocus();
    void Ft_Change();
    void Skhz_Click();
    void Ffkr_Click();
    void Krnl_LostFocus();
    void Rzsj_LostFocus();
    void Zjhm_Enter();
    void Zjpz_Click();
    void Rxpz_Click();
    void PasteKr_Click();
    void CopyKr_Click();
    void KsCmd_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void Form_Load();
    void setArrivalNow();
    void refreshFolios();
    RegistrationBuffer& buffer();
    GuestValues screenValues() const;
    // A number for a new folio, noted as made here.
    QString newFolio();
    void showPhoto(QLabel* image, const QString& storedName);
    bool takePhoto(const QString& name, QLineEdit* nameBox, QLabel* image);
    void setCombo(QComboBox* box, const QString& text);
    // Shows whose folio Jzh holds; a folio shown already is read again only
    // when `fresh`.
    void showFolioOwner(bool fresh);

    ProtocolApi& m_api;
    std::map<RegistrationOwner, RegistrationBuffer> m_buffers;
    std::map<RegistrationOwner, QSet<QString>> m_made;
    std::map<RegistrationOwner, QSet<QString>> m_claimed;
    RegistrationOwner m_owner = RegistrationOwner::CheckIn;
    // The window that opened the form last (its driver's confirm may take
    // the guest shown).
    QPointer<const QWidget> m_driverWindow;
    GuestPosition m_pos;
    RegistrationMode m_mode = RegistrationMode::CheckInOneRoom;
    bool m_showingGuest = false;  // the fields are being filled
    QString m_ownerOf;            // the folio JzhOwner tells of
    QString m_copied;
    WindowBusyFlag m_busy{this};
    // Whether the Ft list's last read was answered (the default 包房 stands
    // only for a list that was read), and whether the price table of the
    // room type shown could not be read (no price is then taken).
    bool m_statusesRead = true;
    bool m_pricesUnread = false;
};

}  // namespace hostra
