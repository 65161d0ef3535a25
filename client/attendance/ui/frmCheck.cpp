/*
 * Lists one day's clock records and absences, lets their cells be revised, generates the absences
 * from the shifts and the clock records, and computes and saves the day's statistics. Choosing a
 * date marks the shifts valid that day and then reads both lists. The clicks that write first call
 * settlePending, which finds out what became of writes left unconfirmed and brings the rows in
 * line with what stands. Many methods pump events, during which the window may be destroyed, so
 * they test a QPointer to it afterwards, while a BusyScope holds other actions off.
 */
#include "client/attendance/ui/frmCheck.h"

#include "client/attendance/rules/AbsenceGeneration.h"
#include "client/attendance/rules/AbsenceList.h"
#include "client/attendance/rules/AutoCheck.h"
#include "client/attendance/rules/ClockRevision.h"
#include "client/attendance/rules/DayStatistics.h"
#include "client/attendance/rules/ShiftGrid.h"
#include "client/attendance/rules/PeriodStatistics.h"
#include "client/attendance/rules/WholeItemRecords.h"
#include "client/attendance/ui/DownZhaop.h"
#include "client/common/rules/CmnGrdRules.h"
#include "client/common/rules/HeldItem.h"
#include "client/common/rules/PlacedList.h"
#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/KeptSettling.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridRows.h"
#include "client/common/ui/GridSort.h"
#include "client/common/ui/GridTextIo.h"
#include "client/common/ui/PromptWindowApi.h"
#include "client/common/ui/SaveUnconfirmed.h"
#include "client/core/ClockService.h"
#include "client/core/EventPump.h"
#include "client/core/LoginSession.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/core/ProtocolApi.h"
#include "client/devices/ui/PicForm.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/personnel/rules/TopLevelElements.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "client/widgets/TypeOverValue.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace hostra {

namespace {

// A whole list or the day's statistics as the clerk knows it: the day its
// database is of and the item, "03-09的缺勤记录".
QString WholeListName(const QString& database, const QString& item)
{
    // The first six characters of the last path part are read as two digits each of year, month
    // and day: a name starting with 250309 gives "03-09的" before the item. When they are not six
    // digits the item stands alone.
    const QString file = database.section(QLatin1Char('\\'), -1).left(6);
    bool digits = file.size() == 6;
    for (const QChar c : file)
        digits = digits && c.isDigit();
    return digits ? file.mid(2, 2) + QLatin1Char('-') + file.mid(4, 2) + QStringLiteral("的") + item : item;
}

constexpr int kCentred = 4;  // centre horizontally and vertically
const QString kGridHint = QStringLiteral("请选择要操作的记录进行相应的操作！点击标题行可以进行相应的升降序排队。");
const QString kFileHint = QStringLiteral("将清单保存为文本文件，供其它软件引用或导入．");
const QString kPrintHint = QStringLiteral("将清单打印输出");
const QString kNormal = QStringLiteral("正常");

// The row colours (red, green, blue).
const QColor kMarkColour(223, 217, 219);
const QColor kStatusColour(226, 252, 252);
const QColor kDirectionColour(226, 252, 207);
const QColor kNoteColour(224, 227, 213);

// Relabelled clock cells (red FD, green C4, blue B5).
const QColor kRelabelColour(0xFD, 0xC4, 0xB5);
const QString kAbsenceFailedText = QStringLiteral("缺勤记录保存失败!");
const QString kShiftsUnread = QStringLiteral("考勤时段读取失败，员工没有全部列出，请重新打开！");
const QString kDayUnread = QStringLiteral("考勤记录读取失败，当天记录没有全部列出，请重试！");
const QString kDayCut = QStringLiteral("当天记录多于%1条，只列出前%1条").arg(kMaxListedDayRecords);

// A grid's texts as a table: the caption row and the data rows.
TextTable GridTable(const FlexGrid& grid)
{
    // Row r of the table is grid row r + 1, the caption being kept apart as the header; whoever
    // carries a result back to the grid adds that 1 again.
    TextTable table;
    table.header = grid.Matrix().RowTexts(0);
    for (int r = 1; r < grid.Rows(); ++r)
        table.rows.append(grid.Matrix().RowTexts(r));
    return table;
}

QList<QStringList> DataRows(const FlexGrid& grid)
{
    // Leaves the caption row out, as the statistics are handed to the store by position alone.
    QList<QStringList> rows;
    for (int r = 1; r < grid.Rows(); ++r)
        rows.append(grid.Matrix().RowTexts(r));
    return rows;
}

// The row count includes the caption: 1 gives a grid without data rows, 2 gives one empty data
// row. Column 0 and the column centred2 are centred.
void BuildGrid(FlexGrid& grid, const QStringList& headers, int rows, int fixedCols, int centred2)
{
    grid.Clear();
    grid.SetCols(int(headers.size()));
    grid.SetRows(rows);
    grid.SetFixedCols(fixedCols);
    grid.SetColAlignment(0, kCentred);
    grid.SetColAlignment(centred2, kCentred);
    for (int c = 0; c < headers.size(); ++c)
        grid.SetTextMatrix(0, c, headers.at(c));
    AutoFitGrid(grid);
}

// Empties the grid down to its caption row and one empty data row.
void ResetToOneRow(FlexGrid& grid)
{
    grid.SetRows(2);
    // Row 1 survives the shrinking, so its texts, its row data and its cell colours are each
    // cleared here; otherwise the first record of the next list would inherit them.
    grid.Matrix().SetRowTexts(1, QStringList());
    grid.Matrix().SetRowData(1, QString());
    for (int c = 0; c < grid.Cols(); ++c)
        grid.SetCellBackColor(1, c, QColor());
}

// A grid row of a record: 序号 n, the key in keyCol (none: -1), every other
// column the record's element its caption names.
QStringList RecordRow(const QStringList& headers, int n, const ItemRecord& record, int keyCol)
{
    QStringList cells = RowFromRecord(record.value, headers);
    cells[0] = QString::number(n);
    // A key column of 0 counts as none as well, because that cell has just taken the number n.
    if (keyCol > 0 && keyCol < cells.size())
        cells[keyCol] = record.key;
    return cells;
}

ImageButton* Button(QWidget* parent, QStyle::StandardPixmap icon, const QString& name, const QString& hint)
{
    auto* button = new ImageButton(parent->style()->standardIcon(icon), hint, parent);
    button->setObjectName(name);
    return button;
}

// Hands back the widget it was given, with its own type, so that creating, naming and assigning
// fit in one statement.
template <typename W>
W* Named(W* widget, const QString& name, const QString& hint = QString())
{
    widget->setObjectName(name);
    if (!hint.isEmpty())
        widget->setToolTip(hint);
    return widget;
}

// The rows' cells of a listing, as a store of the day's list takes them.
QList<QStringList> CellsOf(const AbsenceListing& listing)
{
    QList<QStringList> cells;
    cells.reserve(listing.size());
    for (const ListedAbsence& row : listing)
        cells.append(row.cells);
    return cells;
}

}  // namespace

frmCheck::frmCheck(QWidget* owner) : frmCheck(Protocol(), WorkdayLookup(), owner) {}

frmCheck::frmCheck(ProtocolApi& api, WorkdayLookup workdays, QWidget* owner)
    : QWidget(owner, Qt::Window), m_api(api), m_workdays(std::move(workdays)), m_namer(api)
{
    setObjectName(QStringLiteral("frmCheck"));
    setWindowTitle(kCaption);
    // The controls must all exist before Form_Load, which fills them and pumps events while doing
    // so.
    buildControls();
    Form_Load();
}

