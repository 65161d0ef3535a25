/*
 * Shows the report kinds, lays the grid out for the one chosen and fills it with the rows a rule
 * object makes. Choosing a kind sets captions, title and dates; MakeCmd_Click cuts the grid to its
 * caption row and dispatches on the kind's action. The chosen maker passes dates and a row list to
 * the rules, then writes the result back into the grid. The grid is the only store of a finished
 * report, so sorting, saving and printing work on what it holds. m_bbZlTag remembers the kind laid
 * out, and m_busy guards a running report against a second start and a close.
 */
#include "client/reports/ui/YybbFrm.h"

#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridSort.h"
#include "client/common/ui/GridTextIo.h"
#include "client/common/ui/ListHelpers.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/core/ProtocolApi.h"
#include "client/reports/rules/DayLists.h"
#include "client/reports/rules/IncomeStatistics.h"
#include "client/reports/rules/OccupancyReports.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "client/widgets/TypeOverValue.h"
#include "shared/ui/MessageSink.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace hostra {

namespace {

using reports::ReportAction;
using reports::ReportKind;
using reports::ReportRows;

ImageButton* Button(const char* name, QStyle::StandardPixmap icon, const QString& toolTip, QWidget* parent)
{
    auto* button = new ImageButton(parent->style()->standardIcon(icon), toolTip, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// The kind each occupancy method makes, whatever kind is chosen.
QString OccupancyKindName(ReportAction action)
{
    // These texts must equal the names in ReportKinds() character for character, because
    // MakeOccupancy looks them up with FindReportKind, which matches exact names. A name changed
    // in one place only makes that report do nothing.
    switch (action) {
    case ReportAction::DailyByRoomType:
        return QStringLiteral("客房住宿率日报表");
    case ReportAction::DailyByFloor:
        return QStringLiteral("楼层销售日报表");
    case ReportAction::RoomStatusList:
        return QStringLiteral("客房状态明细单");
    case ReportAction::PeriodByRoomType:
        return QStringLiteral("客房住宿率统计表");
    case ReportAction::PeriodByFloor:
        return QStringLiteral("楼层销售统计表");
    default:
        // An action without an occupancy kind gives no name, so MakeOccupancy finds no kind and
        // leaves the grid alone.
        return QString();
    }
}

QDateEdit* DatePicker(const char* name, QWidget* parent)
{
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    picker->setCalendarPopup(true);
    return picker;
}

}  // namespace

YybbFrm::YybbFrm(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("YybbFrm"));
    setWindowTitle(QStringLiteral("营业报表处理"));
    if (owner)
        setWindowIcon(owner->windowIcon());

    m_bbBt = new QLabel(QStringLiteral("报表"), this);
    m_bbBt->setObjectName(QStringLiteral("BbBt"));
    QFont titleFont = m_bbBt->font();
    titleFont.setPointSize(titleFont.pointSize() + 4);
    titleFont.setBold(true);
    m_bbBt->setFont(titleFont);
    m_label12 = new QLabel(QStringLiteral("制表人"), this);
    m_label12->setObjectName(QStringLiteral("Label12"));
    m_jsr = new QLineEdit(this);
    m_jsr->setObjectName(QStringLiteral("Jsr"));
    TypeOverValue(*m_jsr);  // the operator proposed is typed over

    m_bbQd = new FlexGrid(this);
    m_bbQd->setObjectName(QStringLiteral("BbQd"));
    m_bbQd->setToolTip(
        QStringLiteral("请选择要操作的记录进行相应的操作！点击标题行可以进行相应的升降序排队。"));
    // One caption row and two columns only hold the place until BbZl_Change sets the columns from
    // the kind's captions.
    m_bbQd->SetRows(1);
    m_bbQd->SetCols(2);
    m_bbQd->SetFixedRows(1);
    m_bbQd->SetFixedCols(1);

    // Label6(index) hands these out under the same numbers: 0 stands before the kind, 1 before the
    // start day and 2 before the end day.
    const QString labels[3] = {QStringLiteral("种类："), QStringLiteral("自"), QStringLiteral("至")};
    for (int i = 0; i < 3; ++i) {
        m_label6[i] = new QLabel(labels[i], this);
        m_label6[i]->setObjectName(QStringLiteral("Label6_%1").arg(i));
    }
    m_bbZl = new QComboBox(this);
    m_bbZl->setObjectName(QStringLiteral("BbZl"));
    m_bbZl->setEditable(false);
    m_stDay = DatePicker("StDay", this);
    m_endDay = DatePicker("EndDay", this);

    m_makeCmd = Button("MakeCmd", QStyle::SP_MediaPlay,
                       QStringLiteral("按照所选的类别和时间范围生成报表，请单击本按钮！"), this);
    m_cmdStop = Button("CmdStop", QStyle::SP_MediaStop, QStringLiteral("中止统计工作"), this);
    m_cmdFile = Button("CmdFile", QStyle::SP_DialogSaveButton, QStringLiteral("按照当前报表清单生成文本文件供引用。"),
                       this);
    m_cmdPrint = Button("CmdPrint", QStyle::SP_FileDialogDetailedView, QStringLiteral("打印当前报表！"), this);

    auto* top = new QHBoxLayout;
    top->addWidget(m_bbBt, 1);
    top->addWidget(m_label12);
    top->addWidget(m_jsr);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_label6[0]);
    bottom->addWidget(m_bbZl, 1);
    bottom->addWidget(m_label6[1]);
    bottom->addWidget(m_stDay);
    bottom->addWidget(m_label6[2]);
    bottom->addWidget(m_endDay);
    bottom->addStretch(1);
    for (ImageButton* button : {m_makeCmd, m_cmdStop, m_cmdFile, m_cmdPrint})
        bottom->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_bbQd, 1);
    layout->addLayout(bottom);
    resize(960, 600);

    // A pick of another kind raises both signals and a change from code raises only the second.
    // The repeated call is harmless, because BbZl_Change returns when the name equals m_bbZlTag;
    // picking the same kind again therefore keeps the report.
    connect(m_bbZl, &QComboBox::activated, this, &YybbFrm::BbZl_Click);
    connect(m_bbZl, &QComboBox::currentIndexChanged, this, &YybbFrm::BbZl_Click);
    connect(m_bbQd, &FlexGrid::Click, this, &YybbFrm::BbQd_Click);
    connect(m_makeCmd, &QToolButton::clicked, this, &YybbFrm::MakeCmd_Click);
    connect(m_cmdStop, &QToolButton::clicked, this, &YybbFrm::CmdStop_Click);
    connect(m_cmdFile, &QToolButton::clicked, this, &YybbFrm::CmdFile_Click);
    connect(m_cmdPrint, &QToolButton::clicked, this, &YybbFrm::CmdPrint_Click);

    // This comes last because it fills the widgets and lays out the first kind, which needs all of
    // them to exist.
    Form_Load();
}

