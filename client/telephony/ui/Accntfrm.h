// The call-accounting window: six pages (立即计费, 分机管理, 费率设定, 话单查询,
// 统计报表, 参数设定) over the call-accounting databases in the folder TeldbLj.
//
// Loading resets the settings block (AccntConfig.h) to its defaults, reads
// Accnt.Cfg into it and lists its setting lines in configList, lays out the
// six grids, loads the extension register into UserList and the rate tables
// into FeePara and FeeList, and starts the clock (TimerTsk, status panel 4)
// and Timer1, the 5-second tick the pricing cycle runs on.
//
// The extension register (分机管理) adds, modifies, deletes, searches and
// exports extensions one record at a time; it writes no operation-log
// record. The rate page (费率设定) edits the two rate tables in their grids
// key by key; a grid changed by the operator carries the tag "已修改" until
// it is saved, and closing the window with such a grid asks first. The parameter page changes settings for the rest of the window's
// life; nothing is written back to Accnt.Cfg.
//
// The pricing page (立即计费) prices the collector's call records of the day in
// BillDate on Timer1's tick (CallPricing.h) and lists them in LjjfQd. The
// query page (话单查询) lists call records of a range of days in CxQd with a
// total row; CmdStop ends a running query between two records.
//
// While an operation runs (loading, a pricing pass, saving the rate tables, a
// query) the window is busy: MousePointer is 11, the wait cursor shows, and
// a close asked meanwhile is held and made once the operation has ended.
#pragma once

#include "client/common/ui/WindowBusy.h"
#include "client/telephony/rules/CallPricing.h"

#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QStatusBar;
class QTabWidget;
class QTimer;

namespace hostra {

class Beeper;
class ClockService;
class FlexGrid;
class ImageButton;
class ProtocolApi;
struct AccntConfig;

class Accntfrm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWaitPointer = 11;

    // Works through the given procedures, clock and settings block (the
    // program passes Protocol(), Clock() and AccntSettings()); all must
    // outlive the window. Loads at once (Form_Load), showing itself.
    Accntfrm(ProtocolApi& api, const ClockService& clock, AccntConfig& config, QWidget* owner = nullptr);
    explicit Accntfrm(QWidget* owner = nullptr);