void frmCheck::buildControls()
{
    m_kqTab = Named(new QTabWidget(this), QStringLiteral("KqTab"));
    m_statusBar1 = Named(new QStatusBar(this), QStringLiteral("StatusBar1"));
    m_status = new QLabel(m_statusBar1);
    m_statusBar1->addWidget(m_status, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_kqTab, 1);
    layout->addWidget(m_statusBar1);

    // The position in these lists is the tab number and also the list number taken by saveList,
    // printList, ListTitle and listGrid: 0 clock records, 1 absences, 2 day statistics, 3 shift
    // statistics, 4 shift periods. A change of order has to be made in all of them.
    const QStringList fileNames = {QStringLiteral("FileKq"), QStringLiteral("FileQq"), QStringLiteral("FileTj"),
                                   QStringLiteral("FileBc"), QStringLiteral("FileSd")};
    const QStringList printNames = {QStringLiteral("PrtKq"), QStringLiteral("PrtQq"), QStringLiteral("PrtTj"),
                                    QStringLiteral("PrtBc"), QStringLiteral("PrtSd")};
    QWidget* tabs[5];
    const QStringList captions = {QStringLiteral("考勤原始信息"), QStringLiteral("缺勤信息设定"),
                                  QStringLiteral("考勤检查结果"), QStringLiteral("考勤班次统计"),
                                  QStringLiteral("考勤设定信息")};
    for (int t = 0; t < 5; ++t) {
        tabs[t] = new QWidget(m_kqTab);
        m_kqTab->addTab(tabs[t], captions.at(t));
        m_files[t] = Button(tabs[t], QStyle::SP_DialogSaveButton, fileNames.at(t), kFileHint);
        m_prints[t] = Button(tabs[t], QStyle::SP_FileDialogDetailedView, printNames.at(t), kPrintHint);
    }

    // Tab 0: the day's clock records.
    m_chkDate = Named(new QDateEdit(tabs[0]), QStringLiteral("ChkDate"), QStringLiteral("选择要检查的日期"));
    m_chkDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_chkDate->setCalendarPopup(true);
    m_chkDate->setDateRange(kFirstDay, kLastDay);
    m_lstLb = Named(new QLabel(QStringLiteral("日期"), tabs[0]), QStringLiteral("LstLb"));
    m_kqqd = Named(new FlexGrid(tabs[0]), QStringLiteral("Kqqd"),
                   QStringLiteral("双击列头可进行排序！双击某行可以显示具体的考勤照片"));
    m_kqbc = Named(new QComboBox(tabs[0]), QStringLiteral("Kqbc"),
                   QStringLiteral("显示可以修改的考勤班次，包含所有系统内使用的班次，点击班次列，设定或确认即生效"));
    m_kqzt = Named(new QComboBox(tabs[0]), QStringLiteral("Kqzt"),
                   QStringLiteral("显示可以修改的考勤状态，如迟到、早退、加班、事假、病假、特许、公务等等，点击状态列，设定或确认即生效"));
    m_kqzt->addItems({QStringLiteral("迟到"), QStringLiteral("早退"), QStringLiteral("病假"), QStringLiteral("事假"),
                      QStringLiteral("特许"), QStringLiteral("公务")});
    m_kqzt->setCurrentIndex(-1);  // nothing chosen until the supervisor picks
    m_kqsm = Named(new QLineEdit(tabs[0]), QStringLiteral("Kqsm"),
                   QStringLiteral("如果对考勤的数据进行修订，需要有些信息记录下来，防止将来忘记或无法解释，应该认真填写。"));
    m_autoChk = Button(tabs[0], QStyle::SP_DialogApplyButton, QStringLiteral("AutoChk"),
                       QStringLiteral("先从清单中删除已经标记的纪录（数据库中仍在），再对考勤数据进行自动处理，先标记那些明显错误的数据。"));
    {
        auto* top = new QHBoxLayout;
        top->addWidget(Named(new QLabel(QStringLiteral("选择日期"), tabs[0]), QStringLiteral("LblBm")));
        top->addWidget(m_chkDate);
        top->addWidget(m_lstLb, 1);
        auto* bottom = new QHBoxLayout;
        bottom->addWidget(new QLabel(QStringLiteral("选择班次"), tabs[0]));
        bottom->addWidget(m_kqbc);
        bottom->addWidget(new QLabel(QStringLiteral("选择状态"), tabs[0]));
        bottom->addWidget(m_kqzt);
        bottom->addWidget(new QLabel(QStringLiteral("考勤说明"), tabs[0]));
        bottom->addWidget(m_kqsm, 1);
        for (ImageButton* b : {m_autoChk, m_files[0], m_prints[0]})
            bottom->addWidget(b);
        auto* v = new QVBoxLayout(tabs[0]);
        v->addLayout(top);
        v->addWidget(m_kqqd, 1);
        v->addLayout(bottom);
    }

    // Tab 1: the absence list.
    m_lstLb1 = Named(new QLabel(QStringLiteral("日期"), tabs[1]), QStringLiteral("LstLb1"));
    m_kqqqQd = Named(new FlexGrid(tabs[1]), QStringLiteral("KqqqQd"), kGridHint);
    m_ygXm = Named(new QComboBox(tabs[1]), QStringLiteral("YgXm"), QStringLiteral("显示可以选择的姓名"));
    m_ygBh = Named(new QComboBox(tabs[1]), QStringLiteral("YgBh"), QStringLiteral("显示可以选择的编号"));
    m_qqbc = Named(new QComboBox(tabs[1]), QStringLiteral("Qqbc"),
                   QStringLiteral("显示该员工当天可以选择的班次，用以决定缺勤的时段。"));
    m_qqlb = Named(new QComboBox(tabs[1]), QStringLiteral("Qqlb"),
                   QStringLiteral("显示可以选用或修改的缺勤勤类别，如事假、病假、旷工、迟到、早退、加班、事假、病假、特许、公务等等，"
                                  "点击状态列，设定或确认即生效．公务特许通常用于解决迟到；出差换休还有增加出勤次数的功能．"));
    m_qqlb->addItems(LeaveClasses());
    // Filling an empty combo box selects its first entry; undone here, so that currentText() stays
    // empty until a class is chosen.
    m_qqlb->setCurrentIndex(-1);
    m_qqzs = Named(new QLineEdit(QStringLiteral("0"), tabs[1]), QStringLiteral("Qqzs"),
                   QStringLiteral("根据不同的缺勤情况进行折算，对于迟到早退类安分钟记，请假、旷工类按天为单位。"));
    m_qqsm = Named(new QLineEdit(tabs[1]), QStringLiteral("Qqsm"),
                   QStringLiteral("如果对考勤的数据进行修订，需要有些信息记录下来，防止将来忘记或无法解释，应该认真填写。"));
    m_qqrq = Named(new QLineEdit(tabs[1]), QStringLiteral("Qqrq"));
    m_qsLb = Named(new QComboBox(tabs[1]), QStringLiteral("QsLb"),
                   QStringLiteral("显示在缺少考勤记录的时候选用的考勤类别，如事假、旷工、迟到、早退、加班、事假、病假、特许、公务等等"));
    m_qsLb->addItems({QStringLiteral("事假"), QStringLiteral("迟到"), QStringLiteral("早退"), QStringLiteral("病假"),
                      QStringLiteral("旷工"), QStringLiteral("换休"), QStringLiteral("公务"), QStringLiteral("特许"),
                      QStringLiteral("出差"), QStringLiteral("施工"), QStringLiteral("特班"), QStringLiteral("培训"),
                      QStringLiteral("其他")});
    m_cdXe = Named(new QLineEdit(QStringLiteral("30"), tabs[1]), QStringLiteral("CdXe"),
                   QStringLiteral("迟到后如果迟到时间太长，则按照这个分钟数字计算。数字为零，表示按照实际分钟数计算。"));
    m_ztXe = Named(new QLineEdit(QStringLiteral("30"), tabs[1]), QStringLiteral("ZtXe"),
                   QStringLiteral("早退时如果早退时间太长，则按照这个分钟数字计算。数字为零，表示按照实际分钟数计算。"));
    // Their proposals (0, 30) and what an absence added keeps are typed over.
    for (QLineEdit* box : {m_qqzs, m_qqsm, m_cdXe, m_ztXe})
        TypeOverValue(*box);
    m_makeQq = Button(tabs[1], QStyle::SP_FileDialogNewFolder, QStringLiteral("MakeQq"), QString());
    m_addQq = Button(tabs[1], QStyle::SP_FileDialogStart, QStringLiteral("AddQq"),
                     QStringLiteral("根据请假条或其他单据，增加人工考勤信息，如临时外出请假等。"));
    m_delQq = Button(tabs[1], QStyle::SP_TrashIcon, QStringLiteral("DelQq"),
                     QStringLiteral("删除根据请假条或其他单据，人工增加的考勤信息，如临时外出请假等。"));
    {
        auto* fields = new QGridLayout;
        const QList<QPair<QString, QWidget*>> pairs = {
            {QStringLiteral("员工姓名"), m_ygXm}, {QStringLiteral("员工编号"), m_ygBh}, {QStringLiteral("缺勤班次"), m_qqbc},
            {QStringLiteral("缺勤类别"), m_qqlb}, {QStringLiteral("缺勤折算"), m_qqzs}, {QStringLiteral("缺勤说明"), m_qqsm},
            {QStringLiteral("缺省类别"), m_qsLb}, {QStringLiteral("迟到限额"), m_cdXe}, {QStringLiteral("早退限额"), m_ztXe}};
        for (int i = 0; i < pairs.size(); ++i) {
            fields->addWidget(new QLabel(pairs[i].first, tabs[1]), i / 3, (i % 3) * 2);
            fields->addWidget(pairs[i].second, i / 3, (i % 3) * 2 + 1);
        }
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(m_qqrq);
        for (ImageButton* b : {m_makeQq, m_addQq, m_delQq, m_files[1], m_prints[1]})
            buttons->addWidget(b);
        auto* v = new QVBoxLayout(tabs[1]);
        v->addWidget(m_lstLb1);
        v->addWidget(m_kqqqQd, 1);
        v->addLayout(fields);
        v->addLayout(buttons);
    }

    // Tab 2: the day statistics; tab 3: the shift statistics.
    m_lstJg = Named(new QLabel(QStringLiteral("日期"), tabs[2]), QStringLiteral("LstJg"));
    m_kqtjQd = Named(new FlexGrid(tabs[2]), QStringLiteral("KqtjQd"), kGridHint);
    m_jgrq = Named(new QLineEdit(tabs[2]), QStringLiteral("Jgrq"));
    m_freshTj = Button(tabs[2], QStyle::SP_BrowserReload, QStringLiteral("FreshTj"),
                       QStringLiteral("根据新的考勤信息和缺勤信息重新生成当日考勤统计和班次数据"));
    m_saveTj = Button(tabs[2], QStyle::SP_DriveHDIcon, QStringLiteral("SaveTj"),
                      QStringLiteral("将当前根据新的考勤信息和缺勤信息生成的考勤统计和班次数据保存到数据库中"));
    m_saveTj->setEnabled(false);  // until a computation
    m_lstBc = Named(new QLabel(QStringLiteral("日期"), tabs[3]), QStringLiteral("LstBc"));
    m_kqbcQd = Named(new FlexGrid(tabs[3]), QStringLiteral("KqbcQd"), kGridHint);
    m_bcRq = Named(new QLineEdit(tabs[3]), QStringLiteral("BcRq"));
    for (int t = 2; t <= 3; ++t) {
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(new QLabel(QStringLiteral("处理日期"), tabs[t]));
        buttons->addWidget(t == 2 ? m_jgrq : m_bcRq);
        buttons->addStretch();
        // One computation and one save serve both statistics tabs, so their buttons stand on the
        // first of them.
        if (t == 2) {
            buttons->addWidget(m_freshTj);
            buttons->addWidget(m_saveTj);
        }
        buttons->addWidget(m_files[t]);
        buttons->addWidget(m_prints[t]);
        auto* v = new QVBoxLayout(tabs[t]);
        v->addWidget(t == 2 ? m_lstJg : m_lstBc);
        v->addWidget(t == 2 ? m_kqtjQd : m_kqbcQd, 1);
        v->addLayout(buttons);
    }

    // Tab 4: the shift periods.
    m_kqsdQd = Named(new FlexGrid(tabs[4]), QStringLiteral("KqsdQd"), kGridHint);
    m_dqrq = Named(new QLineEdit(tabs[4]), QStringLiteral("Dqrq"));
    m_xqt = Named(new QLineEdit(tabs[4]), QStringLiteral("Xqt"));
    m_tsGzr = Named(new QCheckBox(tabs[4]), QStringLiteral("TsGzr"));
    m_hsxq = Named(new QLineEdit(tabs[4]), QStringLiteral("Hsxq"));
    // These show what follows from the chosen date. The day in m_qqrq is also the address the
    // absences are read and stored under, so it must not be typed over.
    for (QLineEdit* shown : {m_dqrq, m_xqt, m_hsxq, m_qqrq})
        shown->setReadOnly(true);
    m_tsGzr->setEnabled(false);
    {
        auto* day = new QHBoxLayout;
        day->addWidget(new QLabel(QStringLiteral("日期："), tabs[4]));
        day->addWidget(m_dqrq);
        day->addWidget(new QLabel(QStringLiteral("当天："), tabs[4]));
        day->addWidget(m_xqt);
        day->addWidget(new QLabel(QStringLiteral("特殊工作日,折算星期："), tabs[4]));
        day->addWidget(m_tsGzr);
        day->addWidget(m_hsxq);
        day->addStretch();
        day->addWidget(m_files[4]);
        day->addWidget(m_prints[4]);
        auto* v = new QVBoxLayout(tabs[4]);
        v->addWidget(new QLabel(QStringLiteral("全体员工考勤时段设定清单"), tabs[4]));
        v->addWidget(m_kqsdQd, 1);
        v->addLayout(day);
    }

    // Connected after the boxes have been filled, so that setting up their entries and proposals
    // runs no handler.
    connect(m_chkDate, &QDateEdit::dateChanged, this, &frmCheck::ChkDate_Change);
    // textChanged stays silent when the same day is set again; shiftsRead therefore calls
    // Dqrq_Change directly when the calendar has to be read once more.
    connect(m_dqrq, &QLineEdit::textChanged, this, &frmCheck::Dqrq_Change);
    connect(m_cdXe, &QLineEdit::editingFinished, this, &frmCheck::CdXe_LostFocus);
    connect(m_ztXe, &QLineEdit::editingFinished, this, &frmCheck::ZtXe_LostFocus);
    connect(m_kqqd, &FlexGrid::Click, this, &frmCheck::Kqqd_Click);
    connect(m_kqqd, &FlexGrid::DblClick, this, &frmCheck::Kqqd_DblClick);
    for (FlexGrid* grid : {m_kqsdQd, m_kqtjQd, m_kqbcQd})
        connect(grid, &FlexGrid::Click, this, [grid] { SortGridByHeader(*grid); });
    connect(m_autoChk, &QAbstractButton::clicked, this, &frmCheck::AutoChk_Click);
    connect(m_kqqqQd, &FlexGrid::Click, this, &frmCheck::KqqqQd_Click);
    connect(m_addQq, &QAbstractButton::clicked, this, &frmCheck::AddQq_Click);
    connect(m_delQq, &QAbstractButton::clicked, this, &frmCheck::DelQq_Click);
    connect(m_makeQq, &QAbstractButton::clicked, this, &frmCheck::MakeQq_Click);
    connect(m_freshTj, &QAbstractButton::clicked, this, &frmCheck::FreshTj_Click);
    connect(m_saveTj, &QAbstractButton::clicked, this, &frmCheck::SaveTj_Click);
    connect(m_ygBh, &QComboBox::currentIndexChanged, this, &frmCheck::YgBh_Click);
    connect(m_ygXm, &QComboBox::currentIndexChanged, this, &frmCheck::YgXm_Click);
    for (int list = 0; list < 5; ++list) {
        connect(m_files[list], &QAbstractButton::clicked, this, [this, list] { saveList(list); });
        connect(m_prints[list], &QAbstractButton::clicked, this, [this, list] { printList(list); });
    }
}

