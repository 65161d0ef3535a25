/*
 * Collects a query in a modal window and runs condition texts against a database. A timer polls
 * the inputs and sets which buttons and frames are usable. Search_cmd_Click turns the condition
 * rows, or else the keyword lists, into a text kept in m_tag, while closing the window empties
 * m_tag; either way the window hides and ShowModal returns. A caller therefore sets the fields,
 * shows the window, reads the tag and then unloads it. The two search methods don't read the
 * window's inputs: they take the condition text as an argument and report through aborted, as
 * Ygxx_Scan_proc shows from start to end.
 */
#include "client/common/ui/CmnQuery.h"

#include "client/common/rules/CmnGrdRules.h"
#include "client/common/rules/CmnQueryRules.h"
#include "client/common/rules/QueryCondition.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/GridRows.h"
#include "client/common/ui/GridSearchIo.h"
#include "client/common/ui/KeptWindows.h"
#include "client/common/ui/ListHelpers.h"
#include "client/common/ui/PromptWindowApi.h"
#include "client/core/ClockService.h"
#include "client/core/ReadFailureWatch.h"
#include "client/core/ProtocolApi.h"
#include "client/widgets/FlexGrid.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace hostra {

namespace {

// The QPointer turns null by itself when the window is destroyed by whatever route, so Loaded()
// stays right and the next Instance() builds a new window.
QPointer<CmnQuery>& TheInstance()
{
    static QPointer<CmnQuery> instance;
    return instance;
}

constexpr int kGridSearchRowLimit = 30000;

QComboBox* NewKeywordList(QWidget* parent, const char* name, const QString& tip)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(true);
    // Enter doesn't store the typed text in the list; Search_cmd_Click adds it once a search is
    // really made.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setToolTip(tip);
    return combo;
}

}  // namespace

CmnQuery& CmnQuery::Instance()
{
    QPointer<CmnQuery>& instance = TheInstance();
    if (!instance) {
        instance = new CmnQuery;
        // Nothing of one operator's use is shown to the next.
        UnloadWhenOperatorLeaves(instance);
    }
    return *instance;
}

bool CmnQuery::Loaded()
{
    return !TheInstance().isNull();
}

void CmnQuery::Unload()
{
    // Deleting null does nothing, so this may be called with no window loaded. References from an
    // earlier Instance() are dead afterwards.
    delete TheInstance().data();
}

CmnQuery::CmnQuery(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CmnQuery"));

    m_editor = new ConditionEditor({.title = QStringLiteral("组合查询条件"),
                                    .alertSeconds = QStringLiteral("3"),
                                    .captionRowFixed = false,
                                    .enterInEmptyTargetAdds = true},
                                   this);

    m_kscxtj = new QGroupBox(QStringLiteral("快速查询条件"), this);
    m_kscxtj->setObjectName(QStringLiteral("Kscxtj"));
    m_bxTj = NewKeywordList(m_kscxtj, "BxTj",
                            QStringLiteral("定义在搜索过程中必须包含的关键字,最多10个,用\",\"隔开.包含所有关键字的记录"
                                           "将会被选中."));
    m_rxTj = NewKeywordList(m_kscxtj, "RxTj",
                            QStringLiteral("定义在搜索过程中可以包含的关键字,最多10个,用\",\"隔开.包含其中任何一个关键"
                                           "字的记录将会被选中."));
    m_pcTj = NewKeywordList(m_kscxtj, "PcTj",
                            QStringLiteral("定义在搜索过程中不得包含的关键字,最多10个,用\",\"隔开.包含其中任何一个关键"
                                           "字的记录将不会会被选中."));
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
    // Shown by Timer1_Timer in place of the date frame when a caller disables that frame.
    m_image1->hide();

    m_commands = BuildConditionCommands(this, true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_dateFrm);
    bottom->addWidget(m_image1);
    bottom->addStretch(1);
    bottom->addLayout(m_commands.layout);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_editor, 1);
    layout->addWidget(m_kscxtj);
    layout->addLayout(bottom);

    SetDefaultDates();

    connect(m_commands.add, &QAbstractButton::clicked, this, &CmnQuery::Add_cmd_Click);
    connect(m_commands.clear, &QAbstractButton::clicked, this, &CmnQuery::Clear_cmd_Click);
    connect(m_commands.search, &QAbstractButton::clicked, this, &CmnQuery::Search_cmd_Click);
    connect(CondGrd(), &FlexGrid::DblClick, this, &CmnQuery::CondGrd_DblClick);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(200);
    // The first check comes 200 ms after construction so that the buttons soon match the inputs;
    // from then on it runs every 500 ms.
    connect(m_timer1, &QTimer::timeout, this, [this] {
        m_timer1->setInterval(500);
        Timer1_Timer();
    });
    m_timer1->start();
}

