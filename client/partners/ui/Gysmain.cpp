/*
 * Runs the supplier window around one shared card and a grid of recent numbers. The number box and
 * the list read a record first, the add button starts from an empty one; then FillSupplierCard
 * fills the card, the mode is set and the card is shown modally. Opened and saved numbers move to
 * the top of the list, which is loaded in the constructor and written back when the window closes.
 * The query works apart from the card: it collects rows from the supplier databases, one after
 * another, in the shared result window. A busy count spans the longer steps and holds off closing.
 */
#include "client/partners/ui/Gysmain.h"

#include "client/common/rules/CmnGrdRules.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/RecentList.h"
#include "client/common/ui/BoxKeyFilters.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridSort.h"
#include "client/core/ClockService.h"
#include "client/core/ProtocolApi.h"
#include "client/partners/rules/Supplier.h"
#include "client/partners/ui/Gysxx.h"
#include "client/widgets/FlexGrid.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace hostra {

namespace {

constexpr int kCentred = 4;  // centre horizontally and vertically
constexpr int kLabelWidth = 500;
// CmnGrd's row limit, caption row included.
constexpr int kResultRowLimit = 5000;
constexpr int kEnter = 13;
constexpr int kLineFeed = 10;

// Pads to two digits: row 7 gives "07", row 50 gives "50".
QString Label(int row)
{
    return QStringLiteral("%1").arg(row, 2, 10, QLatin1Char('0'));
}

void Notify(const QString& text, QWidget* parent)
{
    tavo::ui::Messages().showMessage(text, QString(), tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, parent);
}

void Unread(QWidget* parent)
{
    tavo::ui::Messages().showMessage(QStringLiteral("供应商信息读取失败，请重试！"), QStringLiteral("错误"),
                                     tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, parent);
}

}  // namespace

// Captions from column 1 on double as the query's field names, and their order is the column
// order: xg_cmd_Click takes the number from column 1, so 编号 has to stay second.
const QStringList& Gysmain::RecentCaptions()
{
    static const QStringList captions = {
        QStringLiteral("序号"),     QStringLiteral("编号"),     QStringLiteral("简码"),     QStringLiteral("名称"),
        QStringLiteral("到站"),     QStringLiteral("类别"),     QStringLiteral("地区"),     QStringLiteral("联系人"),
        QStringLiteral("行业"),     QStringLiteral("手机"),     QStringLiteral("电话"),     QStringLiteral("传真"),
        QStringLiteral("地址"),     QStringLiteral("邮编"),     QStringLiteral("网址"),     QStringLiteral("邮箱"),
        QStringLiteral("法人"),     QStringLiteral("纳税号"),   QStringLiteral("开户"),     QStringLiteral("银行账号"),
        QStringLiteral("银行地址"), QStringLiteral("银行邮编"), QStringLiteral("发票地址"), QStringLiteral("注册地"),
        QStringLiteral("注册资金"), QStringLiteral("建立日期"), QStringLiteral("操作员")};
    return captions;
}

