/*
 * Offers a page range taken from the preview and hands it to the print run, with g_set tracking
 * the dialog that counts as loaded. load() builds the dialog and fills both lists, and
 * Command1_Click() goes through print(), which lowers PrtStopFlag and calls PrintPrtPages.
 * Unloading runs the other way: done() or the destructor clears g_set and raises the flag. The
 * flag is shared engine state, so an outdated dialog must leave it alone.
 */
#include "client/print/PrtSet.h"

#include "client/common/ui/KeptWindows.h"
#include "client/print/PrtEngine.h"
#include "client/print/PrtJob.h"
#include "client/print/PrtMeasure.h"
#include "client/print/PrtPageSink.h"
#include "client/print/PrtPrev.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace hostra {

namespace {

// Turns null by itself when the dialog is deleted. done() clears it earlier, so load() can build a
// new dialog while the old one still waits for deletion.
QPointer<PrtSet> g_set;

// The page number at the start of a list's text, as a 16-bit whole number.
int PageOf(const QComboBox* list)
{
    // Reads the text and not the index, because both lists are editable. A typed 40000 is held at
    // 32767.
    return std::clamp(RoundPrtHalfEven(tavo::Val(tavo::AsciiNumberText(list->currentText()))), -32768, 32767);
}

}  // namespace

void ShowPrtPrinterSetup(QWidget* parent)
{
    // The choice stays the program's printer for every later run.
    tavo::ui::Messages().printerSetup(PrtPrinter(), parent);
}

PrtSet* PrtSet::loaded()
{
    return g_set.data();
}

PrtSet& PrtSet::load()
{
    if (!g_set) {
        g_set = new PrtSet();
        UnloadWhenOperatorLeaves(g_set);
    }
    return *g_set;
}

void PrtSet::unload()
{
    if (PrtSet* set = g_set.data())
        set->done(QDialog::Rejected);
}

PrtSet::PrtSet()
{
    setObjectName(QStringLiteral("PrtSet"));
    setWindowTitle(QStringLiteral("打印机参数设定"));
    resize(360, 200);

    auto label = [this](const char* name, const QString& text, int x, int y) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(x, y, 120, 24);
    };
    label("Label1", QStringLiteral("总计可打印页数："), 20, 16);
    m_tPag = new QLineEdit(this);
    m_tPag->setObjectName(QStringLiteral("tPag"));
    m_tPag->setReadOnly(true);
    m_tPag->setGeometry(140, 16, 80, 24);
    label("Label2", QStringLiteral("起始页码："), 20, 50);
    m_sPag = new QComboBox(this);
    m_sPag->setObjectName(QStringLiteral("sPag"));
    m_sPag->setEditable(true);
    m_sPag->setInsertPolicy(QComboBox::NoInsert);
    m_sPag->setGeometry(140, 50, 80, 24);
    label("Label3", QStringLiteral("结束页码："), 20, 84);
    m_ePag = new QComboBox(this);
    m_ePag->setObjectName(QStringLiteral("ePag"));
    m_ePag->setEditable(true);
    m_ePag->setInsertPolicy(QComboBox::NoInsert);
    m_ePag->setGeometry(140, 84, 80, 24);

    auto button = [this](const char* name, const QString& text, QStyle::StandardPixmap icon, int y) {
        auto* b = new QPushButton(style()->standardIcon(icon), text, this);
        b->setObjectName(QLatin1String(name));
        // With auto-default on, Enter typed in a page list could press one of these buttons and
        // start a print run.
        b->setAutoDefault(false);
        b->setGeometry(230, y, 120, 28);
        return b;
    };
    m_command1 = button("Command1", QStringLiteral("开始打印"), QStyle::SP_DialogOkButton, 14);
    m_command4 = button("Command4", QStringLiteral("只选择当前预览页"), QStyle::SP_FileIcon, 48);
    m_command3 = button("Command3", QStringLiteral("打印机设定"), QStyle::SP_ComputerIcon, 82);

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setGeometry(20, 130, 320, 4);

    m_tBar = new QFrame(this);
    m_tBar->setObjectName(QStringLiteral("tBar"));
    m_tBar->setFrameShape(QFrame::Box);
    m_tBar->setGeometry(20, 160, 320, 14);
    m_pBar = new QFrame(this);
    m_pBar->setObjectName(QStringLiteral("pBar"));
    m_pBar->setAutoFillBackground(true);
    m_pBar->setStyleSheet(QStringLiteral("background-color: #000080;"));
    m_pBar->setGeometry(20, 160, 0, 14);

    // Filled before the signals are connected, so keepRangeInOrder() does not run on half-filled
    // lists.
    fillPages();

    connect(m_command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(m_command3, &QPushButton::clicked, this, &PrtSet::Command3_Click);
    connect(m_command4, &QPushButton::clicked, this, &PrtSet::Command4_Click);
    for (QComboBox* list : {m_sPag, m_ePag}) {
        connect(list, &QComboBox::currentTextChanged, this, &PrtSet::keepRangeInOrder);
        connect(list, &QComboBox::activated, this, &PrtSet::keepRangeInOrder);
    }
}

