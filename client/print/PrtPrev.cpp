/*
 * Runs the print preview as a single window, held in g_prev from load() until done(). Toolbar
 * clicks, list changes and keys pass through Cmd_Click() or Form_KeyDown(), which move the page or
 * zoom list, scroll, or redraw with ShowPrvPage(). Scrolling only moves the finished page picture
 * through placePrv(). Sizes are reckoned in twips and turned into pixels at the window's logical
 * resolution. Code that may run while the window is being built or closed checks loaded() == this
 * before it draws.
 */
#include "client/print/PrtPrev.h"

#include "client/common/ui/KeptWindows.h"
#include "client/print/PrtEngine.h"
#include "client/print/PrtJob.h"
#include "client/print/PrtSet.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QCloseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>

namespace hostra {

namespace {

// Turns null by itself when the window is deleted. done() clears it earlier, because a window
// waiting for deleteLater() still exists but no longer counts as loaded.
QPointer<PrtPrev> g_prev;

// Twips are 1/1440 inch, so at 96 dpi one pixel is 15 twips and this bar is 20 pixels high.
constexpr int kToolbarHeight = 300;   // twips
constexpr int kStatusHeight = 216;
constexpr int kButtonWidth = 290;
constexpr int kButtonHeight = 280;

// The index is the number Cmd_Click() switches on and the suffix of the object name, not the
// position in the table: 9 is left out.
struct ToolButtonDesign {
    int index;
    int left;  // twips
    const char* toolTip;
};

// Neighbours stand 288 twips apart; the wider steps before 3, 5 and 10 set groups of buttons
// apart.
const ToolButtonDesign kToolButtons[] = {
    {0, 0, "刷新<CR>"},        {1, 288, "放大(+)"},          {2, 576, "缩小(-)"},
    {3, 900, "打印"},          {4, 1188, "选择打印机"},       {5, 1512, "首页"},
    {6, 1800, "前一页(PgUp)"}, {7, 2088, "下一页(PgDn)"},     {8, 2376, "尾页"},
    {10, 3024, "关闭"},
};

// A magnifier with a plus or a minus, and a printer: the pictures the
// platform's style has no standard icon for.
QIcon PaintedIcon(int index)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 128), 1.5));
    if (index == 3) {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(192, 192, 192));
        p.drawRect(QRectF(1.5, 6.5, 13, 6));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 10.5, 7, 4));
        return QIcon(pixmap);
    }
    // Index 1 and 2 share the lens, the handle and the horizontal stroke, which alone is the
    // minus.
    p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    p.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 14.5));
    p.drawLine(QPointF(3.5, 6), QPointF(8.5, 6));
    if (index == 1)
        p.drawLine(QPointF(6, 3.5), QPointF(6, 8.5));
    return QIcon(pixmap);
}

// The default case serves 1, 2 and 3, the indexes PaintedIcon() can draw.
QIcon ToolIcon(int index, QStyle* style)
{
    switch (index) {
    case 0: return style->standardIcon(QStyle::SP_BrowserReload);
    case 4: return style->standardIcon(QStyle::SP_ComputerIcon);
    case 5: return style->standardIcon(QStyle::SP_MediaSkipBackward);
    case 6: return style->standardIcon(QStyle::SP_MediaSeekBackward);
    case 7: return style->standardIcon(QStyle::SP_MediaSeekForward);
    case 8: return style->standardIcon(QStyle::SP_MediaSkipForward);
    case 10: return style->standardIcon(QStyle::SP_DialogCloseButton);
    default: return PaintedIcon(index);
    }
}

}  // namespace

PrtCanvas::PrtCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Prv"));
    // Qt no longer clears the background before a paint event, so paintEvent() has to cover the
    // whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PrtCanvas::setPage(const QImage& page)
{
    m_page = page;
    update();
}

void PrtCanvas::clearPage()
{
    m_page = QImage();
    update();
}

void PrtCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Fills the parts the image does not reach, and everything when there is no image; without it
    // old pixels would remain.
    painter.fillRect(rect(), Qt::white);
    if (!m_page.isNull())
        painter.drawImage(0, 0, m_page);
}

PrtPrev* PrtPrev::loaded()
{
    return g_prev.data();
}

PrtPrev& PrtPrev::load()
{
    if (!g_prev) {
        // g_prev is set only after the constructor has returned, so loaded() is still nullptr
        // while the window builds itself.
        g_prev = new PrtPrev();
        // The last job's pages are not the next operator's.
        UnloadWhenOperatorLeaves(g_prev);
    }
    return *g_prev;
}