    QTabWidget* AccntTab() const { return m_accntTab; }
    QLineEdit* TeldbLj() const { return m_teldbLj; }
    FlexGrid* UserList() const { return m_userList; }
    FlexGrid* FeePara() const { return m_feePara; }
    FlexGrid* FeeList() const { return m_feeList; }
    FlexGrid* BbQd() const { return m_bbQd; }
    FlexGrid* LjjfQd() const { return m_ljjfQd; }
    FlexGrid* CxQd() const { return m_cxQd; }
    QComboBox* Syz() const { return m_syz; }
    QComboBox* Syr() const { return m_syr; }
    QComboBox* Hcqx() const { return m_hcqx; }
    QLineEdit* Fjhm() const { return m_fjhm; }
    QLineEdit* Jbyz() const { return m_money[0]; }
    QLineEdit* Qtyz() const { return m_money[1]; }
    QLineEdit* Sfqj() const { return m_money[2]; }
    QLineEdit* Sfbt() const { return m_money[3]; }
    QLineEdit* Qtfy() const { return m_money[4]; }
    QLineEdit* Fjnm() const { return m_fjnm; }
    QLineEdit* Yjcz() const { return m_money[5]; }
    QLineEdit* Yjye() const { return m_money[6]; }
    QLineEdit* Yjxx() const { return m_money[7]; }
    QListWidget* SfQd() const { return m_sfQd; }
    QListWidget* MfQd() const { return m_mfQd; }
    QListWidget* XslbQd() const { return m_xslbQd; }
    QListWidget* Cxlb() const { return m_cxlb; }
    QDateEdit* BillDate() const { return m_billDate; }
    QDateTimeEdit* CxStDate() const { return m_cxStDate; }
    QDateTimeEdit* CxEndDate() const { return m_cxEndDate; }
    QTimer* Timer1() const { return m_timer1; }
    QTimer* TimerTsk() const { return m_timerTsk; }
    QStatusBar* StatusBar1() const { return m_statusBar1; }
    // Panel n (1 to 4) of the status bar.
    QLabel* StatusPanel(int n) const;
    ImageButton* JfxsCmd() const { return m_jfxsCmd; }
    QGroupBox* LjjfPar() const { return m_ljjfPar; }
    QGroupBox* ConfigFrm() const { return m_configFrm; }
    QListWidget* configList() const { return m_configList; }
    QLineEdit* ConfigItem() const { return m_configItem; }
    ImageButton* AddItem() const { return m_addItem; }
    ImageButton* DelItem() const { return m_delItem; }
    ImageButton* ModItem() const { return m_modItem; }
    ImageButton* SavItem() const { return m_savItem; }
    ImageButton* UsrAdd() const { return m_usrAdd; }
    ImageButton* UsrDel() const { return m_usrDel; }
    ImageButton* UsrSearch() const { return m_usrSearch; }
    ImageButton* UsrPrint() const { return m_usrPrint; }
    ImageButton* FeeAdd() const { return m_feeAdd; }
    ImageButton* FeeDel() const { return m_feeDel; }
    ImageButton* FeeModify() const { return m_feeModify; }
    ImageButton* FeePrint() const { return m_feePrint; }
    // The pricing page's check boxes and display filter.
    QCheckBox* BeepOff() const { return m_beepOff; }
    QComboBox* XsFjh() const { return m_xsFjh; }
    QComboBox* XsSyz() const { return m_xsSyz; }
    QComboBox* XsSyr() const { return m_xsSyr; }
    QLineEdit* XsHm() const { return m_xsHm; }
    QLineEdit* XsZx() const { return m_xsZx; }
    QLineEdit* XsZd() const { return m_xsZd; }
    QCheckBox* BlackDisp() const { return m_blackDisp; }
    QCheckBox* XslbXz() const { return m_xslbXz; }
    // The query page.
    ImageButton* CmdSearch() const { return m_cmdSearch; }
    ImageButton* CmdStop() const { return m_cmdStop; }
    ImageButton* CxCmd1() const { return m_cxCmd1; }
    ImageButton* CxTjCmd() const { return m_cxTjCmd; }
    QGroupBox* CxPar() const { return m_cxPar; }
    QComboBox* Cxfjh() const { return m_cxfjh; }
    QComboBox* CxSyz() const { return m_cxSyz; }
    QComboBox* CxSyr() const { return m_cxSyr; }
    QComboBox* Cxhm() const { return m_cxhm; }
    QLineEdit* Cxzxhf() const { return m_cxzxhf; }
    QLineEdit* Cxzdhf() const { return m_cxzdhf; }
    QLineEdit* Cxzxsc() const { return m_cxzxsc; }
    QLineEdit* Cxzdsc() const { return m_cxzdsc; }
    QLabel* LstLb() const { return m_lstLb; }
    // The report page: its grid can be sorted; nothing fills it.
    ImageButton* MakeBb() const { return m_makeBb; }
    ImageButton* BbStop() const { return m_bbStop; }
    QComboBox* BbZl() const { return m_bbZl; }

    // BillDate's Tag: the file time of the day database at the start of the
    // last pass; empty when the next tick must run a pass.
    QString BillDateTag() const { return m_billDateTag; }
    // The records of the day databases that could not be priced with the
    // tables as they stand; emptied by a load and by saving the rate tables.
    int UnpriceableCount() const { return m_unpriceable.size(); }
    // The beep of a priced call; nullptr restores the system's beep. Not owned.
    void SetBeeper(Beeper* beeper);

    // The lists' tags: the selection text of the operator's last click in
    // the list, emptied when an extension is shown.
    QString SfQdTag() const { return m_sfQdTag; }
    QString MfQdTag() const { return m_mfQdTag; }

    // 0 the default pointer, kWaitPointer while an operation runs.
    int MousePointer() const { return m_mousePointer; }
    void SetMousePointer(int pointer);
    bool Busy() const { return m_mousePointer != 0; }

