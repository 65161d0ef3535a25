// The common result grid "参考清单": shows any list of records. Callers fill
// the hidden data grid Grd (row 0 = captions) and drive the window with
// command words in Timer1Tag ("Wait" while filling, "Check" or "Fresh" when
// done), or hand over a grid of their own with CmnGrdPrint. The visible grid
// GrdView is a copy restricted to the ticked columns of SelList, in its
// order; the column under the mouse gets simple statistics in StatusGrd. In
// pick mode (ViewOnly 0) a double-click leaves the row number in GrdView's
// tag and hides the window.
//
// Printing, print settings and saving have their buttons here; their
// handlers attach through SetAttachHook, since this library cannot use the
// print library.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <QPointer>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTabWidget;
class QTimer;

namespace hostra {

class FlexGrid;
class ImageButton;

// The column list: a checkable list that reports presses and releases after
// handling them, so the window can reorder entries itself.
class SelListBox : public QListWidget {
    Q_OBJECT
public:
    explicit SelListBox(QWidget* parent = nullptr);

signals:
    void MouseDown();
    void MouseUp(int rowUnderMouse);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class CmnGrd : public QDialog {
    Q_OBJECT
public:
    static inline const QString kDefaultCaption = QStringLiteral("参考清单");

    // The program's one result grid, created on first use.
    static CmnGrd& Instance();
    // Whether the instance exists.
    static bool Loaded();
    // Destroys the instance (the next Instance() loads a fresh window).
    static void Unload();

    // Called for every new window, after its controls exist: the print code
    // connects Print_cmd, PrtSet and FileSave and adds its settings to PrtPar.
    using AttachHook = std::function<void(CmnGrd&)>;
    static void SetAttachHook(AttachHook hook);

    explicit CmnGrd(QWidget* parent = nullptr);
    ~CmnGrd() override;

    // Controls, under their names.
    FlexGrid* Grd() const { return m_grd; }
    FlexGrid* GrdView() const { return m_grdView; }
    FlexGrid* StatusGrd() const { return m_statusGrd; }
    SelListBox* SelList() const { return m_selList; }
    QListWidget* AligList() const { return m_aligList; }
    QTabWidget* PrtPar() const { return m_prtPar; }
    QComboBox* Font(int n) const;  // font1..font3
    QLineEdit* Bt() const { return m_bt; }
    ImageButton* AllSet() const { return m_allSet; }
    ImageButton* AllClr() const { return m_allClr; }
    ImageButton* AutoSet() const { return m_autoSet; }
    ImageButton* CmdStop() const { return m_cmdStop; }
    ImageButton* PrintCmd() const { return m_printCmd; }
    ImageButton* PrtSet() const { return m_prtSet; }
    ImageButton* FileSave() const { return m_fileSave; }
    QProgressBar* PercentBar() const { return m_percentBar; }
    QTimer* Timer1() const { return m_timer1; }

    // The command word (Timer1's tag text).
    QString Timer1Tag() const { return m_timer1Tag; }
    void SetTimer1Tag(const QString& word)
    {
        m_timer1Tag = word;
        m_closeAsked = false;
    }
    // Whether the operator closed the window while it was filled (the close
    // was refused and the command became "Abort"): a filler may take it as
    // "no list wanted" rather than a stop. Cleared by the next command word.
    bool CloseAsked() const { return m_closeAsked; }

    int ViewOnly() const { return m_viewOnly; }
    void SetViewOnly(int viewOnly) { m_viewOnly = viewOnly; }
    bool FillingLists() const { return m_fillingLists; }
    int DragIndex() const { return m_dragIndex; }

    // Busy: printing, loading printer fonts, copying a grid. Shown with the
    // wait cursor; a close is refused meanwhile.
    bool Busy() const { return m_busy; }
    void SetBusy(bool busy);

    // Shows the window modally, on a native window of its own; returns when
    // it hides.
    void ShowModal();

    // The total row procedures (client/common/rules/CmnGrdRules.h), for any
    // grid.
    static void SetTotal(FlexGrid& grid, const QString& captions, const QString& pattern);
    static void CntTotal(FlexGrid& grid, int first, int last, const QString& pattern);

    // Copies the caller's grid (the selected block's rows, else every data
    // row; every column) into Grd and shows the window modally with ViewOnly
    // 1; unloads the window when it closes. A grid of only its caption row
    // shows nothing.
    void CmnGrdPrint(const FlexGrid& grid, const QString& title);

public slots:
    void Timer1_Timer();
    // The first activation after a load (the column list is empty): both
    // lists from Grd's captions, all ticked, the statistics labels, the print
    // settings' defaults, then the view.
    void Form_Activate();
    // GrdView from the ticked columns of Grd, in the column list's order.
    void RebuildView();
    // Both lists from Grd's captions, ticking the columns with data.
    void LoadFldList();
    void AllSet_Click();
    void AllClr_Click();
    void AutoSet_Click() { LoadFldList(); }
    void CmdStop_Click();
    void AligList_Click();
    void GrdView_Click();
    void GrdView_DblClick();
    void GrdView_EnterCell();
    void StatusGrd_Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void SelList_MouseDown();
    void SelList_MouseUp(int rowUnderMouse);
    void SetTicks(Qt::CheckState state);
    void ShowView();

    FlexGrid* m_grd;
    FlexGrid* m_grdView;
    FlexGrid* m_statusGrd;
    SelListBox* m_selList;
    QListWidget* m_aligList;
    QTabWidget* m_prtPar;
    QComboBox* m_font[3];
    QLineEdit* m_bt;
    ImageButton* m_allSet;
    ImageButton* m_allClr;
    ImageButton* m_autoSet;
    ImageButton* m_cmdStop;
    ImageButton* m_printCmd;
    ImageButton* m_prtSet;
    ImageButton* m_fileSave;
    QProgressBar* m_percentBar;
    QLabel* m_label1;
    QLabel* m_label2;
    QTimer* m_timer1;

    QString m_timer1Tag;
    int m_viewOnly = 0;
    bool m_fillingLists = false;
    int m_dragIndex = -1;
    bool m_busy = false;
    bool m_closeAsked = false;
    bool m_hasLastStat = false;
    int m_lastStatCol = 0, m_lastStatRow = 0;
    bool m_rebuilding = false;
    bool m_rebuildAgain = false;
};

}  // namespace hostra
