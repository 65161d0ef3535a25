/*
 * Adds print, settings and save behaviour to a result window. The constructor builds the parameter
 * boxes inside the window's own settings page and connects its three buttons. Printing takes a
 * snapshot of those boxes through Settings(), hands it to WriteGridPrintJob with a grid printer,
 * and finishes the document afterwards; saving sends the same view through GridExportLines to a
 * GBK file. The busy flag is shared with the window and keeps a second print from starting while
 * one runs. Grid printers and notices go through process-wide function slots, where an empty slot
 * means the real implementation.
 */
#include "client/print/CmnGrdPrintPanel.h"

#include "client/common/ui/CmnGrd.h"
#include "client/common/rules/GbkTextFile.h"
#include "client/common/ui/PromptWindowApi.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "client/core/AppPaths.h"
#include "client/core/EventPump.h"
#include "client/print/CmnGrdExport.h"
#include "client/print/PrtEngine.h"
#include "client/print/PrtJob.h"
#include "client/print/PrtWriters.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace hostra {

namespace {

// Holds the replacement for the plain grid printer. It stays empty unless SetGridPrintersForTests
// fills it, and Print_cmd_Click then falls back to PrintPrtGrid.
PrtGridPrinter& PlainPrinter()
{
    static PrtGridPrinter printer;
    return printer;
}

PrtGridPrinter& FitPrinter()
{
    static PrtGridPrinter printer;
    return printer;
}

// The slot is one static object returned by reference, so SetNoticesForTests can assign through it
// and DispMsg sees the change on its next call, whichever panel is involved.
CmnGrdPrintPanel::DispMsgCall& DispMsgSeam()
{
    static CmnGrdPrintPanel::DispMsgCall call;
    return call;
}

CmnGrdPrintPanel::PopupMsgCall& PopupMsgSeam()
{
    static CmnGrdPrintPanel::PopupMsgCall call;
    return call;
}

void DispMsg(const QString& message, int seconds, const QString& prompt)
{
    if (DispMsgSeam())
        DispMsgSeam()(message, seconds, prompt);
    else
        PromptWindowApi::DispMsg(message, seconds, prompt);
}

void PopupMsg(QWidget* owner, const QString& style, const QString& message, const QString& seconds,
              const QString& title)
{
    if (PopupMsgSeam())
        PopupMsgSeam()(owner, style, message, seconds, title);
    else
        PromptWindowApi::PopupMsg(owner, style, message, seconds, title);
}

// No range check is made here, so a zero or negative entry reaches the job as typed.
float Number(const QLineEdit* box)
{
    return float(tavo::Val(box->text()));
}

// Line widths are whole numbers; halves go to the even neighbour.
int WholeNumber(const QLineEdit* box)
{
    // With the default rounding mode 1.5 and 2.5 both give 2, while 3.5 gives 4.
    return int(std::nearbyint(tavo::Val(box->text())));
}

QString PageText(int page)
{
    return QStringLiteral("第%1页").arg(page);
}

}  // namespace

