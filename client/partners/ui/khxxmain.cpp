/*
 * Runs the customer window around one number box: a typed number, a picked list row and a unit
 * handed back by the card all end in Khh_KeyPress, which reads the record and shows it in the
 * card. The recent list is loaded in the constructor, reordered after a card closes and written
 * back at the first accepted close. Cards, messages and queries can let the window be deleted
 * while they wait, so handlers keep a QPointer to it and return without touching members once it
 * is null. A busy count, raised during loading and queries, refuses a close until it is back at 0.
 */
#include "client/partners/ui/khxxmain.h"

#include "client/common/rules/CmnGrdRules.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/ui/BoxKeyFilters.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/common/ui/GridSort.h"
#include "client/core/ProtocolApi.h"
#include "client/partners/rules/GroupCustomer.h"
#include "client/partners/rules/SignedBills.h"
#include "client/partners/ui/QueryResult.h"
#include "client/partners/ui/khxxxx.h"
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
#include <QVBoxLayout>

namespace hostra {

namespace {

constexpr int kCentred = 4;  // centre horizontally and vertically
// CmnGrd's row limit, caption row included.
constexpr int kResultRowLimit = 5000;
constexpr int kEnter = 13;
constexpr int kLineFeed = 10;

// The captions double as the tag names by which the records' values are found, so changing one
// changes what its column shows and not just its heading. cx_cmd_Click also offers them as query
// fields and uses them as the result's columns.
const QStringList& RecentCaptions()
{
    static const QStringList captions = {
        QStringLiteral("序号"),     QStringLiteral("编号"),     QStringLiteral("单位名称"), QStringLiteral("联系人"),
        QStringLiteral("手机"),     QStringLiteral("电话"),     QStringLiteral("传真"),     QStringLiteral("链接"),
        QStringLiteral("地址"),     QStringLiteral("邮政编码"), QStringLiteral("简介"),     QStringLiteral("邮箱"),
        QStringLiteral("简码"),     QStringLiteral("法人代表"), QStringLiteral("纳税号"),   QStringLiteral("注册资金"),
        QStringLiteral("所在地区"), QStringLiteral("建立日期"), QStringLiteral("操作员"),   QStringLiteral("状态")};
    return captions;
}

// Leaves the grid with the caption row alone. centredCols counts leading columns: 3 centres
// columns 0, 1 and 2, while 0 leaves the alignment untouched.
void SetCaptions(FlexGrid& grid, const QStringList& captions, int centredCols)
{
    grid.Clear();
    grid.SetRows(1);
    grid.SetCols(int(captions.size()));
    for (int col = 0; col < grid.Cols(); ++col) {
        grid.SetTextMatrix(0, col, captions.at(col));
        if (col < centredCols)
            grid.SetColAlignment(col, kCentred);
    }
}

// Prepares CmnGrd for a query's rows, modeless and view-only.
FlexGrid* OpenResultGrid(const QString& caption, const QStringList& captions, int centredCols)
{
    CmnGrd& grd = CmnGrd::Instance();
    grd.setWindowTitle(caption);
    grd.show();
    grd.SetViewOnly(1);
    SetCaptions(*grd.Grd(), captions, centredCols);
    return grd.Grd();
}

}  // namespace

khxxmain::khxxmain(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("khxxmain"));
    setWindowTitle(kCaption);

    m_lblkhbh = new QLabel(QStringLiteral("[&K].客户编号"), this);
    m_lblkhbh->setObjectName(QStringLiteral("lblkhbh"));
    m_khh = new QLineEdit(this);
    m_khh->setObjectName(QStringLiteral("khh"));
    m_lblkhbh->setBuddy(m_khh);
    m_khh->installEventFilter(this);
    m_zjCmd = new QPushButton(QStringLiteral("[&A].增加"), this);
    m_zjCmd->setObjectName(QStringLiteral("zj_cmd"));
    m_xgCmd = new QPushButton(QStringLiteral("[&M].修改"), this);
    m_xgCmd->setObjectName(QStringLiteral("xg_cmd"));
    m_xgCmd->setEnabled(false);  // reached by a double click or Enter in the list
    m_cxCmd = new QPushButton(QStringLiteral("[&Q].查询"), this);
    m_cxCmd->setObjectName(QStringLiteral("cx_cmd"));
    m_qdCmd = new QPushButton(QStringLiteral("[&F].签单查询"), this);
    m_qdCmd->setObjectName(QStringLiteral("Qd_cmd"));
    m_qdCmd->setToolTip(QStringLiteral("查询团队客户在一个时间范围段落中的所有结算签单清单"));
    m_recentlist = new FlexGrid(this);
    m_recentlist->setObjectName(QStringLiteral("recentlist"));