void YybbFrm::Form_Load()
{
    m_jsr->setText(CurrentLogin().UserName());
    // Nothing enables the stop button: a report runs to its end.
    m_cmdStop->setEnabled(false);
    {
        // Clearing and filling the box moves its current index, which would run BbZl_Change in the
        // middle of the fill. With signals blocked, the layout waits for the explicit call after
        // this block.
        const QSignalBlocker quiet(m_bbZl);
        m_bbZl->clear();
        for (const ReportKind& kind : reports::ReportKinds())
            m_bbZl->addItem(kind.name);
        m_bbZl->setCurrentIndex(0);
    }
    // The blocked signals did not report index 0, so the first kind has to be laid out by hand.
    BbZl_Click();
    SetComboDropHeight(this, m_bbZl);
}

void YybbFrm::BbZl_Click() { BbZl_Change(); }

void YybbFrm::BbZl_Change()
{
    const QString name = m_bbZl->currentText();
    // The kind laid out already keeps its report and dates.
    if (m_bbZlTag == name)
        return;
    // The name is noted before the lookup, so a name without a kind is remembered too; it leaves
    // captions, title and dates as they were.
    m_bbZlTag = name;
    if (const ReportKind* kind = reports::FindReportKind(name)) {
        // The old rows belong to another kind's columns, so they go before the column count
        // changes.
        m_bbQd->SetRows(1);
        m_bbQd->SetCols(int(kind->captions.size()));
        m_bbQd->Matrix().SetRowTexts(0, kind->captions);
        // LayoutAlignment sets only columns 0 and 1 and answers kAlignKept (-1) for the others, so
        // the loop ends at 2 and no -1 reaches the grid. An income kind gets 4 and 9 here, the
        // others 4 and 4.
        for (int col = 0; col < 2 && col < kind->captions.size(); ++col)
            m_bbQd->SetColAlignment(col, reports::LayoutAlignment(*kind, col));
        m_bbBt->setText(kind->name);
        const QDate today = Clock().today();
        m_stDay->setEnabled(true);
        // A one-day kind still gets today's date in the disabled end box, but its maker reads only
        // the start day.
        m_endDay->setEnabled(kind->period);
        // If today is the 17th, the start becomes the 17th, the 16th or the 1st, depending on the
        // kind's defaultDay, while the end is today in each case.
        m_stDay->setDate(reports::DefaultStartDay(*kind, today));
        m_endDay->setDate(today);
    }
    AutoFitGrid(*m_bbQd);
}

