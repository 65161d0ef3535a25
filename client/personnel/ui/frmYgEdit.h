// The personnel table editor "员工个人信息表": the table-style ("表格")
// editor of one employee's record. The main fields lie on a sheet that
// scrolls in a viewport; the sub-tables and the less-used fields sit on a
// seven-tab frame that pops up over the sheet. It edits the record in
// memory only; the staff list writes it (EmployeeEditor.h) and unloads the
// window after every use.
//
// What outlives one use (the photo frame, the last camera capture, the
// chosen picture and the shift buffer) is kept in TableEditorValues().
// Both editors share one record: GetYgxx merges the window into the record
// it loaded, so what this editor does not show is kept, and the deposit
// boxes show the figures of the issued materials' rows.
#pragma once

#include "client/devices/rules/PictureFit.h"
#include "client/personnel/rules/EmployeeRecord.h"
#include "client/personnel/ui/EmployeeEditor.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QScrollBar;
class QTabWidget;
class QTimeEdit;
class QTimer;
class QToolButton;

namespace hostra {

class FlexGrid;
class FollowingCopy;
class GridCellTyping;
class PrintFormatChooser;
class PrtPageSink;
class ImageButton;
class ProtocolApi;
class ShiftRows;
class StatusTransferRules;
class SubTableRowEditor;

// The values of the table editor that live as long as the program runs.
struct TableEditorKeep {
    TwipsBox photoFrame;
    QString lastCapture;     // the last camera capture's file
    QString chosenPicture;   // full name of the last picture chosen from disk
    QString chosenName;      // its bare file name
    QString shiftBuffer;     // the last copied shift rows
};
TableEditorKeep& TableEditorValues();

class frmYgEdit : public EmployeeEditor {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("员工个人信息表");
    // The largest picture file the window takes.
    static constexpr qint64 kMaxPictureBytes = 125000;
    // One scroll step moves the sheet by this many pixels.
    static constexpr int kScrollUnit = 8;

    explicit frmYgEdit(ProtocolApi& api, QWidget* parent = nullptr);
    explicit frmYgEdit(QWidget* parent = nullptr);
    ~frmYgEdit() override;

    ImageButton* cmdSinglePrint = nullptr;
    QWidget* DygsXz = nullptr;
    QComboBox* DygsQd = nullptr;
    ImageButton* Qtxx_cmd = nullptr;
    QLineEdit* YgBh = nullptr;
    QLineEdit* LuruBox = nullptr;  // named "Luru"
    QLabel* Title = nullptr;
    QWidget* ParWlzw_Wlzw = nullptr;
    QWidget* picWlzw = nullptr;
    QScrollBar* Wlzw_Vsl = nullptr;
    QFrame* QtxxFrm = nullptr;
    QToolButton* Hide_cmd = nullptr;
    QTabWidget* YgxxTab = nullptr;
    QLabel* DdqkCmd = nullptr;
    QLabel* LdbzCmd = nullptr;
    QLabel* WzlyCmd = nullptr;
    QLabel* ImgZp = nullptr;
    ImageButton* CmdShX = nullptr;
    ImageButton* CmdBarCode = nullptr;
    ImageButton* CmdKaH = nullptr;
    QLabel* lb1 = nullptr;
    QLabel* lb2 = nullptr;
    QLabel* lb3 = nullptr;
    QLineEdit* YgXm = nullptr;
    QLineEdit* YgGh = nullptr;
    QLineEdit* Yggl = nullptr;
    QLineEdit* Sfzh = nullptr;
    QLineEdit* Ysbzj = nullptr;
    QLineEdit* Ysje = nullptr;
    QLineEdit* YsbzjYe = nullptr;
    QComboBox* YgBm = nullptr;
    QComboBox* YgZw = nullptr;
    QComboBox* JzBm1 = nullptr;
    QComboBox* JzBm2 = nullptr;
    QComboBox* Grzw = nullptr;
    QComboBox* Zt = nullptr;
    QDateEdit* Cjgz = nullptr;
    QDateEdit* Htsx = nullptr;
    QDateEdit* Htjz = nullptr;
    QTimeEdit* Kssj = nullptr;
    QTimeEdit* Jssj = nullptr;
    FlexGrid* Gzjl = nullptr;
    FlexGrid* Grjl = nullptr;
    FlexGrid* Pxjl = nullptr;
    FlexGrid* Kqsd = nullptr;
    FlexGrid* Jcjl = nullptr;
    FlexGrid* Jtqk = nullptr;
    FlexGrid* Flqd = nullptr;
    FlexGrid* WzQd = nullptr;
    QTimer* Timer1 = nullptr;
    // The sheet's panels that mirror grid rows: the last work-history entry
    // (6 boxes), the issued materials (14) and the three insurances (18).
    QList<QLineEdit*> Gzdd;
    QList<QLineEdit*> Wzpb;
    QList<QLineEdit*> Fldy;