// The row position drives the loop: the printer call moves next forward, and the loop compares it
// with rows and with its value before the call. With rows 31 and room for 20 rows a page, next
// goes 1, 21, 31 and the job ends after page 2.
GridPrintOutcome WriteGridPrintJob(const CmnGrdPrintSettings& s, const FlexGridModel& view, int rows,
                                   const PrtGridPrinter& printer,
                                   const std::function<void(int nextRow, int page)>& progress)
{
    GridPrintOutcome outcome;
    OpenPrtBuffer(s.paperWidth, s.paperHeight);
    // SetPrtMargins ignores a negative value, so such an entry leaves the margin the engine holds
    // at this point.
    SetPrtMargins(s.marginLeft, s.marginRight, s.marginTop, s.marginBottom);
    // Row 0 is the caption row, so the data starts at row 1.
    int next = 1;
    for (int page = 1;; ++page) {
        StartPrtPage(s.headText, s.headText);
        PrintInLeft(1.0f, 0.5f, s.title, s.titleFont, s.titleSize, s.titleBold);
        const int before = next;
        printer(view, 0, next, 1.0f, 1.0f, s.bottomGap, s.headFont, s.headSize, s.headLineWidth, s.bodyFont,
                s.bodySize, s.bodyLineWidth, s.alignList);
        if (s.footText.isEmpty())
            EndPrtPage(PageText(page), PageText(page));
        else
            EndPrtPage(s.footText, PageText(page));
        // Set before either exit, so the count includes the last page and also a page on which the
        // rows did not advance.
        outcome.pages = page;
        // This test has to come before the one for a stuck row. A grid with nothing but its
        // caption row has rows 1 and next 1: it gets one page and ends normally, where the other
        // order would report page 1 as failed.
        if (next >= rows)
            break;
        // A call that printed nothing would print the same rows on every
        // following page: end the job here instead.
        if (next == before) {
            outcome.failedPage = page;
            break;
        }
        // Reached just when another page follows, so a one-page job makes no progress call. The
        // callback may be empty.
        if (progress)
            progress(next, page);
    }
    return outcome;
}

// Nothing keeps the new pointer here: the constructor passes the window to QObject as parent, and
// the window deletes the panel with itself. Windows created before this call get no panel.
void CmnGrdPrintPanel::Install()
{
    CmnGrd::SetAttachHook([](CmnGrd& window) { new CmnGrdPrintPanel(window); });
}

// Relies on the panel being a direct child of the window, as the constructor makes it. The empty
// name matches a child of any name, so the type alone decides.
CmnGrdPrintPanel* CmnGrdPrintPanel::Of(const CmnGrd& window)
{
    return window.findChild<CmnGrdPrintPanel*>(QString(), Qt::FindDirectChildrenOnly);
}

void CmnGrdPrintPanel::SetGridPrintersForTests(PrtGridPrinter plain, PrtGridPrinter fit)
{
    PlainPrinter() = std::move(plain);
    FitPrinter() = std::move(fit);
}

void CmnGrdPrintPanel::SetNoticesForTests(DispMsgCall dispMsg, PopupMsgCall popupMsg)
{
    DispMsgSeam() = std::move(dispMsg);
    PopupMsgSeam() = std::move(popupMsg);
}

// Puts the caption in column 0, the box in column 1 and, for lengths, the unit 厘米 in column 2. The
// object name is the key by which the box can be found from outside; the parent owns all the
// widgets.
QLineEdit* CmnGrdPrintPanel::AddBox(QWidget* parent, QGridLayout* layout, int row, const char* name,
                                    const QString& label, const QString& value, bool unit)
{
    auto* box = new QLineEdit(value, parent);
    box->setObjectName(QString::fromLatin1(name));
    auto* caption = new QLabel(label, parent);
    caption->setBuddy(box);
    layout->addWidget(caption, row, 0);
    layout->addWidget(box, row, 1);
    if (unit)
        layout->addWidget(new QLabel(QStringLiteral("厘米"), parent), row, 2);
    return box;
}