void PrtPrev::unload()
{
    // Goes through done(), as the Escape key and the close button do, so each of these ways out
    // clears g_prev and deletes the window later.
    if (PrtPrev* prev = g_prev.data())
        prev->done(QDialog::Rejected);
}

// The order matters: the controls are created first, Form_Load() then places them and chooses the
// zoom, and only after that are the lists connected, so that choice triggers no redraw. The event
// filters come last, when findChildren() can find every control, including the line edits inside
// the editable lists.
PrtPrev::PrtPrev()
{
    setObjectName(QStringLiteral("PrtPrev"));
    setWindowTitle(QStringLiteral("打印预览"));

    m_bBar = new QWidget(this);
    m_bBar->setObjectName(QStringLiteral("bBar"));
    for (const ToolButtonDesign& d : kToolButtons) {
        auto* b = new QToolButton(m_bBar);
        b->setObjectName(QStringLiteral("Cmd_%1").arg(d.index));
        b->setToolTip(QString::fromUtf8(d.toolTip));
        b->setIcon(ToolIcon(d.index, style()));
        b->setIconSize(QSize(16, 16));
        b->setAutoRaise(true);
        // A click on a button leaves the focus where it was, for example in the page list.
        b->setFocusPolicy(Qt::NoFocus);
        setGeometryTwips(b, d.left, 0, kButtonWidth, kButtonHeight);
        const int index = d.index;
        connect(b, &QToolButton::clicked, this, [this, index] { Cmd_Click(index); });
        m_cmd.insert(d.index, b);
    }
    // The height of this button is the toolbar height that Form_Load(), Form_Resize() and
    // placePrv() reckon with, so it must be set before they run.
    m_cmd0 = m_cmd.value(0);

    m_zVal = new QComboBox(m_bBar);
    m_zVal->setObjectName(QStringLiteral("zVal"));
    m_zVal->setToolTip(QStringLiteral("缩放比例"));
    m_zVal->addItems({QStringLiteral("25"), QStringLiteral("50"), QStringLiteral("75"), QStringLiteral("100"),
                      QStringLiteral("125"), QStringLiteral("150"), QStringLiteral("175"), QStringLiteral("200"),
                      QStringLiteral("页宽"), QStringLiteral("页高"), QStringLiteral("整页")});
    m_zVal->setEditable(true);
    // Typed text is used as it stands and does not become a new entry, so the entries and their
    // indexes stay fixed for step().
    m_zVal->setInsertPolicy(QComboBox::NoInsert);
    m_ePag = new QComboBox(m_bBar);
    m_ePag->setObjectName(QStringLiteral("ePag"));
    m_ePag->setToolTip(QStringLiteral("页码"));
    m_ePag->setEditable(true);
    m_ePag->setInsertPolicy(QComboBox::NoInsert);
    setGeometryTwips(m_zVal, 3384, 0, 768, kToolbarHeight);
    setGeometryTwips(m_ePag, 4212, 0, 768, kToolbarHeight);

    m_prv = new PrtCanvas(this);
    m_hBar = new QScrollBar(Qt::Horizontal, this);
    m_hBar->setObjectName(QStringLiteral("hBar"));
    m_hBar->setRange(0, 0);
    m_vBar = new QScrollBar(Qt::Vertical, this);
    m_vBar->setObjectName(QStringLiteral("vBar"));
    m_vBar->setRange(0, 0);
    // Only the thickness counts here: Form_Load() keeps the width of the vertical bar and the
    // height of the horizontal one and sets the lengths.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_hBar->resize(bar, bar);
    m_vBar->resize(bar, bar);

    m_sBar = new QWidget(this);
    m_sBar->setObjectName(QStringLiteral("sBar"));
    auto label = [this](const char* name, const QString& text, int left, int width) {
        auto* l = new QLabel(text, m_sBar);
        l->setObjectName(QLatin1String(name));
        setGeometryTwips(l, left, 0, width, kStatusHeight);
        return l;
    };
    label("Label1", QStringLiteral("page:"), 36, 768);
    m_aPag = label("aPag", QString(), 828, 516);
    label("Label3", QStringLiteral("of"), 1368, 372);
    m_tPag = label("tPag", QString(), 1764, 516);
    label("Label5", QStringLiteral("zoom:"), 2304, 768);
    m_zPag = label("zPag", QString(), 3096, 1668);

    m_imgtest = new PrtPictureBox(this);
    m_imgtest->setObjectName(QStringLiteral("imgtest"));
    m_img = new PrtPictureBox(this);
    m_img->setObjectName(QStringLiteral("Img"));
    for (PrtPictureBox* box : {m_imgtest, m_img})
        setGeometryTwips(box, 0, 0, 408, 408);

    Form_Load();

    // The bars stay above the page picture when it scrolls under them.
    m_bBar->raise();
    m_sBar->raise();
    m_hBar->raise();
    m_vBar->raise();

    // Choosing a page or a zoom redraws at once: a change of the text, a
    // click on an entry (also the one already chosen), a key typed in it.
    for (QComboBox* list : {m_ePag, m_zVal}) {
        connect(list, &QComboBox::currentTextChanged, this, [this] { Cmd_Click(0); });
        connect(list, &QComboBox::activated, this, [this] { Cmd_Click(0); });
    }
    connect(m_hBar, &QScrollBar::valueChanged, this, &PrtPrev::placePrv);
    connect(m_vBar, &QScrollBar::valueChanged, this, &PrtPrev::placePrv);

    // Key preview: the window sees every key before the control that has
    // the focus.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

// Sizes the window to nine tenths of the screen, fits the page picture between the bars and
// centres the result. It runs once, from the constructor; later size changes go through
// Form_Resize().
void PrtPrev::Form_Load()
{
    // A new window prints on A4 until the job sets its own paper.
    PrtEngine().PaperWidth = 21.0f;
    PrtEngine().PaperHeight = 29.7f;

    // Used when there is no primary screen; the window then becomes 921 x 691 pixels.
    QRect screen(0, 0, 1024, 768);
    if (QScreen* s = QGuiApplication::primaryScreen())
        screen = s->geometry();
    resize(int(screen.width() * 0.9), int(screen.height() * 0.9));

    const double innerWidth = pxToTwips(width());
    const double innerHeight = pxToTwips(height());
    const double cmdHeight = heightTwips(m_cmd0);
    // The 50 twips are a margin of 25 on either side, the left one being prvLeft.
    const double prvWidth = innerWidth - (widthTwips(m_vBar) + 50);
    const double prvHeight = innerHeight - (heightTwips(m_hBar) + cmdHeight + kStatusHeight);
    const double prvTop = cmdHeight;
    const double prvLeft = 25;
    setPrvSizeTwips(prvWidth, prvHeight);
    m_prv->move(qRound(twipsToPx(prvLeft)), qRound(twipsToPx(prvTop)));
    // The bars border the page picture as it was placed.
    const QRect p = m_prv->geometry();
    m_vBar->setGeometry(p.x() + p.width(), p.y(), m_vBar->width(), p.height());
    m_hBar->setGeometry(p.x(), p.y() + p.height(), p.width(), m_hBar->height());
    m_bBar->setGeometry(0, 0, width(), qRound(twipsToPx(kToolbarHeight)));
    const int status = qRound(twipsToPx(kStatusHeight));
    m_sBar->setGeometry(0, height() - status, width(), status);

    move(screen.center() - QPoint(width() / 2, height() / 2));

    // "整页", chosen before the lists are connected: the new window has no
    // page to draw yet.
    m_zVal->setCurrentIndex(m_zVal->count() - 1);
}

void PrtPrev::Form_Resize()
{
    // The bars aligned to the top and the bottom follow the window always.
    m_bBar->setGeometry(0, 0, width(), qRound(twipsToPx(kToolbarHeight)));
    const int status = qRound(twipsToPx(kStatusHeight));
    m_sBar->setGeometry(0, height() - status, width(), status);

    const double innerWidth = pxToTwips(width());
    const double innerHeight = pxToTwips(height());
    // In a window of 1000 twips or less either way, about 67 pixels at 96 dpi, the page picture
    // and the scroll bars stay where they were, as the subtractions below could leave nothing for
    // them.
    if (innerWidth > 1000 && innerHeight > 1000) {
        const double cmdHeight = heightTwips(m_cmd0);
        const double vBarWidth = widthTwips(m_vBar);
        const double hBarHeight = heightTwips(m_hBar);
        // The page picture keeps its size: that follows the paper and the zoom.
        m_prv->move(qRound(twipsToPx(25)), qRound(twipsToPx(cmdHeight)));
        // Here the scroll bars follow the window's edges, not the picture. They meet in the
        // corner: the horizontal bar starts at 25 and is innerWidth - vBarWidth - 50 long, so it
        // ends at innerWidth - vBarWidth - 25, where the vertical one begins.
        setGeometryTwips(m_vBar, innerWidth - (vBarWidth + 25), cmdHeight, vBarWidth,
                         innerHeight - (cmdHeight + kStatusHeight + hBarHeight));
        setGeometryTwips(m_hBar, 25, innerHeight - (kStatusHeight + hBarHeight), innerWidth - (vBarWidth + 50),
                         hBarHeight);
    }
    // Redraws even when the window was too small to rearrange, since zooms such as "整页" depend on
    // the window.
    Cmd_Click(0);
}

PrtPrev::~PrtPrev()
{
    // Covers a window destroyed without done(). After done() g_prev may already hold a newer
    // window, which the comparison leaves alone.
    if (g_prev == this)
        g_prev = nullptr;
}

void PrtPrev::done(int result)
{
    // Cleared before the base class hides the window and sends its signals, so whatever they call
    // finds this window no longer loaded and load() would make a new one.
    if (g_prev == this)
        g_prev = nullptr;
    QDialog::done(result);
    // Deletion waits for the event loop, because done() is often called from a handler of the
    // window's own button or key, which still has to return.
    deleteLater();
}

double PrtPrev::twipsToPx(double twips) const
{
    // The horizontal resolution serves both directions, so a twip is as long down the window as
    // across it.
    return twips * logicalDpiX() / 1440.0;
}

double PrtPrev::pxToTwips(double px) const
{
    return px * 1440.0 / logicalDpiX();
}

void PrtPrev::setPrvSizeTwips(double width, double height)
{
    // The exact twips are kept beside the rounded pixel size; reading them back from the widget
    // would lose the fraction.
    m_prvWidthTw = width;
    m_prvHeightTw = height;
    m_prv->resize(qMax(1, qRound(twipsToPx(width))), qMax(1, qRound(twipsToPx(height))));
}

void PrtPrev::placePrv()
{
    // The scroll values are twips. At 0 the picture starts 25 twips from the left and 50 below the
    // toolbar buttons; a larger value moves it left or up, under the bars.
    m_prv->move(qRound(twipsToPx(25 - m_hBar->value())),
                m_cmd0->height() + qRound(twipsToPx(50 - m_vBar->value())));
}

void PrtPrev::setGeometryTwips(QWidget* w, double left, double top, double width, double height)
{
    // Both edges are rounded and the size is their difference, so neighbours that share an edge in
    // twips share it in pixels. At 96 dpi the button at 288 runs from 19.2 to 38.53, that is from
    // pixel 19 to 39, 20 wide, where its 290 twips rounded alone would give 19.
    const int x = qRound(twipsToPx(left));
    const int y = qRound(twipsToPx(top));
    w->setGeometry(x, y, qMax(1, qRound(twipsToPx(left + width)) - x), qMax(1, qRound(twipsToPx(top + height)) - y));
}

double PrtPrev::widthTwips(const QWidget* w) const
{
    return pxToTwips(w->width());
}

double PrtPrev::heightTwips(const QWidget* w) const
{
    return pxToTwips(w->height());
}

void PrtPrev::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Form_Resize();
}

