// The fee window "账号账务详细信息清单": everything booked to one folio, one
// tab and grid per charge kind with running totals, and above the tabs the
// folio's credit, money received, total charges and balance. The folio is
// chosen by typing its number, by a search of the register, from the list of
// open folios or with the folio picker; other windows open it on a folio by
// setting its folio field.
//
// One instance for the run (Instance()): the first use loads it hidden,
// closing it while shown only hides it, and a close is refused while a folio
// loads. The grids and totals always come from one FolioAccount: a folio
// asked for while another loads is loaded when that load ends, the newest
// request winning, so two folios never mix.
#pragma once

#include "client/common/rules/SettledWrite.h"
#include "client/common/ui/WindowBusy.h"
#include "client/folios/rules/ChargeLedger.h"
#include "client/folios/rules/FolioAccount.h"
#include "client/folios/rules/RoomServiceDetailList.h"
#include "shared/text/Money.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QTabWidget;
class QTimer;
class QToolButton;

namespace tavo {
class TreeStore;
}

namespace hostra {

class FolioClaims;

class FlexGrid;
class ImageButton;
class JzhxxFrm;
class Jzhfrm;
class ProtocolApi;

class FyxxFrm : public QWidget {
    Q_OBJECT
public:
    // The program's instance over Protocol(), the program's folio view and
    // its tree store; loaded hidden on first use.
    static FyxxFrm& Instance();
    static bool Loaded();

    // Runs the window load. The view and the store must outlive the window.
    FyxxFrm(ProtocolApi& api, JzhxxFrm& folioView, tavo::TreeStore& store, QWidget* parent = nullptr);
    ~FyxxFrm() override;

    // ---- fields above the tabs ----
    QComboBox* Jzh() const { return m_jzh; }
    // "失效" while the folio shown is not an open one, else "".
    const QString& JzhTag() const { return m_jzhTag; }
    ImageButton* FreshJzh() const { return m_freshJzh; }
    ImageButton* JzhCmd() const { return m_jzhCmd; }
    ImageButton* FreshCmd() const { return m_freshCmd; }
    QLineEdit* Krxm() const { return m_krxm; }
    QLineEdit* Fjh() const { return m_fjh; }
    // The RoomRecord of the room in Fjh.
    const QString& FjhTag() const { return m_fjhTag; }
    QLineEdit* Fjdh() const { return m_fjdh; }
    QLineEdit* Zhxye() const { return m_zhxye; }
    QLineEdit* Zssje() const { return m_zssje; }
    QLineEdit* Zhxfe() const { return m_zhxfe; }
    QLineEdit* Zhye() const { return m_zhye; }
    QLineEdit* Jbdw() const { return m_jbdw; }
    QLineEdit* Jsr() const { return m_jsr; }
    QTimer* Timer1() const { return m_timer1; }
    QTabWidget* SSTab1() const { return m_tabs; }

    // ---- the six grids, in tab order, and the controls by name ----
    FlexGrid* XyyjQd() const { return m_grids.at(0); }
    FlexGrid* FfxxQd() const { return m_grids.at(1); }
    FlexGrid* CyylQd() const { return m_grids.at(2); }
    FlexGrid* KdjfQd() const { return m_grids.at(3); }
    FlexGrid* DhjfQd() const { return m_grids.at(4); }
    FlexGrid* KffwQd() const { return m_grids.at(5); }
    FlexGrid* Grid(folios::ChargeKind kind) const;
    // Any control of the window by its name (buttons, panel fields).
    template <typename T>
    T* Control(const QString& name) const
    {
        return findChild<T*>(name);
    }

    // The folio shown, as loaded, and the copy of the room-service details.
    const folios::FolioAccount& Account() const { return m_account; }
    folios::RoomServiceDetailList& RoomServiceDetails() { return m_roomServiceDetails; }
    // The picker the folio field opens (created on first use).
    Jzhfrm& Picker();
    JzhxxFrm& FolioView() const { return m_folioView; }
    bool Busy() const { return m_busy; }

    // ---- operations other windows call ----
    // Fills the list with the folio numbers of the register (at most 10000);
    // its text stays.
    void LoadJzhList(QComboBox* list);
    // The change of Jzh: loads the folio its text (blanks removed at both
    // ends) names, when that is a folio number.
    void Jzh_Change();
    // Lists the folio's entries of the item into the grid (whose captions
    // stay) in key order with running totals; false when the item could not
    // be read.
    bool LoadJzhxx(const QString& folio, const QString& item, FlexGrid* grid, int amountCol, int totalCol,
                   int amountCol2, int totalCol2);
    // Loads the folio: the six grids, the default guest and room, the
    // totals and the posting state.
    void FreshFyxx(const QString& folio);

    // Posting and deleting on the five entry panels, and their list prints
    // on the first four, follow the flag; the telephone and room-service
    // prints and the deposit list print stay enabled.
    void SetPostingEnabled(bool enabled);
    // The totals from the folio's account, or the warning when its load
    // could not read everything.
    void TotalsStep();

public slots:
    void Form_Activate();
    void FreshJzh_Click();
    void FreshCmd_Click();
    void JzhCmd_Click();
    void Krxm_Enter();
    void Fjh_Change();