    auto* top = new QHBoxLayout;
    top->addWidget(m_lblkhbh);
    top->addWidget(m_khh);
    for (QPushButton* button : {m_zjCmd, m_xgCmd, m_cxCmd, m_qdCmd})
        top->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_recentlist, 1);

    connect(m_zjCmd, &QPushButton::clicked, this, &khxxmain::zj_cmd_Click);
    connect(m_xgCmd, &QPushButton::clicked, this, &khxxmain::xg_cmd_Click);
    connect(m_cxCmd, &QPushButton::clicked, this, &khxxmain::cx_cmd_Click);
    connect(m_qdCmd, &QPushButton::clicked, this, &khxxmain::Qd_cmd_Click);
    // The slot is called directly, so opening a row works although the button itself is disabled.
    connect(m_recentlist, &FlexGrid::DblClick, this, &khxxmain::xg_cmd_Click);
    connect(m_recentlist, &FlexGrid::Click, this, [this] { SortGridByHeader(*m_recentlist); });
    connect(m_recentlist, &FlexGrid::KeyPress, this, [this](int code) {
        if (code == kEnter || code == kLineFeed)
            xg_cmd_Click();
    });

    // The captions must stand before Get_KhRecently runs, since the list takes the tags to fill in
    // from row 0.
    SetCaptions(*m_recentlist, RecentCaptions(), 3);
    m_recent = std::make_unique<RecentAccessList>(*m_recentlist,
                                                  RecentAccessList::CustomerStorage(CurrentLogin().UserName()));
    Get_KhRecently();
    m_khh->setFocus();
}

khxxmain::~khxxmain() = default;

// The card is a child of this window and is only hidden when closed, so the same object serves
// each opening and keeps its last contents. Callers therefore set the record and the mode before
// every ShowModal.
khxxxx& khxxmain::Card()
{
    if (!m_card)
        m_card = new khxxxx(this);
    return *m_card;
}

