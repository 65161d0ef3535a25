/*
 * Drives the night audit from a window and keeps its log. The constructor builds the widgets, then
 * Form_Load fills them, reads the billable statuses, creates the audit and starts the timer.
 * Timer1_Timer runs one step, then starts the timer again until the audit is finished. The audit
 * hands its lines back through lineAdded to AddLine, and the list widget is the log's only store:
 * printing and saving both read it through LogLines. Server calls can let other events run, so
 * methods that make them check through a QPointer that the window still exists.
 */
#include "client/folios/ui/YstjFrm.h"

#include "client/common/rules/ExportFileName.h"
#include "client/common/rules/GbkTextFile.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/ui/LoadParaList.h"
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "client/core/LoginSession.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/core/ProtocolApi.h"
#include "client/core/ServerTicks.h"
#include "client/print/PrtEngine.h"
#include "client/print/PrtFormat.h"
#include "client/print/PrtJob.h"
#include "client/print/PrtWriters.h"
#include "client/widgets/ImageButton.h"
#include "shared/identity/MachineIdentity.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace hostra {

namespace {

constexpr int kTimerMs = 100;
// Names the category whose entries fill Jsft and become the audit's billable statuses.
const QString kBillableCategory = QStringLiteral("结算房态");
const QString kLogFormat = QStringLiteral("夜审记录清单");
const QString kLogBody = QStringLiteral("正文");
const QString kLogFormatUnread = QStringLiteral("夜审记录打印格式读取失败，没有打印，请重试！");
// The line spacing of a format that gives none usable.
constexpr float kDefaultSpacing = 5.0f;

// The two parameters are joined with nothing between them, so a path separator has to come from
// the parameters themselves.
QString CategoryDatabase()
{
    return ParaTexts().Text(QStringLiteral("XtsjLj")) + ParaTexts().Text(QStringLiteral("Flmcxx"));
}

QLineEdit* Field(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    return edit;
}

// A part of the print format: its text, "" when the format has none;
// std::nullopt when it could not be read.
std::optional<QString> FormatPart(ProtocolApi& api, const QString& db, const QString& item, const QString& key)
{
    const CheckedRead read = ReadChecked(api, db, item, key);
    if (!read.answered())
        return std::nullopt;
    return read.value;
}

// The folder ScwjLj names, kept inside the export folder: its parts without
// drive names, "." and "..".
QString LogFolder()
{
    // For example "D:\Log\..\Night" splits into "D:", "Log", ".." and "Night"; the first and third
    // are dropped, which gives Log/Night under the export folder. ".." is removed, not resolved,
    // so Log stays. A setting with no usable part gives the export folder itself.
    QString folder = ParaTexts().Text(QStringLiteral("ScwjLj"));
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts;
    for (const QString& part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QString trimmed = tavo::TrimBlanks(part);
        if (trimmed.isEmpty() || trimmed == QStringLiteral(".") || trimmed == QStringLiteral("..") ||
            trimmed.contains(QLatin1Char(':')))
            continue;
        parts.append(trimmed);
    }
    return QDir(AppPaths::exportDir()).filePath(parts.join(QLatin1Char('/')));
}

}  // namespace

int NightAuditLinesPerPage(float paperHeight, float topMargin, float bottomMargin, float firstLine, float spacing)
{
    // Written as a negated test so that NaN, which fails every comparison, is caught along with
    // zero and negative spacing before the division.
    if (!(spacing > 0))
        return 1;
    // Worked in double and capped at 100000 below before the cast, because converting a double
    // that does not fit into int is undefined. Margins larger than the paper give a negative
    // count, which ends as 1.
    const double lines = std::nearbyint((double(paperHeight) - topMargin - bottomMargin - 2.0 * firstLine) / spacing);
    // A page that holds no whole line still prints one per page.
    return lines >= 1 && std::isfinite(lines) ? int(std::min(lines, 100000.0)) : 1;
}

