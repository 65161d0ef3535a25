#include "client/frontdesk/ui/Fjxxfrm.h"

#include "client/common/ui/GridFit.h"
#include "client/common/ui/KeptWindows.h"
#include "client/core/ProtocolApi.h"
#include "client/widgets/FlexGrid.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace hostra {

namespace {

QPointer<Fjxxfrm> g_instance;

constexpr int kMargin = 6;  // pixels around the grid
// Twips the grid keeps around its cells, and per row and column.
constexpr int kGridExtra = 100;
constexpr int kCellExtra = 5;

}  // namespace

Fjxxfrm& Fjxxfrm::Instance(ProtocolApi* api)
{
    if (!g_instance) {
        g_instance = new Fjxxfrm(api ? *api : Protocol());
        UnloadWhenOperatorLeaves(g_instance);
        g_instance->Form_Load();
    } else if (!g_instance->m_busy && !g_instance->m_table.read()) {
        // Kept for the session, so a read that got no answer would leave
        // every later use without prices.
        g_instance->Form_Load();
    }
    return *g_instance;
}

bool Fjxxfrm::Loaded()
{
    return !g_instance.isNull();
}


void Fjxxfrm::ShowFor(QWidget* owner)
{
    Q_UNUSED(owner);  // it outlives every owner, so none is its parent
    Fjxxfrm& window = Instance();
    window.show();
    window.raise();
    window.activateWindow();
}

bool Fjxxfrm::RequestUnload()
{
    if (!g_instance)
        return true;
    if (g_instance->m_busy)
        return false;
    if (g_instance->isVisible()) {
        g_instance->hide();
        return false;
    }
    delete g_instance.data();
    return true;
}

Fjxxfrm::Fjxxfrm(ProtocolApi& api) : QWidget(nullptr, Qt::Window), m_api(api)
{
    setObjectName(QStringLiteral("Fjxxfrm"));
    setWindowTitle(QStringLiteral("最新房价表"));
    m_fjxxQd = new FlexGrid(this);
    m_fjxxQd->setObjectName(QStringLiteral("FjxxQd"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->addWidget(m_fjxxQd);
}

Fjxxfrm::~Fjxxfrm() = default;

void Fjxxfrm::Form_Load()
{
    m_busy = true;
    setCursor(Qt::WaitCursor);
    m_table = PriceTable::Read(m_api);
    FlexGrid& grid = *m_fjxxQd;
    grid.SetRows(1);
    grid.SetCols(m_table.ColCount());
    grid.SetRows(m_table.RowCount());
    for (int r = 0; r < m_table.RowCount(); ++r)
        for (int c = 0; c < m_table.ColCount(); ++c)
            grid.SetTextMatrix(r, c, m_table.Cell(r, c));
    AutoFitGrid(grid);
    SizeToTable();
    unsetCursor();
    m_busy = false;
}

void Fjxxfrm::SizeToTable()
{
    FlexGrid& grid = *m_fjxxQd;
    int sumW = 0;
    for (int c = 0; c < grid.Cols(); ++c)
        sumW += grid.ColWidth(c) + kCellExtra;
    int sumH = grid.PixelsToTwips(grid.horizontalHeader()->height()) + kCellExtra;
    for (int r = 1; r < grid.Rows(); ++r)
        sumH += grid.PixelsToTwips(grid.verticalHeader()->defaultSectionSize()) + kCellExtra;
    QSize size(grid.TwipsToPixels(sumW + kGridExtra) + 2 * kMargin, grid.TwipsToPixels(sumH + kGridExtra) + 2 * kMargin);
    // The window grows with the table only as far as the screen goes; the
    // grid scrolls beyond that.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        size = size.boundedTo(area.size());
    }
    resize(size);
}

void Fjxxfrm::closeEvent(QCloseEvent* event)
{
    if (isVisible()) {
        // Other windows keep reading the table: closing only hides it.
        event->ignore();
        hide();
        return;
    }
    QWidget::closeEvent(event);
}

}  // namespace hostra
