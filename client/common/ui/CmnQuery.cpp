#include "client/common/ui/CmnQuery.h"

#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnGrdRules.h"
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
#include "client/core/ClockService.h"
#include "shared/ui/MessageSink.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace hostra {

namespace {

QPointer<CmnQuery>& TheInstance()
{
    static QPointer<CmnQuery> instance;
    return instance;
}

const QString kRelationAnd = QStringLiteral("并且");
const QString kNotice = QStringLiteral("注意");
const QString kTooManyRows = QStringLiteral("清单太多，多于%1条，请重新设定条件再查询！");
const QString kTooManyTitle = QStringLiteral("无法继续查询");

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

void TellTooMany(int limit)
{
    tavo::ui::Messages().showMessage(kTooManyRows.arg(limit), kTooManyTitle, tavo::ui::MsgButtons::Ok);
}

}  // namespace

CmnQuery& CmnQuery::Instance()
{
    QPointer<CmnQuery>& instance = TheInstance();
    if (!instance)
        instance = new CmnQuery;
    return *instance;
}

bool CmnQuery::Loaded()
{
    return !TheInstance().isNull();
}

void CmnQuery::Unload()
{
    delete TheInstance().data();
}

CmnQuery::CmnQuery(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CmnQuery"));

    m_zhcxtj = new QGroupBox(QStringLiteral("组合查询条件"), this);
    m_zhcxtj->setObjectName(QStringLiteral("Zhcxtj"));
    m_rlt = NewCombo(m_zhcxtj, "Rlt", false);
    m_rlt->addItems({kRelationAnd, QStringLiteral("或者")});
    m_rlt->setCurrentIndex(0);
    m_fld = NewCombo(m_zhcxtj, "Fld", false);
    m_cnd = NewCombo(m_zhcxtj, "Cnd", false);
    for (const QueryOperatorEntry& entry : QueryOperatorEntries())
        m_cnd->addItem(entry.word);
    m_cnd->setCurrentIndex(-1);
    m_vl = NewCombo(m_zhcxtj, "Vl", true);
    m_condGrd = new FlexGrid(m_zhcxtj);
    m_condGrd->setObjectName(QStringLiteral("CondGrd"));
    auto* cond = new QGridLayout(m_zhcxtj);
    cond->addWidget(m_rlt, 0, 0);
    cond->addWidget(m_fld, 0, 1);
    cond->addWidget(m_cnd, 0, 2);
    cond->addWidget(m_vl, 0, 3);
    cond->addWidget(m_condGrd, 1, 0, 1, 4);

    m_kscxtj = new QGroupBox(QStringLiteral("快速查询条件"), this);
    m_kscxtj->setObjectName(QStringLiteral("Kscxtj"));
    m_bxTj = NewCombo(m_kscxtj, "BxTj", true);
    m_rxTj = NewCombo(m_kscxtj, "RxTj", true);
    m_pcTj = NewCombo(m_kscxtj, "PcTj", true);
    m_bxTj->setToolTip(QStringLiteral(
        "定义在搜索过程中必须包含的关键字,最多10个,用\",\"隔开.包含所有关键字的记录将会被选中."));
    m_rxTj->setToolTip(QStringLiteral(
        "定义在搜索过程中可以包含的关键字,最多10个,用\",\"隔开.包含其中任何一个关键字的记录将会被选中."));
    m_pcTj->setToolTip(QStringLiteral(
        "定义在搜索过程中不得包含的关键字,最多10个,用\",\"隔开.包含其中任何一个关键字的记录将不会会被选中."));
    auto* quick = new QGridLayout(m_kscxtj);
    const QString captions[3] = {QStringLiteral("必选条件"), QStringLiteral("任选条件"), QStringLiteral("排除条件")};
    QComboBox* lists[3] = {m_bxTj, m_rxTj, m_pcTj};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(captions[i], m_kscxtj);
        label->setObjectName(QStringLiteral("Label3_%1").arg(i));
        quick->addWidget(label, i, 0);
        quick->addWidget(lists[i], i, 1);
    }

    m_dateFrm = new QGroupBox(QStringLiteral("数据有效时段"), this);
    m_dateFrm->setObjectName(QStringLiteral("DateFrm"));
    m_stDay = new QDateEdit(m_dateFrm);
    m_stDay->setObjectName(QStringLiteral("StDay"));
    m_endDay = new QDateEdit(m_dateFrm);
    m_endDay->setObjectName(QStringLiteral("EndDay"));
    auto* dates = new QHBoxLayout(m_dateFrm);
    const std::pair<QString, QDateEdit*> dateEdits[2] = {{QStringLiteral("自："), m_stDay},
                                                         {QStringLiteral("止："), m_endDay}};
    for (const auto& [caption, edit] : dateEdits) {
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
        dates->addWidget(new QLabel(caption, m_dateFrm));
        dates->addWidget(edit);
    }
    m_image1 = new QLabel(this);
    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(32, 32));
    m_image1->hide();

    const QString addTip = QStringLiteral("将选泽搭配好的组合条件添加到条件清单中。双击条件清单就会删除指定的条件。");
    const QString clearTip = QStringLiteral("清空条件清单中的所有条件。");
    const QString searchTip = QStringLiteral("按照快速查询条件或组合查询条件开始执行查询。");
    m_addCmd = new ImageButton(style()->standardIcon(QStyle::SP_FileDialogNewFolder), addTip, this);
    m_clearCmd = new ImageButton(style()->standardIcon(QStyle::SP_DialogResetButton), clearTip, this);
    m_searchCmd = new ImageButton(style()->standardIcon(QStyle::SP_FileDialogContentsView), searchTip, this);
    m_addLb = new CaptionLabel(QStringLiteral("增加条件"), m_addCmd, this);
    m_clearLb = new CaptionLabel(QStringLiteral("清空条件"), m_clearCmd, this);
    m_searchLb = new CaptionLabel(QStringLiteral("开始查询"), m_searchCmd, this);
    m_addCmd->setObjectName(QStringLiteral("Add_cmd"));
    m_clearCmd->setObjectName(QStringLiteral("Clear_cmd"));
    m_searchCmd->setObjectName(QStringLiteral("Search_cmd"));
    m_addLb->setObjectName(QStringLiteral("Add_lb"));
    m_clearLb->setObjectName(QStringLiteral("Clear_lb"));
    m_searchLb->setObjectName(QStringLiteral("Search_lb"));
    m_addLb->setToolTip(addTip);
    m_clearLb->setToolTip(clearTip);
    m_searchLb->setToolTip(searchTip);

    auto* buttons = new QGridLayout;
    ImageButton* images[3] = {m_addCmd, m_clearCmd, m_searchCmd};
    CaptionLabel* labels[3] = {m_addLb, m_clearLb, m_searchLb};
    for (int i = 0; i < 3; ++i) {
        buttons->addWidget(images[i], 0, i, Qt::AlignHCenter);
        buttons->addWidget(labels[i], 1, i, Qt::AlignHCenter);
    }
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_dateFrm);
    bottom->addWidget(m_image1);
    bottom->addStretch(1);
    bottom->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_zhcxtj, 1);
    layout->addWidget(m_kscxtj);
    layout->addLayout(bottom);

    // Load: the condition list with its caption row, the default dates, the timer.
    m_condGrd->SetCols(4);
    m_condGrd->SetRows(1);
    m_condGrd->SetFixedRows(0);
    m_condGrd->SetFixedCols(0);
    const QString heads[4] = {QStringLiteral("关系"), QStringLiteral("对象"), QStringLiteral("条件"), QStringLiteral("目标")};
    for (int c = 0; c < 4; ++c)
        m_condGrd->SetTextMatrix(0, c, heads[c]);
    SetDefaultDates();

    for (QComboBox* pick : {m_rlt, m_fld, m_cnd})
        pick->installEventFilter(this);
    m_vl->installEventFilter(this);
    connect(m_addCmd, &QAbstractButton::clicked, this, &CmnQuery::Add_cmd_Click);
    connect(m_clearCmd, &QAbstractButton::clicked, this, &CmnQuery::Clear_cmd_Click);
    connect(m_searchCmd, &QAbstractButton::clicked, this, &CmnQuery::Search_cmd_Click);
    connect(m_condGrd, &FlexGrid::DblClick, this, &CmnQuery::CondGrd_DblClick);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(200);
    connect(m_timer1, &QTimer::timeout, this, [this] {
        m_timer1->setInterval(500);
        Timer1_Timer();
    });
    m_timer1->start();
}