// Calls nest and must be paired. If the second query starts while the first is still counted, the
// count goes from 1 to 2 and back to 1, and the wait cursor stays until it reaches 0. A missed
// release would keep the window from closing.
void khxxmain::SetBusy(bool busy)
{
    m_busy += busy ? 1 : -1;
    m_busyState = m_busy > 0;
    if (m_busy > 0)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

// The result is 0 whatever Load met, so it tells nothing about success.
int khxxmain::Get_KhRecently()
{
    SetBusy(true);
    m_recent->Load();
    SetBusy(false);
    return 0;
}

void khxxmain::Fresh_KhRecentList(const QString& number)
{
    m_recent->MoveToTop(number);
}

// Works on a copy of the own list's storage with the record's database and item replaced, through
// a temporary RecentAccessList. The grid must have its rows laid out already, because an unlisted
// key overwrites the last row instead of adding one.
void khxxmain::Fresh_RecentList(FlexGrid* grid, const QString& key, const QString& item, const QString& database,
                                QWidget* owner)
{
    Q_UNUSED(owner);
    if (!grid)
        return;
    RecentAccessList::Storage storage = m_recent->storage();
    storage.recordDatabase = database;
    storage.recordItem = item;
    RecentAccessList(*grid, storage).MoveToTopInPlace(key);
}

void khxxmain::Update_RecentRec(FlexGrid* grid, const QString& key)
{
    if (!grid)
        return;
    // The own list has to go through m_recent, which remembers whether its stored list could be
    // read. A temporary object starts as loaded and would write over a list that was never read.
    if (grid == m_recentlist && key == m_recent->storage().listKey) {
        m_recent->WriteBack();
        return;
    }
    RecentAccessList::Storage storage = m_recent->storage();
    storage.listKey = key;
    RecentAccessList(*grid, storage).WriteBack();
}

void khxxmain::Khh_KeyPress(int& keyAscii)
{
    if (keyAscii != kEnter && keyAscii != kLineFeed)
        return;
    tavo::ui::MessageSink& messages = tavo::ui::Messages();
    const QString number = tavo::TrimSpaces(m_khh->text());
    // Only the length is tested here, so "1234567" is refused at once; whether eight characters
    // can form a key is left to IsCustomerKey.
    if (number.size() != 8) {
        messages.showMessage(QStringLiteral("团队客户号输入有误！(团队客户号应该由8位数字组成。)"),
                             QStringLiteral("提示"), tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, this);
        return;
    }
    // A number that cannot be a key names no customer: nothing is sent.
    const QPointer<khxxmain> self(this);
    const CheckedRead read = partners::IsCustomerKey(number)
                                 ? ReadChecked(Protocol(), partners::CustomerDatabase(), partners::kCustomerItem, number)
                                 : CheckedRead{ReadOutcome::Missing, {}};
    if (!self)
        return;
    if (read.outcome == ReadOutcome::Failed) {
        // An unread customer is neither absent nor an empty card to save.
        messages.showMessage(QStringLiteral("团队客户信息读取失败，请重试！"), QStringLiteral("错误"),
                             tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, this);
        return;
    }
    if (read.outcome == ReadOutcome::Missing) {
        messages.showMessage(QStringLiteral("团队客户号不存在！"), QStringLiteral("提示"), tavo::ui::MsgButtons::Ok,
                             tavo::ui::MsgIcon::None, this);
        return;
    }
    // Record and mode are set before the card is shown, as its save button chooses between adding
    // and modifying by the mode.
    khxxxx& card = Card();
    card.SetKhByRec(read.value);
    card.SetBcTag(khxxxx::kModeModify);
    card.ShowModal();
    if (!self)
        return;
    // The list records openings, not saves: the customer moves to row 1 even when the card was
    // closed unsaved, and the refresh picks up what was saved.
    Fresh_KhRecentList(number);
    // A unit picked in the card comes back into this function one call deeper, and the chain ends
    // when a card closes without a pick.
    OpenPicked();
}

void khxxmain::zj_cmd_Click()
{
    const QPointer<khxxmain> self(this);
    khxxxx& card = Card();
    // An add closed without saving must not list the previous save again.
    card.SetTag(QString());
    // The empty record clears the previous customer's values and makes the card propose a number,
    // date and operator.
    card.SetKhByRec(QString());
    card.SetBcTag(khxxxx::kModeAdd);
    card.ShowModal();
    if (!self)
        return;
    // The tag was emptied above, so eight characters here mean that this showing saved a customer
    // under that number.
    if (card.Tag().size() == 8)
        Fresh_KhRecentList(card.Tag());
    OpenPicked();
}

// Taking the number also clears it in the card, so one pick is opened once. It goes through the
// number box, which then shows it, and through the same checks as a typed number.
void khxxmain::OpenPicked()
{
    if (!m_card)
        return;
    const QString number = m_card->TakePickedNumber();
    if (number.isEmpty())
        return;
    m_khh->setText(number);
    int key = kEnter;
    Khh_KeyPress(key);
}

// Row 0 holds the captions and a row without a key names no customer; both are passed over
// silently.
void khxxmain::xg_cmd_Click()
{
    const int row = m_recentlist->RowSel();
    if (row < 1 || row >= m_recentlist->Rows())
        return;
    const QString number = m_recentlist->TextMatrix(row, 1);
    if (number.isEmpty())
        return;
    m_khh->setText(number);
    int key = kEnter;
    Khh_KeyPress(key);
}

// The busy count stays raised from before the query dialog until the result is told, and the
// button stays disabled so the query cannot be started twice. Returns taken when the window is
// gone skip the release, since the count went with it.
void khxxmain::cx_cmd_Click()
{
    const QPointer<khxxmain> self(this);
    m_cxCmd->setEnabled(false);
    SetBusy(true);
    CmnQuery& query = CmnQuery::Instance();
    query.DateFrm()->setEnabled(false);
    query.SetDefaultDates();
    query.setWindowTitle(QStringLiteral("请输入团队客户信息查询组合条件"));
    QStringList fields = {CmnQuery::kKeyField};
    // Column 0 is only the row label and no tag of the record, so it is not offered as a field.
    fields += RecentCaptions().mid(1);
    query.SetFields(fields, QStringLiteral("编号"));
    query.ShowModal();
    if (!self)
        return;
    // The conditions come back in the query window's tag; an empty one means there is nothing to
    // search.
    const QString conditions = CmnQuery::Loaded() ? CmnQuery::Instance().Tag() : QString();
    if (!conditions.isEmpty()) {
        OpenResultGrid(QStringLiteral("团队客户信息清单"), RecentCaptions(), 0);
        int aborted = 0;
        CmnQuery::Instance().CmnSearch(partners::CustomerDatabase(), partners::kCustomerItem, conditions, 0,
                                       aborted);
        if (!self)
            return;
        ShowQueryResult(this, aborted);
    }
    if (!self)
        return;
    SetBusy(false);
    m_cxCmd->setEnabled(true);
}

void khxxmain::Qd_cmd_Click()
{
    const QPointer<khxxmain> self(this);
    m_qdCmd->setEnabled(false);
    SetBusy(true);
    CmnQuery& query = CmnQuery::Instance();
    query.DateFrm()->setEnabled(true);
    query.SetDefaultDates();
    query.setWindowTitle(QStringLiteral("请输入团队客户结算签单查询组合条件"));
    QStringList fields = {CmnQuery::kKeyField};
    fields += partners::SignedBillCaptions();
    query.SetFields(fields, QStringLiteral("序号"));
    query.ShowModal();
    if (!self)
        return;
    const QString conditions = CmnQuery::Loaded() ? CmnQuery::Instance().Tag() : QString();
    if (!conditions.isEmpty()) {
        const QDate first = CmnQuery::Instance().StDay()->date();
        const QDate last = CmnQuery::Instance().EndDay()->date();
        FlexGrid* grid = OpenResultGrid(partners::SignedBillCaption(first, last), partners::SignedBillCaptions(), 2);
        const QPointer<FlexGrid> target(grid);
        // Declared outside the loop so that a stop during one journal skips the rest and still
        // reaches ShowQueryResult.
        int aborted = 0;
        for (const QString& journal : partners::SignedBillJournals(first, last)) {
            // A stop, a closed result window or a full list ends the span.
            if (aborted != 0 || !target || target->Rows() > kResultRowLimit || !CmnQuery::Loaded() ||
                CmnGrd::Instance().Timer1Tag() == kCmdAbort)
                break;
            CmnQuery::Instance().CmnSearch(journal, partners::SignedBillItem(), conditions, 0, aborted);
            if (!self)
                return;
        }
        ShowQueryResult(this, aborted);
    }
    if (!self)
        return;
    SetBusy(false);
    m_qdCmd->setEnabled(true);
}

// Enter is consumed after it has been handled. The focus event is passed on, so the box still gets
// its normal treatment after the text is selected.
bool khxxmain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_khh) {
        if (event->type() == QEvent::FocusIn) {
            SelectAllText(m_khh);
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                int code = kEnter;
                Khh_KeyPress(code);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void khxxmain::closeEvent(QCloseEvent* event)
{
    if (Busy()) {
        event->ignore();
        return;
    }
    // The flag is set before the write, so another close arriving meanwhile does not write a
    // second time.
    if (!m_written) {
        // Written once, at unload; nothing is reported.
        m_written = true;
        Update_RecentRec(m_recentlist, partners::kCustomerRecentKey);
    }
    if (QWidget* menu = parentWidget())
        menu->show();
    QWidget::closeEvent(event);
}

}  // namespace hostra