    // The databases the window works on: the folder TeldbLj followed by
    // STATIONFILE or FEEFILE.
    QString ExtensionDb() const;
    QString RateDb() const;

    // Shows a data row of UserList in the extension fields.
    void SetFjxx(int row);

public slots:
    void Form_Load();
    void TimerTsk_Timer();
    void JfxsCmd_Click();
    void SfQd_Click();
    void MfQd_Click();
    // The parameter page.
    void configList_GotFocus();
    void configList_DblClick() { moditem_click(); }
    void moditem_click();
    void delitem_click();
    void insitem_click();
    // The extension register.
    void UserList_Click();
    void UserList_DblClick();
    void Fjhm_LostFocus();
    void UsrAdd_Click();
    void UsrDel_Click();
    void UsrSearch_Click();
    void UsrPrint_Click();
    // The rate tables.
    void FeeList_KeyPress(int key);
    void FeeList_LeaveCell();
    void FeePara_KeyPress(int key);
    void FeePara_LeaveCell();
    // Entering a cell, a change of row or column and the focus: column 2.
    void FeePara_EnterCell();
    void FeeDel_Click();
    void FeeModify_Click();
    void FeePrint_Click();
    // The pricing cycle.
    void Timer1_Timer();
    void BillDate_Change();
    // The call queries and the small handlers of the query and report pages.
    void CmdSearch_Click();
    void CxTjCmd_Click();
    void CmdStop_Click();
    void CxCmd1_Click();
    void CxQd_Click();
    void BbQd_Click();
    void BbStop_Click();
    void CxSyz_GotFocus();
    void XsSyz_GotFocus();
    // key: the character code; Enter (13) and line feed (10) act.
    void CxSyz_KeyPress(int key);
    void XsSyz_KeyPress(int key);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPageLjjf(QWidget* page);
    void BuildPageUsers(QWidget* page);
    void BuildPageFees(QWidget* page);
    void BuildPageQuery(QWidget* page);
    void BuildPageReport(QWidget* page);
    void BuildPageParameters(QWidget* page);
    void SetUpGrids();
    void FillOwnerLists();
    void SetListsQuietly(const QString& charges, const QString& exemptions);
    // Saves a row of UserList, asking SaveGridRow twice; the message on failure.
    bool SaveUserRow(int row, const QString& number);
    void Message(const QString& text, const QString& title);
    // Tells that the tables named in m_unreadTables could not be read.
    void TablesUnread();
    // Saves one marked rate grid into its item; false when the save failed.
    bool SaveRateGrid(FlexGrid& grid, const QString& item, const QString& logContent, const QString& failure);
    // One pricing pass over the day database, begun at the file time stamp;
    // false when the window went meanwhile. end: how the pass ended.
    bool PricingPass(const QString& database, const QString& stamp, PricingPassResult::End& end);
    // A call priced: listed when the display filter shows it, and the beep.
    void ShowPricedCall(const QString& record);
    // As the window opens: the priced calls an earlier pass could not
    // settle (in this window, another, or before a restart) are read; those
    // found written are listed and told in one box, those not written are
    // priced again by the next pass.
    void SettleKeptPricing();
    // As the window opens: a rate table whose save was left unconfirmed
    // (here, in another copy or before a restart) is read; found stored, it
    // is told in one box and logged as its save would have been; found not
    // stored, it is told so, and the table shows what stands.
    void SettleKeptRateTables();
    // The owners of the extension editor into an empty owner combo; the users
    // and extensions of the typed owner into the companions.
    void WatchOwnerCombo(QComboBox* owners);
    void FillOwnerCombo(QComboBox* owners);
    void FillOwnerCompanions(QComboBox* owners, QComboBox* extensions, QComboBox* users);
    // Appends a call record as a row of CxQd.
    void AppendCallRow(const QString& record);
    // The number of call rows in CxQd (without the caption and total rows).
    int CallRowCount() const;
    // The total row, the count and the widths after a search.
    void FinishCallQuery(int count);
    // Closing of both searches: not busy, CmdStop off, the log record.
    void CloseCallQuery(const QString& content, int count);
    // Tells the days a search could not read ("" when none).
    void TellUnreadCalls(const QStringList& days);
    // Tells that a day held more calls than a search lists (none: nothing).
    void TellCutCalls(const QStringList& days);