bool PrtPrev::event(QEvent* event)
{
    // The base class handles the event first. If the window has been unloaded by then, or is still
    // being built, the test below skips the redraw.
    const bool result = QDialog::event(event);
    // Form_Activate: the page is drawn anew whenever the window becomes
    // active, for example when the print dialog closes.
    if (event->type() == QEvent::WindowActivate && loaded() == this)
        ShowPrvPage();
    return result;
}

bool PrtPrev::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    // The key goes first to the focus widget and then up to its parents:
    // handle it once, where it starts.
    QWidget* focus = QApplication::focusWidget();
    // When the focus is in another window or nowhere, the window itself counts as the key's
    // starting point.
    QObject* first = focus && focus->window() == this ? static_cast<QObject*>(focus) : this;
    if (watched != first)
        return false;
    // Handling the key may close the window, and its members may be read afterwards only while it
    // exists.
    QPointer<PrtPrev> self = this;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Runs before the control gets the key, so an arrow key pressed in a list first scrolls the
    // page and then does its usual work in the list.
    Form_KeyDown(KeyCodeOf(*key));
    // A character typed into a list redraws with the list's text as it was.
    if (self && !key->text().isEmpty() && key->text().at(0).isPrint() && focus &&
        (focus == m_ePag || focus == m_zVal || m_ePag->isAncestorOf(focus) || m_zVal->isAncestorOf(focus)))
        Cmd_Click(0);
    // The control still receives the key.
    return false;
}

