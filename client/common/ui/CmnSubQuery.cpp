#include "client/common/ui/CmnSubQuery.h"

#include "client/common/rules/CmnQueryRules.h"
#include "client/common/rules/CmnSearch.h"
#include "client/common/rules/QueryCondition.h"
#include "client/common/ui/GridRows.h"
#include "client/common/ui/GridSearchIo.h"
#include "client/common/ui/KeptWindows.h"
#include "client/widgets/FlexGrid.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace hostra {

namespace {

QPointer<CmnSubQuery>& TheInstance()
{
    static QPointer<CmnSubQuery> instance;
    return instance;
}

}  // namespace

CmnSubQuery& CmnSubQuery::Instance()
{
    QPointer<CmnSubQuery>& instance = TheInstance();
    if (!instance) {
        instance = new CmnSubQuery;
        // Nothing of one operator's use is shown to the next.
        UnloadWhenOperatorLeaves(instance);
    }
    return *instance;
}

bool CmnSubQuery::Loaded()
{
    return !TheInstance().isNull();
}

void CmnSubQuery::Unload()
{
    delete TheInstance().data();
}

CmnSubQuery::CmnSubQuery(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CmnSubQuery"));

    m_label1 = new QLabel(QStringLiteral("含有子字段的字段名"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_flmcQd = new QComboBox(this);
    m_flmcQd->setObjectName(QStringLiteral("FlmcQd"));
    m_flmcQd->setToolTip(QStringLiteral("通过选择名称确定需要设定的附加条件。同时也就确定将打印的子字段清单。"));

    // Unlike the main query window, the alerts are given with 0 seconds, the
    // caption row stays fixed, and Enter in an empty target opens its list.
    m_editor = new ConditionEditor({.title = QStringLiteral("附加字段内组合查询条件"),
                                    .alertSeconds = QStringLiteral("0"),
                                    .captionRowFixed = true,
                                    .enterInEmptyTargetAdds = false,
                                    .listToolTip = QStringLiteral("查询条件列表，双击就删除当前条件"),
                                    .tallDropDowns = true},
                                   this);

    // The captions run the actions themselves (each action checks its own
    // preconditions), so they stay live while the picture buttons are off.
    m_commands = BuildConditionCommands(this, false);
    for (CaptionLabel* caption : {m_commands.addLb, m_commands.clearLb, m_commands.searchLb})
        caption->installEventFilter(this);

    auto* top = new QHBoxLayout;
    top->addWidget(m_label1);
    top->addWidget(m_flmcQd, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addLayout(m_commands.layout);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_editor, 1);
    layout->addLayout(bottom);

    connect(m_flmcQd, &QComboBox::activated, this, &CmnSubQuery::FlmcQd_Click);
    connect(m_commands.add, &QAbstractButton::clicked, this, &CmnSubQuery::Add_cmd_Click);
    connect(m_commands.clear, &QAbstractButton::clicked, this, &CmnSubQuery::Clear_cmd_Click);
    connect(m_commands.search, &QAbstractButton::clicked, this, &CmnSubQuery::Search_cmd_Click);
    connect(CondGrd(), &FlexGrid::DblClick, this, &CmnSubQuery::CondGrd_DblClick);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(200);
    connect(m_timer1, &QTimer::timeout, this, [this] {
        m_timer1->setInterval(500);
        Timer1_Timer();
    });
    m_timer1->start();
}

void CmnSubQuery::ShowModal()
{
    if (!m_timer1->isActive())
        m_timer1->start();
    exec();
}

void CmnSubQuery::FlmcQd_Click()
{
    if (m_flmcQd->currentIndex() < 0)
        return;
    // A field without a list yet leaves Fld empty for the caller to fill, so
    // one table's sub-fields never end up in another's list.
    Fld()->clear();
    Fld()->addItems(StoredFieldList(m_fldLists, m_flmcQd->currentText()));
    Fld()->setCurrentIndex(-1);
}

void CmnSubQuery::SaveFldList()
{
    if (m_flmcQd->currentIndex() < 0)
        return;
    QStringList entries;
    for (int i = 0; i < Fld()->count(); ++i)
        entries << Fld()->itemText(i);
    m_fldLists = StoreFieldList(m_fldLists, m_flmcQd->currentText(), entries);
}

void CmnSubQuery::Timer1_Timer()
{
    m_commands.add->setEnabled(m_editor->CanAdd());
    m_commands.clear->setEnabled(m_editor->HasConditions());
    m_commands.search->setEnabled(m_editor->HasConditions());
}

void CmnSubQuery::Add_cmd_Click()
{
    m_editor->AddCondition();
}

void CmnSubQuery::CondGrd_DblClick()
{
    // The current row (the condition last clicked), whatever lies under the
    // pointer now.
    FlexGrid* grid = CondGrd();
    const int row = grid->Row();
    if (row < 1 || row >= grid->Rows())
        return;
    DeleteGridRow(*grid, row, -1);
    grid->SetFixedRows(1);
}

void CmnSubQuery::Clear_cmd_Click()
{
    CondGrd()->SetRows(1);
}

void CmnSubQuery::Search_cmd_Click()
{
    m_tag = WriteSubConditions(m_editor->Rows(), m_flmcQd->currentText());
    hide();
    Clear_cmd_Click();
}

bool CmnSubQuery::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        auto* label = qobject_cast<QLabel*>(watched);
        if (label && mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint())) {
            if (label == m_commands.addLb)
                Add_cmd_Click();
            else if (label == m_commands.clearLb)
                Clear_cmd_Click();
            else if (label == m_commands.searchLb)
                Search_cmd_Click();
        }
        return false;
    }
    return QDialog::eventFilter(watched, event);
}

void CmnSubQuery::closeEvent(QCloseEvent* event)
{
    // Closing is a cancel; the window only hides while shown, so its caller's
    // modal show returns and the lists it filled are kept.
    Clear_cmd_Click();
    m_tag.clear();
    m_timer1->stop();
    if (isVisible()) {
        QDialog::reject();
        event->ignore();
        return;
    }
    event->accept();
}

void CmnSubQuery::reject()
{
    close();
}

void CmnSubQuery::CmnSearchSub(const QString& database, const QString& item, const QString& conditions, int keyCol,
                               int& aborted, const QString& subConditions, int firstSubCol)
{
    SearchIntoCmnGrd(
        [&subConditions, firstSubCol](ProtocolApi& api, const GridSearch& search, const SearchRowSink& sink) {
            return hostra::CmnSearchSub(api, search, subConditions, firstSubCol, sink);
        },
        database, item, conditions, keyCol, aborted);
}

}  // namespace hostra