void frmCheck::Form_Load()
{
    QPointer<frmCheck> self(this);
    // The captions must stand before a load, since RecordRow puts a record's elements into the
    // columns by their captions.
    BuildGrid(*m_kqqd, RevisionGridHeaders(), 2, 4, 2);
    BuildGrid(*m_kqqqQd, AbsenceGridHeaders(), 2, 3, 1);
    BuildGrid(*m_kqbcQd, DayShiftStatsHeaders(), 2, 2, 1);
    BuildGrid(*m_kqtjQd, DayStatsHeaders(), 1, 2, 1);
    BuildGrid(*m_kqsdQd, ShiftGridHeaders(), 1, 3, 1);
    // What the window left unconfirmed before (opened earlier, or before a
    // restart) is settled and told before the clerk sees any record of it:
    // the lists below then show what stands.
    m_settling = {};
    const KeptSettling opening = SettleKeptWhereSeen(
        m_api, m_pending, [this](const KeptWrite& e, const WriteSettlement& s) { return keptFound(e, s, {}); }, this);
    if (opening.windowGone || !self)
        return;
    tellAbsencesSettled();
    if (!self)
        return;
    {
        BusyScope busy(*this);
        // Stays off beyond this block, until the first day has been loaded as well; the busy state
        // alone leaves the tabs usable.
        m_kqTab->setEnabled(false);
        m_shiftsRead = LoadKqsdQd(*m_kqsdQd);
        if (!self)
            return;
        // Each shift name once, in the order of the rows and whoever it belongs to; the shifts of
        // one employee on the day come from LoadYgBc instead.
        QStringList names;
        for (int r = 1; r < m_kqsdQd->Rows(); ++r) {
            const QString name = m_kqsdQd->TextMatrix(r, 2);
            if (!names.contains(name))
                names.append(name);
        }
        m_kqbc->addItems(names);
        m_kqbc->setCurrentIndex(-1);
        m_ygXm->clear();
        m_ygBh->clear();
        // An employee has one row for each shift, and the rows of one number are expected to stand
        // together: a row adds an employee when its number differs from the row before. Rows
        // numbered 101, 101, 102 give two employees.
        QString previous;
        int n = 0;
        for (int r = 1; r < m_kqsdQd->Rows(); ++r) {
            const QString number = m_kqsdQd->TextMatrix(r, 0);
            if (number == previous)
                continue;
            ++n;
            // Both statistics grids get the employee at the same row n; FreshTj_Click fills them
            // by one common index and relies on it.
            for (FlexGrid* stats : {m_kqtjQd, m_kqbcQd}) {
                stats->SetRows(n + 1);
                stats->SetTextMatrix(n, 0, number);
                stats->SetTextMatrix(n, 1, m_kqsdQd->TextMatrix(r, 1));
            }
            previous = number;
            // The name box and the number box are filled in step, so one index means one employee
            // in both. That also keeps employees of equal name apart.
            m_ygXm->addItem(m_kqsdQd->TextMatrix(r, 1));
            m_ygBh->addItem(number);
        }
        m_ygXm->setCurrentIndex(-1);
        m_ygBh->setCurrentIndex(-1);
        for (FlexGrid* grid : {m_kqbcQd, m_kqtjQd, m_kqsdQd})
            AutoFitGrid(*grid);
    }
    {
        // The change signal is held back and the handler called once by hand below, so the day is
        // loaded even if the box already held that date and would signal nothing.
        const QSignalBlocker block(m_chkDate);
        m_chkDate->setDate(Clock().today().addDays(-1));
    }
    // Has to stand after the busy block above has ended, because ChkDate_Click does nothing while
    // the window is busy.
    ChkDate_Change();
    if (!self)
        return;
    m_kqTab->setEnabled(true);
    m_qsLb->setCurrentIndex(0);
    // Told last, when the window is filled and usable, so that the box does not interrupt the
    // loading.
    if (!m_shiftsRead)
        tellUnread(kShiftsUnread);
}

void frmCheck::setBusy(bool busy)
{
    // Scopes nest, so they are counted: AutoChk_Click holds one while ModKqCell takes another for
    // each row. The controls come back when the count is 0 again, not when the inner scope ends.
    m_busy += busy ? 1 : -1;
    m_busyState = m_busy > 0;
    if (m_busy > 0)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
    const bool idle = m_busy == 0;
    m_chkDate->setEnabled(idle);
    for (ImageButton* b : {m_autoChk, m_makeQq, m_addQq, m_delQq, m_freshTj})
        b->setEnabled(idle);
    // Each save stores a computation made since the last save.
    m_saveTj->setEnabled(idle && m_statsReady);
    for (int list = 0; list < 5; ++list) {
        m_files[list]->setEnabled(idle);
        m_prints[list]->setEnabled(idle);
    }
}

void frmCheck::setStatus(const QString& text)
{
    m_status->setText(text);
}

QString frmCheck::StatusText() const
{
    return m_status->text();
}

void frmCheck::closeEvent(QCloseEvent* event)
{
    // Holds off a close request while a scope is open. Destruction by the owner does not come
    // through here, which is why the methods still test their QPointer.
    if (Busy())
        event->ignore();
    else
        event->accept();
}

bool frmCheck::LoadKqsdQd(FlexGrid& grid)
{
    QPointer<frmCheck> self(this);
    QPointer<FlexGrid> target(&grid);
    setStatus(QStringLiteral("加载考勤时段..."));
    // Lets the status text be painted before the reading starts; the window and the grid may both
    // be gone afterwards.
    YieldEvents();
    if (!self || !target)
        return false;
    grid.SetRows(1);
    ParameterSet& bounds = Parameters();
    bounds.RestoreBounds();
    bool read = false;
    LoadShiftGridRows(
        m_api, StaffDatabases::Detail(), bounds.MaxItemCount, bounds.MaxRecordCount,
        [&](const QList<QStringList>& rows) {
            // The event pump at the end of the call before may have destroyed the grid; the rows
            // are then dropped.
            if (!target)
                return;
            // Appends the rows beyond those already shown, so a call may bring the list from its
            // beginning again. With three data rows shown, Rows() is 4, r starts at 3 and the new
            // text goes to grid row 4.
            for (int r = grid.Rows() - 1; r < rows.size(); ++r) {
                grid.SetRows(r + 2);
                grid.Matrix().SetRowTexts(r + 1, rows.at(r));
            }
            if (grid.Rows() > 1)
                grid.SetTopRow(grid.Rows() - 1);
            YieldEvents();
        },
        &read);
    if (self)
        setStatus(QString());
    return read;
}

bool frmCheck::shiftsRead()
{
    // The day's shifts depend on the calendar: read again, told when still unread.
    if (!m_calendarRead)
        Dqrq_Change();
    if (!m_calendarRead)
        return false;
    // Unread shift rows are told and not read again, unlike the calendar: the grid and the
    // employee boxes are filled from them at the opening.
    if (!m_shiftsRead)
        tellUnread(kShiftsUnread);
    return m_shiftsRead;
}

bool frmCheck::dayRead()
{
    if (m_clocksRead && m_absencesRead)
        return true;
    // Read again: the lists the act decides on must stand whole.
    QPointer<frmCheck> self(this);
    // LoadDay returns at once for the day in m_kqqdTag, so the tag is cleared to force the
    // reading.
    m_kqqdTag.clear();
    LoadDay();
    return self && m_clocksRead && m_absencesRead;
}

void frmCheck::tellUnread(const QString& text)
{
    tavo::ui::Messages().showMessage(text, QStringLiteral("错误"), tavo::ui::MsgButtons::Ok,
                                     tavo::ui::MsgIcon::Critical, this);
}

void frmCheck::ChkDate_Change()
{
    ChkDate_Click();
}

void frmCheck::ChkDate_Click()
{
    if (Busy())
        return;
    // Setting the text runs Dqrq_Change before this call returns, so the shifts valid on the new
    // day are marked before its records are read.
    m_dqrq->setText(m_chkDate->date().toString(QStringLiteral("yyyy-MM-dd")));
    m_qqrq->setText(m_dqrq->text());
    LoadDay();
}

void frmCheck::Dqrq_Change()
{
    const QString day = m_dqrq->text();
    // A full yyyy-MM-dd text has ten characters; a shorter one, such as the empty box, leaves the
    // marks as they are.
    if (day.size() != 10)
        return;
    const ShiftDay shift = ShiftDayOf(day, m_workdays, Clock());
    m_calendarRead = shift.calendarRead;
    if (!shift.calendarRead)
        tellUnread(QStringLiteral("工作日定义读取失败，班次没有确定，请重试！"));
    m_xqt->setText(shift.weekday);
    m_tsGzr->setChecked(shift.special);
    m_hsxq->setText(shift.appliedWeekday);
    // Marks each shift row by testing its mask at the day's position. LoadYgBc offers the marked
    // shifts, and the generation and the statistics receive the marks with the grid's table.
    for (int r = 1; r < m_kqsdQd->Rows(); ++r) {
        const bool valid = ShiftValidOn(m_kqsdQd->TextMatrix(r, kShiftGridMaskCol), shift.position);
        m_kqsdQd->SetTextMatrix(r, kShiftGridValidCol, valid ? kShiftValid : QString());
    }
}

void frmCheck::LoadDay()
{
    const QString day = m_chkDate->date().toString(QStringLiteral("yyyy-MM-dd"));
    // The day on show is not read again; a caller that wants it fresh clears the tag first.
    if (day == m_kqqdTag)
        return;
    QPointer<frmCheck> self(this);
    BusyScope busy(*this);
    setStatus(QStringLiteral("加载考勤记录..."));
    m_lstLb->setText(day + QStringLiteral(" 考勤纪录清单"));
    // Names the day the grid stands for, also in the titles of its text file and printout. A
    // failed read clears it again at the end.
    m_kqqdTag = day;
    const QString database = m_namer.CreateRVL(day);
    YieldEvents();
    if (!self)
        return;

    ResetToOneRow(*m_kqqd);
    m_unlistedClocks.clear();
    const CheckedRead clocks = ReadChecked(m_api, database, QString(), kClockItem);
    if (!self)
        return;
    // An answer without records still counts as read: the day is simply empty. Without an answer
    // the empty grid says nothing about the day, and dayRead tries again before absences or
    // statistics are drawn from it.
    m_clocksRead = clocks.answered();
    if (!clocks.value.isEmpty()) {
        const QList<ItemRecord> records = RecordsInKeyOrder(clocks.value, false);
        const QStringList headers = m_kqqd->Matrix().RowTexts(0);
        // The last column carries the record's key, by which a row finds its record again after
        // sorting or after a write.
        const int keyCol = m_kqqd->Cols() - 1;
        // The list shows the day's first records; the absences and the
        // statistics are drawn from every one.
        for (int i = kMaxListedDayRecords; i < records.size(); ++i)
            m_unlistedClocks.append(RecordRow(headers, i + 1, records.at(i), keyCol));
        // The numbering runs through both parts: were the bound 100, the record at index 99 would
        // be listed as number 100 and the one at index 100 kept unlisted as number 101.
        for (int i = 0; i < records.size() && i < kMaxListedDayRecords; ++i) {
            const int n = i + 1;
            m_kqqd->SetRows(n + 1);
            m_kqqd->Matrix().SetRowTexts(n, RecordRow(headers, n, records.at(i), keyCol));
            // Every 20 rows the events are pumped and the list is scrolled along. The window may
            // end during the pump, so it is tested before the grid is touched again.
            if (n % 20 == 0) {
                YieldEvents();
                if (!self)
                    return;
                m_kqqd->SetTopRow(m_kqqd->Rows() - 1);
                AutoFitGrid(*m_kqqd);
            }
        }
    }
    AutoFitGrid(*m_kqqd);

    setStatus(QStringLiteral("加载缺勤记录..."));
    m_lstLb1->setText(day + QStringLiteral(" 考勤缺勤记录清单"));
    m_kqqqQdTag = day;
    YieldEvents();
    if (!self)
        return;
    loadAbsences(database);
    if (!self)
        return;
    ColourClockGrid();
    if (!self)
        return;
    setStatus(QString());
    if (!m_unlistedClocks.isEmpty())
        tavo::ui::Messages().showMessage(kDayCut, QStringLiteral("提示"), tavo::ui::MsgButtons::Ok,
                                         tavo::ui::MsgIcon::Information, this);
    if (!m_clocksRead || !m_absencesRead) {
        // Chosen again, the day is read again.
        m_kqqdTag.clear();
        tellUnread(kDayUnread);
    }
}