void CmnQuery::SetFields(const QStringList& fields, const QString& keyCaption)
{
    m_fld->clear();
    m_fld->addItems(fields);
    m_fld->setCurrentIndex(-1);
    m_fldTag = keyCaption;
}

void CmnQuery::SetDefaultDates()
{
    const QDate today = Clock().today();
    m_stDay->setDate(QDate(today.year(), today.month(), 1));
    m_endDay->setDate(today);
}

void CmnQuery::ShowModal()
{
    exec();
}

bool CmnQuery::HasConditions() const
{
    return m_condGrd->Rows() > 1;
}

bool CmnQuery::HasKeywords() const
{
    return !m_bxTj->currentText().isEmpty() || !m_rxTj->currentText().isEmpty() ||
           !m_pcTj->currentText().isEmpty();
}

void CmnQuery::Timer1_Timer()
{
    const bool canAdd = ConditionComplete(m_fld->currentText(), m_cnd->currentText(), m_vl->currentText());
    m_addCmd->setEnabled(canAdd);
    m_addLb->setEnabled(canAdd);
    const bool any = HasConditions() || HasKeywords();
    for (QWidget* w : std::initializer_list<QWidget*>{m_clearCmd, m_clearLb, m_searchCmd, m_searchLb})
        w->setEnabled(any);
    const bool dates = m_dateFrm->isEnabledTo(this);
    m_dateFrm->setVisible(dates);
    m_image1->setVisible(!dates);
    const QueryFrames frames = QueryFrameStates(HasKeywords(), HasConditions());
    m_kscxtj->setEnabled(frames.keywords);
    m_zhcxtj->setEnabled(frames.conditions);
}