// Sorting reorders the grid itself, so a later save or print starts from the sorted rows.
void YybbFrm::BbQd_Click() { SortGridByHeader(*m_bbQd); }

ReportRows YybbFrm::GridRows() const { return m_bbQd->Matrix().Texts(); }

void YybbFrm::ShowRows(const ReportRows& rows)
{
    // An empty result keeps the grid as it is; it also protects the call to first(), which needs
    // at least one row.
    if (rows.isEmpty())
        return;
    // Row 0, the captions, decides the column count for the whole report. A caption row and 30
    // report rows give 31 grid rows.
    m_bbQd->SetCols(int(rows.first().size()));
    m_bbQd->SetRows(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        m_bbQd->Matrix().SetRowTexts(r, rows.at(r));
}

void YybbFrm::TellUnread(const QStringList& parts)
{
    // A report read in full says nothing. Otherwise the parts are joined into one message, so two
    // parts A and B appear as "A、B" after kUnreadText.
    if (parts.isEmpty())
        return;
    tavo::ui::Messages().showMessage(kUnreadText + parts.join(QStringLiteral("、")), QStringLiteral("错误"),
                                     tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, this);
}

void YybbFrm::SetBusy(bool busy)
{
    // The flag is separate from the disabled button because closeEvent and direct calls of
    // MakeCmd_Click test it as well.
    m_busy = busy;
    m_makeCmd->setEnabled(!busy);
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void YybbFrm::MakeCmd_Click()
{
    // The slot is public, so a call can arrive without passing the disabled button. A second run
    // would cut the grid under the first one.
    if (m_busy)
        return;
    SetBusy(true);
    // The guest, charge and income makers take their starting rows from GridRows(). Cutting to one
    // row leaves them just the captions; otherwise the previous report's rows would be handed in
    // again.
    m_bbQd->SetRows(1);
    if (const ReportKind* kind = reports::FindReportKind(m_bbZl->currentText())) {
        switch (kind->action) {
        case ReportAction::InHouseGuests:
            ListInHouseGuests();
            break;
        case ReportAction::DayGuestList:
        case ReportAction::ChargeDetailList:
            DayList(*kind);
            break;
        case ReportAction::DailyByRoomType:
            MakeKfxsRb();
            break;
        case ReportAction::DailyByFloor:
            MakeLcxsRb();
            break;
        case ReportAction::RoomStatusList:
            MakeKfztRb();
            break;
        case ReportAction::PeriodByRoomType:
            MakeKfxsTj();
            break;
        case ReportAction::PeriodByFloor:
            MakeLcxsTj();
            break;
        case ReportAction::IncomeByDay:
            MakeFyTj(kind->item);
            break;
        case ReportAction::GroupSettlements:
            MakeTdFyTj(kind->item);
            break;
        }
    }
    // The makers' early returns all come back here, so the button and the pointer are restored
    // even when no report was made.
    SetBusy(false);
}

void YybbFrm::DayList(const ReportKind& kind)
{
    const QDate day = m_stDay->date();
    // The title is set before the lists are read, so the window already names the report while it
    // is being made.
    m_bbBt->setText(reports::DayLists::DayTitle(kind, day));
    ReportRows rows = GridRows();
    reports::DayLists lists(Protocol(), Clock());
    if (kind.action == ReportAction::ChargeDetailList)
        lists.ChargeDetailList(kind, day, rows);
    else
        lists.DayGuestList(kind, day, rows);
    // The rows are shown before TellUnread opens its message, so the operator sees the incomplete
    // report the message speaks of.
    ShowRows(rows);
    AutoFitGrid(*m_bbQd);
    TellUnread(lists.unread());
}

void YybbFrm::ListInHouseGuests()
{
    const ReportKind* kind = reports::FindReportKind(m_bbZl->currentText());
    if (!kind)
        return;
    ReportRows rows = GridRows();
    reports::DayLists lists(Protocol(), Clock());
    // This kind takes no date from the window; the title comes back from the rule once the list is
    // made.
    m_bbBt->setText(lists.ListInHouseGuests(*kind, rows));
    ShowRows(rows);
    AutoFitGrid(*m_bbQd);
    TellUnread(lists.unread());
}

void YybbFrm::MakeOccupancy(ReportAction action)
{
    // The kind follows from the action and not from the box, so the captions fit the report even
    // when a public method such as MakeKfxsRb is called while another kind is chosen.
    const ReportKind* kind = reports::FindReportKind(OccupancyKindName(action));
    if (!kind)
        return;
    // The report counts rooms of its own; a board that is open stays as it is.
    reports::RoomBoardRooms rooms(Protocol());
    // The title reaches the window through this callback while the report is being made. It
    // captures this window, which therefore has to outlive the run; closeEvent sees to that during
    // MakeCmd_Click.
    reports::OccupancyReports reports(Protocol(), Clock(), rooms,
                                      [this](const QString& title) { m_bbBt->setText(title); });
    // The rows start from the kind's own captions and not from the grid, which may be laid out for
    // another kind.
    ReportRows rows{kind->captions};
    // RoomStatusList counts as a daily report, so it goes to MakeDaily with the start day alone.
    const bool period = action == ReportAction::PeriodByRoomType || action == ReportAction::PeriodByFloor;
    if (period) {
        // When MakePeriod gives false, the grid keeps what it held and no unread parts are told.
        if (!reports.MakePeriod(*kind, m_stDay->date(), m_endDay->date(), rows))
            return;
    } else {
        reports.MakeDaily(*kind, m_stDay->date(), rows);
    }
    ShowRows(rows);
    AutoFitGrid(*m_bbQd);
    TellUnread(reports.unread());
}

void YybbFrm::MakeKfxsRb() { MakeOccupancy(ReportAction::DailyByRoomType); }
void YybbFrm::MakeLcxsRb() { MakeOccupancy(ReportAction::DailyByFloor); }
void YybbFrm::MakeKfztRb() { MakeOccupancy(ReportAction::RoomStatusList); }
void YybbFrm::MakeKfxsTj() { MakeOccupancy(ReportAction::PeriodByRoomType); }
void YybbFrm::MakeLcxsTj() { MakeOccupancy(ReportAction::PeriodByFloor); }

void YybbFrm::MakeFyTj(const QString& item)
{
    const ReportKind* chosen = reports::FindReportKind(m_bbZl->currentText());
    // Captions, groupTag and amountTags come from the chosen kind, so a direct call does nothing
    // while a kind with another action is chosen.
    if (!chosen || chosen->action != ReportAction::IncomeByDay)
        return;
    // ReportKinds() is shared and constant, so the item is replaced in a copy. MakeCmd_Click
    // passes the kind's own item, which leaves the copy equal to the original.
    ReportKind kind = *chosen;
    kind.item = item;
    ReportRows rows = GridRows();
    reports::IncomeStatistics statistics(Protocol(), [this](const QString& title) { m_bbBt->setText(title); });
    // A false result leaves the grid unchanged and tells no unread parts, although the callback
    // may already have changed the title.
    if (statistics.MakeFyTj(kind, m_stDay->date(), m_endDay->date(), rows)) {
        ShowRows(rows);
        AutoFitGrid(*m_bbQd);
        TellUnread(statistics.unread());
    }
}

void YybbFrm::MakeTdFyTj(const QString& item)
{
    const ReportKind* chosen = reports::FindReportKind(m_bbZl->currentText());
    // The same condition as in MakeFyTj, here for the group settlements: the copy below is only
    // useful with that kind's captions and tags.
    if (!chosen || chosen->action != ReportAction::GroupSettlements)
        return;
    ReportKind kind = *chosen;
    kind.item = item;
    ReportRows rows = GridRows();
    reports::IncomeStatistics statistics(Protocol(), [this](const QString& title) { m_bbBt->setText(title); });
    if (statistics.MakeTdFyTj(kind, m_stDay->date(), m_endDay->date(), rows)) {
        ShowRows(rows);
        AutoFitGrid(*m_bbQd);
        TellUnread(statistics.unread());
    }
}

void YybbFrm::CmdFile_Click()
{
    const QString title = m_bbBt->text();
    // The log entry is written before the export, so it records the request and not its outcome.
    CurrentLogin().SaveLogRec(QStringLiteral("各种报表保存操作"), title);
    ExportGridText(*m_bbQd, title);
}

void YybbFrm::CmdPrint_Click()
{
    const QString title = m_bbBt->text();
    // The entry is written even when the grid holds only captions and nothing is printed.
    CurrentLogin().SaveLogRec(QStringLiteral("各种报表打印操作"), title);
    // A report of its captions only is not handed on.
    if (m_bbQd->Rows() > 1)
        CmnGrd::Instance().CmnGrdPrint(*m_bbQd, title);
}

void YybbFrm::CmdStop_Click() { m_cmdStop->setEnabled(false); }

void YybbFrm::closeEvent(QCloseEvent* event)
{
    // The report being made still reads into this window.
    if (m_busy) {
        // The registry opens this window with WA_DeleteOnClose, so accepting the close would
        // delete it while the maker on the stack still uses its widgets.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

}  // namespace hostra