void frmCheck::loadAbsences(const QString& database, bool keepCurrent)
{
    QPointer<frmCheck> self(this);
    // Taken before listAbsences empties the grid, since the current row is found again by its
    // texts.
    const std::optional<QPair<QStringList, int>> current = keepCurrent ? currentAbsence() : std::nullopt;
    const CheckedRead absences = ReadChecked(m_api, database, QString(), kAbsenceItem);
    if (!self)
        return;
    m_absencesRead = absences.answered();
    // Every absence is listed: the list is stored whole from its rows. The
    // list read is the one the window's whole stores are made over.
    const QString list = absences.found() ? absences.value : QString();
    // An answered day without a list is known to be empty, and an empty text is passed; an
    // unanswered one is not known at all, and SaveQqList then refuses to add to it or delete from
    // it.
    listAbsences(ListingOfList(list), m_absencesRead ? std::optional<QString>(list) : std::nullopt, current);
}

// Pairs the texts of a row with the element name held as its row data, which is the key SaveQqXd
// writes a revision under.
AbsenceListing frmCheck::listedAbsences() const
{
    AbsenceListing listing;
    const FlexGrid& grid = *m_kqqqQd;
    for (int r = 1; r < grid.Rows(); ++r)
        listing.append({grid.Matrix().RowTexts(r), grid.Matrix().RowData(r)});
    return listing;
}

// Gives nothing when the current row is the caption or lies past the end. Otherwise the texts go
// along with the row number, because the absence may stand at another row in the next listing.
std::optional<QPair<QStringList, int>> frmCheck::currentAbsence() const
{
    const FlexGrid& grid = *m_kqqqQd;
    if (grid.Row() <= 0 || grid.Row() >= grid.Rows())
        return std::nullopt;
    return QPair<QStringList, int>{grid.Matrix().RowTexts(grid.Row()), grid.Row()};
}

void frmCheck::listAbsences(const AbsenceListing& listing, const std::optional<QString>& known,
                            const std::optional<QPair<QStringList, int>>& keepOn)
{
    QPointer<frmCheck> self(this);
    FlexGrid& grid = *m_kqqqQd;
    // The rows on show are being replaced, so the store they came from is forgotten; SaveQqList
    // sets it again after this call when its outcome is unconfirmed.
    m_shownStore.reset();
    m_absencesKnown = known;
    ResetToOneRow(grid);
    // An empty listing still gets one empty data row: no absences give 2 grid rows, three give 4.
    grid.SetRows(int(std::max<qsizetype>(listing.size(), 1)) + 1);
    for (int i = 0; i < listing.size(); ++i) {
        grid.Matrix().SetRowTexts(i + 1, listing.at(i).cells);
        grid.Matrix().SetRowData(i + 1, listing.at(i).element);
    }
    AutoFitGrid(grid);
    // Colouring ends with the current row on the last one, so the row to keep is set after it.
    ColourAbsenceGrid();
    if (!self || !keepOn)
        return;
    // Kept on the absence it was on: a later 删除 deletes that one, never
    // one the listing put at its place (none when it is gone).
    grid.SetRow(RowOfAbsence(listing, keepOn->first, keepOn->second - 1) + 1);
}

void frmCheck::absencesChanged(bool reread, bool keepCurrent)
{
    // Nothing of the click was written: the list shows what stands now; the
    // clerk's inputs stay as he typed them, for the click made again.
    QPointer<frmCheck> self(this);
    tavo::ui::Messages().showMessage(kAbsenceChangedText, QStringLiteral("提示"), tavo::ui::MsgButtons::Ok,
                                     tavo::ui::MsgIcon::Warning, this);
    if (!self || !reread)
        return;
    const QString day = m_qqrq->text();
    if (day.size() != 10)
        return;
    BusyScope busy(*this);
    loadAbsences(m_namer.CreateRVL(day), keepCurrent);
    if (self && !m_absencesRead)
        tellUnread(kDayUnread);
}

// The listed rows come first and the unlisted ones after them; a row's position in this table,
// from 0, is the index setDayClockCell takes.
TextTable frmCheck::dayClocks() const
{
    TextTable table = GridTable(*m_kqqd);
    table.rows += m_unlistedClocks;
    return table;
}

void frmCheck::setDayClockCell(int index, int col, const QString& text)
{
    const int listed = m_kqqd->Rows() - 1;
    // With 500 rows listed, index 499 is grid row 500 and index 500 the first unlisted record. An
    // index past both parts is ignored.
    if (index < listed) {
        m_kqqd->SetTextMatrix(index + 1, col, text);
    } else if (index - listed < m_unlistedClocks.size()) {
        QStringList& row = m_unlistedClocks[index - listed];
        if (col >= 0 && col < row.size())
            row[col] = text;
    }
}

void frmCheck::ColourClockGrid()
{
    QPointer<frmCheck> self(this);
    FlexGrid& grid = *m_kqqd;
    // Colours one column and gives false when the window went during the pump, which stops the
    // chain of conditions below before the grid is used again. With unusualOnly a row is left out
    // when its status is 正常, whichever column is being coloured.
    const auto colour = [&](int col, const QColor& c, bool unusualOnly) {
        for (int r = 1; r < grid.Rows(); ++r) {
            if (unusualOnly && grid.TextMatrix(r, revision_col::kStatus) == kNormal)
                continue;
            grid.SetRow(r);
            grid.SetCol(col);
            grid.SetCellBackColor(c);
        }
        YieldEvents();
        return !self.isNull();
    };
    if (!colour(revision_col::kMark, kMarkColour, false) || !colour(revision_col::kStatus, kStatusColour, true) ||
        !colour(revision_col::kDirection, kDirectionColour, true) || !colour(revision_col::kNote, kNoteColour, true))
        return;
    grid.SetCol(1);
}

void frmCheck::ColourAbsenceGrid()
{
    QPointer<frmCheck> self(this);
    FlexGrid& grid = *m_kqqqQd;
    // Column numbers and their colours, applied one column at a time with a pump after each.
    const QList<QPair<int, QColor>> passes = {{4, kStatusColour}, {5, kDirectionColour}, {6, kNoteColour}};
    // Each cell coloured in place, the current cell left where colouring
    // each in turn as the selection leaves it: moved to every cell, a shown
    // grid would scroll to each one.
    for (const auto& [col, c] : passes) {
        for (int r = 1; r < grid.Rows(); ++r)
            grid.SetCellBackColor(r, col, c);
        YieldEvents();
        if (!self)
            return;
    }
    // The last row becomes the current one, and the current row is what DelQq_Click deletes;
    // listAbsences moves it afterwards when it was told which absence to stay on.
    grid.SetRow(grid.Rows() - 1);
    grid.SetCol(1);
}

void frmCheck::CdXe_LostFocus()
{
    m_cdXe->setText(NormaliseLimitText(m_cdXe->text()));
}

void frmCheck::ZtXe_LostFocus()
{
    m_ztXe->setText(NormaliseLimitText(m_ztXe->text()));
}

void frmCheck::Kqqd_Click()
{
    // Read before ModKqCell pumps events, during which the mouse may move on to another cell.
    const int row = m_kqqd->MouseRow();
    const int col = m_kqqd->MouseCol();
    QPointer<frmCheck> self(this);
    if (m_editing && !Busy())
        ModKqCell(row, col);
    // A click also moves the list up by one row, whether or not it revised a cell, until the last
    // row stands on top.
    if (self && m_kqqd->TopRow() < m_kqqd->Rows() - 1)
        m_kqqd->SetTopRow(m_kqqd->TopRow() + 1);
}

// Settles the kept writes first, lets ReviseClockCell decide on a copy of the row what a click in
// this column means, then stores the row, shows a prompt or opens the photo. AutoChk_Click uses it
// too, with the mark column, so both ways store and report alike.
void frmCheck::ModKqCell(int row, int col)
{
    QPointer<frmCheck> self(this);
    BusyScope busy(*this);
    // Taken once, before the settling, so that madeByClick compares with the very revision this
    // click goes on to make.
    const RevisionInputs inputs{m_kqzt->currentText(), m_kqbc->currentText(), m_kqsm->text(),
                                CurrentSession().userName, Clock().today().toString(QStringLiteral("yyyy-MM-dd"))};
    const QString key = row > 0 && row < m_kqqd->Rows() ? m_kqqd->TextMatrix(row, revision_col::kKey) : QString();
    // A kept revision of this row found not stored is made by this click
    // when the click writes what it wrote: not told then.
    const auto madeByClick = [&](const KeptWrite& e, const WriteSettlement& found) {
        if (key.isEmpty() || e.item != kClockItem || e.key != key)
            return false;
        // Works out the record this click would write over what stands now; the kept write matches
        // when exactly that was sent.
        QStringList made = m_kqqd->Matrix().RowTexts(row);
        return ReviseClockCell(made, col, inputs).kind == CellRevision::Kind::Revised &&
               e.sentIs(RevisedClockRecord(found.current, made, ClickRevisedColumns(col)));
    };
    // The clock record is revised whatever the settling did to the day's
    // absences (told, listed as they stand).
    if (!settlePending(madeByClick).settled || !self)
        return;
    setStatus(QStringLiteral("分析处理考勤记录..."));
    // Checked and read anew after the settling, which may have rewritten the row's texts from what
    // is stored.
    if (row > 0 && row < m_kqqd->Rows()) {
        QStringList cells = m_kqqd->Matrix().RowTexts(row);
        // The texts as they stood before the revision, to return to when it is not stored, and to
        // name the record in the question.
        const QStringList listed = cells;
        const CellRevision revision = ReviseClockCell(cells, col, inputs);
        switch (revision.kind) {
        case CellRevision::Kind::Revised:
            // A revision of a record this workstation left unconfirmed and
            // found standing is asked first: the row may show it already.
            if (!MayStoreAgain(
                    AttendanceCheckScope(), ClockRowEqual(listed),
                    [&listed](const ToldWrite& told) {
                        ToldWrite named = told;
                        named.naming = ClockRowToldName(listed);
                        return ReviseAgainQuestion(named);
                    },
                    ClockRevisionStands(m_api), this) ||
                !self)
                break;
            // The grid takes the revised texts first, because SaveKqXd reads the row from the
            // grid.
            m_kqqd->Matrix().SetRowTexts(row, cells);
            // A revision the record did not take leaves the row as listed:
            // the grid shows what is stored, and the same click sends it again.
            if (!SaveKqXd(row, ClickRevisedColumns(col)) && self && row < m_kqqd->Rows() &&
                m_kqqd->Matrix().RowTexts(row).value(revision_col::kKey) == listed.value(revision_col::kKey))
                m_kqqd->Matrix().SetRowTexts(row, listed);
            if (self && revision.refit)
                AutoFitGrid(*m_kqqd);
            break;
        case CellRevision::Kind::Prompt:
            PromptWindowApi::PromptMsg(this, revision.prompt, 3, QStringLiteral("操作无效"));
            break;
        case CellRevision::Kind::Photo:
            showPhoto(row);
            break;
        case CellRevision::Kind::None:
            break;
        }
    }
    if (self)
        setStatus(QString());
}

