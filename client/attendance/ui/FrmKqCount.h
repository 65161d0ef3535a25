// The monthly attendance report "考勤统计": a date range and a condition list
// at the top, and four tabs reading the month databases: the clock-in, the
// clock-out and the absence records of the range, and the report "定期报表"
// (seven figures per employee). Every list can be handed to the common
// result window for printing; the file button writes the shown tab's list
// as a text file.
//
// A run holds the window busy (the wait cursor): a close is held until it
// ends, CmdHome and every control on the tabs are disabled, except AbortCmd,
// which stays usable together with the tab bar, so a run can be stopped
// whichever tab started it. Every run empties the condition list after reading it.
#pragma once

#include "client/common/ui/WindowBusy.h"

#include <QSet>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTabWidget;

namespace hostra {

class FlexGrid;
struct MonthListKind;
class ProtocolApi;

class FrmKqCount : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("考勤统计");
    static inline const QString kSearchingText = QStringLiteral("系统正在检索数据库，请稍候......");
    // Told in place of the count when a month's search found more records
    // than a list keeps: the list shows the first of them only.
    static inline const QString kListCutMessage = QStringLiteral("只列出前32000条记录，请缩小查询条件");

    explicit FrmKqCount(QWidget* owner = nullptr);
    explicit FrmKqCount(ProtocolApi& api, QWidget* owner = nullptr);

    QDateEdit* SsDate() const { return m_ssDate; }
    QDateEdit* eDate() const { return m_eDate; }
    QComboBox* ComGx() const { return m_comGx; }
    QComboBox* ComDx() const { return m_comDx; }
    QComboBox* ComTj() const { return m_comTj; }
    QComboBox* ComMbz() const { return m_comMbz; }
    QComboBox* ComBm() const { return m_comBm; }
    FlexGrid* MSFQtj() const { return m_msfQtj; }
    QPushButton* CmdAddTj() const { return m_cmdAddTj; }
    QPushButton* CmdClear() const { return m_cmdClear; }
    QPushButton* CmdHome() const { return m_cmdHome; }
    QTabWidget* SSTab1() const { return m_ssTab1; }
    FlexGrid* MSFShb() const { return m_msfShb; }
    FlexGrid* MSFXb() const { return m_msfXb; }
    FlexGrid* MSFQq() const { return m_msfQq; }
    FlexGrid* MSFDQcount() const { return m_msfDQcount; }
    QPushButton* CmdShcount() const { return m_cmdShcount; }
    QPushButton* CmdXbcount() const { return m_cmdXbcount; }
    QPushButton* CmdQqcount() const { return m_cmdQqcount; }
    QPushButton* CmdBbCount() const { return m_cmdBbCount; }
    QPushButton* CmdPrintSh() const { return m_cmdPrintSh; }
    QPushButton* CmdPrintXb() const { return m_cmdPrintXb; }
    QPushButton* CmdPrintQ() const { return m_cmdPrintQ; }
    QPushButton* CmdPrinBb() const { return m_cmdPrinBb; }
    QPushButton* FileSave() const { return m_fileSave; }
    QPushButton* AbortCmd() const { return m_abortCmd; }
    QLabel* LabN() const { return m_labN; }
    QLabel* LabNx() const { return m_labNx; }
    QLabel* LabNq() const { return m_labNq; }
    QLabel* LabYg() const { return m_labYg; }
    // Where a run announces itself ("" when none runs).
    QLabel* LabStatus() const { return m_labStatus; }
    bool Busy() const { return m_busy; }

public slots:
    void ComDx_Click();
    void CmdAddTj_Click();
    void CmdClear_Click();
    void CmdBbCount_Click();
    void CmdShcount_Click();
    void CmdXbcount_Click();
    void CmdQqcount_Click();
    void AbortCmd_Click();
    void CmdHome_Click();
    void CmdPrintSh_Click();
    void CmdPrintXb_Click();
    void CmdPrintQ_Click();
    void CmdPrinBb_Click();
    void FileSave_Click();
    void MSFShb_Click();
    void MSFXb_Click();
    void MSFQq_Click();
    void MSFDQcount_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void Form_Load();
    // The busy state of a run; the print button of the running tab is
    // disabled at the start, and enabled at the end when printable.
    void setBusy(bool busy, QPushButton* printButton, bool printable);
    // Fills a list tab from the month databases; the number listed.
    int FillRecordList(FlexGrid& grid, const MonthListKind& kind);
    void runList(FlexGrid& grid, const MonthListKind& kind, QLabel& count, QPushButton& print);
    void printGrid(const FlexGrid& grid, const QString& title);
    void showPhoto(FlexGrid& grid);
    QList<QPushButton*> tabButtons() const;

    ProtocolApi& m_api;
    QDateEdit* m_ssDate = nullptr;
    QDateEdit* m_eDate = nullptr;
    QComboBox* m_comGx = nullptr;
    QComboBox* m_comDx = nullptr;
    QComboBox* m_comTj = nullptr;
    QComboBox* m_comMbz = nullptr;
    QComboBox* m_comBm = nullptr;
    FlexGrid* m_msfQtj = nullptr;
    QPushButton* m_cmdAddTj = nullptr;
    QPushButton* m_cmdClear = nullptr;
    QPushButton* m_cmdHome = nullptr;
    QTabWidget* m_ssTab1 = nullptr;
    FlexGrid* m_msfShb = nullptr;
    FlexGrid* m_msfXb = nullptr;
    FlexGrid* m_msfQq = nullptr;
    FlexGrid* m_msfDQcount = nullptr;
    QPushButton* m_cmdShcount = nullptr;
    QPushButton* m_cmdXbcount = nullptr;
    QPushButton* m_cmdQqcount = nullptr;
    QPushButton* m_cmdBbCount = nullptr;
    QPushButton* m_cmdPrintSh = nullptr;
    QPushButton* m_cmdPrintXb = nullptr;
    QPushButton* m_cmdPrintQ = nullptr;
    QPushButton* m_cmdPrinBb = nullptr;
    QPushButton* m_fileSave = nullptr;
    QPushButton* m_abortCmd = nullptr;
    QLabel* m_labN = nullptr;
    QLabel* m_labNx = nullptr;
    QLabel* m_labNq = nullptr;
    QLabel* m_labYg = nullptr;
    QLabel* m_labStatus = nullptr;
    QSet<const QPushButton*> m_printable;  // the print buttons whose list has rows
    WindowBusyFlag m_busy{this};
};

}  // namespace hostra
