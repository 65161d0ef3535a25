#include "client/common/ui/CmnSubQuery.h"

#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnGrdRules.h"
#include "client/common/ui/CmnQuery.h"
#include "client/common/ui/CmnQueryRules.h"
#include "client/common/ui/CmnSearch.h"
#include "client/common/ui/CommonSub.h"
#include "client/common/ui/PromptWindowApi.h"
#include "client/core/ProtocolApi.h"
#include "client/common/ui/QueryCondition.h"
#include "client/common/ui/RecordGrid.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/CaptionLabel.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/TaggedText.h"
#include "shared/ui/MessageSink.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

namespace hostra {

namespace {

QPointer<CmnSubQuery>& TheInstance()
{
    static QPointer<CmnSubQuery> instance;
    return instance;
}

const QString kFieldTag = QStringLiteral("记录查询字段");
const QString kNotice = QStringLiteral("注意");
constexpr int kMaxRows = 5000;
constexpr int kMaxSubRecords = 1000;
constexpr int kMaxListed = 1000;

QComboBox* NewCombo(QWidget* parent, const char* name, bool editable)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(editable);
    if (editable)
        combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

bool IsEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

}  // namespace

QString WriteSubConditions(const FlexGrid& grid, const QString& field)
{
    if (grid.Rows() <= 1)
        return QString();
    QString text = WriteConditionRows(grid, QString());
    tavo::AppendLine(text, tavo::OpenTag(kFieldTag) + field + tavo::CloseTag(kFieldTag));
    return text;
}

QString StoreFieldList(const QString& lists, const QString& field, const QStringList& subFields)
{
    QString list;
    for (int i = 0; i < subFields.size(); ++i)
        list = tavo::ClientTag::SetTagValue(list, subFields[i], QString::number(i + 1));
    return tavo::ClientTag::SetTagValue(lists, field, list);
}

QStringList StoredFieldList(const QString& lists, const QString& field)
{
    const QString list = tavo::GetTagValue(lists, field);
    QStringList names;
    for (int n = 1; n <= kMaxListed; ++n) {
        const QString name = tavo::ClientTag::GetTagNameAt(list, n);
        if (name.isEmpty())
            break;
        names << name;
    }
    return names;
}

CmnSubQuery& CmnSubQuery::Instance()
{
    QPointer<CmnSubQuery>& instance = TheInstance();
    if (!instance)
        instance = new CmnSubQuery;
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
    m_flmcQd = NewCombo(this, "FlmcQd", false);
    m_flmcQd->setToolTip(QStringLiteral("通过选择名称确定需要设定的附加条件。同时也就确定将打印的子字段清单。"));

    m_zhcxtj = new QGroupBox(QStringLiteral("附加字段内组合查询条件"), this);
    m_zhcxtj->setObjectName(QStringLiteral("Zhcxtj"));
    m_rlt = NewCombo(m_zhcxtj, "Rlt", false);
    m_rlt->addItems({QStringLiteral("并且"), QStringLiteral("或者")});
    m_rlt->setCurrentIndex(0);
    m_fld = NewCombo(m_zhcxtj, "Fld", false);
    m_cnd = NewCombo(m_zhcxtj, "Cnd", false);
    for (const QueryOperatorEntry& entry : QueryOperatorEntries())
        m_cnd->addItem(entry.word);
    m_cnd->setCurrentIndex(-1);
    m_vl = NewCombo(m_zhcxtj, "Vl", true);
    m_condGrd = new FlexGrid(m_zhcxtj);
    m_condGrd->setObjectName(QStringLiteral("CondGrd"));
    m_condGrd->setToolTip(QStringLiteral("查询条件列表，双击就删除当前条件"));
    auto* cond = new QGridLayout(m_zhcxtj);
    cond->addWidget(m_rlt, 0, 0);
    cond->addWidget(m_fld, 0, 1);
    cond->addWidget(m_cnd, 0, 2);
    cond->addWidget(m_vl, 0, 3);
    cond->addWidget(m_condGrd, 1, 0, 1, 4);

    const QString addTip = QStringLiteral("将选泽搭配好的组合条件添加到条件清单中。双击条件清单就会删除指定的条件。");
    const QString clearTip = QStringLiteral("清空条件清单中的所有条件。");
    const QString searchTip = QStringLiteral("按照快速查询条件或组合查询条件开始执行查询。");
    m_addCmd = new ImageButton(style()->standardIcon(QStyle::SP_FileDialogNewFolder), addTip, this);
    m_clearCmd = new ImageButton(style()->standardIcon(QStyle::SP_DialogResetButton), clearTip, this);
    m_searchCmd = new ImageButton(style()->standardIcon(QStyle::SP_FileDialogContentsView), searchTip, this);
    // The captions run the actions themselves (each action checks its own
    // preconditions), so they stay live while the picture buttons are off.
    m_addLb = new CaptionLabel(QStringLiteral("增加条件"), nullptr, this);
    m_clearLb = new CaptionLabel(QStringLiteral("清空条件"), nullptr, this);
    m_searchLb = new CaptionLabel(QStringLiteral("开始查询"), nullptr, this);
    m_addCmd->setObjectName(QStringLiteral("Add_cmd"));
    m_clearCmd->setObjectName(QStringLiteral("Clear_cmd"));
    m_searchCmd->setObjectName(QStringLiteral("Search_cmd"));
    m_addLb->setObjectName(QStringLiteral("Add_lb"));
    m_clearLb->setObjectName(QStringLiteral("Clear_lb"));
    m_searchLb->setObjectName(QStringLiteral("Search_lb"));
    m_addLb->setToolTip(addTip);
    m_clearLb->setToolTip(clearTip);
    m_searchLb->setToolTip(searchTip);

    auto* top = new QHBoxLayout;
    top->addWidget(m_label1);
    top->addWidget(m_flmcQd, 1);
    auto* buttons = new QGridLayout;
    ImageButton* images[3] = {m_addCmd, m_clearCmd, m_searchCmd};
    CaptionLabel* labels[3] = {m_addLb, m_clearLb, m_searchLb};
    for (int i = 0; i < 3; ++i) {
        buttons->addWidget(images[i], 0, i, Qt::AlignHCenter);
        buttons->addWidget(labels[i], 1, i, Qt::AlignHCenter);
        labels[i]->installEventFilter(this);
    }
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_zhcxtj, 1);
    layout->addLayout(bottom);

