// The check-out window "客人结账退房": a folio's rooms, and in rooms billed
// guest by guest its beds, in the grid Jzdxqd, every row ticked for check-out;
// the fee band of the time of day (Sd), the room fee of the day of departure
// computed on request (DjCmd) or typed into the fee column, and the totals
// of what the folio owes, refreshed every 500 ms.
//
// The folio's charges and receipts come from a FolioAccount the window loads
// with the folio; while that load or the room listing could not read
// everything the window shows so in place of the amount due and the folio
// must not be settled. While it loads, computes or settles the window is
// busy: its buttons do nothing and it refuses to close.
#pragma once

#include "client/common/ui/WindowBusy.h"
#include "client/folios/rules/CheckoutCommit.h"
#include "client/folios/rules/CheckoutConfirm.h"
#include "client/folios/rules/CheckoutListing.h"
#include "client/folios/rules/ChargeLedger.h"
#include "client/folios/rules/FolioAccount.h"
#include "client/folios/rules/RoomFeeRules.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTimer;

namespace tavo {
class TreeStore;
}

namespace hostra {

// The open folios could not be listed: the box offers none, which is not a
// house without open folios.
inline const QString kFolioListUnread = QStringLiteral("结账号清单读取失败，请重新打开！");

class FlexGrid;
class ImageButton;
class LoginState;
class ProtocolApi;

class JztfFrm : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("客人结账退房");
    // Shown in place of the amount due while the folio's charges are not
    // all read.
    static inline const QString kIncompleteDue = folios::kIncompleteDueMessage;

    // Works through the given procedures, login state and store of the folio
    // picker; all must outlive the window.
    JztfFrm(ProtocolApi& api, LoginState& login, tavo::TreeStore& store, QWidget* owner = nullptr);
    // The program's: Protocol(), CurrentLogin() and the folio tree store.
    explicit JztfFrm(QWidget* owner = nullptr);
    ~JztfFrm() override;

    QComboBox* Jzh() const { return m_jzh; }
    FlexGrid* Jzdxqd() const { return m_jzdxqd; }
    QLineEdit* Krxm() const { return m_krxm; }
    QLineEdit* Yxnum() const { return m_yxnum; }
    QLineEdit* Jzff() const { return m_jzff; }
    QLineEdit* Zhxfe() const { return m_zhxfe; }
    QLineEdit* Zssje() const { return m_zssje; }
    QLineEdit* Zysje() const { return m_zysje; }
    QRadioButton* Sd(int index) const { return m_sd.value(index); }
    QComboBox* Yhft() const { return m_yhft; }
    QLineEdit* Jsr() const { return m_jsr; }
    QLineEdit* Jbdw() const { return m_jbdw; }
    QLabel* Pic() const { return m_pic; }
    ImageButton* DjCmd() const { return m_djCmd; }
    ImageButton* QrCmd() const { return m_qrCmd; }
    ImageButton* FyCmd() const { return m_fyCmd; }
    ImageButton* JgbCmd() const { return m_jgbCmd; }
    QTimer* Timer1() const { return m_timer1; }
    bool Busy() const { return m_busy; }

    // The folio the grid lists ("" before the first load).
    const QString& Folio() const { return m_folio; }
    // The account loaded with it.
    const folios::FolioAccount& Account() const { return m_account; }
    // Every room and bed of the folio was read.
    bool ListingComplete() const { return m_listingComplete; }
    folios::FeeBand Band() const;
    void SetBand(folios::FeeBand band);
    // The data rows of the grid, in its column order.
    QList<QStringList> GridRows() const;

    // The change of Jzh: a folio number loads the folio and sets the band.
    void Jzh_Change();
    // Lists the folio's rooms and beds, ticked, and loads its account.
    void LoadCheckoutFolio(const QString& folio);
    // Proposes the band for the time of day and the last ticked row.
    void ComputeTimeBand();
    // Computes the fee of every ticked row in the selected band.
    void DjCmd_Click();
    void FyCmd_Click();
    void JgbCmd_Click();
    // Posts the row's fee to the folio listed, handled by the operator
    // logged in now; a row outside the data rows posts nothing.
    folios::PostingResult SaveRoomFeeLine(int row);
    // Settles the ticked rows under the folio's claim (CheckoutConfirm): all
    // of them with the payment taken in the payment dialog, some of them
    // (when the operator agrees) without. A settlement stopped by a failed
    // write is resumed by the next click. Rows listed anew (guests moved or
    // entered meanwhile) replace the grid's, a new row's fee computed in
    // the band chosen; a settled folio shows its account as it stands; a
    // claim another desk took over shows the folio as it stands.
    void QrCmd_Click();
    // The totals of the ticked rows and what the folio owes.
    void Timer1_Timer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    // Tells what the listing of kept closings found (ListClosing), in one
    // box, and "保存未确认" for one still kept. False when the window went
    // away meanwhile.
    bool TellClosingsListed(const QList<folios::CheckoutConfirm::ClosingListed>& listed);
    void SetBusy(bool busy);
    // Whether the statuses after use are read, read again when the loading
    // could not; false (the operator told) when they still cannot be.
    bool AfterUseStatusesRead();
    void SetOperator();
    // False when the register's list could not be read.
    bool LoadJzhList();
    void Jzh_KeyPress(int key);
    void SearchFolios(const QString& text);
    void ShowRows(const QList<QStringList>& rows);
    // The folio as it stands, told nothing: its rows ticked (a folio out of
    // the register leaves one empty row and the folio list) and its account.
    void ShowFolioAsItStands(const QString& folio);
    // The room fee of a row in the band chosen, as DjCmd computes it;
    // std::nullopt when it cannot be (an hourly room's prices unread).
    std::optional<QString> RowFee(const QStringList& row);
    // The row's guest was released already ("已退房"): never ticked off,
    // never given a fee.
    bool RowReleased(int row) const;
    void SetTick(int row, bool ticked);
    void FitColumns();
    void KeepFeeColumn();
    void LeaveFeeCell();
    void Jzdxqd_KeyPress(int code);
    void Jzdxqd_DblClick();
    void Jzdxqd_Click();

    ProtocolApi& m_api;
    LoginState& m_login;
    tavo::TreeStore& m_store;

    QComboBox* m_jzh = nullptr;
    FlexGrid* m_jzdxqd = nullptr;
    QLineEdit* m_krxm = nullptr;
    QLineEdit* m_yxnum = nullptr;
    QLineEdit* m_jzff = nullptr;
    QLineEdit* m_zhxfe = nullptr;
    QLineEdit* m_zssje = nullptr;
    QLineEdit* m_zysje = nullptr;
    QList<QRadioButton*> m_sd;
    QComboBox* m_yhft = nullptr;
    QLineEdit* m_jsr = nullptr;
    QLineEdit* m_jbdw = nullptr;
    QLabel* m_pic = nullptr;
    ImageButton* m_djCmd = nullptr;
    ImageButton* m_qrCmd = nullptr;
    ImageButton* m_fyCmd = nullptr;
    ImageButton* m_jgbCmd = nullptr;
    QTimer* m_timer1 = nullptr;

    WindowBusyFlag m_busy{this};
    QString m_pendingFolio;
    QString m_folio;
    bool m_listingComplete = false;
    bool m_afterUseRead = false;
    folios::FolioAccount m_account;
    bool m_accountLoaded = false;
    // What the settlements stopped by a failed write had written, by folio.
    QHash<QString, folios::CheckoutProgress> m_progress;
};

}  // namespace hostra
