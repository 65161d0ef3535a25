/*
 * Lists the supply records used last and leads from there to the card that edits one and to the
 * query over several databases. The grid's caption row is built from the record tags, and
 * RecentAccessList fills the rows by those captions. Adding and opening share one card: it is
 * filled, given its mode and shown modal, and a save comes back through a hook that moves the
 * number to the top of the list. A busy count spans the slow steps and makes closeEvent refuse.
 * Handlers that run a modal window check a QPointer to this window before they touch members
 * again.
 */
#include "client/partners/ui/Gyxxmain.h"

#include "client/common/rules/CmnGrdRules.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridSort.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/core/ProtocolApi.h"
#include "client/partners/rules/SupplyInfo.h"
#include "client/partners/ui/Gyxxxx.h"
#include "client/partners/ui/QueryResult.h"
#include "client/widgets/FlexGrid.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/ui/MessageSink.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace hostra {

namespace {

constexpr int kCentred = 4;  // centre horizontally and vertically
constexpr int kListRows = 50;
constexpr int kLabelWidth = 500;  // twips
constexpr int kEnter = 13;
constexpr int kLineFeed = 10;

// The order matters twice: each caption after the first is looked up as a tag in the record to
// fill its column, and column 1 is read back as the record's key, so the first supply tag has to
// be the number.
const QStringList& RecentCaptions()
{
    static const QStringList captions = [] {
        QStringList list = {QStringLiteral("序号")};
        list += partners::SupplyInfoTags();
        return list;
    }();
    return captions;
}

// Pads to two digits, so row 7 reads "07" and row 50 reads "50".
QString Label(int row)
{
    return QStringLiteral("%1").arg(row, 2, 10, QLatin1Char('0'));
}

}  // namespace

Gyxxmain::Gyxxmain(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("Gyxxmain"));
    setWindowTitle(kCaption);
    if (owner)
        setWindowIcon(owner->windowIcon());

    m_zjCmd = new QPushButton(QStringLiteral("[&A].增加"), this);
    m_zjCmd->setObjectName(QStringLiteral("zj_cmd"));
    m_cxCmd = new QPushButton(QStringLiteral("[&Q].查询"), this);
    m_cxCmd->setObjectName(QStringLiteral("cx_cmd"));
    m_recentlist = new FlexGrid(this);
    m_recentlist->setObjectName(QStringLiteral("recentlist"));
    m_shape1 = new QFrame(this);
    m_shape1->setObjectName(QStringLiteral("Shape1"));
    m_shape1->setFrameShape(QFrame::Box);
    m_exitCmd = new QLabel(m_shape1);
    m_exitCmd->setObjectName(QStringLiteral("exit_cmd"));
    m_exitCmd->setPixmap(style()->standardIcon(QStyle::SP_DialogCloseButton).pixmap(32, 32));
    m_exitCmd->setAttribute(Qt::WA_Hover);
    // A QLabel has no clicked signal, so eventFilter turns its mouse release into the exit action
    // and its hover events into the frame's highlight.
    m_exitCmd->installEventFilter(this);
    auto* shapeLayout = new QVBoxLayout(m_shape1);
    shapeLayout->setContentsMargins(2, 2, 2, 2);
    shapeLayout->addWidget(m_exitCmd);

    auto* top = new QHBoxLayout;
    top->addWidget(m_zjCmd);
    top->addWidget(m_cxCmd);
    top->addStretch(1);
    top->addWidget(m_shape1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_recentlist, 1);

    connect(m_zjCmd, &QPushButton::clicked, this, &Gyxxmain::zj_cmd_Click);
    connect(m_cxCmd, &QPushButton::clicked, this, &Gyxxmain::cx_cmd_Click);
    connect(m_recentlist, &FlexGrid::DblClick, this, &Gyxxmain::OpenSelectedSupplyInfo);
    connect(m_recentlist, &FlexGrid::Click, this, [this] { SortGridByHeader(*m_recentlist); });
    connect(m_recentlist, &FlexGrid::KeyPress, this, [this](int code) {
        if (code == kEnter || code == kLineFeed)
            OpenSelectedSupplyInfo();
    });

    SetBusy(true);
    m_recentlist->Clear();
    m_recentlist->SetRows(1);
    // The captions have to stand before the list is loaded, because loading takes the tag for each
    // cell from the caption above it.
    m_recentlist->SetCols(int(RecentCaptions().size()));
    for (int col = 0; col < m_recentlist->Cols(); ++col) {
        m_recentlist->SetTextMatrix(0, col, RecentCaptions().at(col));
        m_recentlist->SetColAlignment(col, kCentred);
    }
    // No fixed record database is given, since here it depends on the number; the function set
    // next is asked for every key instead.
    RecentAccessList::Storage storage = RecentAccessList::OperatorStorage(
        CurrentLogin().UserName(), partners::kSupplyInfoRecentKey, QString(), partners::kSupplyInfoItem);
    storage.recordDatabaseOf = [](const QString& key) { return partners::SupplyInfoDatabase(key); };
    m_recent = std::make_unique<RecentAccessList>(*m_recentlist, std::move(storage));
    Get_GyRecently();
    SetBusy(false);
}