int PrtPrev::KeyCodeOf(const QKeyEvent& event)
{
    // Only the keypad's plus and minus zoom; those of the main keyboard give 0 and are simply
    // typed.
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    switch (event.key()) {
    case Qt::Key_Escape: return 27;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Home: return 36;
    case Qt::Key_End: return 35;
    case Qt::Key_Up: return 38;
    case Qt::Key_Down: return 40;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_Right: return 39;
    case Qt::Key_Left: return 37;
    case Qt::Key_Plus: return keypad ? 107 : 0;
    case Qt::Key_Minus: return keypad ? 109 : 0;
    default: return 0;
    }
}

void PrtPrev::Form_KeyDown(int keyCode)
{
    // Home, End and the arrows only scroll within the page: the new bar value reaches placePrv()
    // through valueChanged, with no redraw. Page Up and Page Down change the page instead. The
    // arrows move by one page step and stop at the end of the range: from 300 with a step of 500
    // and a minimum of 0, Up goes to 0.
    switch (keyCode) {
    case 27: done(QDialog::Rejected); break;
    case 13: ShowPrvPage(); break;
    case 36: m_vBar->setValue(m_vBar->minimum()); break;
    case 35: m_vBar->setValue(m_vBar->maximum()); break;
    case 38: m_vBar->setValue(std::max(m_vBar->minimum(), m_vBar->value() - m_vBar->pageStep())); break;
    case 40: m_vBar->setValue(std::min(m_vBar->maximum(), m_vBar->value() + m_vBar->pageStep())); break;
    case 33: step(m_ePag, -1); break;
    case 34: step(m_ePag, 1); break;
    case 39: m_hBar->setValue(std::min(m_hBar->maximum(), m_hBar->value() + m_hBar->pageStep())); break;
    case 37: m_hBar->setValue(std::max(m_hBar->minimum(), m_hBar->value() - m_hBar->pageStep())); break;
    case 107: step(m_zVal, 1); break;
    case 109: step(m_zVal, -1); break;
    default: break;
    }
}