YstjFrm::YstjFrm(QWidget* owner) : YstjFrm(Protocol(), CurrentLogin(), owner) {}

YstjFrm::YstjFrm(ProtocolApi& api, LoginState& login, QWidget* owner)
    : QWidget(owner, Qt::Window), m_api(api), m_login(login)
{
    setObjectName(QStringLiteral("YstjFrm"));
    setWindowTitle(kCaption);

    m_jsrq = Field("Jsrq", this);
    m_jsr = Field("Jsr", this);
    m_jbdw = Field("Jbdw", this);
    m_jsft = new QComboBox(this);
    m_jsft->setObjectName(QStringLiteral("Jsft"));
    m_ysStat = new QListWidget(this);
    m_ysStat->setObjectName(QStringLiteral("YsStat"));
    m_percentBar = new QProgressBar(this);
    m_percentBar->setObjectName(QStringLiteral("PercentBar"));
    m_percentBar->setRange(0, 100);
    m_percentBar->setValue(0);
    m_percentBar->setTextVisible(false);
    m_percent = new QLabel(QStringLiteral("0%"), this);
    m_percent->setObjectName(QStringLiteral("Percent"));
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    // The timer is left repeating, so a skipped tick is followed by another; Timer1_Timer stops it
    // itself before a step.
    m_timer1->setInterval(kTimerMs);

    m_cmdPrint = new ImageButton(style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                 QStringLiteral("打印夜审记录"), this);
    m_cmdPrint->setObjectName(QStringLiteral("CmdPrint"));
    m_cmdFile = new ImageButton(style()->standardIcon(QStyle::SP_DialogSaveButton),
                                QStringLiteral("保存夜审记录"), this);
    m_cmdFile->setObjectName(QStringLiteral("CmdFile"));

    auto* fields = new QGridLayout;
    // Each caption and box pair takes two grid columns: col 1 puts its caption in grid column 2
    // and its box in column 3.
    const auto labelled = [this, fields](int row, int col, const QString& caption, QWidget* box) {
        fields->addWidget(new QLabel(caption, this), row, col * 2);
        fields->addWidget(box, row, col * 2 + 1);
    };
    labelled(0, 0, QStringLiteral("结算日期"), m_jsrq);
    labelled(0, 1, QStringLiteral("结算房态"), m_jsft);
    labelled(1, 0, QStringLiteral("经手人"), m_jsr);
    labelled(1, 1, QStringLiteral("经办单位"), m_jbdw);
    auto* progress = new QHBoxLayout;
    progress->addWidget(m_percentBar, 1);
    progress->addWidget(m_percent);
    progress->addWidget(m_cmdPrint);
    progress->addWidget(m_cmdFile);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(m_ysStat, 1);
    layout->addLayout(progress);
    resize(560, 480);

    ConnectServerTick(m_timer1, this, &YstjFrm::Timer1_Timer);
    connect(m_cmdPrint, &QAbstractButton::clicked, this, &YstjFrm::CmdPrint_Click);
    connect(m_cmdFile, &QAbstractButton::clicked, this, &YstjFrm::CmdFile_Click);
    // Comes last because it fills the widgets and starts the timer, so these and the tick's
    // connection must exist by then.
    Form_Load();
}

YstjFrm::~YstjFrm() = default;