    // ---- the entry panels: posting, deleting and printing ----
    // Each posts or deletes only on the folio in Jzh while it is open and
    // the operator holds 签单记账 (both checked again right before the
    // write), under the operator logged in at that moment. 删除 acts on the
    // kind's newest entry (the highest 序号) and only while its row is
    // selected. After either, the grid and the totals come from the account.
    // A click that reaches a handler while another one runs does nothing.
    void YjAdd_Click();
    void YjDel_Click();
    // The receipt of the newest deposit entry, through the print preview.
    void YjPrint_Click();
    void YjQdPrint_Click();
    void FfAdd_Click();
    void FfDel_Click();
    void XfAdd_Click();
    void XfDel_Click();
    void WlAdd_Click();
    void WlDel_Click();
    void DhfAdd_Click();
    void DhfDel_Click();
    void KffwAdd_Click();
    void KffwDel_Click();
    // The tab's grid in the result window, titled "结账号：" & the folio &
    // "的" & the tab's caption & "清单".
    void FfPrint_Click();
    void XfPrint_Click();
    void WlPrint_Click();
    void DhfPrint_Click();
    void KffwPrint_Click();

    // ---- amount fields: typed arithmetic, read into money ----
    // The total fields Hjhf and Wlfhj follow their two parts; a part that
    // does not evaluate leaves its total empty.
    void Hfje_Change();
    void Fwfje_Change();
    void Wlfy_Change();
    void Wlfwf_Change();
    // Leaving the field shows its amount "0.00"; a text that does not
    // evaluate stays as typed.
    void Wlfy_LostFocus();
    void Wlfwf_LostFocus();
    void Xfje_LostFocus();

    // ---- room-service categories and details ----
    // Lists the chosen category's details.
    void Fwlb_Click();
    // Enter adds the typed detail to the list and to the category's stored
    // details; Esc takes it off the list only.
    void Fwmx_KeyPress(int key);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void BuildTabs();
    void Jzh_KeyPress(int key);
    void SearchFolios(const QString& text);
    void ShowAccount();
    void SetBusy(bool busy);
    void SetOperator();

    // The panels (FyxxFrmEntries.cpp).
    void ConnectPanels();
    // Runs a panel handler unless one runs already or a folio loads.
    void RunEntry(const std::function<void()>& body);
    void PanelEvent(QObject* watched, QEvent* event);
    QString FieldText(const QString& name) const;
    void SetFieldText(const QString& name, const QString& text);
    void Tell(const QString& text, const QString& title);
    bool FolioChecked(QString* folio);
    bool MissingField(const QList<QPair<const char*, const char16_t*>>& checks);
    bool AmountsRead(const QStringList& fields, QList<tavo::Money>* amounts);
    // The right and the folio open; with claims (a deposit or credit, a
    // deletion), checked under the folio's claim, taken there and held by
    // `claims` for the write. Tells the refusal.
    bool PostingAllowed(const QString& folio, const QString& failure, const QString& failureTitle,
                        FolioClaims* claims = nullptr);
    struct Posting;
    void PostEntry(const Posting& posting);
    struct Removal;
    void DeleteEntry(const Removal& removal);
    void ShowKind(folios::ChargeKind kind, const QString& selectKey);
    // The totals of the folio shown say whether a posting or deletion of it
    // this workstation made is still unsettled (its keeper holds it).
    void ShowUnsettled(const QString& folio);
    // Earlier unconfirmed saves a posting or deletion settled on its way:
    // each told, a posting found standing shown (a deletion found done taken
    // out) with that telling. False when the window went away meanwhile.
    bool ShowSettledEarlier(const QList<folios::SettledEarlier>& settled);
    // Before a posting: the folio's kept postings settled and told, nothing
    // posted while one of its kind is still unknown, and the question when
    // the entry is equal to one found standing (folios::MayPostAgain). False
    // when nothing is to be posted (or the window went away).
    bool MayPost(const Posting& posting);
    void ListPrint(folios::ChargeKind kind);
    void SumInto(const char* total, const char* first, const char* second);
    void TidyAmount(const char* field);

    ProtocolApi& m_api;
    JzhxxFrm& m_folioView;
    tavo::TreeStore& m_store;
    QPointer<Jzhfrm> m_picker;

    QComboBox* m_jzh = nullptr;
    QString m_jzhTag;
    ImageButton* m_freshJzh = nullptr;
    ImageButton* m_jzhCmd = nullptr;
    ImageButton* m_freshCmd = nullptr;
    ImageButton* m_fileSave = nullptr;
    ImageButton* m_printCmd = nullptr;
    QLineEdit* m_krxm = nullptr;
    QLineEdit* m_fjh = nullptr;
    QString m_fjhTag;
    QLineEdit* m_fjdh = nullptr;
    QLineEdit* m_zhxye = nullptr;
    QLineEdit* m_zssje = nullptr;
    QLineEdit* m_zhxfe = nullptr;
    QLineEdit* m_zhye = nullptr;
    QLineEdit* m_jbdw = nullptr;
    QLineEdit* m_jsr = nullptr;
    QTimer* m_timer1 = nullptr;
    QTabWidget* m_tabs = nullptr;
    QList<FlexGrid*> m_grids;
    // Each entry panel's text and list boxes, which keep their values for
    // the kind's next entry.
    QMap<folios::ChargeKind, QList<QWidget*>> m_entryBoxes;

    folios::FolioAccount m_account;
    bool m_accountLoaded = false;
    folios::RoomServiceDetailList m_roomServiceDetails;
    WindowBusyFlag m_busy{this};
    QString m_pendingFolio;
    // A panel handler is running: another click does nothing.
    bool m_entryBusy = false;
};

}  // namespace hostra
