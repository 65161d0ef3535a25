// The personnel record card "员工信息": the card-style ("卡片") editor of one
// employee's full record on ten tabbed pages, with the eight sub-table
// grids, the photo, the attendance card code, the barcode of the employee
// number and the ID-number analysis. It edits the record in memory only;
// the staff list writes it (EmployeeEditor.h).
//
// The card stays loaded and hidden between uses. A new entry (tag " ")
// starts from a freshly loaded card; SetYgxx first clears the record
// controls, so nothing of the previous employee is saved with the next.
// GetYgxx merges the controls into the loaded record, so what the card does
// not show is kept.
#pragma once

#include "client/devices/rules/PictureFit.h"
#include "client/personnel/rules/EmployeeRecord.h"
#include "client/personnel/ui/EmployeeEditor.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QTimeEdit;

namespace hostra {

class FlexGrid;
class FollowingCopy;
class ImageButton;
class PrintFormatChooser;
class PrtPageSink;
class ProtocolApi;
class ShiftRows;
class StatusTransferRules;
class SubTableRowEditor;

class frmManRecord : public EmployeeEditor {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("员工信息");
    // The largest picture file the card takes.
    static constexpr qint64 kMaxPictureBytes = 125000;

    // Works through the given procedures (the program passes Protocol()),
    // which must outlive the card.
    explicit frmManRecord(ProtocolApi& api, QWidget* parent = nullptr);
    explicit frmManRecord(QWidget* parent = nullptr);
    ~frmManRecord() override;

    QTabWidget* YgxxTab = nullptr;
    QLabel* ImgZp = nullptr;
    ImageButton* CmdShX = nullptr;
    ImageButton* CmdBarCode = nullptr;
    ImageButton* CmdKaH = nullptr;
    QLabel* lb1 = nullptr;
    QLabel* lb2 = nullptr;
    QLabel* lb3 = nullptr;
    QLineEdit* YgBh = nullptr;
    QLineEdit* YgXm = nullptr;
    QLineEdit* YgGh = nullptr;
    QLineEdit* Yggl = nullptr;
    QLineEdit* Sfzh = nullptr;
    QLineEdit* YsbzjYe = nullptr;
    // The deposit totals of the issued materials beside the balance:
    // receivable (Σ合计金额) and collected (Σ已收保证金).
    QLabel* YsHj = nullptr;
    QLabel* SsHj = nullptr;
    // The entry clerk's box, named "Luru" (Luru() is the clerk's name).
    QLineEdit* LuruBox = nullptr;
    QComboBox* YgZw = nullptr;
    QComboBox* YgBm = nullptr;
    QComboBox* JzZw1 = nullptr;
    QComboBox* JzBm1 = nullptr;
    QComboBox* JzZw2 = nullptr;
    QComboBox* JzBm2 = nullptr;
    QComboBox* Grzw = nullptr;
    QComboBox* Jg = nullptr;
    QComboBox* YgXb = nullptr;
    QComboBox* Zzmm = nullptr;
    QComboBox* Ygxl = nullptr;
    QComboBox* Zt = nullptr;
    QComboBox* DygsQd = nullptr;
    QDateEdit* Cjgz = nullptr;
    QDateEdit* Sr = nullptr;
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
    ImageButton* cmdSinglePrint = nullptr;
    ImageButton* bc_cmd = nullptr;
    QWidget* DygsXz = nullptr;

    // A control of the card by its name; nullptr when there is none.
    QWidget* control(const QString& name) const { return m_controls.value(name); }
    // The grid of a sub-table.
    FlexGrid* grid(EmployeeTable table) const;

    // EmployeeEditor.
    void SetLuru(const QString& clerk) override;
    QString Luru() const override;
    // " " starts a new entry on a freshly loaded card.
    void SetTag(const QString& tag) override;
    void SetYgxx(const QString& record) override;
    QString GetYgxx() override;
    QString YgBhText() const override;
    QString YgBmText() const override;
    void SetYgBhText(const QString& number) override;
    QString newLocalPhoto() const override { return m_newPhoto; }
    // Reads the department boxes afresh, then shows the card.
    void ShowOwnedBy(QWidget* owner) override;
    // Leaves the owner and stays loaded, hidden.
    void Unload() override;

    // The highest employee number in use and the department of a number
    // (StaffNumbering).
    QString GetMaxBh();
    QString BhGetBm(const QString& number);

    // The photo box's tag (the stored photo name, or a local picture taken
    // or chosen in this use) and the attendance card code.
    QString PhotoTag() const { return m_photoTag; }
    QString CardCode() const { return m_cardCode; }
    // The last file the camera made for this card.
    QString LastCameraFile() const { return m_lastCamera; }

    // The shift clipboard: the rows KbSd copied, kept while the card stays
    // loaded, so one employee's shifts paste onto the next.
    QString SdClip;

    // While a print runs the card refuses to close, silently.
    void setPrinting(bool printing) { m_printing = printing; }
    bool printing() const { return m_printing; }