    // The sheet's values as they print: cell of 表芯 and text, in order.
    QList<QPair<int, QString>> SheetCells() const;
    // Prints the sheet on the chosen format: into the sink when given, else
    // through the preview. False when nothing was printed.
    bool PrintSheet(PrtPageSink* sink = nullptr);

    // A control by its name; nullptr when there is none.
    QWidget* control(const QString& name) const { return m_controls.value(name); }
    FlexGrid* grid(EmployeeTable table) const;

    // EmployeeEditor.
    void SetLuru(const QString& clerk) override;
    QString Luru() const override;
    void SetYgxx(const QString& record) override;
    QString GetYgxx() override;
    QString YgBhText() const override;
    QString YgBmText() const override;
    void SetYgBhText(const QString& number) override;
    QString newLocalPhoto() const override { return m_newPhoto; }
    void ShowOwnedBy(QWidget* owner) override;
    // Hides the window, deletes this use's camera capture and deletes the
    // window (later, from the event loop).
    void Unload() override;
    bool unloaded() const { return m_unloaded; }

    // The photo box's tag and the attendance card code.
    QString PhotoTag() const { return m_photoTag; }
    QString CardCode() const { return m_cardCode; }

    // While the camera connects the window refuses to close, silently.
    bool cameraBusy() const { return m_cameraBusy; }

public slots:
    // First press: the format chooser; second press: the print.
    void cmdSinglePrint_Click();
    void DygsQd_DblClick();
    void Qtxx_cmd_Click();
    void DdqkCmd_Click();
    void LdbzCmd_Click();
    void WzlyCmd_Click();
    void Hide_cmd_Click();
    void Wlzw_Vsl_Change(int value);
    void Timer1_Timer();
    void Cjgz_Change();
    void Htsx_Change();
    void Htjz_Change();
    void YgBh_GotFocus();
    void YgBh_LostFocus();
    void YgXm_GotFocus();
    void Sfzh_LostFocus();
    void CmdKaH_Click();
    void CmdShX_Click();
    void ImgZp_Click();
    void CmdBarCode_Click();
    void TjSd_Click();
    void ScSd_Click();
    void Qksd_Click();
    void KbSd_Click();
    void ZtSd_Click();
    // Work history, training and rewards.
    void AddGzjl_Click();
    void DelGzjl_Click();
    void Gzjl_Click();
    void AddPxjl_Click();
    void DelPxjl_Click();
    void Pxjl_Click();
    void AddJc_Click();
    void DelJc_Click();
    void Jcjl_Click();
    void Zt_Click();
    void Gzdd_Change(int index);
    void Gzdd_GotFocus(int index);
    // Issued materials.
    void AddWz_Click();
    void ModWz_Click();
    void DelWz_Click();
    void WzQd_Click();
    void Wzpb_Change(int index);
    void Wzpb_GotFocus(int index);
    // Welfare.
    void AddFl_Click();
    void DelFl_Click();
    void Flqd_Click();
    void Fldy_Change(int index);
    void Fldy_GotFocus(int index);
    // False (after the correction prompt, the focus given back to the box)
    // while the amount box holds a text that is no valid expression.
    bool Fldy_LostFocus(int index);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class FieldKind { Text, Choice, Date };
    struct Field {
        QString tag;
        QString control;
        FieldKind kind;
        bool trimmed;
    };
    static const QList<Field>& Fields();