// Writes the revised columns of a grid row into its record and then shows the record as it stands.
// The caller must have put the new texts into the row already. False means not confirmed as
// written, and ModKqCell then puts the old texts back.
bool frmCheck::SaveKqXd(int row, const QList<int>& revised)
{
    if (row <= 0 || row >= m_kqqd->Rows())
        return false;
    QPointer<frmCheck> self(this);
    QStringList cells = m_kqqd->Matrix().RowTexts(row);
    QString stands;
    if (!saveClockRow(cells, revised, &stands))
        return false;
    // The row shows its record as it now stands: what another desk revised
    // since the grid was filled, beside this revision.
    if (self && row < m_kqqd->Rows() && m_kqqd->TextMatrix(row, revision_col::kKey) == cells.value(revision_col::kKey)) {
        ShowClockRevision(cells, stands);
        m_kqqd->Matrix().SetRowTexts(row, cells);
    }
    return true;
}

bool frmCheck::saveClockRow(const QStringList& row, const QList<int>& revised, QString* stands)
{
    QPointer<frmCheck> self(this);
    // m_pending takes a write whose outcome stays unknown, so that the next settling can look it
    // up.
    const RevisionWrite written = SaveClockRevision(m_api, row, revised, &m_pending, stands);
    if (self && written == RevisionWrite::Unconfirmed)
        tellUnconfirmed();
    else if (self && written != RevisionWrite::Written)
        PromptWindowApi::PopupMsg(this, QStringLiteral("103"), kRevisionFailedText, QStringLiteral("3"),
                                  QStringLiteral("错误"));
    // An unconfirmed write counts as not written here. ModKqCell therefore shows the old texts
    // again until a settling finds out what stands.
    return written == RevisionWrite::Written;
}

void frmCheck::tellUnconfirmed()
{
    PromptWindowApi::PopupMsg(this, QStringLiteral("103"), SaveUnconfirmedText(), QStringLiteral("3"),
                              kSaveUnconfirmedTitle);
}

// Handles one kept write by what it wrote: a clock record, one absence, the whole absence list or,
// as the rest, the day's statistics. The rows on show are brought in line with what was found
// before anything is reported. An empty result means there is nothing to tell for it here, because
// the click makes it again or because it is told another way.
std::optional<KeptFound> frmCheck::keptFound(const KeptWrite& e, const WriteSettlement& found,
                                             const KeptMadeByClick& madeByClick)
{
    const bool saved = found.written();
    // Asked once the rows show what stands.
    const auto made = [&] { return !saved && madeByClick && madeByClick(e, found); };
    if (e.item == kClockItem) {
        // A revised row shows its record as it stands now.
        QString what;
        // The row is looked up by its key, since sorting changes the row numbers.
        for (int r = 1; r < m_kqqd->Rows(); ++r) {
            if (m_kqqd->TextMatrix(r, revision_col::kKey) != e.key)
                continue;
            QStringList cells = m_kqqd->Matrix().RowTexts(r);
            ShowClockRevision(cells, found.current);
            m_kqqd->Matrix().SetRowTexts(r, cells);
            what = ClockRowToldName(cells);
        }
        // The records past the listed ones count in the absences and the statistics too, so they
        // are brought in line as well.
        for (QStringList& cells : m_unlistedClocks) {
            if (cells.value(revision_col::kKey) == e.key)
                ShowClockRevision(cells, found.current);
        }
        // The name comes from the listed row if there is one, else from the record as it stands,
        // and in the last resort from the key.
        if (what.isEmpty())
            what = ClockRecordToldName(e.key, found.current);
        if (what.isEmpty())
            what = QStringLiteral("考勤记录") + e.key;
        if (made())
            return std::nullopt;
        if (!saved)
            return KeptFound{what, false, std::nullopt};
        // Found standing, it goes back with the means to recognise it, so that ModKqCell can ask
        // before the same revision is stored again.
        return KeptFoundOf(e, what, AttendanceCheckScope(), ClockRecordEqual(e.key, found.current),
                           ClockRowNaming(e.key));
    }
    if (e.item == kAbsenceItem)
        return keptRevisionFound(e, found, madeByClick);
    // A list stored whole has an empty item and its own name as the key, while a single absence
    // has the list's name as the item and its element as the key.
    if (e.item.isEmpty() && e.key == kAbsenceItem)
        return keptListFound(e, found);
    // The day's statistics, stored whole.
    if (made())
        return std::nullopt;
    return KeptFound{WholeListName(e.database, e.key), saved, std::nullopt};
}

bool frmCheck::showsDay(const QString& database) const
{
    // The test for an empty name keeps an entry without a database from matching while no day is
    // chosen yet, as during the settling at the opening.
    return !database.isEmpty() && database.compare(AbsenceListDatabase(m_qqrq->text()), Qt::CaseInsensitive) == 0;
}

std::optional<KeptFound> frmCheck::keptRevisionFound(const KeptWrite& e, const WriteSettlement& found,
                                                     const KeptMadeByClick& madeByClick)
{
    using namespace absence_col;
    const bool saved = found.written();
    const bool shownDay = showsDay(e.database);
    // There are three answers: yes, no, and no value when the entry does not say which absence it
    // revised. A definite no alone counts as another absence.
    const std::optional<bool> holds = KeptRevisionHolds(e.subject, found.current);
    if (holds && !*holds) {
        // The element holds another absence now (the list stored anew
        // elsewhere): the revision may stand at another place. Nothing is
        // written; told as another desk's change, the list read again.
        m_settling.refused = true;
        // A list of another day is not in the grid, so for that one the message is enough and
        // nothing is read again.
        m_settlingRereads = m_settlingRereads || shownDay;
        return std::nullopt;
    }
    const QStringList stored = AbsenceRowOf(found.current);
    // A row showing that absence shows it as it stands now.
    FlexGrid& absences = *m_kqqqQd;
    // The grid shows one day, so the rows are searched only when the entry belongs to that day.
    for (int r = 1; r < absences.Rows() && shownDay; ++r) {
        if (absences.Matrix().RowData(r) != e.key)
            continue;
        QStringList cells = absences.Matrix().RowTexts(r);
        // The element name alone is not enough: a list stored anew can put another absence under
        // it, so the employee number and the shift must agree as well.
        if (cells.value(kNumber) != stored.value(kNumber) || cells.value(kShift) != stored.value(kShift))
            continue;
        ShowAbsenceRevision(cells, found.current);
        absences.Matrix().SetRowTexts(r, cells);
        // Noted for ModQqCell, which accepts a changed class in the clicked row when this revision
        // was the row's own.
        m_settling.revised.append(e.key);
    }
    // An add or a delete is stored over the known list. Without this revision in it, the window's
    // own write would look like another desk's change and the next store would be refused.
    if (saved && m_absencesKnown && shownDay)
        m_absencesKnown = ListWithElement(*m_absencesKnown, e.key, found.current);
    // Named by the absence it revised; an entry that does not name it, by
    // its day's list, never by what its element holds now.
    QString what = holds ? AbsenceToldName(stored) : WholeListName(e.database, kAbsenceItem);
    if (what.isEmpty())
        what = QStringLiteral("缺勤记录") + e.key;
    // The click is about to write the same revision, so nothing is reported as lost.
    if (!saved && madeByClick && madeByClick(e, found))
        return std::nullopt;
    if (!saved)
        return KeptFound{what, false, std::nullopt};
    return KeptFoundOf(e, what, AttendanceCheckScope(), AbsenceRowEqual(e.database, e.key, stored),
                       AbsenceNaming(stored));
}

// Settles a whole list whose store was left unconfirmed. Found standing, it is listed and told as
// saved. Overtaken by another list, it is marked refused and that list is shown. Otherwise it is
// stored again if the grid still shows its rows, or else the list found is shown and the store
// told as not saved.
std::optional<KeptFound> frmCheck::keptListFound(const KeptWrite& e, const WriteSettlement& found)
{
    const bool shownDay = showsDay(e.database);
    const KeptAbsenceListStore kept = KeptAbsenceListStoreOf(e.subject);
    // Noted for DelQq_Click, which must not delete a further absence when the kept store was
    // itself a delete.
    if (shownDay)
        m_settling.stores.append(kept.change);
    // Listed as a load lists it, the current row on the absence it was on.
    const auto listFound = [&] {
        // For another day the grid is left alone: it does not show that list.
        if (shownDay)
            listAbsences(ListingOfList(found.current), found.current, currentAbsence());
    };
    // Found standing: told by the absence it added (remembered, so that an
    // equal add asks), else by its day's list.
    const auto standing = [&](const QString& list) -> KeptFound {
        if (kept.change == AbsenceListChange::Add && !kept.added.isEmpty()) {
            const QStringList added = AbsenceRowOf(HeldItem(list).recordValue(kept.added));
            if (!IsEmptyRow(added)) {
                const QString name = AbsenceToldName(added);
                return KeptFoundOf(e, name.isEmpty() ? AbsenceNaming(added) : name, AttendanceCheckScope(),
                                   AbsenceEntryEqual(e.database, added), AbsenceNaming(added));
            }
        }
        return KeptFound{WholeListName(e.database, kAbsenceItem), true, std::nullopt};
    };
    // The list it was stored over, in whatever layout it stands, is not
    // another desk's.
    WriteState state = found.state;
    if (state == WriteState::Conflict && e.beforeIs(AbsenceListCanonical(found.current)))
        state = WriteState::NotWritten;
    switch (state) {
    case WriteState::Written:
        listFound();
        return standing(found.current);
    case WriteState::Conflict:
        // Neither the list it was stored over nor its own: another desk's.
        m_settling.refused = true;
        listFound();
        return std::nullopt;
    case WriteState::NotWritten:
    case WriteState::Unknown:
        break;
    }
    // The grid still shows this store when the content sent and the day's database are both the
    // same as those remembered with the rows.
    const bool stillShown = shownDay && m_shownStore && m_shownStore->kept.sent == e.sent &&
                            m_shownStore->kept.database.compare(e.database, Qt::CaseInsensitive) == 0;
    if (!stillShown) {
        // The grid was listed anew since (or the window opened again): the
        // clerk does it again on the list as it stands.
        listFound();
        return KeptFound{WholeListName(e.database, kAbsenceItem), false, std::nullopt};
    }
    // The grid still shows that store's rows: it is made again, over the
    // list it was stored over, and told by its outcome.
    const AbsenceListStore again = m_shownStore->store;
    // SaveQqList stores an add or a delete over m_absencesKnown, so the list just found has to be
    // put there before the store is repeated.
    m_absencesKnown = found.current;
    const std::optional<QPair<QStringList, int>> current = currentAbsence();
    // The last argument marks a store made within a settling: a refusal or another lost answer is
    // then left for settlePending to tell, and no box of its own appears for it. The current row
    // is kept whether the store succeeds or fails.
    switch (SaveQqList(m_qqrq->text(), again, CellsOf(ListingOfList(again.list)), ListingOfList(found.current),
                       {current, current}, true)) {
    case AbsenceStore::Stored:
        return standing(again.list);
    case AbsenceStore::Changed:
        // Told with the settling, the list read again.
        return std::nullopt;
    case AbsenceStore::Unconfirmed:
        // Kept again: told still not known after the settling.
        return std::nullopt;
    case AbsenceStore::Failed:
    case AbsenceStore::NotAddressed:
        break;
    }
    // SaveQqList has already shown the failure, so nothing is returned to be told; the flag
    // carries it to the click that asked for the settling.
    m_settling.failed = true;
    return std::nullopt;
}