Gysmain::Gysmain(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("Gysmain"));
    setWindowTitle(kCaption);
    if (owner)
        setWindowIcon(owner->windowIcon());

    m_lblkhbh = new QLabel(QStringLiteral("[&K].供应商编号"), this);
    m_lblkhbh->setObjectName(QStringLiteral("lblkhbh"));
    m_gysH = new QLineEdit(this);
    m_gysH->setObjectName(QStringLiteral("GysH"));
    m_lblkhbh->setBuddy(m_gysH);
    m_gysH->installEventFilter(this);
    m_zjCmd = new QPushButton(QStringLiteral("[&A].增加"), this);
    m_zjCmd->setObjectName(QStringLiteral("zj_cmd"));
    m_xgCmd = new QPushButton(QStringLiteral("[&M].修改"), this);
    m_xgCmd->setObjectName(QStringLiteral("xg_cmd"));
    m_cxCmd = new QPushButton(QStringLiteral("[&Q].查询"), this);
    m_cxCmd->setObjectName(QStringLiteral("cx_cmd"));
    m_exitCmd = new QToolButton(this);
    m_exitCmd->setObjectName(QStringLiteral("exit_cmd"));
    m_exitCmd->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    m_exitCmd->setAutoRaise(true);
    // The frame turns pure blue while the mouse is over the image.
    m_exitCmd->setStyleSheet(QStringLiteral("QToolButton#exit_cmd:hover { border: 1px solid rgb(0, 0, 255); }"));
    m_recentlist = new FlexGrid(this);
    m_recentlist->setObjectName(QStringLiteral("recentlist"));

    auto* top = new QHBoxLayout;
    top->addWidget(m_lblkhbh);
    top->addWidget(m_gysH);
    for (QPushButton* button : {m_zjCmd, m_xgCmd, m_cxCmd})
        top->addWidget(button);
    top->addStretch(1);
    top->addWidget(m_exitCmd);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_recentlist, 1);

    connect(m_zjCmd, &QPushButton::clicked, this, &Gysmain::zj_cmd_Click);
    connect(m_xgCmd, &QPushButton::clicked, this, &Gysmain::xg_cmd_Click);
    connect(m_cxCmd, &QPushButton::clicked, this, &Gysmain::cx_cmd_Click);
    connect(m_exitCmd, &QToolButton::clicked, this, &Gysmain::close);
    connect(m_recentlist, &FlexGrid::DblClick, this, &Gysmain::xg_cmd_Click);
    connect(m_recentlist, &FlexGrid::Click, this, [this] { SortGridByHeader(*m_recentlist); });
    connect(m_recentlist, &FlexGrid::KeyPress, this, [this](int code) {
        if (code == kEnter || code == kLineFeed)
            xg_cmd_Click();
    });

    const QStringList& captions = RecentCaptions();
    m_recentlist->SetRows(kRecentListMax + 1);
    m_recentlist->SetCols(int(captions.size()));
    for (int col = 0; col < m_recentlist->Cols(); ++col) {
        m_recentlist->SetTextMatrix(0, col, captions.at(col));
        m_recentlist->SetColAlignment(col, kCentred);
    }
    m_recentlist->SetColWidth(0, kLabelWidth);
    LayOutRows();
    RecentAccessList::Storage storage = RecentAccessList::OperatorStorage(
        CurrentLogin().UserName(), partners::kSupplierRecentKey, QString(), partners::kSupplierItem);
    // Each number names its own database; other text names none.
    storage.recordDatabaseOf = [](const QString& key) {
        return partners::IsSupplierNumber(key) ? partners::SupplierDatabase(key) : QString();
    };
    m_recent = std::make_unique<RecentAccessList>(*m_recentlist, std::move(storage));
    Get_GyRecently();
    m_gysH->setFocus();
}

// m_recent, a member, is destroyed before the QWidget base deletes its children, so the grid it
// works on still exists then.
Gysmain::~Gysmain() = default;

// The Saved connection is made together with the card and so only once per card; connecting at
// each use would move the number several times per save.
Gysxx& Gysmain::Card()
{
    if (!m_card) {
        m_card = new Gysxx(this);
        connect(m_card.data(), &Gysxx::Saved, this, &Gysmain::Fresh_GyRecentList);
    }
    return *m_card;
}