    // The tables whose load got no answer: while any is, nothing is priced
    // and no table is saved.
    QStringList m_unreadTables;
    ProtocolApi& m_api;
    const ClockService& m_clock;
    AccntConfig& m_config;

    QTabWidget* m_accntTab;
    QLineEdit* m_teldbLj;
    FlexGrid* m_userList;
    FlexGrid* m_feePara;
    FlexGrid* m_feeList;
    FlexGrid* m_bbQd;
    FlexGrid* m_ljjfQd;
    FlexGrid* m_cxQd;
    QComboBox* m_syz;
    QComboBox* m_syr;
    QComboBox* m_hcqx;
    QLineEdit* m_fjhm;
    QLineEdit* m_fjnm;
    QLineEdit* m_money[8];  // Jbyz Qtyz Sfqj Sfbt Qtfy Yjcz Yjye Yjxx
    QLineEdit* m_yjzj;
    ImageButton* m_yjzjCmd;
    QListWidget* m_sfQd;
    QListWidget* m_mfQd;
    QListWidget* m_xslbQd;
    QListWidget* m_cxlb;
    QDateEdit* m_billDate;
    QDateTimeEdit* m_cxStDate;
    QDateTimeEdit* m_cxEndDate;
    QTimer* m_timer1;
    QTimer* m_timerTsk;
    QStatusBar* m_statusBar1;
    QLabel* m_panels[4];
    ImageButton* m_jfxsCmd;
    QGroupBox* m_ljjfPar;
    QGroupBox* m_configFrm;
    QListWidget* m_configList;
    QLineEdit* m_configItem;
    ImageButton* m_addItem;
    ImageButton* m_delItem;
    ImageButton* m_modItem;
    ImageButton* m_savItem;
    ImageButton* m_usrAdd;
    ImageButton* m_usrDel;
    ImageButton* m_usrSearch;
    ImageButton* m_usrPrint;
    ImageButton* m_feeAdd;
    ImageButton* m_feeDel;
    ImageButton* m_feeModify;
    ImageButton* m_feePrint;

    QCheckBox* m_beepOff;
    QComboBox* m_xsFjh;
    QComboBox* m_xsSyz = nullptr;
    QComboBox* m_xsSyr;
    QLineEdit* m_xsHm;
    QLineEdit* m_xsZx;
    QLineEdit* m_xsZd;
    QCheckBox* m_blackDisp;
    QCheckBox* m_xslbXz;
    ImageButton* m_cmdSearch;
    ImageButton* m_cmdStop;
    ImageButton* m_cxCmd1;
    ImageButton* m_cxTjCmd;
    QGroupBox* m_cxPar;
    QComboBox* m_cxfjh;
    QComboBox* m_cxSyz = nullptr;
    QComboBox* m_cxSyr;
    QComboBox* m_cxhm;
    QLineEdit* m_cxzxhf;
    QLineEdit* m_cxzdhf;
    QLineEdit* m_cxzxsc;
    QLineEdit* m_cxzdsc;
    QLabel* m_lstLb;
    ImageButton* m_makeBb;
    ImageButton* m_bbStop;
    QComboBox* m_bbZl;

    QString m_billDateTag;
    UnpriceableCalls m_unpriceable;
    // Priced calls whose write could not be settled, read first by the next
    // pass.
    UnconfirmedWrites m_unconfirmedPricing{CallPricingScope()};
    // Rate tables whose whole-table write could not be settled.
    UnconfirmedWrites m_unconfirmedRates{RateTablesScope()};
    Beeper* m_beeper = nullptr;
    QString m_sfQdTag;
    QString m_mfQdTag;
    bool m_settingLists = false;
    int m_mousePointer = 0;
    WindowBusyFlag m_busyState{this};  // set while the pointer is not the default
};

}  // namespace hostra