void PrtSet::fillPages()
{
    const PrtPrev* prev = PrtPrev::loaded();
    const int count = prev ? prev->ePag()->count() : 0;
    m_tPag->setText(QString::number(count));
    for (int i = 1; i <= count; ++i) {
        m_sPag->addItem(QString::number(i));
        m_ePag->addItem(QString::number(i));
    }
    if (count > 0) {
        m_sPag->setCurrentIndex(0);
        m_ePag->setCurrentIndex(count - 1);
    }
}

void PrtSet::keepRangeInOrder()
{
    // With page 5 picked as first and 3 as last, index 4 is copied and both read 5. The change
    // signal calls this method again, which then finds the range in order and stops.
    if (PageOf(m_ePag) < PageOf(m_sPag))
        m_ePag->setCurrentIndex(m_sPag->currentIndex());
}

PrtSet::~PrtSet()
{
    // Only the loaded dialog speaks for the run: an earlier one, unloaded and
    // deleted late, must not stop the next job (it would print nothing).
    if (g_set == this) {
        g_set = nullptr;
        PrtEngine().PrtStopFlag = true;
    }
}

void PrtSet::done(int result)
{
    // However the dialog goes (Escape, its close box, the end of a print
    // run), a run still printing stops at its next page mark.
    if (g_set == this) {
        g_set = nullptr;
        PrtEngine().PrtStopFlag = true;
    }
    QDialog::done(result);
    // Deletion is left to the event loop, because done() can run while print() of this same dialog
    // is still on the stack.
    deleteLater();
}

void PrtSet::closeEvent(QCloseEvent* event)
{
    // For a visible dialog the base call ends in done(), which clears g_set; the loaded() test
    // below then keeps done() from running a second time.
    QDialog::closeEvent(event);
    // A dialog closes through done() only while visible; a hidden one is
    // unloaded all the same.
    if (event->isAccepted() && loaded() == this)
        done(QDialog::Rejected);
}

void PrtSet::print(PrtPageSink* sink)
{
    const int firstPage = PageOf(m_sPag);
    const int lastPage = PageOf(m_ePag);
    if (firstPage > lastPage)
        return;
    // The unloading of an earlier dialog left the flag raised, and the new run would stop at once
    // if it stayed so.
    PrtEngine().PrtStopFlag = false;
    if (sink)
        PrintPrtPages(firstPage, lastPage, *sink);
    else
        PrintPrtPages(firstPage, lastPage);
}

void PrtSet::Command1_Click()
{
    print(nullptr);
}

void PrtSet::Command1_Click(PrtPageSink& sink)
{
    print(&sink);
}

void PrtSet::Command4_Click()
{
    const PrtPrev* prev = PrtPrev::loaded();
    if (!prev)
        return;
    const int index = prev->ePag()->currentIndex();
    // The first page must be set before the last. With the range 5 to 8 and page 3 shown, setting
    // the last page first would have it pulled back up to 5, and the range would end as 3 to 5.
    m_sPag->setCurrentIndex(index);
    m_ePag->setCurrentIndex(index);
}

void PrtSet::Command3_Click()
{
    ShowPrtPrinterSetup(this);
}

}  // namespace hostra