Gyxxmain::~Gyxxmain() = default;

// The card is a child of this window, so Qt deletes it with the window. Should it go earlier, the
// QPointer turns null and the next call builds another, again with the hook that keeps the recent
// list current.
Gyxxxx& Gyxxmain::Card()
{
    if (!m_card) {
        m_card = new Gyxxxx(this);
        m_card->SetSavedHook([this](const QString& key) { Fresh_GyRecentList(key); });
    }
    return *m_card;
}

void Gyxxmain::SetBusy(bool busy)
{
    // A count rather than a flag, so busy stretches can nest: after two starts and one end it
    // stands at 1 and the wait cursor stays. Each SetBusy(true) needs its SetBusy(false) on every
    // path where the window lives on, or closeEvent would go on refusing.
    m_busy += busy ? 1 : -1;
    m_busyState = m_busy > 0;
    if (m_busy > 0)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void Gyxxmain::LayOutRows()
{
    // Row 0 holds the captions, hence 51 rows for 50 entries. With three records loaded, rows 4 to
    // 50 are blank but labelled. Because the grid is then at full height, MoveToTopInPlace adds no
    // row, and a number not yet listed pushes out row 50.
    m_recentlist->SetRows(kListRows + 1);
    for (int row = 1; row <= kListRows; ++row)
        m_recentlist->SetTextMatrix(row, 0, Label(row));
    m_recentlist->SetColWidth(0, kLabelWidth);
}

int Gyxxmain::Get_GyRecently()
{
    // Load cuts the grid back to its captions and appends only the records it keeps, so the fixed
    // rows can be laid out only afterwards.
    m_recent->Load();
    LayOutRows();
    AutoFitGrid(*m_recentlist);
    return 0;
}

void Gyxxmain::Fresh_GyRecentList(const QString& number)
{
    // The result is dropped on purpose of the call: when the number names no database or its
    // record is not found, the list just stays as it was.
    m_recent->MoveToTopInPlace(number);
}

void Gyxxmain::FillSupplyInfoCard(const QString& record, bool gone)
{
    Gyxxxx& card = Card();
    // The same card is used for every entry, so each tag is written even when the record lacks it;
    // otherwise text of the entry shown before would remain.
    for (const QString& tag : partners::SupplyInfoTags())
        card.SetField(tag, tavo::GetTagValue(record, tag));
    if (record.isEmpty() && !gone) {
        // One clock reading serves both the number and the date, so the two agree even around
        // midnight.
        const QDateTime now = Clock().now();
        card.xxbh()->setText(partners::SupplyInfoNumber(now));
        card.cjrq()->setText(now.date().toString(QStringLiteral("yyyy-MM-dd")));
        card.czy()->setText(CurrentLogin().UserName());
    }
    // Taken from the box after filling: the record's own number, the proposed one for a new entry,
    // or nothing for a record that is gone. The save compares the box with it to tell a revision
    // from an entry under another number.
    card.SetOpenedKey(card.xxbh()->text());
}

void Gyxxmain::zj_cmd_Click()
{
    SetBusy(true);
    FillSupplyInfoCard(QString());
    Gyxxxx& card = Card();
    card.SetBcTag(Gyxxxx::kModeAdd);
    // The busy state covers the filling only. Held through the modal card, it would keep the wait
    // cursor on this window and block its closing.
    SetBusy(false);
    card.ShowModal();
}

void Gyxxmain::OpenSelectedSupplyInfo()
{
    const int row = m_recentlist->RowSel();
    // Row 0 is the captions, and a selection outside the grid has no record either. The blank rows
    // that LayOutRows adds are caught by the empty number below.
    if (row < 1 || row >= m_recentlist->Rows())
        return;
    const QString number = m_recentlist->TextMatrix(row, 1);
    if (number.isEmpty())
        return;
    // Turns null if the window is destroyed during the read or while the card is open, so it is
    // checked after both.
    const QPointer<Gyxxmain> self(this);
    SetBusy(true);
    // A number that names no database opens an empty card, as a record gone
    // meanwhile does; one that could not be read opens none, so no empty
    // card is saved over it.
    const QString database = partners::SupplyInfoDatabase(number);
    const CheckedRead read = database.isEmpty()
                                 ? CheckedRead{ReadOutcome::Missing, {}}
                                 : ReadChecked(Protocol(), database, partners::kSupplyInfoItem, number);
    if (!self)
        return;
    if (read.outcome == ReadOutcome::Failed) {
        SetBusy(false);
        tavo::ui::Messages().showMessage(QStringLiteral("供应信息读取失败，请重试！"), QStringLiteral("错误"),
                                         tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, this);
        return;
    }
    // Anything not found arrives as gone, which keeps FillSupplyInfoCard from proposing a new
    // number, date and operator.
    FillSupplyInfoCard(read.value, !read.found());
    Gyxxxx& card = Card();
    card.SetBcTag(Gyxxxx::kModeModify);
    SetBusy(false);
    card.ShowModal();
    if (!self)
        return;
    // Opening counts as use, so the entry moves up even when nothing was saved. If A was opened
    // and saved as B, the hook has already put B on top; this then places A in row 1 and B in row
    // 2, provided A's record is still found.
    Fresh_GyRecentList(number);
}

void Gyxxmain::cx_cmd_Click()
{
    const QPointer<Gyxxmain> self(this);
    // The query runs modal and then searches several databases; the disabled button keeps a second
    // query from starting meanwhile.
    m_cxCmd->setEnabled(false);
    SetBusy(true);
    CmnQuery& query = CmnQuery::Instance();
    query.DateFrm()->setEnabled(true);
    query.StDay()->setEnabled(true);
    query.EndDay()->setEnabled(true);
    query.SetDefaultDates();
    query.setWindowIcon(windowIcon());
    query.setWindowTitle(QStringLiteral("请输入供应信息查询组合条件"));
    QStringList fields = {CmnQuery::kKeyField};
    fields += partners::SupplyInfoTags();
    query.SetFields(fields, partners::kSupplyInfoNumberTag);
    query.ShowModal();
    if (!self)
        return;
    // Without conditions, or with the query window already unloaded, the search is skipped and
    // only the cleanup at the end runs.
    const QString conditions = CmnQuery::Loaded() ? CmnQuery::Instance().Tag() : QString();
    if (!conditions.isEmpty()) {
        const QDate first = CmnQuery::Instance().StDay()->date();
        const QDate last = CmnQuery::Instance().EndDay()->date();
        CmnGrd& result = CmnGrd::Instance();
        result.show();
        FlexGrid* grid = result.Grd();
        grid->Clear();
        // Only the caption row is left, because ShowQueryResult takes a grid of one row or fewer
        // as nothing found. Unlike the recent list, the columns start directly with the tags,
        // without a serial number.
        grid->SetRows(1);
        grid->SetCols(int(partners::SupplyInfoTags().size()));
        for (int col = 0; col < grid->Cols(); ++col)
            grid->SetTextMatrix(0, col, partners::SupplyInfoTags().at(col));
        const QPointer<FlexGrid> target(grid);
        int aborted = 0;
        for (const QString& database : partners::SupplyInfoQueryDatabases(first, last)) {
            // A stop or a closed result window ends the months; the rows
            // found so far are shown.
            if (aborted != 0 || !target || !CmnQuery::Loaded() || CmnGrd::Instance().Timer1Tag() == kCmdAbort)
                break;
            CmnQuery::Instance().CmnSearch(database, partners::kSupplyInfoItem, conditions, 0, aborted);
            if (!self)
                return;
        }
        // Reached after a break as well. It may show the result modal, hence the check that
        // follows, and it returns at once if the result window is gone.
        ShowQueryResult(this, aborted);
    }
    if (!self)
        return;
    CmnQuery::Unload();
    SetBusy(false);
    m_cxCmd->setEnabled(true);
}

void Gyxxmain::exit_cmd_Click()
{
    close();
}

bool Gyxxmain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_exitCmd) {
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                exit_cmd_Click();
                return true;
            }
            break;
        case QEvent::Enter:
        case QEvent::HoverEnter:
            // A QLabel is itself a QFrame, so the rule names Shape1; a plain QFrame selector would
            // draw the border round the icon too. Renaming the frame object would switch the
            // highlight off.
            m_shape1->setStyleSheet(QStringLiteral("QFrame#Shape1 { border: 1px solid rgb(0, 0, 255); }"));
            break;
        case QEvent::Leave:
        case QEvent::HoverLeave:
            m_shape1->setStyleSheet(QString());
            break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Gyxxmain::closeEvent(QCloseEvent* event)
{
    // While busy, a handler of this window is still at work further up the call stack, so the
    // close is refused rather than queued.
    if (Busy()) {
        event->ignore();
        return;
    }
    if (!m_written) {
        // Written once, at unload; nothing is reported.
        m_written = true;
        m_recent->WriteBack();
    }
    if (QWidget* menu = parentWidget())
        menu->show();
    QWidget::closeEvent(event);
}

}  // namespace hostra