void CmnQuery::Add_cmd_Click()
{
    AddConditionRow(this, *m_condGrd, *m_rlt, *m_fld, *m_cnd, *m_vl, QStringLiteral("3"), true);
}

void CmnQuery::CondGrd_DblClick()
{
    const int row = m_condGrd->MouseRow();
    if (row < 1 || row >= m_condGrd->Rows())
        return;
    DeleteGridRow(*m_condGrd, row, -1);
    if (m_condGrd->Rows() == 1)
        m_condGrd->SetFixedRows(0);
}

void CmnQuery::Clear_cmd_Click()
{
    m_condGrd->SetRows(1);
    m_condGrd->SetFixedRows(0);
    for (QComboBox* list : {m_bxTj, m_rxTj, m_pcTj})
        list->clearEditText();
}

void CmnQuery::Search_cmd_Click()
{
    QString text;
    if (HasConditions()) {
        text = WriteConditionRows(*m_condGrd, m_fldTag);
    } else {
        text = WriteConditionSets(m_bxTj->currentText(), m_rxTj->currentText(), m_pcTj->currentText());
        for (QComboBox* list : {m_bxTj, m_rxTj, m_pcTj}) {
            const QString typed = list->currentText();
            if (!typed.isEmpty()) {
                AddListUnique(list, typed);
                list->setEditText(typed);
            }
        }
    }
    m_tag = text;
    hide();
    Clear_cmd_Click();
    CurrentLogin().SaveLogRec(QStringLiteral("执行查询功能"), windowTitle());
}