void PrtPrev::select(QComboBox* list, int index)
{
    // The list's change event redraws as well, as for the operator's choice.
    list->setCurrentIndex(index);
    // The handlers of the change event have already run here; if they unloaded the window, nothing
    // more is drawn.
    if (loaded() == this)
        ShowPrvPage();
}

void PrtPrev::step(QComboBox* list, int step)
{
    // With nothing selected the index is -1: a step forward then takes the first entry, if there
    // is one, and a step back does nothing. In the zoom list of 11 entries, index 10 is the last
    // and stays. Steps go by position, not by percentage, so one step on from "200" is "页宽".
    const int index = list->currentIndex();
    if (step > 0 ? index < list->count() - 1 : index >= 1)
        select(list, index + step);
}

void PrtPrev::Cmd_Click(int index)
{
    switch (index) {
    case 0: ShowPrvPage(); break;
    case 1: step(m_zVal, 1); break;
    case 2: step(m_zVal, -1); break;
    // exec() returns only when the print dialog has closed.
    case 3: PrtSet::load().exec(); break;
    case 4: ShowPrtPrinterSetup(this); break;
    case 5:
        // False on the first page and also when nothing is selected, so neither case redraws.
        if (m_ePag->currentIndex() >= 1)
            select(m_ePag, 0);
        break;
    case 6: step(m_ePag, -1); break;
    case 7: step(m_ePag, 1); break;
    case 8:
        // In an empty list this compares -1 with -1, so nothing is selected.
        if (m_ePag->currentIndex() < m_ePag->count() - 1)
            select(m_ePag, m_ePag->count() - 1);
        break;
    case 10: done(QDialog::Rejected); break;
    default: break;
    }
}

void PrtPrev::closeEvent(QCloseEvent* event)
{
    // For a visible dialog the base class already gets to done(), which clears g_prev; the test
    // below then keeps done() from running twice.
    QDialog::closeEvent(event);
    // A dialog closes through done() only while visible; a hidden one is
    // unloaded all the same.
    if (event->isAccepted() && loaded() == this)
        done(QDialog::Rejected);
}

}  // namespace hostra