// Tells another desk's change once for the whole settling, however many entries met one. The flag
// for reading again is taken and cleared in the same step, so it does not carry over to a later
// settling.
void frmCheck::tellAbsencesSettled()
{
    // Read again, the current row kept on its absence, only when the
    // settling could not list it from what it found.
    if (m_settling.refused)
        absencesChanged(std::exchange(m_settlingRereads, false), true);
}

bool frmCheck::settleShownStoreElsewhere()
{
    // Nothing to do when no such store is on show, or while it is still in m_pending, where
    // settlePending takes it up with the others.
    if (!m_shownStore || m_pending.find(m_shownStore->kept.database, QString(), kAbsenceItem))
        return true;
    // Settled by another window or copy of the program on this workstation:
    // judged here from what stands, as a store the grid no longer shows.
    const KeptWrite kept = m_shownStore->kept;
    const WriteSettlement found =
        SettleByDigest(m_api, kept.database, kept.item, kept.key, kept.sent, kept.before, kept.elements);
    // Left in place while its outcome is unknown, so the next click asks again; the caller tells
    // it.
    if (found.state == WriteState::Unknown)
        return false;
    // Cleared before keptListFound, which then finds no store on show and does not make this one a
    // second time. The copy above keeps its data for the call.
    m_shownStore.reset();
    QList<KeptFound> told;
    if (const std::optional<KeptFound> f = keptListFound(kept, found))
        told.append(*f);
    TellKeptFound(told, this);
    return true;
}

// Finds out what became of the window's unconfirmed writes before a click adds a new one.
// madeByClick picks out the entry the click will write anyway, so it is not told as lost. A
// default result comes back when the window went or the settling was broken off, and the callers
// then stop.
frmCheck::ClickSettling frmCheck::settlePending(const KeptMadeByClick& madeByClick)
{
    QPointer<frmCheck> self(this);
    m_settling = {};
    m_settlingRereads = false;
    bool unsettled = !settleShownStoreElsewhere();
    if (!self)
        return {};
    // With the store on show still unknown, the other entries are left for the next click and one
    // notice is given for all.
    if (unsettled)
        tellUnconfirmed();
    else if (!m_pending.isEmpty() &&
             !SettleWindowSaves(this, m_api, m_pending, unsettled,
                                [&](const KeptWrite& e, const WriteSettlement& found) -> std::optional<KeptSaveTold> {
                                    const std::optional<KeptFound> told = keptFound(e, found, madeByClick);
                                    if (!told)
                                        return std::nullopt;
                                    return KeptSaveTold{told->what, told->saved, told->told};
                                }))
        return {};
    if (!self)
        return {};
    tellAbsencesSettled();
    if (!self)
        return {};
    // Copied for the caller, since m_settling is started afresh by the next settling.
    ClickSettling settled = m_settling;
    settled.settled = !unsettled;
    return settled;
}

void frmCheck::showPhoto(int row)
{
    const QString photo = m_kqqd->TextMatrix(row, revision_col::kPhoto);
    if (photo.isEmpty())
        return;
    const QString file = DownZhaop(m_api, this, photo);
    // Setting the name hands the file to the picture window, and the downloaded copy is deleted
    // right after; the window has to load it within that call.
    if (!file.isEmpty() && QFile::exists(file)) {
        PicPopup().PicName->setText(file);
        QFile::remove(file);
    }
}

void frmCheck::Kqqd_DblClick()
{
    const int row = m_kqqd->MouseRow();
    if (row == 0) {
        SortGridByHeader(*m_kqqd);
        return;
    }
    if (row > 0 && m_kqqd->MouseCol() == revision_col::kPhoto && !Busy())
        showPhoto(row);
}

void frmCheck::AutoChk_Click()
{
    if (Busy())
        return;
    QPointer<frmCheck> self(this);
    BusyScope busy(*this);
    // Marked rows are about to leave the list although their records stay stored, so the tag is
    // cleared: choosing the day again then reads it whole.
    m_kqqdTag.clear();
    FlexGrid& grid = *m_kqqd;
    // Goes from the bottom up, so that a deletion does not shift the rows still to be visited. It
    // stops at two rows, the caption and one data row, so the grid is not reduced to its caption.
    for (int r = grid.Rows() - 1; r >= 1 && grid.Rows() > 2; --r) {
        if (!grid.TextMatrix(r, revision_col::kMark).isEmpty())
            DeleteGridRow(grid, r, -1);
    }
    // Sorted by time before the table is taken, so that the positions found in the table are those
    // of the grid: position 0 is row 1.
    grid.Matrix().SortRows(1, grid.Rows() - 1, revision_col::kTime, 1);
    YieldEvents();
    if (!self)
        return;
    TextTable table;
    table.header = grid.Matrix().RowTexts(0);
    for (int r = 1; r < grid.Rows(); ++r)
        table.rows.append(grid.Matrix().RowTexts(r));
    // Each row found goes through ModKqCell as if its mark cell had been clicked, so it is
    // settled, stored and reported in the same way. The window may end during one of these writes.
    for (const int row : hostra::AutoChk(table)) {
        ModKqCell(row + 1, revision_col::kMark);
        if (!self)
            return;
    }
    CurrentLogin().SaveLogRec(QStringLiteral("自动检查考勤记录操作"), m_lstLb->text());
}

QString frmCheck::ListTitle(int list) const
{
    switch (list) {
    case 0:
        return m_kqqdTag + QStringLiteral(" 员工考勤原始信息清单");
    case 1:
        return m_kqqqQdTag + QStringLiteral(" 员工考勤缺勤处理清单");
    case 2:
        // The statistics take their titles from the labels written by FreshTj_Click, so a title
        // names the day that was computed even if another has been chosen since.
        return m_lstJg->text();
    case 3:
        return m_lstBc->text();
    default:
        return m_dqrq->text() + QStringLiteral("员工考勤设定信息清单");
    }
}

FlexGrid* frmCheck::listGrid(int list) const
{
    FlexGrid* grids[] = {m_kqqd, m_kqqqQd, m_kqtjQd, m_kqbcQd, m_kqsdQd};
    // A number out of range gives the nearest grid: -1 the clock records, 7 the shift periods.
    return grids[std::clamp(list, 0, 4)];
}

void frmCheck::saveList(int list)
{
    if (Busy())
        return;
    const QString title = ListTitle(list);
    CurrentLogin().SaveLogRec(QStringLiteral("清单存盘操作"), title);
    SaveGridAsText(*listGrid(list), title);
}

void frmCheck::printList(int list)
{
    if (Busy())
        return;
    const QString title = ListTitle(list);
    CurrentLogin().SaveLogRec(QStringLiteral("清单打印操作"), title);
    PrintGridList(*listGrid(list), title);
}

QString frmCheck::SaveGridAsText(const FlexGrid& grid, const QString& title)
{
    // A grid with nothing but its caption is not written, and the path given back is empty.
    if (grid.Rows() < 2)
        return {};
    QPointer<frmCheck> self(this);
    BusyScope busy(*this);
    setStatus(QStringLiteral("保存查询结果文本文件..."));
    const QString path = ExportGridText(grid, title, QStringLiteral("本查询结果的存放文件名："));
    if (self)
        setStatus(QString());
    return path;
}

void frmCheck::PrintGridList(const FlexGrid& grid, const QString& title)
{
    if (grid.Rows() <= 1)
        return;
    // The result window is one shared instance, so its grid is cleared and sized anew for this
    // list, and the window is unloaded at the end.
    CmnGrd& result = CmnGrd::Instance();
    result.setWindowTitle(title);
    result.setWindowIcon(windowIcon());
    FlexGrid* target = result.Grd();
    target->Clear();
    target->SetCols(grid.Cols());
    target->SetRows(grid.Rows());
    result.SetViewOnly(1);
    result.show();
    for (int c = 0; c < grid.Cols(); ++c)
        for (int r = 0; r < grid.Rows(); ++r)
            target->SetTextMatrix(r, c, grid.TextMatrix(r, c));
    // It was shown while the texts were copied; hidden first, it can then be opened again as a
    // modal window.
    result.hide();
    result.SetTimer1Tag(kCmdCheck);
    result.ShowModal();
    CmnGrd::Unload();
}


// ---------------------------------------------------------------------------
// The absence list.

AbsenceStore frmCheck::SaveQqList(const QString& day, AbsenceListStore store, const QList<QStringList>& rows,
                                  const AbsenceListing& before, const CurrentAfter& after, bool inSettling)
{
    // Stores the day's whole list and redraws the grid by the outcome: rows is what it shows after
    // a store, before what it showed until now. A day that is not a full yyyy-MM-dd text of ten
    // characters addresses nothing and is turned away before anything is sent.
    if (day.size() != 10)
        return AbsenceStore::NotAddressed;
    QPointer<frmCheck> self(this);
    BusyScope busy(*this);
    setStatus(QStringLiteral("更新缺勤记录..."));
    // An add or a delete is made over the list this window knows: another
    // desk's store meanwhile renamed the elements under the grid, and the
    // grid would drop what it stored. The generation replaces the day's list.
    if (store.change != AbsenceListChange::Generation) {
        // No known list means that the last read was not answered. A store made then could drop
        // absences that were not shown in this window.
        if (!m_absencesKnown) {
            setStatus(QString());
            tellUnread(kDayUnread);
            return AbsenceStore::NotAddressed;
        }
        store.over = m_absencesKnown;
    }
    // m_pending keeps a store whose answer was lost; it is looked up there again below.
    const AbsenceStore stored = StoreAbsenceList(m_api, day, store, &m_pending);
    if (!self)
        return stored;
    setStatus(QString());
    const AbsenceListShown shown = ListAfterStore(stored, before, rows, store, m_absencesKnown);
    if (shown.reread) {
        // Within a settling the message and the reading wait for tellAbsencesSettled, so that they
        // come once for all entries.
        if (inSettling) {
            m_settling.refused = true;
            m_settlingRereads = true;
        } else {
            absencesChanged();
        }
        return stored;
    }
    // The row to stay on may differ by outcome: DelQq_Click asks to stay on the absence when its
    // delete failed, and for nothing when it went through.
    listAbsences(shown.listing, shown.known, stored == AbsenceStore::Failed ? after.failed : after.listed);
    if (!self)
        return stored;
    if (stored == AbsenceStore::Unconfirmed) {
        // The grid shows it until it is settled: found not written while it
        // still does, it is made again.
        const QString database = AbsenceListDatabase(day);
        // Remembered after listAbsences, which forgets the store on show. It is kept together with
        // the pending entry, so that a later settling can recognise the two as the same.
        if (const std::optional<KeptWrite> kept = m_pending.find(database, QString(), kAbsenceItem))
            m_shownStore = ShownStore{store, *kept};
        if (!inSettling)
            tellUnconfirmed();
    } else if (stored == AbsenceStore::Failed) {
        PromptWindowApi::PopupMsg(this, QStringLiteral("103"), kAbsenceFailedText, QStringLiteral("3"),
                                  QStringLiteral("意外错误"));
    }
    return stored;
}