bool CmnQuery::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        return false;
    auto* combo = qobject_cast<QComboBox*>(watched);
    if (!combo)
        return false;
    if (combo == m_vl) {
        if (!IsEnter(key))
            return false;
        if (m_vl->currentText().isEmpty())
            Add_cmd_Click();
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

void CmnQuery::closeEvent(QCloseEvent* event)
{
    // Closing is a cancel: while shown the window only hides, so the caller's
    // modal show returns and its own unload still finds the window.
    Clear_cmd_Click();
    m_tag.clear();
    if (isVisible()) {
        QDialog::reject();
        event->ignore();
        return;
    }
    event->accept();
}

void CmnQuery::reject()
{
    close();
}

QString CmnQuery::AddSQL(const QString& text, int& counter, const QString& relation, const QString& field,
                         const QString& op, const QString& target)
{
    return hostra::AddSQL(text, counter, relation, field, op, target);
}

void CmnQuery::CmnSearch(const QString& database, const QString& item, const QString& conditions, int keyCol,
                         int& aborted)
{
    ProtocolApi& api = Protocol();
    if (!SearchDatabaseExists(api, database))
        return;
    const QPointer<CmnGrd> grd(&CmnGrd::Instance());
    grd->SetTimer1Tag(kCmdWait);
    grd->CmdStop()->show();
    GridSearch search{database, item, conditions, keyCol, 5000, [grd] {
                          return !grd || grd->Timer1Tag() == kCmdAbort;
                      }};
    const SearchEnd end = RunGridSearch(api, search, grd ? grd->Grd() : nullptr);
    if (end == SearchEnd::TooMany)
        TellTooMany(5000);
    else if (end == SearchEnd::Stopped)
        aborted = 1;
    if (grd)
        grd->CmdStop()->hide();
}

void CmnQuery::CmnSearchToGrid(const QString& database, const QString& item, const QString& conditions, int keyCol,
                               int& aborted, FlexGrid* grid, QWidget* stopControl)
{
    ProtocolApi& api = Protocol();
    if (!SearchDatabaseExists(api, database))
        return;
    const QPointer<QWidget> stop(stopControl);
    const bool hasStop = stopControl != nullptr;
    GridSearch search{database, item, conditions, keyCol, 30000, [stop, hasStop] {
                          return hasStop && (!stop || stop->isHidden());
                      }};
    const SearchEnd end = RunGridSearch(api, search, grid);
    if (end == SearchEnd::TooMany)
        TellTooMany(30000);
    else if (end == SearchEnd::Stopped)
        aborted = 1;
}

void CmnQuery::Ygxx_Scan_proc()
{
    const QPointer<CmnQuery> self(this);
    m_dateFrm->setEnabled(false);
    SetDefaultDates();
    setWindowTitle(QStringLiteral("请输入员工信息查询组合条件"));
    SetFields({kKeyField}, QStringLiteral("编号"));
    ShowModal();
    if (!self)
        return;
    const QString conditions = m_tag;
    if (!conditions.isEmpty()) {
        CmnGrd& grd = CmnGrd::Instance();
        grd.setWindowTitle(QStringLiteral("员工信息明细"));
        grd.show();
        grd.Grd()->SetRows(1);
        const QString database =
            ParaTexts().Text(QStringLiteral("YgxxPath")) + ParaTexts().Text(QStringLiteral("Ygxx"));
        int aborted = 0;
        CmnSearch(database, QStringLiteral("市场部"), conditions, -1, aborted);
        if (CmnGrd::Loaded()) {
            CmnGrd& shown = CmnGrd::Instance();
            shown.hide();
            if (shown.Grd()->Rows() <= 1 || aborted != 0) {
                PromptWindowApi::PopupMsg(this, QStringLiteral("103"), QStringLiteral("没有找到满足条件的信息！"),
                                          QStringLiteral("3"), QStringLiteral("重新查询"));
            } else {
                shown.SetTimer1Tag(kCmdCheck);
                shown.ShowModal();
            }
            CmnGrd::Unload();
        }
    }
    if (self && TheInstance() == self)
        Unload();
}

void AddConditionRow(QWidget* owner, FlexGrid& grid, QComboBox& rlt, QComboBox& fld, QComboBox& cnd, QComboBox& vl,
                     const QString& alertSeconds, bool fixHeaderRow)
{
    if (cnd.currentText().isEmpty() || fld.currentText().isEmpty() ||
        (vl.currentText().isEmpty() && OperatorNeedsTarget(cnd.currentText())))
        return;
    const QString typed = vl.currentText();
    if (const std::optional<QString> standard = NormaliseDateTime(typed); standard && *standard != typed) {
        const tavo::ui::MsgAnswer answer = tavo::ui::Messages().showMessage(
            QStringLiteral("您输入的可能是不标准的日期/时间参数，需要规范为标准形式吗？"),
            QStringLiteral("自动日期时间格式调整"), tavo::ui::MsgButtons::OkCancel, tavo::ui::MsgIcon::Question, owner);
        if (answer == tavo::ui::MsgAnswer::Ok)
            vl.setEditText(*standard);
    }
    const QString target = vl.currentText();
    if (!target.isEmpty() && vl.findText(target, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0) {
        vl.addItem(target);
        vl.setEditText(target);
    }
    const QString cells[4] = {rlt.currentText(), fld.currentText(), cnd.currentText(), target};
    bool duplicate = false;
    for (int r = 1; r < grid.Rows() && !duplicate; ++r) {
        duplicate = true;
        for (int c = 0; c < 4; ++c)
            duplicate = duplicate && grid.TextMatrix(r, c) == cells[c];
    }
    if (grid.Rows() - 1 >= 100) {
        PromptWindowApi::PopupMsg(owner, QStringLiteral("103"), QStringLiteral("最多100个条件！"), alertSeconds,
                                  kNotice);
    } else if (duplicate) {
        PromptWindowApi::PopupMsg(owner, QStringLiteral("103"), QStringLiteral("完全重复的条件！"),
                                  alertSeconds, kNotice);
    } else {
        const int row = grid.Rows();
        grid.SetRows(row + 1);
        if (fixHeaderRow)
            grid.SetFixedRows(1);
        for (int c = 0; c < 4; ++c)
            grid.SetTextMatrix(row, c, cells[c]);
        rlt.setCurrentIndex(0);
        fld.setCurrentIndex(-1);
        cnd.setCurrentIndex(-1);
        vl.setCurrentIndex(-1);
        vl.clearEditText();
    }
    AutoFitGrid(grid);
}

}  // namespace hostra
