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
// While an operation shows the wait pointer (MousePointer 11) the window
// refuses to close.
#pragma once

#include <QString>
#include <QWidget>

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

    // The lists' tags: the selection text of the operator's last click in
    // the list, emptied when an extension is shown.
    QString SfQdTag() const { return m_sfQdTag; }
    QString MfQdTag() const { return m_mfQdTag; }

    // 0 the default pointer, kWaitPointer while an operation runs.
    int MousePointer() const { return m_mousePointer; }
    void SetMousePointer(int pointer);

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

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPageLjjf(QWidget* page);
    void BuildPageUsers(QWidget* page);
    void BuildPageFees(QWidget* page);
    void BuildPageQuery(QWidget* page);
    void BuildPageParameters(QWidget* page);
    void SetUpGrids();
    void FillOwnerLists();
    void SetListsQuietly(const QString& charges, const QString& exemptions);
    // Saves a row of UserList, asking SaveGridRow twice; the message on failure.
    bool SaveUserRow(int row, const QString& number);
    void Message(const QString& text, const QString& title);
    // Saves one marked rate grid into its item; false when the save failed.
    bool SaveRateGrid(FlexGrid& grid, const QString& item, const QString& logContent, const QString& failure);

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

    QString m_sfQdTag;
    QString m_mfQdTag;
    bool m_settingLists = false;
    int m_mousePointer = 0;
};

}  // namespace hostra