    // The card's values as they print: cell of 表芯 and text, in order.
    QList<QPair<int, QString>> CardCells() const;
    // Prints the card on the chosen format, the card busy meanwhile: into
    // the sink when given, else through the preview. False when nothing was
    // printed.
    bool PrintCard(PrtPageSink* sink = nullptr);

    // The staff queries (StaffQueries.h) the card offers other windows.
    static void YgxxQuery(QWidget* owner = nullptr);
    static void YglsxxQuery(QWidget* owner = nullptr);

public slots:
    // First press: the format chooser; second press: the print.
    void cmdSinglePrint_Click();
    void DygsQd_DblClick();
    void CmdShX_Click();
    void ImgZp_Click();
    void CmdKaH_Click();
    void CmdBarCode_Click();
    void Sfzh_LostFocus();
    void bc_cmd_Click();
    // The number rules of the number and name boxes.
    void YgBh_GotFocus();
    void YgBh_LostFocus();
    void YgXm_GotFocus();
    // The sub-table rows.
    void AddGzjl_Click();
    void DelGzjl_Click();
    void Gzjl_Click();
    void AddJl_Click();
    void DelJl_Click();
    void Grjl_Click();
    void AddPxjl_Click();
    void DelPxjl_Click();
    void Pxjl_Click();
    void AddJc_Click();
    void DelJc_Click();
    void Jcjl_Click();
    void AddQs_Click();
    void DelQs_Click();
    void Jtqk_Click();
    // The shifts.
    void TjSd_Click();
    void ScSd_Click();
    void Qksd_Click();
    void KbSd_Click();
    void ZtSd_Click();
    // Status changes, transfers and their companions.
    void Zt_Click();
    void Cjgz_Change();
    void Htsx_Change();
    void Htjz_Change();
    // Welfare.
    void AddFl_Click();
    void DelFl_Click();
    void Flqd_Click();
    // Issued materials.
    void AddWz_Click();
    void ModWz_Click();
    void DelWz_Click();
    void WzQd_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class FieldKind { Text, Choice, Date };
    struct Field {
        QString tag;
        QString control;
        FieldKind kind;
    };
    static const QList<Field>& Fields();

    void buildPages();
    QWidget* page(const QString& caption);
    QLineEdit* lineEdit(const QString& name);
    QComboBox* comboBox(const QString& name, bool listOnly = false);
    QDateEdit* dateEdit(const QString& name);
    ImageButton* button(const QString& name, const QString& caption);
    FlexGrid* subTableGrid(EmployeeTable table, const QString& name);
    void addPairs(QGridLayout* layout, int row, const QList<QPair<QString, QWidget*>>& pairs);

    void Form_Load();
    void fillDepartments();
    // The record controls as a freshly loaded card has them.
    void restoreFreshCard();
    // The record controls empty: texts, selections, dates at their load
    // values, no photo, no card code, no rows, no remembered values.
    void clearRecordControls();
    void fillGrids();
    void showPhotoFile(const QString& path);
    void removeOwnCameraFile();
    // Something typed into a new entry besides its number.
    bool entryTyped() const;
    void runNumberRule(int rule);
    void buildRowEditors();
    // The rows a grid shows, each with the cells it keeps but does not show.
    QList<EmployeeRow> gridRows(const EmployeeTableSpec& spec);
    // The deposit figures of the issued materials as the grid stands.
    void showDeposits();
    void saveMaterialsLog(const QString& content);
    void deleteRow(SubTableRowEditor& editor, EmployeeTable table);
    void materialAmount();
    void runTransferRule(QComboBox* box);

    ProtocolApi& m_api;
    QHash<QString, QWidget*> m_controls;
    std::map<EmployeeTable, FlexGrid*> m_grids;
    EmployeeRecord m_loaded;
    std::map<EmployeeTable, QList<EmployeeRow>> m_shownRows;
    QString m_photoTag;
    QString m_newPhoto;
    QString m_lastCamera;
    QString m_chosenPicture;
    QString m_cardCode;
    TwipsBox m_photoBox;
    QHash<QString, QString> m_freshTexts;
    QHash<QString, QDate> m_freshDates;
    bool m_printing = false;
    std::unique_ptr<PrintFormatChooser> m_formats;
    bool m_numberRuleRunning = false;
    bool m_transferRunning = false;
    // The 工号 the card copied from the 编号 follows it as the clerk types.
    FollowingCopy* m_workNumberCopy = nullptr;
    // The boxes that show a new card's proposals.
    QList<QWidget*> m_proposingBoxes;
    // Dates and amounts the program sets (the load, the fill, a correction)
    // run no change rules.
    int m_programSets = 0;
    std::unique_ptr<SubTableRowEditor> m_workHistory, m_resume, m_training, m_rewards, m_family, m_welfare,
        m_materials;
    std::unique_ptr<ShiftRows> m_shifts;
    std::unique_ptr<StatusTransferRules> m_status;
};

// Registers the card as the "卡片" editor: one card for the whole run,
// loaded on first use.
void RegisterCardEditor();

}  // namespace hostra