// The starting values repeat the defaults of CmnGrdPrintSettings. Settings() overwrites all of
// that struct's fields, so a change to a default takes effect for printing here and not in the
// struct; keep the two in step.
CmnGrdPrintPanel::CmnGrdPrintPanel(CmnGrd& window) : QObject(&window), m_window(&window)
{
    setObjectName(QStringLiteral("CmnGrdPrintPanel"));
    window.PrintCmd()->setToolTip(QStringLiteral("打印选择定制的清单"));
    window.PrtSet()->setToolTip(QStringLiteral("设定纸张、标题、字号等打印参数；再一次点击就关闭设定窗口"));
    window.FileSave()->setToolTip(QStringLiteral("将清单保存为文本文件，供其它软件引用或导入．"));

    QWidget* page = window.PrtPar()->widget(0);
    // Null when the page has no grid layout. The frames are still created then, and the steps that
    // use the layout are skipped.
    auto* pageLayout = qobject_cast<QGridLayout*>(page->layout());

    auto* paper = new QGroupBox(QStringLiteral("纸张参数"), page);
    auto* paperLayout = new QGridLayout(paper);
    m_wd = AddBox(paper, paperLayout, 0, "wd", QStringLiteral("纸宽："), QStringLiteral("21"), true);
    m_ht = AddBox(paper, paperLayout, 1, "ht", QStringLiteral("纸高："), QStringLiteral("28"), true);
    m_lm = AddBox(paper, paperLayout, 2, "lm", QStringLiteral("打印左边距："), QStringLiteral("1.5"), true);
    m_rm = AddBox(paper, paperLayout, 3, "rm", QStringLiteral("打印右边距："), QStringLiteral("1.0"), true);
    m_tm = AddBox(paper, paperLayout, 4, "tm", QStringLiteral("打印上边距："), QStringLiteral("1.5"), true);
    m_bm = AddBox(paper, paperLayout, 5, "bm", QStringLiteral("打印下边距："), QStringLiteral("1.0"), true);

    // The title box and the font lists exist already; they move into their frames.
    for (QWidget* existing : {static_cast<QWidget*>(window.Bt()), static_cast<QWidget*>(window.Font(1)),
                              static_cast<QWidget*>(window.Font(2)), static_cast<QWidget*>(window.Font(3))}) {
        // Taken out of the page's grid first, because addExisting then gives the control a new
        // parent and a cell in that parent's own grid.
        if (pageLayout)
            pageLayout->removeWidget(existing);
    }
    auto addExisting = [](QWidget* parent, QGridLayout* layout, int row, QWidget* control, const QString& label) {
        control->setParent(parent);
        auto* caption = new QLabel(label, parent);
        caption->setBuddy(control);
        layout->addWidget(caption, row, 0);
        layout->addWidget(control, row, 1);
        // Needed because setParent() hides a widget, even one that was visible before.
        control->show();
    };

    auto* title = new QGroupBox(QStringLiteral("标题参数"), page);
    auto* titleLayout = new QGridLayout(title);
    addExisting(title, titleLayout, 0, window.Bt(), QStringLiteral("标题内容："));
    addExisting(title, titleLayout, 1, window.Font(3), QStringLiteral("标题字体："));
    m_fsiz3 = AddBox(title, titleLayout, 2, "fsiz3", QStringLiteral("标题字号："), QStringLiteral("12"), false);
    m_fbld = new QCheckBox(QStringLiteral("标题粗体"), title);
    m_fbld->setObjectName(QStringLiteral("fbld"));
    m_fbld->setChecked(true);
    titleLayout->addWidget(m_fbld, 3, 1);

    auto* table = new QGroupBox(QStringLiteral("表格参数"), page);
    auto* tableLayout = new QGridLayout(table);
    m_bgap = AddBox(table, tableLayout, 0, "Bgap", QStringLiteral("表底边距："), QStringLiteral("0.5"), false);
    addExisting(table, tableLayout, 1, window.Font(1), QStringLiteral("表头字体："));
    m_fsiz1 = AddBox(table, tableLayout, 2, "fsiz1", QStringLiteral("表头字号："), QStringLiteral("10"), false);
    m_lw1 = AddBox(table, tableLayout, 3, "lw1", QStringLiteral("表头线宽："), QStringLiteral("2"), false);
    addExisting(table, tableLayout, 4, window.Font(2), QStringLiteral("表芯字体："));
    m_fsiz2 = AddBox(table, tableLayout, 5, "fsiz2", QStringLiteral("表芯字号："), QStringLiteral("8"), false);
    m_lw2 = AddBox(table, tableLayout, 6, "lw2", QStringLiteral("表芯线宽："), QStringLiteral("1"), false);
    m_autoAdj = new QCheckBox(QStringLiteral("自动调整单元字号"), table);
    m_autoAdj->setObjectName(QStringLiteral("AutoAdj"));
    tableLayout->addWidget(m_autoAdj, 7, 1);
    m_sepFlg = new QComboBox(table);
    m_sepFlg->setObjectName(QStringLiteral("SepFlg"));
    m_sepFlg->setEditable(true);
    m_sepFlg->addItems(kGridExportLayouts);
    // No entry is selected at first, so the text is empty and FileSave_Click writes the aligned
    // layout until the user picks or types another one.
    m_sepFlg->setCurrentIndex(-1);
    auto* sepLabel = new QLabel(QStringLiteral("分隔符："), table);
    sepLabel->setBuddy(m_sepFlg);
    tableLayout->addWidget(sepLabel, 8, 0);
    tableLayout->addWidget(m_sepFlg, 8, 1);

    auto* headFoot = new QGroupBox(QStringLiteral("页眉页脚参数参数"), page);
    auto* headFootLayout = new QGridLayout(headFoot);
    m_ym = AddBox(headFoot, headFootLayout, 0, "ym", QStringLiteral("页眉文字："), QString(), false);
    m_yj = AddBox(headFoot, headFootLayout, 1, "yj", QStringLiteral("页脚文字："), QString(), false);

    // The frames fill columns 1 to 3 over five rows. Title (two rows) and head and foot (three
    // rows) share column 2, and so end level with the frames beside them.
    if (pageLayout) {
        pageLayout->addWidget(paper, 0, 1, 5, 1);
        pageLayout->addWidget(title, 0, 2, 2, 1);
        pageLayout->addWidget(headFoot, 2, 2, 3, 1);
        pageLayout->addWidget(table, 0, 3, 5, 1);
    }

    connect(window.PrintCmd(), &QAbstractButton::clicked, this, &CmnGrdPrintPanel::Print_cmd_Click);
    connect(window.PrtSet(), &QAbstractButton::clicked, this, &CmnGrdPrintPanel::PrtSet_Click);
    connect(window.FileSave(), &QAbstractButton::clicked, this, &CmnGrdPrintPanel::FileSave_Click);
}