    m_condGrd->SetCols(4);
    m_condGrd->SetRows(1);
    m_condGrd->SetFixedRows(1);
    m_condGrd->SetFixedCols(0);
    const QString heads[4] = {QStringLiteral("关系"), QStringLiteral("对象"), QStringLiteral("条件"), QStringLiteral("目标")};
    for (int c = 0; c < 4; ++c)
        m_condGrd->SetTextMatrix(0, c, heads[c]);
    for (QComboBox* list : {m_fld, m_cnd, m_vl})
        SetComboDropHeight(this, list);

    for (QComboBox* pick : {m_rlt, m_fld, m_cnd, m_vl})
        pick->installEventFilter(this);
    connect(m_flmcQd, &QComboBox::activated, this, &CmnSubQuery::FlmcQd_Click);
    connect(m_addCmd, &QAbstractButton::clicked, this, &CmnSubQuery::Add_cmd_Click);
    connect(m_clearCmd, &QAbstractButton::clicked, this, &CmnSubQuery::Clear_cmd_Click);
    connect(m_searchCmd, &QAbstractButton::clicked, this, &CmnSubQuery::Search_cmd_Click);
    connect(m_condGrd, &FlexGrid::DblClick, this, &CmnSubQuery::CondGrd_DblClick);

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

bool CmnSubQuery::HasConditions() const
{
    return m_condGrd->Rows() > 1;
}

void CmnSubQuery::FlmcQd_Click()
{
    if (m_flmcQd->currentIndex() < 0)
        return;
    // A field without a list yet leaves Fld empty for the caller to fill, so
    // one table's sub-fields never end up in another's list.
    m_fld->clear();
    m_fld->addItems(StoredFieldList(m_fldLists, m_flmcQd->currentText()));
    m_fld->setCurrentIndex(-1);
}

void CmnSubQuery::SaveFldList()
{
    if (m_flmcQd->currentIndex() < 0)
        return;
    QStringList entries;
    for (int i = 0; i < m_fld->count(); ++i)
        entries << m_fld->itemText(i);
    m_fldLists = StoreFieldList(m_fldLists, m_flmcQd->currentText(), entries);
}

void CmnSubQuery::Timer1_Timer()
{
    m_addCmd->setEnabled(ConditionComplete(m_fld->currentText(), m_cnd->currentText(), m_vl->currentText()));
    m_clearCmd->setEnabled(HasConditions());
    m_searchCmd->setEnabled(HasConditions());
}

void CmnSubQuery::Add_cmd_Click()
{
    // Unlike the main query window, the alerts are given with 0 seconds and the
    // caption row's fixed state is left as it is.
    AddConditionRow(this, *m_condGrd, *m_rlt, *m_fld, *m_cnd, *m_vl, QStringLiteral("0"), false);
}

void CmnSubQuery::CondGrd_DblClick()
{
    // The current row (the condition last clicked), whatever lies under the
    // pointer now.
    const int row = m_condGrd->Row();
    if (row < 1 || row >= m_condGrd->Rows())
        return;
    DeleteGridRow(*m_condGrd, row, -1);
    m_condGrd->SetFixedRows(1);
}

void CmnSubQuery::Clear_cmd_Click()
{
    m_condGrd->SetRows(1);
}

void CmnSubQuery::Search_cmd_Click()
{
    m_tag = WriteSubConditions(*m_condGrd, m_flmcQd->currentText());
    hide();
    Clear_cmd_Click();
}

bool CmnSubQuery::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        auto* label = qobject_cast<QLabel*>(watched);
        if (label && mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint())) {
            if (label == m_addLb)
                Add_cmd_Click();
            else if (label == m_clearLb)
                Clear_cmd_Click();
            else if (label == m_searchLb)
                Search_cmd_Click();
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress || !qobject_cast<QComboBox*>(watched))
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        return false;
    auto* combo = static_cast<QComboBox*>(watched);
    if (combo == m_vl) {
        if (!IsEnter(key))
            return false;
        if (m_vl->currentText().isEmpty())
            m_vl->showPopup();
        else
            focusNextChild();
        return true;
    }
    // Rlt, Fld and Cnd are picked from their lists only.
    if (IsEnter(key)) {
        if (combo->currentText().isEmpty())
            combo->showPopup();
        else
            focusNextChild();
    }
    return true;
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
    const QString subField = tavo::GetTagValue(subConditions, kFieldTag);
    if (subField.isEmpty()) {
        CmnQuery::Instance().CmnSearch(database, item, conditions, keyCol, aborted);
        return;
    }
    ProtocolApi& api = Protocol();
    if (!SearchDatabaseExists(api, database))
        return;
    const QPointer<CmnGrd> grd(&CmnGrd::Instance());
    grd->SetTimer1Tag(kCmdWait);
    grd->CmdStop()->show();
    const GridSearch search{database, item, conditions, keyCol, kMaxRows, {}};
    try {
        for (int k = 1; k <= kMaxSearchHits; ++k) {
            const QString key = NthSearchHit(api, search, k);
            if (!grd)
                throw std::runtime_error("result window gone");
            if (key.isEmpty())
                break;
            const QString record = api.ReadRecordBuffered(database, item, key);
            const QString table = tavo::GetTagValue(record, subField);
            for (int m = 1; m <= kMaxSubRecords; ++m) {
                const QString subKey = api.FindRecordsInText(record, subConditions, m);
                if (!grd)
                    throw std::runtime_error("result window gone");
                if (subKey.isEmpty())
                    break;
                FlexGrid* grid = grd->Grd();
                const int row = grid->Rows();
                grid->SetRows(row + 1);
                const QString subRecord = tavo::GetTagValue(table, subKey);
                for (int c = 0; c < grid->Cols(); ++c) {
                    const QString caption = grid->TextMatrix(0, c);
                    if (c == keyCol)
                        grid->SetTextMatrix(row, c, key);
                    else
                        grid->SetTextMatrix(row, c, SearchCellText(c < firstSubCol ? record : subRecord, caption));
                }
            }
            if (grd->Grd()->Rows() > kMaxRows) {
                tavo::ui::Messages().showMessage(QStringLiteral("清单太多，多于5000条，请重新设定条件再查询！"),
                                                 QStringLiteral("无法继续查询"), tavo::ui::MsgButtons::Ok);
                break;
            }
            api.YieldEvents();
            if (!grd || grd->Timer1Tag() == kCmdAbort) {
                aborted = 1;
                break;
            }
        }
    } catch (...) {
        aborted = 1;
    }
    if (grd)
        grd->CmdStop()->hide();
}

}  // namespace hostra
