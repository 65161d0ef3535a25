// The query page: the call-detail query through the common query window, the
// quick query from the condition panel CxPar, both over the day databases of
// a range of days (client/telephony/rules/CallQuery.h); and the small
// handlers of the query and report pages.
#include "client/telephony/ui/Accntfrm.h"

#include "client/common/rules/CmnGrdRules.h"
#include "client/common/rules/QueryCondition.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridSort.h"
#include "client/common/ui/ListHelpers.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/core/ProtocolApi.h"
#include "client/telephony/rules/CallQuery.h"
#include "client/telephony/rules/ExtensionRules.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/TaggedText.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>

namespace hostra {

namespace {

const QString kDayFormat = QStringLiteral("yyyy-MM-dd");
const QString kMomentFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

}  // namespace

// The captions in row 0 double as the tag names looked up in the record, so a changed caption
// changes what its column shows. The row is added before its cells are written.
void Accntfrm::AppendCallRow(const QString& record)
{
    FlexGrid& grid = *m_cxQd;
    const int row = grid.Rows();
    grid.SetRows(row + 1);
    for (int col = 0; col < grid.Cols(); ++col)
        grid.SetTextMatrix(row, col, tavo::GetTagValue(record, grid.TextMatrix(0, col)));
}

// Counts the calls by taking the heading row, and the total row if there is one, from the grid's
// rows: a heading, 5 calls and a total make 7 rows, and 7 - 1 - 1 = 5. The test for more than one
// row keeps a lone heading from being taken for the total.
int Accntfrm::CallRowCount() const
{
    const int rows = m_cxQd->Rows();
    const bool totalRow = rows > 1 && m_cxQd->TextMatrix(rows - 1, 0) == kTotalCaption;
    return rows - 1 - (totalRow ? 1 : 0);
}

void Accntfrm::FinishCallQuery(int count)
{
    CmnGrd::SetTotal(*m_cxQd, kCallTotalColumns, QStringLiteral("#0.00"));
    // The count goes into whichever row is last, so this has to follow SetTotal; before it, the
    // last call's column 1 would be overwritten.
    m_cxQd->SetTextMatrix(m_cxQd->Rows() - 1, 1, QString::number(count));
    AutoFitGrid(*m_cxQd);
}

void Accntfrm::TellUnreadCalls(const QStringList& days)
{
    // The list and its totals lack what these days hold.
    if (!days.isEmpty())
        Message(QStringLiteral("以下日期的话单读取失败，查询结果不完整，请重试：") + days.join(QStringLiteral("、")),
                QStringLiteral("错误"));
}

// Unlike TellUnreadCalls, the message does not name the days; one cut day is enough to show it.
void Accntfrm::TellCutCalls(const QStringList& days)
{
    if (!days.isEmpty())
        Message(kCallQueryCutText, QStringLiteral("提示"));
}

// Ends what both queries begin with the wait pointer and the enabled stop button, then logs the
// number found. The cancelled query comes here too.
void Accntfrm::CloseCallQuery(const QString& content, int count)
{
    SetMousePointer(0);
    m_cmdStop->setEnabled(false);
    CurrentLogin().SaveLogRec(content, QStringLiteral("查到%1条信息").arg(count));
}

void Accntfrm::CmdSearch_Click()
{
    if (Busy())
        return;
    // The form may be destroyed while the modal window is open or the query runs, so self is
    // tested after both before a member is touched.
    const QPointer<Accntfrm> self(this);
    if (m_cxPar->isVisible())
        m_cxPar->hide();
    const QPointer<CmnQuery> query(&CmnQuery::Instance());
    const QDate today = m_clock.today();
    query->DateFrm()->setEnabled(false);
    // The range offered runs from the first of the month to today: on the 17th, from the 1st to
    // the 17th.
    query->StDay()->setDate(QDate(today.year(), today.month(), 1));
    query->EndDay()->setDate(today);
    query->setWindowTitle(QStringLiteral("请输入电话详细话单查询组合条件"));
    QStringList fields{CmnQuery::kKeyField};
    // Column 0 and the last column are not offered as fields: with 22 columns, the captions of 1
    // to 20 are added after the key field.
    for (int col = 1; col < m_cxQd->Cols() - 1; ++col)
        fields << m_cxQd->TextMatrix(0, col);
    query->SetFields(fields);
    // Emptied first, so that conditions left from an earlier query are not taken for new ones when
    // the window is cancelled.
    query->SetTag(QString());
    query->ShowModal();
    if (!self)
        return;

    SetMousePointer(kWaitPointer);
    m_cmdStop->setEnabled(true);
    const QString conditions = query ? query->Tag() : QString();
    if (conditions.isEmpty()) {
        // Cancelled: the list stays as it is, and the log tells what it shows.
        CloseCallQuery(QStringLiteral("查询电话详细话单操作"), CallRowCount());
        return;
    }
    // Conditions that are not empty can only have come from a living window, so query is used here
    // without another test.
    const QDate first = query->StDay()->date();
    const QDate last = query->EndDay()->date();
    m_cxQd->SetRows(1);
    m_lstLb->setText(first.toString(kDayFormat) + QStringLiteral("到") + last.toString(kDayFormat) +
                     QStringLiteral(" 电话详细话单"));

    CallQueryRun run;
    run.folder = m_teldbLj->text();
    run.firstDay = first;
    run.lastDay = last;
    ProtocolApi& api = m_api;
    // The conditions are captured by value, so a later change of the window's Tag does not reach a
    // run under way.
    run.nameAt = [&api, conditions](const QString& database, int n) {
        return SearchConditionKeys(api, database, kCallItem, conditions, n);
    };
    run.row = [this](const QString& record) { AppendCallRow(record); };
    // The button's enabled state is the stop flag, which is why it is enabled before the run. self
    // is tested first, because m_cmdStop must not be read once the form is gone.
    run.stopped = [this, self] { return !self || !m_cmdStop->isEnabled(); };
    QStringList unread;
    QStringList cut;
    const int count = RunCallQuery(m_api, run, &unread, &cut);
    if (!self)
        return;
    // A stopped run passes here as well, and its total row then covers the calls listed so far.
    FinishCallQuery(count);
    TellUnreadCalls(unread);
    TellCutCalls(cut);
    CloseCallQuery(QStringLiteral("查询电话详细话单操作"), count);
}

// Splits the panel's input in two: extension, owner, user, fee and duration become condition text
// sent with QueryRecords, while number prefix, categories and exact moments go into a filter
// applied to each record by run.keep.
void Accntfrm::CxTjCmd_Click()
{
    if (Busy())
        return;
    const QPointer<Accntfrm> self(this);
    QuickQueryPanel panel;
    panel.extension = m_cxfjh->currentText();
    panel.owner = m_cxSyz->currentText();
    panel.user = m_cxSyr->currentText();
    panel.minFee = m_cxzxhf->text();
    panel.maxFee = m_cxzdhf->text();
    panel.minDuration = m_cxzxsc->text();
    panel.maxDuration = m_cxzdsc->text();
    const std::optional<QString> conditions = QuickQueryConditions(panel);
    // Checked before anything is changed, so a refused duration leaves the panel open and the old
    // list in place.
    if (!conditions) {
        Message(QStringLiteral("最小时长和最大时长请按“时:分:秒”输入，如0:05:00"), QStringLiteral("参数错误"));
        return;
    }

    m_cxPar->hide();
    SetMousePointer(kWaitPointer);
    m_cmdStop->setEnabled(true);
    QStringList selected;
    for (int i = 0; i < m_cxlb->count(); ++i) {
        if (m_cxlb->item(i)->isSelected())
            selected << m_cxlb->item(i)->text();
    }
    QuickQueryFilter filter;
    filter.prefix = m_cxhm->currentText();
    filter.categories = QuickQueryCategories(selected);
    filter.from = m_cxStDate->dateTime();
    filter.to = m_cxEndDate->dateTime();
    m_cxQd->SetRows(1);
    m_lstLb->setText(filter.from.toString(kMomentFormat) + QStringLiteral("到") + filter.to.toString(kMomentFormat) +
                     QStringLiteral(" 电话详细话单"));

    CallQueryRun run;
    run.folder = m_teldbLj->text();
    // The run goes by whole days, the filter by moments: from the 2nd at 18:00 to the 4th at 09:00
    // the run spans the 2nd to the 4th, and the filter carries the two times.
    run.firstDay = filter.from.date();
    run.lastDay = filter.to.date();
    ProtocolApi& api = m_api;
    const QString text = *conditions;
    run.nameAt = [&api, text](const QString& database, int n) {
        return api.QueryRecords(database, kCallItem, text, n);
    };
    run.keep = [filter](const QString& record, const QDate& day) { return QuickQueryKeeps(record, day, filter); };
    run.row = [this](const QString& record) { AppendCallRow(record); };
    run.stopped = [this, self] { return !self || !m_cmdStop->isEnabled(); };
    QStringList unread;
    QStringList cut;
    const int count = RunCallQuery(m_api, run, &unread, &cut);
    if (!self)
        return;
    FinishCallQuery(count);
    TellUnreadCalls(unread);
    TellCutCalls(cut);
    CloseCallQuery(QStringLiteral("快速查询电话详细话单操作"), count);
}

// Interrupts nothing by itself: the running query sees the disabled button the next time it calls
// run.stopped.
void Accntfrm::CmdStop_Click()
{
    m_cmdStop->setEnabled(false);
}

void Accntfrm::CxCmd1_Click()
{
    // isHidden tells the panel's own state, whereas isVisible is also false while a parent is not
    // shown.
    m_cxPar->setVisible(m_cxPar->isHidden());
}

void Accntfrm::CxQd_Click()
{
    SortGridByHeader(*m_cxQd);
}

void Accntfrm::BbQd_Click()
{
    SortGridByHeader(*m_bbQd);
}

void Accntfrm::BbStop_Click()
{
    m_bbStop->setEnabled(false);
}

// The combo must be editable already, since lineEdit() is null otherwise. Call it once per combo,
// or Enter runs the handler twice. A combo other than m_cxSyz is handled as m_xsSyz.
void Accntfrm::WatchOwnerCombo(QComboBox* owners)
{
    owners->installEventFilter(this);
    connect(owners->lineEdit(), &QLineEdit::returnPressed, this, [this, owners] {
        if (owners == m_cxSyz)
            CxSyz_KeyPress(13);
        else
            XsSyz_KeyPress(13);
    });
}

void Accntfrm::FillOwnerCombo(QComboBox* owners)
{
    // A list that has entries is left alone, so repeated focus adds no duplicates.
    if (owners->count() > 0)
        return;
    // Every owner of the extension editor's list, which holds no blank entry.
    const QString typed = owners->currentText();
    for (int i = 0; i < m_syz->count(); ++i)
        owners->addItem(m_syz->itemText(i));
    // The first item added to an empty combo becomes current and replaces the edit text, so the
    // typed text is put back.
    owners->setEditText(typed);
}

// Narrows extensions and users to the rows whose owner contains the typed text, case-sensitively:
// "ab" finds "cab" and "abc" but not "ABC".
void Accntfrm::FillOwnerCompanions(QComboBox* owners, QComboBox* extensions, QComboBox* users)
{
    const QString typed = owners->currentText();
    // Every text contains the empty one, so without this return a blank owner would match all rows
    // that have an owner.
    if (typed.isEmpty())
        return;
    extensions->clear();
    users->clear();
    for (int row = 1; row < m_userList->Rows(); ++row) {
        const QString owner = m_userList->TextMatrix(row, kExtOwnerCol);
        if (owner.isEmpty() || !owner.contains(typed))
            continue;
        AddListUnique(users, m_userList->TextMatrix(row, kExtUserCol));
        AddListUnique(extensions, m_userList->TextMatrix(row, kExtNumberCol));
    }
    // Filling the lists can put their first entry into the edit field; blanking it leaves the
    // choice to the user.
    extensions->setEditText(QString());
    users->setEditText(QString());
}

void Accntfrm::CxSyz_GotFocus()
{
    FillOwnerCombo(m_cxSyz);
}

void Accntfrm::XsSyz_GotFocus()
{
    FillOwnerCombo(m_xsSyz);
}

void Accntfrm::CxSyz_KeyPress(int key)
{
    // 13 is carriage return, which WatchOwnerCombo passes for Enter, and 10 is line feed.
    if (key == 13 || key == 10)
        FillOwnerCompanions(m_cxSyz, m_cxfjh, m_cxSyr);
}

void Accntfrm::XsSyz_KeyPress(int key)
{
    if (key == 13 || key == 10)
        FillOwnerCompanions(m_xsSyz, m_xsFjh, m_xsSyr);
}

}  // namespace hostra