void frmCheck::SaveQqXd(const QString& day, const QStringList& listed, const QList<int>& revised)
{
    // The row stored is the current one, which ModQqCell sets just before the call. Its row data
    // names the element to write, and listed holds the texts from before the revision.
    FlexGrid& grid = *m_kqqqQd;
    const int row = grid.Row();
    if (row <= 0 || row >= grid.Rows())
        return;
    QPointer<frmCheck> self(this);
    const QString key = grid.Matrix().RowData(row);
    const QStringList cells = grid.Matrix().RowTexts(row);
    QString stands;
    const AbsenceRevisionWrite written =
        SaveAbsenceRevision(m_api, day, key, listed, cells, revised, &m_pending, &stands);
    if (!self)
        return;
    // Events may have been pumped during the write, so the row is touched only if it still carries
    // the same element.
    const bool sameRow = row < grid.Rows() && grid.Matrix().RowData(row) == key;
    switch (written) {
    case AbsenceRevisionWrite::Written:
        // Keeps the known list in step with the store, so that the next add or delete is not
        // refused over this window's own revision.
        if (m_absencesKnown)
            m_absencesKnown = ListWithElement(*m_absencesKnown, key, stands);
        if (sameRow) {
            // The row shows its absence as it now stands: what another desk
            // revised since the list was filled, beside this revision.
            QStringList shown = grid.Matrix().RowTexts(row);
            ShowAbsenceRevision(shown, stands);
            grid.Matrix().SetRowTexts(row, shown);
        }
        return;
    // The absence no longer stands under that element: the change is told and the list read again,
    // and nothing is put back into the row.
    case AbsenceRevisionWrite::Moved:
        absencesChanged();
        return;
    // The row goes on showing the revision, unlike a clock row, until a settling puts into it what
    // stands.
    case AbsenceRevisionWrite::Unconfirmed:
        tellUnconfirmed();
        return;
    case AbsenceRevisionWrite::NotAddressed:
    case AbsenceRevisionWrite::Unreadable:
    case AbsenceRevisionWrite::Failed:
        break;
    }
    // Not written: the row is listed as it was, so the grid shows what is
    // stored and the same click sends the revision again.
    if (sameRow)
        grid.Matrix().SetRowTexts(row, listed);
    PromptWindowApi::PopupMsg(this, QStringLiteral("103"), kRevisionFailedText, QStringLiteral("3"),
                              QStringLiteral("意外错误"));
}

void frmCheck::ModQqCell(int row, int col)
{
    using namespace absence_col;
    FlexGrid& grid = *m_kqqqQd;
    // The columns from the class to the note can be revised; a click on the caption row or another
    // column ends here, before anything is settled.
    if (row <= 0 || row >= grid.Rows() || col < kClass || col > kNote)
        return;
    QPointer<frmCheck> self(this);
    BusyScope busy(*this);
    // Taken before the settling, because madeByClick has to compare with the revision this click
    // will make.
    const AbsenceInputs inputs{m_qqlb->currentText(), m_qqzs->text(), m_qqsm->text(), CurrentSession().userName,
                               Clock().today().toString(QStringLiteral("yyyy-MM-dd"))};
    const QString key = grid.Matrix().RowData(row);
    const QStringList clicked = grid.Matrix().RowTexts(row);
    const QString database = AbsenceListDatabase(m_qqrq->text());
    // A kept revision of this row found not stored is made by this click
    // when the click writes what it wrote: not told then.
    const auto madeByClick = [&](const KeptWrite& e, const WriteSettlement& found) {
        if (key.isEmpty() || e.item != kAbsenceItem || e.key != key || row >= grid.Rows())
            return false;
        QStringList made = grid.Matrix().RowTexts(row);
        return ReviseAbsenceCell(made, col, inputs).kind == AbsenceCellRevision::Kind::Revised &&
               e.sentIs(RevisedAbsenceRecord(found.current, made, ClickRevisedAbsenceColumns(col)));
    };
    const ClickSettling settled = settlePending(madeByClick);
    if (!self || !settled.absencesGoOn() || row >= grid.Rows())
        return;
    // The clerk clicked an absence: once settled, the row holds another (a
    // list found standing listed anew) and the click ends there, what was
    // settled told. A class the settling of the row's own kept revision put
    // back is the same absence.
    const QStringList now = grid.Matrix().RowTexts(row);
    const bool ownRevision = grid.Matrix().RowData(row) == key && settled.revised.contains(key);
    if (now.value(kNumber) != clicked.value(kNumber) || now.value(kShift) != clicked.value(kShift) ||
        (now.value(kClass) != clicked.value(kClass) && !ownRevision))
        return;
    // The revision is tried on a copy, so the grid stays as listed when the click is refused or
    // the question is answered with no.
    QStringList cells = now;
    const QStringList listed = cells;
    const AbsenceCellRevision revision = ReviseAbsenceCell(cells, col, inputs);
    // The amount box takes the normalised figure even if the revision itself ends in a prompt.
    if (col == kAmount)
        m_qqzs->setText(revision.normalised);
    if (revision.kind == AbsenceCellRevision::Kind::Prompt) {
        PromptWindowApi::PromptMsg(this, revision.prompt, 3, QStringLiteral("操作无效"));
    } else if (revision.kind == AbsenceCellRevision::Kind::Revised) {
        // A revision of an absence this workstation left unconfirmed and
        // found standing is asked first.
        if (!MayStoreAgain(
                AttendanceCheckScope(), AbsenceRowEqual(database, key, listed),
                [&listed](const ToldWrite& told) {
                    ToldWrite named = told;
                    if (const QString name = AbsenceToldName(listed); !name.isEmpty())
                        named.naming = name;
                    return ReviseAgainQuestion(named);
                },
                AbsenceRevisionStands(m_api), this) ||
            !self)
            return;
        grid.Matrix().SetRowTexts(row, cells);
        // Made current because SaveQqXd stores the current row, which need not be the clicked one
        // after the settling has listed anew.
        grid.SetRow(row);
        SaveQqXd(m_qqrq->text(), listed, ClickRevisedAbsenceColumns(col));
        if (self)
            AutoFitGrid(grid);
    }
}

void frmCheck::KqqqQd_Click()
{
    FlexGrid& grid = *m_kqqqQd;
    // Comes first, for a click on the caption row. Such a click gives row 0, which ModQqCell turns
    // away.
    SortGridByHeader(grid);
    const int row = grid.MouseRow();
    const int col = grid.MouseCol();
    QPointer<frmCheck> self(this);
    if (m_editing && !Busy())
        ModQqCell(row, col);
    if (self && grid.TopRow() < grid.Rows() - 1)
        grid.SetTopRow(grid.TopRow() + 1);
}

void frmCheck::AddQq_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    // The whole list is stored: one that was not read would replace the day's.
    if (Busy() || !dayRead())
        return;
    QPointer<frmCheck> self(this);
    // An add of its own kept found standing or made again goes on: an equal
    // absence is asked about below.
    if (!settlePending().absencesGoOn() || !self)
        return;
    const QString database = AbsenceListDatabase(m_qqrq->text());
    // Carries both the texts and the indexes of the employee boxes to BuildManualAbsence.
    const ManualAbsence who{m_ygBh->currentText(), m_ygXm->currentText(), m_qqbc->currentText(),
                            m_ygBh->currentIndex(), m_ygXm->currentIndex()};
    const AbsenceInputs inputs{m_qqlb->currentText(), m_qqzs->text(), m_qqsm->text(), CurrentSession().userName,
                               Clock().today().toString(QStringLiteral("yyyy-MM-dd"))};
    QStringList cells;
    // Ends the click before anything is stored when a required field is missing; the boxes keep
    // what was entered.
    if (!BuildManualAbsence(who, inputs, cells)) {
        PromptWindowApi::PromptMsg(this, QStringLiteral("各项信息均不能为空"), 3, QStringLiteral("提示"));
        return;
    }
    // The box takes the amount as the new row holds it; the log entry below reads it from there.
    m_qqzs->setText(cells.at(absence_col::kAmount));
    // An absence equal to one this workstation added unconfirmed and found
    // standing is asked first.
    if (!MayStoreAgain(
            AttendanceCheckScope(), AbsenceEntryEqual(database, cells),
            [&cells](const ToldWrite& told) {
                ToldWrite named = told;
                if (const QString name = AbsenceToldName(cells); !name.isEmpty())
                    named.naming = name;
                return AnotherEntryQuestion(named);
            },
            AbsenceEntryStands(m_api), this) ||
        !self)
        return;
    // Taken after the settling and the question, either of which may have let the listing change.
    const AbsenceListing before = listedAbsences();
    QList<QStringList> rows = CellsOf(before);
    // The day's one empty placeholder row takes the first absence.
    if (rows.size() == 1 && IsEmptyRow(rows.first()))
        rows.clear();
    // The new absence goes to the end: with four rows listed, row is 4 and its 序号 becomes 5. The
    // same 5 goes with the store as the entry added, by which keptListFound can name it if the
    // answer is lost.
    const int row = int(rows.size());
    cells[absence_col::kSeq] = QString::number(row + 1);
    rows.append(cells);
    const AbsenceStore stored = SaveQqList(
        m_qqrq->text(), {AbsenceListText(rows), AbsenceListChange::Add, QString::number(row + 1)}, rows, before);
    // Refused over another desk's change: nothing was added, the boxes keep
    // the absence for the click made again.
    if (!self || stored == AbsenceStore::Changed || stored == AbsenceStore::NotAddressed)
        return;
    CurrentLogin().SaveLogRec(QStringLiteral("手工增加处理缺勤记录操作"),
                              tavo::SanitizeFieldText(m_ygBh->currentText()) + QLatin1Char(':') +
                                  tavo::SanitizeFieldText(m_qqlb->currentText()) + QStringLiteral(", 折算:") +
                                  m_qqzs->text());
    // Failed: the boxes keep the absence as typed, for the click made again.
    if (self && stored != AbsenceStore::Failed)
        for (QLineEdit* box : {m_qqzs, m_qqsm})
            TakeAsProposal(*box);
}

void frmCheck::DelQq_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    if (Busy() || !dayRead())
        return;
    QPointer<frmCheck> self(this);
    const ClickSettling settled = settlePending();
    if (!self || !settled.absencesGoOn())
        return;
    // A kept delete (or generation) settled by this click was what it was
    // made again for: nothing more is deleted. A kept add settled goes on
    // with the row the clerk chose.
    if (std::any_of(settled.stores.cbegin(), settled.stores.cend(),
                    [](AbsenceListChange change) { return change != AbsenceListChange::Add; }))
        return;
    FlexGrid& grid = *m_kqqqQd;
    // Read after the settling: a list found then is shown anew with the current row moved along
    // with its absence.
    const int row = grid.Row();
    if (row <= 0 || row >= grid.Rows())
        return;
    const QStringList cells = grid.Matrix().RowTexts(row);
    if (IsEmptyRow(cells))
        return;  // the placeholder of a day without absences
    using namespace absence_col;
    // Taken before the row goes, since the boxes and the log entry are both filled from it.
    const AbsenceRecord deleted = AbsenceRecord::fromCells(cells);
    {
        // The signals are held back so that the shift box is filled once, by LoadYgBc below. The
        // boxes end up holding the deleted absence, from which AddQq_Click could enter it again.
        const QSignalBlocker blockNumber(m_ygBh);
        const QSignalBlocker blockName(m_ygXm);
        m_ygBh->setCurrentIndex(m_ygBh->findText(deleted.number));
        m_ygXm->setCurrentIndex(m_ygBh->currentIndex());
    }
    LoadYgBc();
    // Possible only after LoadYgBc has filled the box. For a shift that is not offered on the day
    // findText gives -1, which leaves the box without a choice.
    m_qqbc->setCurrentIndex(m_qqbc->findText(deleted.shift));
    m_qqlb->setCurrentIndex(m_qqlb->findText(deleted.leaveClass));
    m_qqzs->setText(deleted.amount);
    m_qqsm->setText(deleted.note);

    const AbsenceListing before = listedAbsences();
    QList<QStringList> rows = CellsOf(before);
    // Deleting the only absence leaves one empty row, the placeholder that AddQq_Click replaces by
    // the first new absence.
    if (rows.size() == 1) {
        rows[0] = QStringList(kCount);
    } else {
        // The contents move up; every position keeps its 序号.
        for (int r = row; r < rows.size(); ++r)
            rows[r - 1] = QStringList{rows.at(r - 1).value(kSeq)} + rows.at(r).mid(kNumber);
        // The last row is left over after the move. Deleting row 2 of 1 A, 2 B, 3 C writes C
        // behind number 2 and then drops row 3, leaving 1 A, 2 C. For the last row itself the loop
        // does not run and this line alone deletes it.
        rows.removeLast();
    }
    // Failed, the current row stays on the absence it meant: deleted again,
    // that one goes.
    const AbsenceStore stored = SaveQqList(m_qqrq->text(), {AbsenceListText(rows), AbsenceListChange::Delete}, rows,
                                           before, {std::nullopt, QPair<QStringList, int>{cells, row}});
    if (!self || stored == AbsenceStore::Changed || stored == AbsenceStore::NotAddressed)
        return;
    CurrentLogin().SaveLogRec(QStringLiteral("手工删除缺勤记录操作"),
                              QStringLiteral("删除的内容：") + deleted.number + QLatin1Char(':') + deleted.leaveClass +
                                  QStringLiteral(", 折算:") + deleted.amount);
}