// Calls nest and must come in pairs: true, true, false leaves the count at 1 with the wait cursor
// still on, and the next false brings it to 0. While it is above 0, closeEvent refuses to close,
// so a path that returns to a living window has to give its count back.
void Gysmain::SetBusy(bool busy)
{
    m_busy += busy ? 1 : -1;
    m_busyState = m_busy > 0;
    if (m_busy > 0)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void Gysmain::LayOutRows()
{
    if (m_recentlist->Rows() != kRecentListMax + 1)
        m_recentlist->SetRows(kRecentListMax + 1);
    for (int row = 1; row <= kRecentListMax; ++row)
        m_recentlist->SetTextMatrix(row, 0, Label(row));
}

int Gysmain::Get_GyRecently()
{
    SetBusy(true);
    // The labels are set after the load, which may leave another number of rows, and the widths
    // are fitted last, when the texts are in.
    m_recent->Load();
    LayOutRows();
    AutoFitGrid(*m_recentlist);
    SetBusy(false);
    return 0;
}

void Gysmain::Fresh_GyRecentList(const QString& number)
{
    m_recent->MoveToTopInPlace(number);
}

QString Gysmain::LastGysNum()
{
    const partners::FreeNumber free = partners::LastGysNum(Protocol());
    // Any outcome but Found becomes "", and the add card then opens without a proposed number.
    return free.outcome == partners::FreeNumber::Outcome::Found ? free.number : QString();
}

// Fill runs first because it overwrites every field and notes the number it was given as the
// opened one. For a new supplier that note stays empty, and the proposed number, today's date and
// the operator are set afterwards; filling later would wipe them. A record that is gone stops
// before this, so it gets no proposed number.
void Gysmain::FillSupplierCard(const QString& record, bool gone)
{
    Gysxx& card = Card();
    card.Fill(record);
    if (!record.isEmpty() || gone)
        return;
    card.khbh()->setText(LastGysNum());
    card.cjrq()->setText(Clock().today().toString(QStringLiteral("yyyy-MM-dd")));
    card.czy()->setText(CurrentLogin().UserName());
}

void Gysmain::GysH_KeyPress(int& keyAscii)
{
    if (keyAscii != kEnter && keyAscii != kLineFeed)
        return;
    const QString number = tavo::TrimSpaces(m_gysH->text());
    // Only six digits name a supplier: nothing else reaches a database name.
    if (!partners::IsSupplierNumber(number)) {
        Notify(QStringLiteral("供应商号输入有误！(供应商号应该由6位数字组成。)"), this);
        return;
    }
    // The window may be deleted while the read or the modal card runs; the pointer then turns null
    // and no member is touched.
    const QPointer<Gysmain> self(this);
    const CheckedRead read = ReadChecked(Protocol(), partners::SupplierDatabase(number), partners::kSupplierItem, number);
    if (!self)
        return;
    // Failed and Missing are kept apart so that an unanswered read is not told as a number that
    // does not exist.
    if (read.outcome == ReadOutcome::Failed) {
        Unread(this);
        return;
    }
    if (read.outcome == ReadOutcome::Missing) {
        Notify(QStringLiteral("供应商号不存在！"), this);
        return;
    }
    SetBusy(true);
    FillSupplierCard(read.value);
    Card().SetBcTag(Gysxx::kModeView);
    // The busy state ends before the card opens, or the wait cursor would stay on this window for
    // as long as the card is up.
    SetBusy(false);
    Card().ShowModal();
    if (!self)
        return;
    Fresh_GyRecentList(number);
}

// No number is moved to the top of the list here: it is settled only by the save, and the Saved
// signal brings it.
void Gysmain::zj_cmd_Click()
{
    SetBusy(true);
    FillSupplierCard(QString());
    Card().SetBcTag(Gysxx::kModeAdd);
    SetBusy(false);
    Card().ShowModal();
}

void Gysmain::xg_cmd_Click()
{
    const int row = m_recentlist->RowSel();
    // Double click and Enter arrive here with any selection: the caption row is dropped here, a
    // row without a supplier number just below.
    if (row < 1 || row >= m_recentlist->Rows())
        return;
    const QString number = m_recentlist->TextMatrix(row, 1);
    if (!partners::IsSupplierNumber(number))
        return;
    const QPointer<Gysmain> self(this);
    SetBusy(true);
    const CheckedRead read = ReadChecked(Protocol(), partners::SupplierDatabase(number), partners::kSupplierItem, number);
    if (!self)
        return;
    // An unread supplier opens no card: its save would empty the record.
    if (read.outcome == ReadOutcome::Failed) {
        SetBusy(false);
        Unread(this);
        return;
    }
    // A missing record still opens the card, passed as gone so that it does not get the number and
    // date of a new supplier.
    FillSupplierCard(read.value, !read.found());
    Card().SetBcTag(Gysxx::kModeModify);
    SetBusy(false);
    Card().ShowModal();
    if (!self)
        return;
    Fresh_GyRecentList(number);
}

void Gysmain::cx_cmd_Click()
{
    const QPointer<Gysmain> self(this);
    // Off until the end, so a second click during the search cannot start another one.
    m_cxCmd->setEnabled(false);
    SetBusy(true);
    CmnQuery& query = CmnQuery::Instance();
    query.DateFrm()->setEnabled(true);
    query.StDay()->setEnabled(true);
    query.EndDay()->setEnabled(true);
    query.SetDefaultDates();
    query.setWindowIcon(windowIcon());
    query.setWindowTitle(QStringLiteral("请输入供应商查询组合条件"));
    const QStringList captions = RecentCaptions().mid(1);
    QStringList fields = {CmnQuery::kKeyField};
    fields += captions;
    fields << partners::kSupplierProductTag << QStringLiteral("产品信息");
    query.SetFields(fields, partners::kSupplierNumberTag);
    query.ShowModal();
    if (!self)
        return;
    // Loaded() is asked before Instance(), since the query window may be gone by now; an empty
    // condition text skips the search.
    const QString conditions = CmnQuery::Loaded() ? CmnQuery::Instance().Tag() : QString();
    if (!conditions.isEmpty()) {
        CmnGrd& grd = CmnGrd::Instance();
        grd.show();
        FlexGrid* grid = grd.Grd();
        grid->Clear();
        grid->SetRows(1);
        // Without 序号 the results have 26 columns, so 编号 is column 0 here and not column 1 as in
        // the recent list.
        grid->SetCols(int(captions.size()));
        for (int col = 0; col < grid->Cols(); ++col)
            grid->SetTextMatrix(0, col, captions.at(col));
        const QPointer<FlexGrid> target(grid);
        int aborted = 0;
        // The row limit is tested between databases: with 5000 rows in the grid the next one is
        // still searched, with 5001 the loop ends.
        for (int n = 0; n < partners::kSupplierDatabaseCount; ++n) {
            // A stop, a closed result window or a full list ends the search.
            if (aborted != 0 || !target || target->Rows() > kResultRowLimit || !CmnQuery::Loaded() ||
                CmnGrd::Instance().Timer1Tag() == kCmdAbort)
                break;
            CmnQuery::Instance().CmnSearch(partners::SupplierDatabaseAt(n), partners::kSupplierItem, conditions, 0,
                                           aborted);
            if (!self)
                return;
        }
        if (CmnGrd::Loaded()) {
            // The rows found are shown, also after a stop.
            CmnGrd& shown = CmnGrd::Instance();
            // The window was shown without modality during the search; it has to be hidden before
            // it can come up again as a modal one.
            shown.hide();
            if (aborted == kSearchUnread) {
                // Told by the search.
            } else if (shown.Grd()->Rows() <= 1) {
                tavo::ui::Messages().showMessage(QStringLiteral("没有找到满足条件的信息！"),
                                                 QStringLiteral("重新查询"), tavo::ui::MsgButtons::Ok,
                                                 tavo::ui::MsgIcon::None, this);
            } else {
                shown.SetTimer1Tag(kCmdCheck);
                shown.SetViewOnly(0);
                shown.ShowModal();
            }
            if (!self)
                return;
        } else {
            tavo::ui::Messages().showMessage(QStringLiteral("没有找到满足条件的信息！"), QStringLiteral("重新查询"),
                                             tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, this);
        }
        CmnGrd::Unload();
    }
    CmnQuery::Unload();
    SetBusy(false);
    m_cxCmd->setEnabled(true);
}

bool Gysmain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_gysH) {
        if (event->type() == QEvent::FocusIn) {
            SelectAllText(m_gysH);
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                int code = kEnter;
                GysH_KeyPress(code);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Gysmain::closeEvent(QCloseEvent* event)
{
    // A close while busy would pull the window away from under a running read or search.
    if (Busy()) {
        event->ignore();
        return;
    }
    // Closing only hides a window by default, so a close can happen again; m_written keeps the
    // list from being written twice.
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