void YstjFrm::Form_Load()
{
    const QDateTime now = Clock().now();
    m_jsrq->setText(folios::NightAudit::AuditDate(now));
    m_jsr->setText(CurrentSession().userName);
    m_jbdw->setText(CurrentSession().dept);
    // Busy from here until the last step: the window cannot be closed.
    SetBusy(true);
    // Reading the list waits for the server, and the window may be destroyed meanwhile; no member
    // may be touched after that.
    const QPointer<YstjFrm> self(this);
    const bool billableRead = load_ParaList(m_api, m_jsft, CategoryDatabase(), kBillableCategory);
    if (!self)
        return;
    folios::NightAuditSetup setup;
    // Passed on so the audit can tell a list that could not be read from one that is empty.
    setup.billableRead = billableRead;
    setup.date = m_jsrq->text();
    // Takes every entry of the box, whichever one is selected. The list is copied here, so a later
    // choice in Jsft does not alter the audit.
    for (int i = 0; i < m_jsft->count(); ++i)
        setup.billableStatuses.append(m_jsft->itemText(i));
    setup.handler = m_jsr->text();
    setup.dept = m_jbdw->text();
    setup.workstation = tavo::GetLocalIP();
    setup.times = folios::TimeBandParams::FromParameters();
    // m_audit is null until this point, and Audit() dereferences it without a check.
    m_audit = std::make_unique<folios::NightAudit>(m_api, std::move(setup), m_login);
    // Connected before the timer starts, so the steps' lines reach the list from the first one on.
    // The callback may hold this because the window owns the audit.
    m_audit->lineAdded = [this](const QString& line) { AddLine(line); };
    // The first step runs once the window has loaded.
    m_timer1->start();
}