    QLineEdit* lineEdit(const QString& name, QWidget* parent);
    QComboBox* comboBox(const QString& name, QWidget* parent);
    QDateEdit* dateEdit(const QString& name, QWidget* parent);
    ImageButton* button(const QString& name, const QString& caption, QWidget* parent);
    FlexGrid* subTableGrid(EmployeeTable table, const QString& name, QWidget* parent);
    void buildWindow();
    void buildSheet();
    void buildFrame();
    void Form_Load();
    void fillDepartments();
    void clearRecordControls();
    void fillGrids();
    QList<EmployeeRow> gridRows(const EmployeeTableSpec& spec);
    void showDeposits();
    void removeOwnCameraFile();
    void showFrameAt(int tab);
    void runNumberRule(int rule);
    // The entry frames of the tabs and the row editors, status rules and
    // in-grid typing bound to them.
    void buildEntryFrames();
    void buildSheetPanels(const std::function<void(const QString&, QWidget*)>& place,
                          const std::function<void()>& newLine);
    // Focus handling of the entry fields and the panels.
    void entryEvent(QObject* watched, QEvent* event);
    void connectEntries();
    void deleteRow(SubTableRowEditor& editor, EmployeeTable table);
    void insertGridRow(EmployeeTable table, int at);
    void materialAmount();
    void saveMaterialsLog(const QString& content);
    int materialRow(const QString& kind) const;
    int welfareRow(int group) const;
    bool welfareAmountValid(int index, QString* description = nullptr) const;
    // The first welfare panel amount box holding no valid expression, -1
    // when none does.
    int invalidWelfareBox() const;
    void showExpressionError(int index, const QString& description);
    // The panels of the sheet that mirror grid rows, refreshed from their
    // grids after a load and when the frame is hidden.
    void LoadGzjlToGzdd();
    void LoadFlqdToFldy();
    void LoadWzQdToWzpb();

    ProtocolApi& m_api;
    QHash<QString, QWidget*> m_controls;
    std::map<EmployeeTable, FlexGrid*> m_grids;
    EmployeeRecord m_loaded;
    std::map<EmployeeTable, QList<EmployeeRow>> m_shownRows;
    QHash<QString, QDate> m_loadDates;
    QString m_photoTag;
    QString m_newPhoto;
    QString m_cardCode;
    std::unique_ptr<ShiftRows> m_shifts;
    std::unique_ptr<SubTableRowEditor> m_workHistory;
    std::unique_ptr<SubTableRowEditor> m_training;
    std::unique_ptr<SubTableRowEditor> m_rewards;
    std::unique_ptr<SubTableRowEditor> m_welfare;
    std::unique_ptr<SubTableRowEditor> m_materials;
    std::unique_ptr<StatusTransferRules> m_status;
    std::unique_ptr<GridCellTyping> m_resumeTyping;
    std::unique_ptr<GridCellTyping> m_familyTyping;
    std::unique_ptr<PrintFormatChooser> m_formats;
    bool m_transferRunning = false;
    bool m_fillingWelfare = false;
    bool m_cameraBusy = false;
    bool m_numberRuleRunning = false;
    // The 工号 the editor copied from the 编号 follows it as the clerk types.
    FollowingCopy* m_workNumberCopy = nullptr;
    bool m_unloaded = false;
    int m_programSets = 0;
};

// Registers the window as the "表格" editor: a new window for each use after
// the previous one was unloaded.
void RegisterTableEditor();

}  // namespace hostra