void frmCheck::YgBh_Click()
{
    {
        // Held back, or the name box would call its own handler in turn and the shifts would be
        // listed twice.
        const QSignalBlocker block(m_ygXm);
        m_ygXm->setCurrentIndex(m_ygBh->currentIndex());
    }
    LoadYgBc();
}

void frmCheck::YgXm_Click()
{
    {
        const QSignalBlocker block(m_ygBh);
        m_ygBh->setCurrentIndex(m_ygXm->currentIndex());
    }
    LoadYgBc();
}

// Offers the shifts of the chosen employee that Dqrq_Change has marked valid, so those marks must
// belong to the day on show. The first shift added becomes the box's choice.
void frmCheck::LoadYgBc()
{
    m_qqbc->clear();
    const QString number = m_ygBh->currentText();
    const QString name = m_ygXm->currentText();
    // Number and name must both agree with the row, so boxes that do not belong together offer
    // nothing.
    for (int r = 1; r < m_kqsdQd->Rows(); ++r) {
        if (m_kqsdQd->TextMatrix(r, 0) == number && m_kqsdQd->TextMatrix(r, 1) == name &&
            !m_kqsdQd->TextMatrix(r, kShiftGridValidCol).isEmpty())
            m_qqbc->addItem(m_kqsdQd->TextMatrix(r, 2));
    }
}

// ---------------------------------------------------------------------------
// Absence generation.

void frmCheck::MakeQq_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    // Absences are made from every employee's shifts and the day's clock
    // records: made from lists that could not be read, they would be untrue.
    if (Busy() || !shiftsRead() || !dayRead())
        return;
    QPointer<frmCheck> self(this);
    if (!settlePending().absencesGoOn() || !self)
        return;
    if (tavo::ui::Messages().showMessage(
            QStringLiteral("本操作将清除原来的已经产生的缺勤信息，包括数据库中的纪录！真的要继续吗?"),
            QStringLiteral("慎重确认"), tavo::ui::MsgButtons::YesNo, tavo::ui::MsgIcon::Question,
            this) != tavo::ui::MsgAnswer::Yes)
        return;
    bool adjusted = false;
    {
        BusyScope busy(*this);
        setStatus(QStringLiteral("分析考勤数据，生成缺勤记录..."));
        const GenerationInputs inputs{m_qsLb->currentText(), m_cdXe->text(), m_ztXe->text(), CurrentSession().userName,
                                      Clock().today().toString(QStringLiteral("yyyy-MM-dd"))};
        // The generation works on tables and leaves the grids alone; the clock rows in its result
        // are positions from 0 in dayClocks.
        const AbsenceGeneration made = GenerateAbsences(GridTable(*m_kqsdQd), dayClocks(), inputs);
        adjusted = made.adjusted;
        // The cells the generation changed in each clock row: a relabelled
        // record takes those, and only those, from its row.
        QHash<int, QList<int>> changedCols;
        // The changed texts go into the rows before one of them is saved, because SaveKqXd takes
        // the cells to write from the grid.
        for (const ClockCellChange& change : made.changes) {
            setDayClockCell(change.row, change.col, change.text);
            changedCols[change.row].append(change.col);
        }
        // Relabelled records are marked and written back (one past the
        // list's records is written back unshown).
        const int listed = m_kqqd->Rows() - 1;
        // Position 0 is grid row 1, and positions from listed on lie in m_unlistedClocks. The
        // positions hold as long as the grid is not sorted or filled anew in between.
        for (const int row : made.relabelled) {
            if (row < listed) {
                m_kqqd->SetRow(row + 1);
                m_kqqd->SetCol(revision_col::kShiftName);
                m_kqqd->SetCellBackColor(kRelabelColour);
                SaveKqXd(row + 1, changedCols.value(row));
            } else if (row - listed < m_unlistedClocks.size()) {
                QString stands;
                // The length is tested again after the write, since the list may have changed
                // while events were pumped.
                if (saveClockRow(m_unlistedClocks.at(row - listed), changedCols.value(row), &stands) && self &&
                    row - listed < m_unlistedClocks.size())
                    ShowClockRevision(m_unlistedClocks[row - listed], stands);
            }
            if (!self)
                return;
        }
        // The list made replaces the day's: the grid lists it as its store
        // leaves it (failed, the list last known stored).
        QList<QStringList> rows = made.absences;
        // A day on which nobody is absent is stored as one empty row, the same placeholder
        // DelQq_Click leaves.
        if (rows.isEmpty())
            rows.append(QStringList(absence_col::kCount));
        SaveQqList(m_qqrq->text(), {AbsenceListText(rows), AbsenceListChange::Generation}, rows, listedAbsences());
        if (!self)
            return;
        setStatus(QString());
    }
    CurrentLogin().SaveLogRec(QStringLiteral("处理某天缺勤记录操作"), m_qqrq->text() + QStringLiteral("当天缺勤数据"));
    if (adjusted)
        tavo::ui::Messages().showMessage(
            QStringLiteral("部分考勤班次进行了自适应调整，请重新进行本操作，并随即执行统计分析处理！"), QStringLiteral("提示"),
            tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::Information, this);
}

// ---------------------------------------------------------------------------
// Day statistics.

void frmCheck::FreshTj_Click()
{
    if (Busy() || !shiftsRead() || !dayRead())
        return;
    QPointer<frmCheck> self(this);
    {
        BusyScope busy(*this);
        setStatus(QStringLiteral("计算统计考勤数据..."));
        // Records which day this computation is of. SaveTj_Click stores under the day in m_jgrq,
        // and not under the date chosen by then.
        m_jgrq->setText(m_qqrq->text());
        m_bcRq->setText(m_qqrq->text());
        m_lstJg->setText(QStringLiteral("（") + m_jgrq->text() + QStringLiteral("）") + QStringLiteral(" 考勤统计结果清单"));
        m_lstBc->setText(QStringLiteral("（") + m_bcRq->text() + QStringLiteral("）") + QStringLiteral(" 考勤班次数据清单"));
        // The clock records are shown in the order they are counted.
        m_kqqd->Matrix().SortRows(1, m_kqqd->Rows() - 1, revision_col::kTime, 1);
        YieldEvents();
        if (!self)
            return;
        FlexGrid& stats = *m_kqtjQd;
        FlexGrid& kinds = *m_kqbcQd;
        // The employees come from the first two columns of the statistics grid, as Form_Load put
        // them there; a computation before this one leaves them in place for the next.
        QList<QPair<QString, QString>> employees;
        for (int r = 1; r < stats.Rows(); ++r)
            employees.append({stats.TextMatrix(r, 0), stats.TextMatrix(r, 1)});
        // dayClocks is taken after the sort, so the rows named in day.clockChanges are those of
        // the grid as it now stands.
        const DayStatistics day = ComputeDayStatistics(GridTable(*m_kqsdQd), dayClocks(), GridTable(*m_kqqqQd),
                                                       employees, StatsInputs{m_cdXe->text(), m_ztXe->text()});
        // Entry i of stats and of shifts belongs to employee i, who stands at row i + 1 of both
        // grids. The shift grid is checked for its length before it is written.
        for (int i = 0; i < day.stats.size(); ++i) {
            stats.Matrix().SetRowTexts(i + 1, day.stats.at(i));
            if (i + 1 < kinds.Rows())
                kinds.Matrix().SetRowTexts(i + 1, day.shifts.at(i));
        }
        for (const ClockCellChange& change : day.clockChanges)
            setDayClockCell(change.row, change.col, change.text);
        for (int n = 0; n < day.tooManyKinds; ++n)
            PromptWindowApi::PopupMsg(this, QStringLiteral("103"), QStringLiteral("班次种类太多？大于5种！"),
                                      QStringLiteral("3"), QStringLiteral("改进班次设定"));
        setStatus(QString());
        AutoFitGrid(stats);
        AutoFitGrid(kinds);
        // Set before the busy scope ends: its setBusy(false) reads this flag and enables the save
        // button. Without editing the results are shown but cannot be saved.
        if (m_editing)
            m_statsReady = true;
    }
    if (!self)
        return;
    CurrentLogin().SaveLogRec(QStringLiteral("生成某天统计处理记录操作"), m_jgrq->text() + QStringLiteral("当天统计数据"));
}

void frmCheck::SaveTj_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    if (Busy() || !m_statsReady)
        return;
    const QString day = m_jgrq->text();
    if (day.size() != 10)
        return;
    // The day's statistics are stored whole, both items: a kept store of
    // either not written is made by this click.
    const QString statsDb = AttendanceStatsDayDb(day);
    // A kept write of another day, or of a clock record or an absence, does not match and is told
    // as usual.
    if (!settlePending([&statsDb](const KeptWrite& e, const WriteSettlement&) {
            return e.item.isEmpty() && (e.key == kDayStatsItem || e.key == kDayShiftStatsItem) &&
                   e.database.compare(statsDb, Qt::CaseInsensitive) == 0;
        }).settled)
        return;
    if (tavo::ui::Messages().showMessage(
            QStringLiteral("本操作将清除原来的已经产生的该日考勤统计信息！真的要继续吗?"), QStringLiteral("慎重确认"),
            tavo::ui::MsgButtons::YesNo, tavo::ui::MsgIcon::Question, this) != tavo::ui::MsgAnswer::Yes)
        return;
    // Cleared before the store and whatever its outcome, so a further save needs a new computation
    // by FreshTj_Click. It also stops the end of the busy scope from enabling the button again.
    m_statsReady = false;
    m_saveTj->setEnabled(false);
    QPointer<frmCheck> self(this);
    {
        BusyScope busy(*this);
        setStatus(QStringLiteral("保存考勤统计信息..."));
        // Both grids are handed over without their captions, the employees standing in the same
        // order in each.
        const StatsStore stored =
            StoreDayStatistics(m_api, day, DataRows(*m_kqtjQd), DataRows(*m_kqbcQd), &m_pending);
        if (!self)
            return;
        // The two items are reported apart, since one may be stored while the other fails. An
        // unconfirmed one is not called a failure; the notice below covers both.
        if (stored.addressed && !stored.statsStored && !stored.statsUnconfirmed)
            PromptWindowApi::PopupMsg(this, QStringLiteral("103"), QStringLiteral("考勤统计记录保存失败!"),
                                      QStringLiteral("3"), QStringLiteral("意外错误"));
        if (stored.addressed && !stored.shiftsStored && !stored.shiftsUnconfirmed)
            PromptWindowApi::PopupMsg(this, QStringLiteral("103"), QStringLiteral("考勤班次记录保存失败!"),
                                      QStringLiteral("3"), QStringLiteral("意外错误"));
        if (stored.statsUnconfirmed || stored.shiftsUnconfirmed)
            tellUnconfirmed();
        CurrentLogin().SaveLogRec(QStringLiteral("保存某天统计处理记录操作"), day + QStringLiteral("当天统计数据"));
        if (self)
            setStatus(QString());
    }
}

}  // namespace hostra