// The flag and the wait cursor change together, so the pointer shows how long the window is held
// open.
void YstjFrm::SetBusy(bool busy)
{
    m_busy = busy;
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void YstjFrm::AddLine(const QString& line)
{
    // The list shows the line without its line break (a list row cannot show
    // one and would elide the text); the log keeps it as written.
    QString shown = line;
    // Removes all trailing breaks, so "abc\r\n" shows as "abc"; a break inside the text stays.
    while (shown.endsWith(QLatin1Char('\n')) || shown.endsWith(QLatin1Char('\r')))
        shown.chop(1);
    auto* item = new QListWidgetItem(shown);
    // The untouched line, which LogLines returns for printing and saving.
    item->setData(Qt::UserRole, line);
    m_ysStat->addItem(item);
    // Making the newest row current scrolls it into view while the audit runs.
    m_ysStat->setCurrentRow(m_ysStat->count() - 1);
}

// Reads the stored originals, not the visible row texts, so a line keeps any line break it was
// written with.
QStringList YstjFrm::LogLines() const
{
    QStringList lines;
    for (int i = 0; i < m_ysStat->count(); ++i)
        lines.append(m_ysStat->item(i)->data(Qt::UserRole).toString());
    return lines;
}

void YstjFrm::Timer1_Timer()
{
    // No tick while a step works: its replies let the timer run.
    m_timer1->stop();
    // Returning here leaves the timer stopped, so a finished audit gets no more ticks.
    if (!m_audit || m_audit->Finished())
        return;
    // Set before the step runs, so it shows the step under way: step 3 shows 30%.
    const int percent = m_audit->Step().toInt() * 10;
    m_percentBar->setValue(percent);
    m_percent->setText(QString::number(percent) + QStringLiteral("%"));
    // The step's server calls may let the window be destroyed, so members are used again only
    // after the check.
    const QPointer<YstjFrm> self(this);
    m_audit->RunStep();
    if (!self)
        return;
    // Restarting only now makes the interval count from the end of the step, not from its start.
    if (m_audit->Finished())
        SetBusy(false);
    else
        m_timer1->start();
}

void YstjFrm::CmdPrint_Click()
{
    // Copied before the format is read, so the printout holds the log as it stood at the click.
    const QStringList lines = LogLines();
    const QString db = PrtFormatDatabase(QStringLiteral("DygsLj"), QStringLiteral("YsjlFmt"));
    // A format that could not be read prints nothing: no log is laid out on
    // a paper and body guessed for it.
    const QPointer<YstjFrm> self(this);
    // The paper is stored under an empty item name, the body under the log format's own item; the
    // body is asked for only once the paper was answered.
    const std::optional<QString> paper = FormatPart(m_api, db, QString(), QStringLiteral("纸张"));
    const std::optional<QString> read = paper ? FormatPart(m_api, db, kLogFormat, kLogBody) : std::nullopt;
    if (!self)
        return;
    if (!read) {
        tavo::ui::Messages().showMessage(kLogFormatUnread, QStringLiteral("错误"), tavo::ui::MsgButtons::Ok,
                                         tavo::ui::MsgIcon::None, this);
        return;
    }
    float width, height, left, right, top, bottom;
    GetPrtPaper(*paper, width, height, left, right, top, bottom);
    OpenPrtBuffer(width, height);
    SetPrtMargins(left, right, top, bottom);

    // Without the body's values the log prints from the top-left corner in
    // the engine's default font.
    const QString& body = *read;
    const auto number = [&body](const char* tag) {
        return float(tavo::Val(tavo::GetTagValue(body, QString::fromUtf8(tag))));
    };
    const float x = number("左边界");
    const float first = number("上边界");
    // Rounded to the nearest whole number first: 0.4 is not bold, 1 is.
    const bool bold = std::lround(number("粗体")) != 0;
    const float size = number("字号");
    float spacing = number("行距");
    const QString font = tavo::TrimBlanks(tavo::GetTagValue(body, QStringLiteral("字体")));
    // Must run before the lines per page are worked out: a spacing of 0.01 over a usable height of
    // 247 would ask for 24700 lines on one page.
    if (spacing < 0.3f)
        spacing = kDefaultSpacing;

    const int perPage = NightAuditLinesPerPage(height, top, bottom, first, spacing);
    const int count = int(lines.size());
    // Rounds up: 100 lines at 49 per page give (100 + 48) / 49 = 3 pages. An empty log gives 0,
    // and the loop is skipped. perPage is at least 1, so the division holds.
    const int pages = (count + perPage - 1) / perPage;
    const QString today = Clock().today().toString(QStringLiteral("MM-dd-yyyy"));
    const QString clerk = QStringLiteral("制表人：") + m_jsr->text();
    for (int page = 1; page <= pages; ++page) {
        StartPrtPage(kLogFormat, today);
        float y = first;
        for (int i = 1; i <= perPage; ++i) {
            // Zero-based place in the log: at 49 per page, the first line of page 2 is index 49,
            // the fiftieth line.
            const int index = (page - 1) * perPage + i - 1;
            // Places past the end of the log print as empty text, so the last page goes through as
            // many lines as the others.
            PrintInLeft(x, y, index < count ? lines.at(index) : QString(), font, size, bold);
            y += spacing;
        }
        EndPrtPage(clerk, QStringLiteral("共%1页，第%2页").arg(pages).arg(page));
    }
    EndPrtDoc();
}

void YstjFrm::CmdFile_Click()
{
    const QStringList lines = LogLines();
    // Starts true, so a log without lines counts as empty just like one of blank lines, and no
    // file name is asked for.
    bool empty = true;
    for (const QString& line : lines)
        empty = empty && tavo::TrimBlanks(line).isEmpty();
    if (empty)
        return;
    // The proposed folder is made, so the proposal can be saved as it stands.
    const QString folder = LogFolder();
    QDir().mkpath(folder);
    const QString proposed =
        QDir(folder).filePath(ExportFileName(QStringLiteral("夜审纪录"), Clock().today()));
    const std::optional<QString> answer = tavo::ui::Messages().inputBox(
        QStringLiteral("本次夜审记录的存放文件名："), QStringLiteral("保存文件提示"), proposed, this);
    if (!answer || tavo::TrimBlanks(*answer).isEmpty())
        return;
    if (!WriteGbkLines(ExportTargetPath(tavo::TrimBlanks(*answer)), lines))
        tavo::ui::Messages().showMessage(QStringLiteral("文件无法生成!"), QStringLiteral("错误"),
                                         tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, this);
}

// Closing a widget need not destroy it, so the timer is stopped to keep a closed window from
// starting another step.
void YstjFrm::closeEvent(QCloseEvent* event)
{
    // The audit running reaches its end first: the close is held till then
    // (WindowBusy).
    m_timer1->stop();
    QWidget::closeEvent(event);
}

}  // namespace hostra