// Dereferences m_window without a test, so callers must know that the window still exists. The
// font lists are numbered 1 for the table head, 2 for the body and 3 for the title.
CmnGrdPrintSettings CmnGrdPrintPanel::Settings() const
{
    CmnGrdPrintSettings s;
    const CmnGrd& w = *m_window;
    s.paperWidth = Number(m_wd);
    s.paperHeight = Number(m_ht);
    s.marginLeft = Number(m_lm);
    s.marginRight = Number(m_rm);
    s.marginTop = Number(m_tm);
    s.marginBottom = Number(m_bm);
    s.title = w.Bt()->text();
    s.titleFont = w.Font(3)->currentText();
    s.titleSize = Number(m_fsiz3);
    s.titleBold = m_fbld->isChecked();
    s.bottomGap = Number(m_bgap);
    s.headFont = w.Font(1)->currentText();
    s.headSize = Number(m_fsiz1);
    s.headLineWidth = WholeNumber(m_lw1);
    s.bodyFont = w.Font(2)->currentText();
    s.bodySize = Number(m_fsiz2);
    s.bodyLineWidth = WholeNumber(m_lw2);
    s.fit = m_autoAdj->isChecked();
    s.headText = m_ym->text();
    s.footText = m_yj->text();
    for (int i = 0; i < w.AligList()->count(); ++i)
        s.alignList.append(w.AligList()->item(i)->text());
    return s;
}

void CmnGrdPrintPanel::PrtSet_Click()
{
    if (!m_window)
        return;
    CmnGrd& w = *m_window;
    // YieldEvents can run a handler that destroys the window, and this panel with it. The local
    // pointer lives on the stack and can still be tested afterwards, which a member of a deleted
    // panel could not.
    const QPointer<CmnGrdPrintPanel> self(this);
    w.SetBusy(true);
    YieldEvents();
    if (!self || !m_window)
        return;
    // Fewer than four entries counts as not yet loaded. List 1 answers for all three because they
    // are filled together; entries already there stay in front.
    if (w.Font(1)->count() < 4) {
        const QStringList families = QFontDatabase::families();
        for (const QString& family : families) {
            for (int n = 1; n <= 3; ++n)
                w.Font(n)->addItem(family);
        }
    }
    w.SetBusy(false);
    // isHidden() reads the panel's own flag, not whether it is on screen, so the toggle also works
    // while the window around it is not shown.
    w.PrtPar()->setVisible(w.PrtPar()->isHidden());
}

