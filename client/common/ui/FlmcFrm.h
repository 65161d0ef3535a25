// The category editor "分类定义信息管理": the operator picks a category of
// the category database (FlmcQd) and edits its entries in FlxxQd: add at the
// end, delete a row (positions in column 0 stay in sequence), type into the
// cells, save the whole category, print through the common result grid, or
// export it as a fixed-width text file. It never creates, renames or deletes
// a category. The categories 房态 and 信用保证种类 are shown but not edited;
// a category larger than the editor can save back whole is shown read-only.
//
// FlxxQd's tag text is the modified mark "已修改"; FlmcQd's tag text is the
// name of the category loaded. While the mark is set no other category can
// be chosen, and it is cleared only by a successful save.
#pragma once

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QTimer;

namespace hostra {

class CaptionLabel;
class FlexGrid;
class ImageButton;

class FlmcFrm : public QWidget {
    Q_OBJECT
public:
    static inline const QString kModified = QStringLiteral("已修改");

    // The editor, created on first use with the owner as parent window.
    static FlmcFrm& Instance(QWidget* owner = nullptr);
    static bool Loaded();
    // Opens the editor modeless (the main menu's 分类名称 button).
    static void Open(QWidget* owner);

    explicit FlmcFrm(QWidget* owner = nullptr);

    QComboBox* FlmcQd() const { return m_flmcQd; }
    FlexGrid* FlxxQd() const { return m_flxxQd; }
    ImageButton* CmdAdd() const { return m_cmdAdd; }
    ImageButton* cmdDel() const { return m_cmdDel; }
    ImageButton* CmdSave() const { return m_cmdSave; }
    ImageButton* CmdPrint() const { return m_cmdPrint; }
    ImageButton* CmdFile() const { return m_cmdFile; }
    CaptionLabel* LbAdd() const { return m_lbAdd; }
    CaptionLabel* LbDel() const { return m_lbDel; }
    CaptionLabel* LbModify() const { return m_lbModify; }
    CaptionLabel* LbPrint() const { return m_lbPrint; }
    CaptionLabel* LbSave() const { return m_lbSave; }
    QTimer* Timer1() const { return m_timer1; }

    QString FlmcQdTag() const { return m_loaded; }
    // Whether the loaded category may be edited.
    bool Editable() const { return m_editable; }

    // Fills the category list (every item but 库说明) and prepares the grid.
    void Form_Load();

public slots:
    void FlmcQd_Click();
    void CmdAdd_Click();
    void cmdDel_Click();
    void CmdSave_Click();
    void CmdPrint_Click();
    void CmdFile_Click();
    void FlxxQd_KeyPress(int key);
    void Timer1_Timer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StandardColumns();
    void CursorOutOfColumn0();
    void FitColumns();

    QComboBox* m_flmcQd;
    QLabel* m_label1;
    QGroupBox* m_frame2;
    FlexGrid* m_flxxQd;
    ImageButton* m_cmdAdd;
    ImageButton* m_cmdDel;
    ImageButton* m_cmdSave;
    ImageButton* m_cmdPrint;
    ImageButton* m_cmdFile;
    CaptionLabel* m_lbAdd;
    CaptionLabel* m_lbDel;
    CaptionLabel* m_lbModify;
    CaptionLabel* m_lbPrint;
    CaptionLabel* m_lbSave;
    QTimer* m_timer1;
    QString m_loaded;
    bool m_editable = true;
    int m_leftRow = -1, m_leftCol = -1;
};

}  // namespace hostra