void CmnQuery::SetFields(const QStringList& fields, const QString& keyCaption)
{
    Fld()->clear();
    Fld()->addItems(fields);
    // Qt selects the first item added to an empty combo box, so the choice has to be taken back.
    Fld()->setCurrentIndex(-1);
    m_fldTag = keyCaption;
}

void CmnQuery::SetDefaultDates()
{
    // The clock is read once, so both ends belong to the same month even around midnight. On the
    // 17th the span runs from the 1st to the 17th.
    const QDate today = Clock().today();
    m_stDay->setDate(QDate(today.year(), today.month(), 1));
    m_endDay->setDate(today);
}

void CmnQuery::ShowModal()
{
    // The result code of exec is not used; the caller learns the outcome from Tag().
    exec();
}

bool CmnQuery::HasKeywords() const
{
    // The texts are not trimmed, so a single space already counts as a keyword.
    return !m_bxTj->currentText().isEmpty() || !m_rxTj->currentText().isEmpty() ||
           !m_pcTj->currentText().isEmpty();
}

// Polls the state rather than following change signals, so changes made by code, such as a caller
// disabling DateFrm, take effect at the next tick.
void CmnQuery::Timer1_Timer()
{
    const bool canAdd = m_editor->CanAdd();
    m_commands.add->setEnabled(canAdd);
    m_commands.addLb->setEnabled(canAdd);
    const bool any = m_editor->HasConditions() || HasKeywords();
    for (QWidget* w : std::initializer_list<QWidget*>{m_commands.clear, m_commands.clearLb, m_commands.search,
                                                      m_commands.searchLb})
        w->setEnabled(any);
    // Asks for the frame's state relative to this window. A plain isEnabled() would also turn
    // false while the whole window is disabled, and the dates would vanish.
    const bool dates = m_dateFrm->isEnabledTo(this);
    m_dateFrm->setVisible(dates);
    m_image1->setVisible(!dates);
    // Typing in one input decides whether the other stays usable; emptying it, by hand or with
    // Clear_cmd_Click, lets the next tick decide anew.
    const QueryFrames frames = QueryFrameStates(HasKeywords(), m_editor->HasConditions());
    m_kscxtj->setEnabled(frames.keywords);
    m_editor->setEnabled(frames.conditions);
}

void CmnQuery::Add_cmd_Click()
{
    m_editor->AddCondition();
}

void CmnQuery::CondGrd_DblClick()
{
    FlexGrid* grid = CondGrd();
    const int row = grid->MouseRow();
    // Row 0 holds the captions and can't be deleted; a click outside the rows is ignored as well.
    if (row < 1 || row >= grid->Rows())
        return;
    // When the last condition goes, only the caption row is left and it is unfixed, the same state
    // Clear_cmd_Click produces.
    DeleteGridRow(*grid, row, -1);
    if (grid->Rows() == 1)
        grid->SetFixedRows(0);
}

void CmnQuery::Clear_cmd_Click()
{
    // Keeps the caption row. The keyword lists lose only their edit text, so remembered entries
    // can still be picked, and m_tag is untouched, which lets Search_cmd_Click call this after
    // storing its result.
    CondGrd()->SetRows(1);
    CondGrd()->SetFixedRows(0);
    for (QComboBox* list : {m_bxTj, m_rxTj, m_pcTj})
        list->clearEditText();
}

void CmnQuery::Search_cmd_Click()
{
    QString text;
    // Condition rows take precedence: with any present, the keyword texts are neither used nor
    // remembered.
    if (m_editor->HasConditions()) {
        text = WriteConditionRows(m_editor->Rows(), m_fldTag);
    } else {
        text = WriteConditionSets(m_bxTj->currentText(), m_rxTj->currentText(), m_pcTj->currentText());
        for (QComboBox* list : {m_bxTj, m_rxTj, m_pcTj}) {
            const QString typed = list->currentText();
            // Keeps each used text in its drop-down list for later searches, until the window is
            // unloaded.
            if (!typed.isEmpty()) {
                AddListUnique(list, typed);
                list->setEditText(typed);
            }
        }
    }
    m_tag = text;
    // Hiding ends the modal loop, but ShowModal returns only after this slot has finished, so the
    // inputs are already cleared when the caller reads the tag.
    hide();
    Clear_cmd_Click();
    CurrentLogin().SaveLogRec(QStringLiteral("执行查询功能"), windowTitle());
}

