/*
 * Runs the clock record query for a range of days and shows the result in a grid. Scancmd_Click
 * prepares the common query window, reads conditions and dates back from it and passes them to
 * runQuery, which adds a row for each record that QueryClockDays hands over. Events may run during
 * the query, so m_querying bars a second start, and the enabled state of m_cmdStop doubles as the
 * go-on flag. The window may also be destroyed in the meantime, which is why the longer steps
 * watch it through a QPointer.
 */
#include "client/attendance/ui/frmCx.h"

#include "client/attendance/rules/AttendanceCalendar.h"
#include "client/attendance/rules/ClockRecordQuery.h"
#include "client/attendance/ui/DownZhaop.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridRows.h"
#include "client/common/ui/GridSort.h"
#include "client/common/ui/GridSearchIo.h"
#include "client/core/EventPump.h"
#include "client/core/LoginState.h"
#include "client/core/ProtocolApi.h"
#include "client/devices/ui/PicForm.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/TaggedText.h"
#include "shared/ui/MessageSink.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

namespace hostra {

namespace {

constexpr int kCentred = 4;  // centre horizontally and vertically
constexpr int kFixedCols = 4;

}  // namespace

frmCx::frmCx(QWidget* owner) : frmCx(Protocol(), owner) {}

// The api is kept by reference and also given to m_namer, so it has to outlive the window.
frmCx::frmCx(ProtocolApi& api, QWidget* owner) : QWidget(owner, Qt::Window), m_api(api), m_namer(api)
{
    setObjectName(QStringLiteral("frmCx"));
    setWindowTitle(kCaption);

    m_scancmd = new ImageButton(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                QStringLiteral("执行新的查询操作"), this);
    m_scancmd->setObjectName(QStringLiteral("Scancmd"));
    m_cmdStop = new ImageButton(style()->standardIcon(QStyle::SP_BrowserStop), QStringLiteral("中止统计工作"), this);
    m_cmdStop->setObjectName(QStringLiteral("CmdStop"));
    // Disabled means stopped or idle; runQuery enables the button for the length of a query.
    m_cmdStop->setEnabled(false);
    // A click on it gets through while the query waits for the server.
    RegisterStopControl(m_cmdStop);
    m_cmdPrint = new ImageButton(style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                 QStringLiteral("将清单打印输出"), this);
    m_cmdPrint->setObjectName(QStringLiteral("CmdPrint"));
    m_lstLb = new QLabel(QStringLiteral("考勤纪录清单"), this);
    m_lstLb->setObjectName(QStringLiteral("LstLb"));
    m_kqqd = new FlexGrid(this);
    m_kqqd->setObjectName(QStringLiteral("Kqqd"));
    m_kqqd->setToolTip(QStringLiteral("单击列头可进行排序！"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_lstLb, 1);
    for (ImageButton* b : {m_scancmd, m_cmdStop, m_cmdPrint})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_kqqd, 1);

    connect(m_scancmd, &QAbstractButton::clicked, this, &frmCx::Scancmd_Click);
    connect(m_cmdStop, &QAbstractButton::clicked, this, &frmCx::CmdStop_Click);
    connect(m_cmdPrint, &QAbstractButton::clicked, this, &frmCx::CmdPrint_Click);
    connect(m_kqqd, &FlexGrid::Click, this, &frmCx::Kqqd_Click);

    // Comes last because it fills the grid created above.
    Form_Load();
}

void frmCx::Form_Load()
{
    setCursor(Qt::WaitCursor);
    const QStringList& headers = ClockQueryHeaders();
    // The columns follow ClockQueryHeaders, so a heading added there gets its column here, but the
    // alignments below go by fixed index.
    m_kqqd->SetCols(int(headers.size()));
    m_kqqd->SetRows(1);
    m_kqqd->SetColAlignment(0, kCentred);
    m_kqqd->SetColAlignment(2, kCentred);
    m_kqqd->SetFixedCols(kFixedCols);
    for (int c = 0; c < headers.size(); ++c)
        m_kqqd->SetTextMatrix(0, c, headers.at(c));
    AutoFitGrid(*m_kqqd);
    unsetCursor();
    CurrentLogin().SaveLogRec(QStringLiteral("启动员工考勤记录查询"), QString());
}

void frmCx::Scancmd_Click()
{
    // A second click can arrive while a query is still being served, and two runs would mix their
    // rows in one grid.
    if (m_querying)
        return;
    CmnQuery& query = CmnQuery::Instance();
    // The query window is a shared instance, so its date frame, dates, title and fields are all
    // set again before each showing.
    query.DateFrm()->setEnabled(true);
    query.SetDefaultDates();
    query.setWindowIcon(windowIcon());
    query.setWindowTitle(kQueryCaption);
    query.SetFields(ClockQueryFields());
    query.SetFldTag(QString());
    QPointer<frmCx> self(this);
    query.ShowModal();
    // This window or the query window may be gone once the modal call returns; the values below
    // are read only if both remain.
    if (!self || !CmnQuery::Loaded())
        return;
    const QString conditions = CmnQuery::Instance().Tag();
    const QDate first = CmnQuery::Instance().StDay()->date();
    const QDate last = CmnQuery::Instance().EndDay()->date();
    runQuery(conditions, first, last);
}

void frmCx::runQuery(const QString& conditions, const QDate& first, const QDate& last)
{
    QPointer<frmCx> self(this);
    m_querying = true;
    // Drops an earlier close request, which would otherwise shut the window at the end of this
    // run.
    m_closeAfterQuery = false;
    setCursor(Qt::WaitCursor);
    // Has to come before the query, as a disabled stop button reads as a stop request in the check
    // passed to QueryClockDays.
    m_cmdStop->setEnabled(true);

    // With empty conditions the server is not asked, and the former rows and title stay as they
    // are.
    if (!conditions.isEmpty()) {
        // Keeps the heading row and drops the rows of the previous result.
        m_kqqd->SetRows(1);
        m_lstLb->setText(first.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("到") +
                         last.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 考勤纪录清单"));
        // A destroyed window counts as stopped too, so the query does not go on for a grid that no
        // longer exists.
        const auto stopped = [self] { return !self || !self->m_cmdStop->isEnabled(); };
        bool unread = false;
        QStringList cut;
        QueryClockDays(
            m_api, m_namer, conditions, first, last, stopped,
            [self](const QStringList& cells) {
            if (!self)
                return;
            FlexGrid* grid = self->m_kqqd;
            // The old row count is the index of the new row: with only the headings Rows() is 1,
            // the grid grows to 2 and the cells go into row 1.
            const int r = grid->Rows();
            grid->SetRows(r + 1);
            grid->Matrix().SetRowTexts(r, cells);
        },
            &unread, &cut);
        if (!self)
            return;
        if (unread)
            tavo::ui::Messages().showMessage(kSearchUnreadText, QStringLiteral("错误"));
        if (!cut.isEmpty())
            tavo::ui::Messages().showMessage(kClockQueryCutText, QStringLiteral("提示"));
        // Numbered once the rows are in, in the order found.
        for (int r = 1; r < m_kqqd->Rows(); ++r)
            m_kqqd->SetTextMatrix(r, 0, QString::number(r));
        AutoFitGrid(*m_kqqd);
    }

    unsetCursor();
    m_cmdStop->setEnabled(false);
    // Cleared before close() below, since closeEvent refuses to close while it is set.
    m_querying = false;
    // The heading row is not counted, so a grid with 1 row is logged as 0 records.
    CurrentLogin().SaveLogRec(QStringLiteral("查询操作"),
                              QStringLiteral("查到 %1条信息").arg(m_kqqd->Rows() - 1));
    if (self && m_closeAfterQuery)
        close();
}

void frmCx::CmdStop_Click()
{
    // This only raises the request; runQuery ends once QueryClockDays has seen it through the
    // stopped check.
    m_cmdStop->setEnabled(false);
}

void frmCx::closeEvent(QCloseEvent* event)
{
    if (m_querying) {
        // The query stops first, as with the stop button; the window closes
        // once it has ended, so nothing it still holds is cut off.
        m_closeAfterQuery = true;
        m_cmdStop->setEnabled(false);
        event->ignore();
        return;
    }
    event->accept();
}

void frmCx::Kqqd_Click()
{
    const int row = m_kqqd->MouseRow();
    const int col = m_kqqd->MouseCol();
    // A click on the headings sorts and leaves both the selection and the scroll position to the
    // sort.
    if (row == 0) {
        SortGridByHeader(*m_kqqd);
        return;
    }
    if (row < 1 || col < 0)
        return;
    // The photo column is looked up by its heading, so it may move within the header list.
    if (col == FindGridCol(*m_kqqd, QStringLiteral("照片"))) {
        const QString photo = m_kqqd->TextMatrix(row, col);
        if (!photo.isEmpty()) {
            QPointer<frmCx> self(this);
            const QString file = DownZhaop(photo);
            if (!file.isEmpty() && QFile::exists(file)) {
                PicPopup().PicName->setText(file);
                // The downloaded file is temporary: it is deleted as soon as PicName has been
                // given its path, so nothing may count on it afterwards.
                QFile::remove(file);
            }
            if (!self)
                return;
        }
    } else {
        // Marks the whole row, from column 0 to the last one; with 10 columns the selection ends
        // at 9.
        m_kqqd->SetRow(row);
        m_kqqd->SetCol(0);
        m_kqqd->SetColSel(m_kqqd->Cols() - 1);
    }
    // Scrolls one row further on each data click, until the last row is at the top.
    if (m_kqqd->TopRow() < m_kqqd->Rows() - 1)
        m_kqqd->SetTopRow(m_kqqd->TopRow() + 1);
}

void frmCx::CmdPrint_Click()
{
    CmnGrd::Instance().CmnGrdPrint(*m_kqqd, kPrintTitle);
    CurrentLogin().SaveLogRec(QStringLiteral("清单打印操作"), kPrintTitle);
}

QString frmCx::CreateRVL(const QString& date)
{
    return m_namer.CreateRVL(date);
}

QString frmCx::DownZhaop(const QString& photoName)
{
    // The hostra:: is needed because the bare name would find this member, which hides the free
    // function; CompuMin below does the same.
    return hostra::DownZhaop(m_api, this, photoName);
}

qint16 frmCx::CompuMin(const QString& time) const
{
    return hostra::CompuMin(time);
}

}  // namespace hostra
