#include "PrtPrev.h"

#include "PrtEngine.h"
#include "PrtJob.h"

#include <QComboBox>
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

QPointer<PrtPrev> g_prev;

constexpr int kToolbarHeight = 300;   // twips
constexpr int kStatusHeight = 216;
constexpr int kButtonWidth = 290;
constexpr int kButtonHeight = 280;

}  // namespace

PrtCanvas::PrtCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Prv"));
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
    if (!g_prev)
        g_prev = new PrtPrev();
    return *g_prev;
}

void PrtPrev::unload()
{
    if (PrtPrev* prev = g_prev.data())
        prev->done(QDialog::Rejected);
}

PrtPrev::PrtPrev()
{
    setObjectName(QStringLiteral("PrtPrev"));
    setWindowTitle(QStringLiteral("打印预览"));
    // A new window prints on A4 until the job sets its own paper.
    PrtEngine().PaperWidth = 21.0f;
    PrtEngine().PaperHeight = 29.7f;

    m_bBar = new QWidget(this);
    m_bBar->setObjectName(QStringLiteral("bBar"));
    m_cmd0 = new QToolButton(m_bBar);
    m_cmd0->setObjectName(QStringLiteral("Cmd_0"));
    m_cmd0->setToolTip(QStringLiteral("刷新<CR>"));
    m_cmd0->setText(QStringLiteral("刷"));
    connect(m_cmd0, &QToolButton::clicked, this, [this] { Cmd_Click(0); });

    m_zVal = new QComboBox(m_bBar);
    m_zVal->setObjectName(QStringLiteral("zVal"));
    m_zVal->setToolTip(QStringLiteral("缩放比例"));
    m_zVal->addItems({QStringLiteral("25"), QStringLiteral("50"), QStringLiteral("75"), QStringLiteral("100"),
                      QStringLiteral("125"), QStringLiteral("150"), QStringLiteral("175"), QStringLiteral("200"),
                      QStringLiteral("页宽"), QStringLiteral("页高"), QStringLiteral("整页")});
    // "整页" is chosen before the lists are connected: the new window has no
    // page to draw yet.
    m_zVal->setCurrentIndex(m_zVal->count() - 1);
    m_zVal->setEditable(true);
    m_zVal->setInsertPolicy(QComboBox::NoInsert);
    m_ePag = new QComboBox(m_bBar);
    m_ePag->setObjectName(QStringLiteral("ePag"));
    m_ePag->setToolTip(QStringLiteral("页码"));
    m_ePag->setEditable(true);
    m_ePag->setInsertPolicy(QComboBox::NoInsert);

    m_prv = new PrtCanvas(this);
    m_hBar = new QScrollBar(Qt::Horizontal, this);
    m_hBar->setObjectName(QStringLiteral("hBar"));
    m_hBar->setRange(0, 0);
    m_vBar = new QScrollBar(Qt::Vertical, this);
    m_vBar->setObjectName(QStringLiteral("vBar"));
    m_vBar->setRange(0, 0);

    m_sBar = new QWidget(this);
    m_sBar->setObjectName(QStringLiteral("sBar"));
    auto label = [this](const char* name, const QString& text, int left, int width) {
        auto* l = new QLabel(text, m_sBar);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(int(twipsToPx(left)), 0, int(twipsToPx(width)), int(twipsToPx(kStatusHeight)));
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

    m_cmd0->setGeometry(0, 0, int(twipsToPx(kButtonWidth)), int(twipsToPx(kButtonHeight)));
    m_zVal->setGeometry(int(twipsToPx(3384)), 0, int(twipsToPx(768)), int(twipsToPx(kToolbarHeight)));
    m_ePag->setGeometry(int(twipsToPx(4212)), 0, int(twipsToPx(768)), int(twipsToPx(kToolbarHeight)));

    // 90 % of the screen, centred.
    QRect screen(0, 0, 1024, 768);
    if (QScreen* s = QGuiApplication::primaryScreen())
        screen = s->geometry();
    resize(int(screen.width() * 0.9), int(screen.height() * 0.9));
    move(screen.center() - QPoint(width() / 2, height() / 2));
    layOut();
    m_prv->setGeometry(int(twipsToPx(25)), m_cmd0->height(), m_vBar->x() - int(twipsToPx(25)), m_hBar->y() - m_cmd0->height());

    // The bars stay above the page picture when it scrolls under them.
    m_bBar->raise();
    m_sBar->raise();
    m_hBar->raise();
    m_vBar->raise();

    connect(m_ePag, &QComboBox::currentIndexChanged, this, [this] { Cmd_Click(0); });
    connect(m_zVal, &QComboBox::currentIndexChanged, this, [this] { Cmd_Click(0); });
    connect(m_hBar, &QScrollBar::valueChanged, this, &PrtPrev::placePrv);
    connect(m_vBar, &QScrollBar::valueChanged, this, &PrtPrev::placePrv);
}

PrtPrev::~PrtPrev()
{
    if (g_prev == this)
        g_prev = nullptr;
}

void PrtPrev::done(int result)
{
    if (g_prev == this)
        g_prev = nullptr;
    QDialog::done(result);
    deleteLater();
}

double PrtPrev::twipsToPx(double twips) const
{
    return twips * logicalDpiX() / 1440.0;
}

double PrtPrev::pxToTwips(double px) const
{
    return px * 1440.0 / logicalDpiX();
}

void PrtPrev::setPrvSizeTwips(double width, double height)
{
    m_prvWidthTw = width;
    m_prvHeightTw = height;
    m_prv->resize(qMax(1, qRound(twipsToPx(width))), qMax(1, qRound(twipsToPx(height))));
}

void PrtPrev::placePrv()
{
    m_prv->move(qRound(twipsToPx(25 - m_hBar->value())),
                m_cmd0->height() + qRound(twipsToPx(50 - m_vBar->value())));
}

void PrtPrev::layOut()
{
    const int w = width();
    const int h = height();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int status = int(twipsToPx(kStatusHeight));
    const int top = m_cmd0->height();
    const int side = int(twipsToPx(25));
    m_bBar->setGeometry(0, 0, w, int(twipsToPx(kToolbarHeight)));
    m_sBar->setGeometry(0, h - status, w, status);
    m_vBar->setGeometry(w - (bar + side), top, bar, h - (top + status + bar));
    m_hBar->setGeometry(side, h - (status + bar), w - (bar + 2 * side), bar);
}

void PrtPrev::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // A window of 1000 twips or less keeps its layout; the page is redrawn.
    if (pxToTwips(width()) > 1000 && pxToTwips(height()) > 1000)
        layOut();
    Cmd_Click(0);
}

void PrtPrev::Cmd_Click(int index)
{
    if (index == 0)
        ShowPrvPage();
}

void PrtPrev::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    // A dialog closes through done() only while visible; a hidden one is
    // unloaded all the same.
    if (event->isAccepted() && loaded() == this)
        done(QDialog::Rejected);
}

}  // namespace hostra