void CmnQuery::closeEvent(QCloseEvent* event)
{
    // Closing is a cancel: while shown the window only hides, so the caller's
    // modal show returns and its own unload still finds the window.
    Clear_cmd_Click();
    m_tag.clear();
    if (isVisible()) {
        // The base version is named explicitly: this class's reject() calls close(), which would
        // lead straight back here.
        QDialog::reject();
        event->ignore();
        return;
    }
    event->accept();
}

// Escape arrives here rather than in closeEvent. Passing it on to close() makes it clear the
// inputs and the tag as well.
void CmnQuery::reject()
{
    close();
}

QString CmnQuery::AddSQL(const QString& text, int& counter, const QString& relation, const QString& field,
                         const QString& op, const QString& target)
{
    // The namespace qualifier picks the free function; without it this member would call itself.
    return hostra::AddSQL(text, counter, relation, field, op, target);
}

void CmnQuery::CmnSearch(const QString& database, const QString& item, const QString& conditions, int keyCol,
                         int& aborted)
{
    SearchIntoCmnGrd(&hostra::CmnSearch, database, item, conditions, keyCol, aborted);
}

void CmnQuery::CmnSearchToGrid(const QString& database, const QString& item, const QString& conditions, int keyCol,
                               int& aborted, FlexGrid* grid, QWidget* stopControl)
{
    ReadFailureWatch api(Protocol());
    // Becomes null if the grid is destroyed during the search, which the stop test and the final
    // report both check.
    const QPointer<FlexGrid> target(grid);
    if (!target) {
        // Nothing to search into: a stop once the database is known.
        if (SearchDatabaseExists(api, database))
            aborted = 1;
        return;
    }
    const QPointer<QWidget> stop(stopControl);
    // A null stop pointer alone could mean "none given" or "destroyed meanwhile". Only the second
    // may stop the search, so the difference is recorded up front.
    const bool hasStop = stopControl != nullptr;
    const GridSearch search{database,
                            item,
                            conditions,
                            grid->Matrix().RowTexts(0),
                            keyCol,
                            kGridSearchRowLimit,
                            grid->Rows(),
                            [target, stop, hasStop] { return !target || (hasStop && (!stop || stop->isHidden())); },
                            {}};
    const SearchEnd end = hostra::CmnSearch(api, search, AppendRowsTo(grid));
    // A missing database leaves aborted alone, but if a read failed the database may only seem
    // missing, so that case is still reported.
    if (end != SearchEnd::NoDatabase || api.failed())
        FinishGridSearch(end, kGridSearchRowLimit, !target, aborted, api.failed());
}

void CmnQuery::Ygxx_Scan_proc()
{
    // The modal loop can outlive the window, for instance when the operator leaves; members may be
    // used after it only if self is still set.
    const QPointer<CmnQuery> self(this);
    m_dateFrm->setEnabled(false);
    SetDefaultDates();
    setWindowTitle(QStringLiteral("请输入员工信息查询组合条件"));
    // The record key is the only field offered, and conditions entered under "编号" are written on
    // it.
    SetFields({kKeyField}, QStringLiteral("编号"));
    ShowModal();
    if (!self)
        return;
    const QString conditions = m_tag;
    // An empty text means the operator cancelled: no search runs and only the unloading at the end
    // remains.
    if (!conditions.isEmpty()) {
        CmnGrd& grd = CmnGrd::Instance();
        grd.setWindowTitle(QStringLiteral("员工信息明细"));
        // Shown without blocking, so the operator can watch the rows arrive and close the window
        // to stop the search.
        grd.show();
        grd.Grd()->SetRows(1);
        const QString database =
            ParaTexts().Text(QStringLiteral("YgxxPath")) + ParaTexts().Text(QStringLiteral("Ygxx"));
        int aborted = 0;
        CmnSearch(database, QStringLiteral("市场部"), conditions, -1, aborted);
        // The grid window may have been unloaded during the search, so it is looked up again
        // instead of using the earlier reference.
        if (CmnGrd::Loaded()) {
            CmnGrd& shown = CmnGrd::Instance();
            shown.hide();
            if (aborted == kSearchUnread) {
                // Told by the search: nothing is shown as the whole result.
            } else if (shown.Grd()->Rows() <= 1 || aborted != 0) {
                PromptWindowApi::PopupMsg(this, QStringLiteral("103"), QStringLiteral("没有找到满足条件的信息！"),
                                          QStringLiteral("3"), QStringLiteral("重新查询"));
            } else {
                shown.SetTimer1Tag(kCmdCheck);
                shown.ShowModal();
            }
            CmnGrd::Unload();
        }
    }
    // Unload() deletes the shared instance, so it runs only if this object is that instance; a
    // window made separately stays with its owner. After it, this object is gone and no member may
    // be touched.
    if (self && TheInstance() == self)
        Unload();
}

}  // namespace hostra