void CmnGrdPrintPanel::Print_cmd_Click()
{
    // The busy flag turns away a call that arrives while a job is running; disabling the button
    // below does the same for clicks.
    if (!m_window || m_window->Busy())
        return;
    CmnGrd& w = *m_window;
    const QPointer<CmnGrd> window(&w);
    const int rows = w.Grd()->Rows();
    QProgressBar* bar = w.PercentBar();
    bar->setMinimum(0);
    bar->setMaximum(rows - 1);
    bar->setValue(0);
    bar->show();
    w.PrintCmd()->setEnabled(false);
    w.SetBusy(true);

    // Copied before the first page, so an edit to the boxes during the job does not change the
    // pages still to come.
    const CmnGrdPrintSettings settings = Settings();
    // A copy, so filling in the default below leaves the shared slot empty and the next print
    // chooses afresh.
    PrtGridPrinter printer = settings.fit ? FitPrinter() : PlainPrinter();
    if (!printer)
        printer = settings.fit ? PrtGridPrinter(PrintPrtGridFit) : PrtGridPrinter(PrintPrtGrid);
    const GridPrintOutcome outcome =
        WriteGridPrintJob(settings, w.GrdView()->Matrix(), rows, printer, [window](int next, int page) {
            // The window is held by a QPointer, which turns null once it is destroyed; the bar
            // belongs to it and must not be touched then.
            if (!window)
                return;
            QProgressBar* progress = window->PercentBar();
            // With 31 rows the bar's maximum is 30, and a first page ending before row 21 sets it
            // to 21 with the tip "21/31, 第1页".
            progress->setValue(next);
            progress->setToolTip(QStringLiteral("%1/%2, 第%3页").arg(next).arg(window->Grd()->Rows()).arg(page));
        });

    // Undoes the three changes made before the job, for a stopped job as well as a complete one.
    // Without this the busy test at the top would refuse further prints.
    if (window) {
        window->SetBusy(false);
        window->PrintCmd()->setEnabled(true);
        window->PercentBar()->hide();
    }
    // If the window has gone, the notice gets a null owner.
    if (outcome.failedPage > 0)
        PopupMsg(window, QStringLiteral("103"),
                 QStringLiteral("表格打印在第%1页出错，已停止").arg(outcome.failedPage), QStringLiteral("3"),
                 QStringLiteral("错误"));
    // Also runs after a failed page, so the document is finished with the pages written up to
    // there.
    EndPrtDoc();
}

void CmnGrdPrintPanel::FileSave_Click()
{
    if (!m_window)
        return;
    CmnGrd& w = *m_window;
    const FlexGridModel& view = w.GrdView()->Matrix();
    // Row 0 is the caption, so fewer than two rows means there is no data; the click then does
    // nothing, without a notice.
    if (view.Rows() < 2)
        return;
    const QString proposed = QDir(AppPaths::exportDir()).filePath(GridExportProposedName());
    const QString target =
        tavo::ui::Messages().saveFileName(QString(), proposed, QString::fromUtf16(kGridExportFilter), &w);
    // An empty name means that the dialog was cancelled.
    if (target.isEmpty())
        return;
    // The combo box is editable: a typed text that matches no layout name gives the aligned
    // layout.
    if (!WriteGbkLines(target, GridExportLines(view, m_sepFlg->currentText()))) {
        PopupMsg(&w, QStringLiteral("103"), QStringLiteral("文件无法生成!"), QStringLiteral("3"),
                 QStringLiteral("错误"));
        return;
    }
    DispMsg(QStringLiteral("表格内容已经成功保存在:") + target, 0, QStringLiteral("文件保存"));
}

}  // namespace hostra
