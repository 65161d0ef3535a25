#include "client/folios/ui/JztfFrm.h"

#include "client/common/rules/ReadChecked.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridSort.h"
#include "client/common/ui/ListHelpers.h"
#include "client/common/ui/LoadParaList.h"
#include "client/common/ui/ProtocolTreeStore.h"
#include "client/core/ClientLink.h"
#include "client/core/ClockService.h"
#include "client/core/LoginSession.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/core/ProtocolApi.h"
#include "client/folios/rules/CheckoutConfirm.h"
#include "client/folios/rules/CheckoutReading.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/folios/rules/RoomFeeLine.h"
#include "client/folios/ui/JzhxxFrm.h"
#include "client/folios/ui/Jzhfrm.h"
#include "client/folios/ui/QrtfFrm.h"
#include "client/frontdesk/rules/FolioNumber.h"
#include "client/frontdesk/rules/PriceTable.h"
#include "client/frontdesk/ui/ChargesWindowLauncher.h"
#include "client/frontdesk/ui/Fjxxfrm.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "client/widgets/TypeOverValue.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace hostra {

namespace {

using namespace folios;

constexpr int kTimerMs = 500;

// The tick drawn in the 结账 cell of a ticked row. The column is fixed, so the
// same picture stands for its disabled look too (fixed cells are not enabled).
QIcon TickPicture()
{
    static const QIcon tick = [] {
        QPixmap picture(16, 16);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor(0, 128, 0), 2.5);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
        painter.end();
        QIcon icon;
        icon.addPixmap(picture, QIcon::Normal);
        icon.addPixmap(picture, QIcon::Disabled);
        return icon;
    }();
    return tick;
}

const QString kAfterUseCategory = QStringLiteral("使用后房态");
const QString kPricesUnread = QStringLiteral("房价表读取失败，钟点房房费没有计算，请重试！");
const QString kNoticeTitle = QStringLiteral("注意");

QString CategoryDatabase()
{
    return ParaTexts().Text(QStringLiteral("XtsjLj")) + ParaTexts().Text(QStringLiteral("Flmcxx"));
}

tavo::TreeStore& ProgramTreeStore()
{
    static ProtocolTreeStore programStore(Serv());
    tavo::TreeStore* store = JzhxxFrm::FolioTreeStore();
    return store ? *store : programStore;
}

QLineEdit* Field(const char* name, QWidget* parent, bool readOnly)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(readOnly);
    return edit;
}

}  // namespace

JztfFrm::JztfFrm(QWidget* owner) : JztfFrm(Protocol(), CurrentLogin(), ProgramTreeStore(), owner) {}

JztfFrm::JztfFrm(ProtocolApi& api, LoginState& login, tavo::TreeStore& store, QWidget* owner)
    : QWidget(owner, Qt::Window), m_api(api), m_login(login), m_store(store), m_account(api)
{
    setObjectName(QStringLiteral("JztfFrm"));
    setWindowTitle(kCaption);

    m_jzh = new QComboBox(this);
    m_jzh->setObjectName(QStringLiteral("Jzh"));
    SetUpFolioBox(*m_jzh);
    m_jzh->setToolTip(QStringLiteral("输入结账号，也可以输入多个条件查找，各个条件用逗号隔开，回车开始查询。"));
    // Keys reach the box (the focus widget), which hands them to its line
    // edit past that edit's filters.
    m_jzh->installEventFilter(this);

    m_jzdxqd = new FlexGrid(this);
    m_jzdxqd->setObjectName(QStringLiteral("Jzdxqd"));
    m_jzdxqd->setToolTip(QStringLiteral("可以直接修改各行的结账房费,确定即时最终商定的房费额."));
    m_jzdxqd->installEventFilter(this);

    m_krxm = Field("Krxm", this, true);
    m_yxnum = Field("Yxnum", this, true);
    m_jzff = Field("Jzff", this, true);
    m_zhxfe = Field("Zhxfe", this, true);
    m_zssje = Field("Zssje", this, true);
    m_zysje = Field("Zysje", this, true);
    m_jsr = Field("Jsr", this, true);
    m_jbdw = Field("Jbdw", this, true);

    auto* bands = new QGroupBox(this);
    auto* bandLine = new QHBoxLayout(bands);
    const char16_t* const captions[] = {u"当日无房费时段", u"当日半价时段", u"当日全价时段"};
    const char16_t* const tips[] = {
        u"正常入住的客人,夜间结算过,再没有房费,例如中午12时以前结账",
        u"正常入住的客人,夜间结算过,应收取半天房费,例如中午12时以后结账.如果要减免,可以在清单中直接修改",
        u"正常入住的客人,夜间结算过,此时应收取全天房费,例如下午18时以后结账.如果要减免,可以在清单中直接修改"};
    for (int i = 0; i < 3; ++i) {
        auto* option = new QRadioButton(QString::fromUtf16(captions[i]), bands);
        option->setObjectName(QStringLiteral("Sd%1").arg(i));
        option->setToolTip(QString::fromUtf16(tips[i]));
        bandLine->addWidget(option);
        m_sd.append(option);
    }
    m_sd.first()->setChecked(true);

    m_yhft = new QComboBox(this);
    m_yhft->setObjectName(QStringLiteral("Yhft"));
    m_yhft->setToolTip(QStringLiteral("退房后客房所处的房间状态，通常是待扫或空闲，默认是第一种。"));

    m_pic = new QLabel(this);
    m_pic->setObjectName(QStringLiteral("Pic"));
    m_pic->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16, 16));
    m_pic->hide();

    const auto button = [this](const char* name, QStyle::StandardPixmap icon, const QString& tip) {
        auto* b = new ImageButton(style()->standardIcon(icon), tip, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    m_djCmd = button("DjCmd", QStyle::SP_BrowserReload,
                     QStringLiteral("计算或确认房间,床位的当前结账费用,便于进一步处理"));
    m_qrCmd = button("QrCmd", QStyle::SP_DialogOkButton,
                     QStringLiteral("确认完成结账或结转,如果对所有房间结算,则结账,否则仅仅结转房费."));
    m_fyCmd = button("FyCmd", QStyle::SP_FileDialogDetailedView, QStringLiteral("察看详细费用清单"));
    m_jgbCmd = button("JgbCmd", QStyle::SP_FileDialogListView, QStringLiteral("当前房价表"));

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));

    auto* fields = new QGridLayout;
    const auto labelled = [this, fields](int row, int col, const QString& caption, QWidget* box) {
        fields->addWidget(new QLabel(caption, this), row, col * 2);
        fields->addWidget(box, row, col * 2 + 1);
    };
    labelled(0, 0, QStringLiteral("结账号"), m_jzh);
    labelled(0, 1, QStringLiteral("客人姓名"), m_krxm);
    labelled(0, 2, QStringLiteral("间人"), m_yxnum);
    labelled(1, 0, QStringLiteral("结账房费"), m_jzff);
    labelled(1, 1, QStringLiteral("总消费额"), m_zhxfe);
    labelled(1, 2, QStringLiteral("已收金额"), m_zssje);
    labelled(2, 0, QStringLiteral("总应收额"), m_zysje);
    labelled(2, 1, QStringLiteral("退房后房态"), m_yhft);
    labelled(3, 0, QStringLiteral("经手人"), m_jsr);
    labelled(3, 1, QStringLiteral("经办单位"), m_jbdw);
    auto* buttons = new QHBoxLayout;
    for (QWidget* b : {static_cast<QWidget*>(m_djCmd), static_cast<QWidget*>(m_qrCmd),
                       static_cast<QWidget*>(m_fyCmd), static_cast<QWidget*>(m_jgbCmd)})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(bands);
    layout->addLayout(buttons);
    layout->addWidget(m_jzdxqd, 1);
    resize(900, 560);

    connect(m_jzh, &QComboBox::editTextChanged, this, [this] { Jzh_Change(); });
    connect(m_jzh, &QComboBox::activated, this, [this] { Jzh_Change(); });
    connect(m_djCmd, &QAbstractButton::clicked, this, &JztfFrm::DjCmd_Click);
    connect(m_fyCmd, &QAbstractButton::clicked, this, &JztfFrm::FyCmd_Click);
    connect(m_jgbCmd, &QAbstractButton::clicked, this, &JztfFrm::JgbCmd_Click);
    connect(m_qrCmd, &QAbstractButton::clicked, this, &JztfFrm::QrCmd_Click);
    connect(m_timer1, &QTimer::timeout, this, &JztfFrm::Timer1_Timer);
    connect(m_jzdxqd, &FlexGrid::EnterCell, this, &JztfFrm::KeepFeeColumn);
    connect(m_jzdxqd, &FlexGrid::RowColChange, this, &JztfFrm::KeepFeeColumn);
    connect(m_jzdxqd, &FlexGrid::LeaveCell, this, &JztfFrm::LeaveFeeCell);
    connect(m_jzdxqd, &FlexGrid::KeyPress, this, &JztfFrm::Jzdxqd_KeyPress);
    connect(m_jzdxqd, &FlexGrid::DblClick, this, &JztfFrm::Jzdxqd_DblClick);
    connect(m_jzdxqd, &FlexGrid::Click, this, &JztfFrm::Jzdxqd_Click);
    Form_Load();
}

bool JztfFrm::TellClosingsListed(const QList<CheckoutConfirm::ClosingListed>& listed)
{
    const QPointer<JztfFrm> self(this);
    QList<KeptFound> found;
    bool unsettled = false;
    for (const CheckoutConfirm::ClosingListed& one : listed) {
        found += one.found;
        unsettled = unsettled || one.unsettled;
    }
    TellKeptFound(found, this);
    if (!self)
        return false;
    if (unsettled)
        tavo::ui::Messages().showMessage(SaveUnconfirmedText(), kSaveUnconfirmedTitle, tavo::ui::MsgButtons::Ok,
                                         tavo::ui::MsgIcon::Warning, this);
    return self;
}

JztfFrm::~JztfFrm()
{
    // Deleting the children takes the focus off the folio field, whose
    // signals would otherwise load a folio into a window half gone.
    disconnect(m_jzh, nullptr, this, nullptr);
}

void JztfFrm::Form_Load()
{
    m_jzdxqd->SetRows(2);
    m_jzdxqd->SetCols(kCheckoutColCount);
    m_jzdxqd->SetFixedRows(1);
    m_jzdxqd->SetFixedCols(1);
    m_jzdxqd->Matrix().SetRowTexts(0, CheckoutCaptions());
    m_jzdxqd->SetColAlignment(kTickCol, 4);
    m_jzdxqd->SetColAlignment(kRoomCol, 4);
    FitColumns();

    const QPointer<JztfFrm> self(this);
    SetBusy(true);
    // A closing this workstation sent and never saw confirmed (the window
    // closed, the program stopped) is listed first once found gone through,
    // and told, before the clerk can act.
    QList<CheckoutConfirm::ClosingListed> closings;
    for (const QString& folio : CheckoutConfirm::FoliosClosingKept()) {
        closings.append(CheckoutConfirm(m_api, m_login).ListClosing(folio));
        if (!self)
            return;
    }
    if (!TellClosingsListed(closings))
        return;
    const bool foliosRead = LoadJzhList();
    if (!self)
        return;
    m_timer1->start(kTimerMs);
    SetOperator();
    m_afterUseRead = load_ParaList(m_api, m_yhft, CategoryDatabase(), kAfterUseCategory);
    if (!self)
        return;
    if (m_yhft->count() > 0)
        m_yhft->setCurrentIndex(0);
    SetBusy(false);
    SetComboDropHeight(this, m_jzh);
    Timer1_Timer();
    // No list is not no folios in the house: the operator may still type one.
    if (!foliosRead)
        tavo::ui::Messages().showMessage(kFolioListUnread, kReadFailedTitle, tavo::ui::MsgButtons::Ok,
                                         tavo::ui::MsgIcon::None, this);
}

bool JztfFrm::AfterUseStatusesRead()
{
    return ReadParaListAgain(m_api, m_yhft, CategoryDatabase(), kAfterUseCategory, m_afterUseRead, kAfterUseUnread,
                             this, [this](bool on) { SetBusy(on); });
}

void JztfFrm::SetBusy(bool busy)
{
    m_busy = busy;
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void JztfFrm::SetOperator()
{
    // Whoever is logged in now handles the check-out, also after a new
    // login on this workstation.
    m_jsr->setText(CurrentSession().userName);
    m_jbdw->setText(CurrentSession().dept);
}

bool JztfFrm::LoadJzhList()
{
    const QString kept = m_jzh->currentText();
    // A read that got no answer is told, not taken for a register without
    // folios.
    bool answered = false;
    const QStringList open = folios::FolioRegister(m_api).LoadJzhQd(&answered);
    // Refilling changes the text on the way: no folio is loaded by it.
    const bool blocked = m_jzh->blockSignals(true);
    m_jzh->clear();
    m_jzh->addItems(open);
    m_jzh->setEditText(kept);
    m_jzh->blockSignals(blocked);
    return answered;
}

FeeBand JztfFrm::Band() const
{
    for (int i = 0; i < m_sd.size(); ++i)
        if (m_sd.at(i)->isChecked())
            return FeeBand(i);
    return FeeBand::None;
}

void JztfFrm::SetBand(FeeBand band) { m_sd.value(int(band), m_sd.first())->setChecked(true); }

QList<QStringList> JztfFrm::GridRows() const
{
    QList<QStringList> rows;
    for (int r = 1; r < m_jzdxqd->Rows(); ++r)
        rows.append(m_jzdxqd->Matrix().RowTexts(r));
    return rows;
}

void JztfFrm::Jzh_Change()
{
    const QString text = m_jzh->currentText();
    if (!FolioNumber::valid(text))
        return;
    // Loaded or told, the number is typed over by the next one.
    const TypeOverAfter typeOver(*m_jzh);
    LoadCheckoutFolio(text);
}

void JztfFrm::LoadCheckoutFolio(const QString& folio)
{
    if (!FolioNumber::valid(folio))
        return;
    if (m_busy) {
        // Loaded when the running load ends; the newest request wins.
        m_pendingFolio = folio;
        return;
    }
    const QPointer<JztfFrm> self(this);
    SetBusy(true);
    QString next = folio;
    while (!next.isEmpty()) {
        m_pendingFolio.clear();
        m_jzdxqd->SetRows(2);
        for (int c = 1; c < kCheckoutColCount; ++c)
            m_jzdxqd->SetTextMatrix(1, c, QString());
        const CheckoutListing listing = LoadCheckoutListing(m_api, m_login, next);
        if (!self)
            return;
        if (!m_pendingFolio.isEmpty()) {
            next = m_pendingFolio;
            continue;
        }
        m_folio = next;
        m_listingComplete = listing.complete();
        if (listing.source == ListingSource::Failed) {
            // Unread is not unregistered: the grid stays empty and the
            // listing incomplete, so nothing is settled on it.
            tavo::ui::Messages().showMessage(FolioUnreadMessage(next), kReadFailedTitle, tavo::ui::MsgButtons::Ok,
                                             tavo::ui::MsgIcon::None, this);
            if (!self)
                return;
            next = m_pendingFolio;
            continue;
        }
        if (listing.source != ListingSource::Register) {
            // Out of the register: a settlement that closed it and never
            // listed it (its desk stopped) has it listed now.
            const CheckoutConfirm::ClosingListed closing = CheckoutConfirm(m_api, m_login).ListClosing(next);
            if (!self || !TellClosingsListed({closing}))
                return;
            if (isVisible())
                tavo::ui::Messages().showMessage(kFolioNotFoundPrefix + next, kNoticeTitle, tavo::ui::MsgButtons::Ok,
                                                 tavo::ui::MsgIcon::None, this);
            if (!self)
                return;
            next = m_pendingFolio;
            continue;
        }
        for (const QString& room : listing.failedRooms) {
            tavo::ui::Messages().showMessage(RoomReadFailedMessage(room), kNoticeTitle, tavo::ui::MsgButtons::Ok,
                                             tavo::ui::MsgIcon::None, this);
            if (!self)
                return;
        }
        ShowRows(TickedForCheckout(listing.rows, Clock().now()));
        // The amounts owed come from the folio's own account, read now, never
        // from another window's fields.
        FolioAccount account(m_api);
        account.load(next);
        if (!self)
            return;
        if (!m_pendingFolio.isEmpty()) {
            next = m_pendingFolio;
            continue;
        }
        m_account = account;
        m_accountLoaded = true;
        FitColumns();
        Timer1_Timer();
        next = m_pendingFolio;
    }
    SetBusy(false);
    ComputeTimeBand();
}

void JztfFrm::ShowRows(const QList<QStringList>& rows)
{
    m_jzdxqd->SetRows(int(rows.size()) + 1);
    for (int r = 0; r < rows.size(); ++r) {
        m_jzdxqd->Matrix().SetRowTexts(r + 1, rows.at(r));
        if (IsReleased(rows.at(r)))
            m_jzdxqd->SetCellPicture(r + 1, kTickCol, QIcon());
        else
            SetTick(r + 1, IsTicked(rows.at(r)));
    }
}

bool JztfFrm::RowReleased(int row) const
{
    return row >= 1 && row < m_jzdxqd->Rows() && m_jzdxqd->TextMatrix(row, kTickCol) == kReleasedMark;
}

void JztfFrm::SetTick(int row, bool ticked)
{
    // A released row is done: it stays in the settlement, shown so.
    if (row < 1 || row >= m_jzdxqd->Rows() || RowReleased(row))
        return;
    m_jzdxqd->SetTextMatrix(row, kTickCol, ticked ? kTicked : QString());
    m_jzdxqd->SetCellPicture(row, kTickCol, ticked ? TickPicture() : QIcon());
}

void JztfFrm::FitColumns()
{
    AutoFitGrid(*m_jzdxqd);
    // The guest's slot is for the settlement, not for the operator.
    m_jzdxqd->SetColWidth(kSlotCol, 0);
}

void JztfFrm::ComputeTimeBand()
{
    std::optional<BandRow> last;
    const QList<QStringList> rows = GridRows();
    for (int r = int(rows.size()) - 1; r >= 0; --r) {
        if (IsTicked(rows.at(r)) && !IsReleased(rows.at(r))) {
            last = BandRow{rows.at(r).value(kSettledDateCol), rows.at(r).value(kArrivalTimeCol)};
            break;
        }
    }
    const TimeBand band = folios::ComputeTimeBand(TimeBandParams::FromParameters(), Clock().now(), last);
    SetBand(band.band);
    if (band.remind)
        tavo::ui::Messages().showMessage(kManualFeeReminder, kManualFeeReminderTitle, tavo::ui::MsgButtons::Ok,
                                         tavo::ui::MsgIcon::None, this);
}

void JztfFrm::DjCmd_Click()
{
    // One computation per click, whatever reaches the button meanwhile.
    if (m_busy)
        return;
    QList<int> ticked;
    bool hourly = false;
    for (int r = 1; r < m_jzdxqd->Rows(); ++r) {
        // A released row's fee was decided at its departure.
        if (m_jzdxqd->TextMatrix(r, kTickCol).isEmpty() || RowReleased(r))
            continue;
        ticked.append(r);
        hourly = hourly || m_jzdxqd->TextMatrix(r, kStatusCol) == kHourlyRoomStatus;
    }
    if (ticked.isEmpty())
        return;
    const QPointer<JztfFrm> self(this);
    SetBusy(true);
    const FeeBand band = Band();
    // The prices as they stand now. An hourly fee is never computed from a
    // price table that could not be read: the click computes nothing then.
    PriceTable prices;
    if (hourly) {
        prices = PriceTable::Read(m_api);
        if (!self)
            return;
        if (!prices.read()) {
            SetBusy(false);
            tavo::ui::Messages().showMessage(kPricesUnread, kReadFailedTitle, tavo::ui::MsgButtons::Ok,
                                             tavo::ui::MsgIcon::None, this);
            return;
        }
    }
    const QDateTime now = Clock().now();
    for (const int r : ticked) {
        const RowFeeInput input{m_jzdxqd->TextMatrix(r, kStatusCol), m_jzdxqd->TextMatrix(r, kRoomTypeCol),
                                m_jzdxqd->TextMatrix(r, kPriceCol), m_jzdxqd->TextMatrix(r, kArrivalDateCol),
                                m_jzdxqd->TextMatrix(r, kArrivalTimeCol)};
        if (const std::optional<QString> fee = CheckoutFee(input, band, prices, now))
            m_jzdxqd->SetTextMatrix(r, kFeeCol, *fee);
    }
    FitColumns();
    SetBusy(false);
    Timer1_Timer();
}

void JztfFrm::FyCmd_Click()
{
    if (m_busy)
        return;
    ChargesLauncher().OpenCharges(m_jzh->currentText(), this);
}

void JztfFrm::JgbCmd_Click()
{
    if (m_busy)
        return;
    Fjxxfrm::Instance(&m_api);
    Fjxxfrm::ShowFor(this);
}

PostingResult JztfFrm::SaveRoomFeeLine(int row)
{
    if (row < 1 || row >= m_jzdxqd->Rows() || m_folio.isEmpty())
        return PostingResult{};
    SetOperator();
    // A fee whose write could not be settled is settled by the next call
    // (the folio's keeper holds it).
    ChargeLedger ledger(m_api, m_login, Clock(), ProgramJournalBacklog());
    return folios::SaveRoomFeeLine(ledger, m_folio, m_jzdxqd->Matrix().RowTexts(row), m_jbdw->text(),
                                   m_jsr->text());
}

void JztfFrm::QrCmd_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    // One settlement per click, whatever reaches the button meanwhile.
    if (m_busy)
        return;
    const QPointer<JztfFrm> self(this);
    // The status the settled rooms take is never guessed from a list that
    // could not be read.
    if (!AfterUseStatusesRead() || !self)
        return;
    const QString folio = m_folio;
    const QList<QStringList> rows = GridRows();
    CheckoutProgress& progress = m_progress[folio];
    const CheckoutCheck check = CheckCheckoutRows(rows, m_listingComplete);
    switch (check.outcome) {
    case CheckoutCheck::Outcome::FeeMissing:
        m_jzdxqd->SetRow(check.row);
        tavo::ui::Messages().showMessage(kFeeMissingMessage, kCheckTitle, tavo::ui::MsgButtons::Ok,
                                         tavo::ui::MsgIcon::None, this);
        return;
    case CheckoutCheck::Outcome::NothingTicked:
        tavo::ui::Messages().showMessage(kNothingTickedMessage, kCheckTitle, tavo::ui::MsgButtons::Ok,
                                         tavo::ui::MsgIcon::None, this);
        return;
    case CheckoutCheck::Outcome::ListingIncomplete:
        tavo::ui::Messages().showMessage(kListingIncompleteMessage, kCheckTitle, tavo::ui::MsgButtons::Ok,
                                         tavo::ui::MsgIcon::None, this);
        return;
    case CheckoutCheck::Outcome::Ready:
        break;
    }
    SetBusy(true);
    // The settlement is handled by the operator logged in now.
    SetOperator();
    CheckoutInput input;
    input.folio = folio;
    input.rows = rows;
    input.listingComplete = m_listingComplete;
    input.guest = m_krxm->text();
    input.afterUseStatus = m_yhft->currentText();
    // The log names the amounts as they stood before the settlement.
    input.charges = m_zhxfe->text();
    input.received = m_zssje->text();
    input.roomFees = m_jzff->text();
    if (progress.payment && m_accountLoaded && m_account.folio() == folio) {
        // The entries the due was computed from: one posted meanwhile is
        // found after closing.
        input.accountKnown = true;
        input.accountEntries = AccountEntryIds(m_account);
    }
    CheckoutConfirmHooks hooks;
    hooks.alive = [self] { return !self.isNull(); };
    hooks.confirmPartial = [this] {
        return tavo::ui::Messages().showMessage(kPartialQuestion, kPartialTitle, tavo::ui::MsgButtons::YesNo,
                                                tavo::ui::MsgIcon::None, this) == tavo::ui::MsgAnswer::Yes;
    };
    hooks.accountRead = [this](const FolioAccount& account) {
        m_account = account;
        m_accountLoaded = true;
        Timer1_Timer();
    };
    hooks.feeOf = [this](const QStringList& row) { return RowFee(row); };
    hooks.relisted = [this](const QList<QStringList>& relisted) {
        ShowRows(relisted);
        FitColumns();
        Timer1_Timer();
    };
    hooks.takePayment = [this, &folio](const tavo::Money& due) {
        // A new dialog for every settlement: nothing of a cancelled one
        // reaches the next.
        QrtfFrm dialog(m_api, this);
        dialog.Prepare(folio + QStringLiteral(" 结账退房"), due.toString());
        return dialog.TakePayment();
    };
    const CheckoutConfirmResult confirmed =
        CheckoutConfirm(m_api, m_login).Run(input, progress, check.partial, m_jbdw->text(), m_jsr->text(), hooks);
    if (!self)
        return;
    const CheckoutOutcome& outcome = confirmed.outcome;
    if (confirmed.claimLost) {
        // Another desk has the folio: shown as it stands, nothing kept.
        m_progress.remove(folio);
        ShowFolioAsItStands(folio);
        if (!self)
            return;
        SetBusy(false);
        Timer1_Timer();
        return;
    }
    if (confirmed.relisted && !confirmed.settled) {
        // The rows listed anew wait for the clerk's confirm.
        SetBusy(false);
        Timer1_Timer();
        return;
    }
    // A folio closed before the settlement could close it is out of the
    // register all the same.
    const bool closed = (outcome.full && !outcome.reopened) || outcome.closedBefore;
    // The rows whose guests left or moved meanwhile leave the grid (told).
    const auto leaves = [&](int r) {
        return outcome.finished ? !m_jzdxqd->TextMatrix(r, kTickCol).isEmpty()
                                : confirmed.dropped.contains(RowId(m_jzdxqd->Matrix().RowTexts(r)));
    };
    if (!outcome.finished && confirmed.dropped.isEmpty()) {
        SetBusy(false);
        return;
    }
    if (outcome.finished)
        m_progress.remove(folio);
    // The settled rows leave the grid, which keeps one data row.
    for (int r = m_jzdxqd->Rows() - 1; r >= 1; --r) {
        if (!leaves(r))
            continue;
        if (m_jzdxqd->Rows() > 2) {
            m_jzdxqd->Matrix().DeleteRowKeeping(r, -1);
        } else {
            for (int c = 0; c < m_jzdxqd->Cols(); ++c)
                m_jzdxqd->SetTextMatrix(r, c, QString());
            m_jzdxqd->SetCellPicture(r, kTickCol, QIcon());
        }
    }
    if (!outcome.finished) {
        FitColumns();
        SetBusy(false);
        Timer1_Timer();
        return;
    }
    if (closed) {
        const int index = m_jzh->findText(folio);
        if (index >= 0) {
            const bool blocked = m_jzh->blockSignals(true);
            m_jzh->removeItem(index);
            m_jzh->setEditText(QString());
            m_jzh->blockSignals(blocked);
        }
    }
    // The account as it stands now, with what the settlement (or the desk
    // it took over from) posted: a settled folio owes nothing.
    FolioAccount account(m_api);
    account.load(folio);
    if (!self)
        return;
    m_account = account;
    m_accountLoaded = true;
    SetBusy(false);
    Timer1_Timer();
}

void JztfFrm::ShowFolioAsItStands(const QString& folio)
{
    const QPointer<JztfFrm> self(this);
    const CheckoutListing listing = LoadCheckoutListing(m_api, m_login, folio);
    if (!self)
        return;
    m_listingComplete = listing.complete();
    if (listing.source == ListingSource::Register) {
        ShowRows(TickedForCheckout(listing.rows, Clock().now()));
    } else {
        ShowRows(QList<QStringList>{QStringList(kCheckoutColCount)});
        if (listing.source == ListingSource::Missing) {
            const int index = m_jzh->findText(folio);
            if (index >= 0) {
                const bool blocked = m_jzh->blockSignals(true);
                m_jzh->removeItem(index);
                m_jzh->setEditText(QString());
                m_jzh->blockSignals(blocked);
            }
        }
    }
    FolioAccount account(m_api);
    account.load(folio);
    if (!self)
        return;
    m_account = account;
    m_accountLoaded = true;
    FitColumns();
}

std::optional<QString> JztfFrm::RowFee(const QStringList& row)
{
    // An hourly fee is never computed from a price table that could not be
    // read.
    PriceTable prices;
    if (row.value(kStatusCol) == kHourlyRoomStatus) {
        prices = PriceTable::Read(m_api);
        if (!prices.read())
            return std::nullopt;
    }
    const RowFeeInput input{row.value(kStatusCol), row.value(kRoomTypeCol), row.value(kPriceCol),
                            row.value(kArrivalDateCol), row.value(kArrivalTimeCol)};
    return CheckoutFee(input, Band(), prices, Clock().now());
}

void JztfFrm::Timer1_Timer()
{
    const CheckoutTotals totals = SumTickedRows(GridRows());
    m_krxm->setText(totals.guest);
    m_yxnum->setText(QString::number(totals.ticked));
    if (totals.roomFees)
        m_jzff->setText(totals.roomFees->toString());
    if (!m_accountLoaded)
        return;
    const bool complete = m_account.complete() && m_listingComplete;
    const QString warningStyle = QStringLiteral("color: red;");
    if (!m_account.complete()) {
        m_zhxfe->setText(kIncompleteChargesMessage);
        m_zssje->setText(kIncompleteChargesMessage);
    } else {
        m_zhxfe->setText(m_account.charges().toString());
        m_zssje->setText(m_account.received().toString());
    }
    if (!complete) {
        m_zysje->setText(kIncompleteDue);
        m_zysje->setStyleSheet(warningStyle);
        return;
    }
    m_zysje->setStyleSheet(QString());
    if (!totals.roomFees)
        return;
    // A settlement's own credits (a discount, a group's signature) pay the
    // folio as money received does: a settled folio owes nothing.
    const std::optional<tavo::Money> owed = OwedAsItStands(m_account);
    const std::optional<tavo::Money> due = owed ? totals.roomFees->plus(*owed) : std::nullopt;
    if (due)
        m_zysje->setText(due->toString());
}

void JztfFrm::KeepFeeColumn()
{
    if (m_jzdxqd->Col() != kFeeCol)
        m_jzdxqd->SetCol(kFeeCol);
}

void JztfFrm::LeaveFeeCell()
{
    const int row = m_jzdxqd->Row();
    if (m_jzdxqd->Col() != kFeeCol || row < 1)
        return;
    const QString text = m_jzdxqd->TextMatrix(row, kFeeCol);
    const QString formatted = FormatFeeCell(text);
    if (formatted != text)
        m_jzdxqd->SetTextMatrix(row, kFeeCol, formatted);
    FitColumns();
}

void JztfFrm::Jzdxqd_KeyPress(int code)
{
    if (m_busy || m_jzdxqd->Col() != kFeeCol)
        return;
    int row = m_jzdxqd->Row();
    // A released row takes no fee.
    if (row < 1 || RowReleased(row))
        return;
    const QString text = m_jzdxqd->TextMatrix(row, kFeeCol);
    const FeeKeyResult result = FeeCellKey(text, code);
    if (!result.accepted)
        return;
    if (result.text != text)
        m_jzdxqd->SetTextMatrix(row, kFeeCol, result.text);
    if (code == 13) {
        LeaveFeeCell();
        row = row + 1 < m_jzdxqd->Rows() ? row + 1 : 1;
        m_jzdxqd->SetRow(row);
    }
    // On an unticked row the edit goes to the first row of its unticked run.
    row = m_jzdxqd->Row();
    if (m_jzdxqd->TextMatrix(row, kTickCol).isEmpty()) {
        while (row > 1 && m_jzdxqd->TextMatrix(row - 1, kTickCol).isEmpty())
            --row;
        if (row != m_jzdxqd->Row())
            m_jzdxqd->SetRow(row);
    }
    FitColumns();
}

void JztfFrm::Jzdxqd_DblClick()
{
    const int row = m_jzdxqd->Row();
    if (m_busy || row < 1)
        return;
    SetTick(row, m_jzdxqd->TextMatrix(row, kTickCol).isEmpty());
    Timer1_Timer();
}

void JztfFrm::Jzdxqd_Click()
{
    if (m_jzdxqd->MouseRow() == 0) {
        SortGridByHeader(*m_jzdxqd);
        return;
    }
    if (m_jzdxqd->MouseRow() >= 1)
        m_jzdxqd->SetRow(m_jzdxqd->MouseRow());
}

void JztfFrm::Jzh_KeyPress(int key)
{
    if (key == Qt::Key_Escape) {
        m_jzh->setEditText(QString());
        return;
    }
    const QString text = m_jzh->currentText();
    if (text.isEmpty()) {
        const QPointer<JztfFrm> self(this);
        Jzhfrm picker(m_store, this);
        const QString chosen = picker.PickFolio();
        if (self)
            m_jzh->setEditText(chosen);
        return;
    }
    SearchFolios(text);
}

void JztfFrm::SearchFolios(const QString& text)
{
    const QPointer<JztfFrm> self(this);
    bool answered = false;
    const QStringList hits = SearchFolioRegister(m_api, text, [&self] { return self.isNull(); }, &answered);
    if (!self)
        return;
    // A search that got no answer found nothing out: the typed text stays
    // for another Enter.
    if (!answered) {
        tavo::ui::Messages().showMessage(kFolioSearchFailed, kReadFailedTitle, tavo::ui::MsgButtons::Ok,
                                         tavo::ui::MsgIcon::None, this);
        return;
    }
    ShowFolioHits(*m_jzh, hits, QString());
}

bool JztfFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_jzh && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            Jzh_KeyPress(key);
            return true;
        }
    }
    if (watched == m_jzdxqd) {
        if (event->type() == QEvent::FocusIn)
            KeepFeeColumn();
        else if (event->type() == QEvent::FocusOut)
            LeaveFeeCell();
    }
    return QWidget::eventFilter(watched, event);
}

void JztfFrm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    SetOperator();
}

void JztfFrm::closeEvent(QCloseEvent* event)
{
    // A close during a load, a computation or a check-out is held until it
    // ends (WindowBusy).
    m_timer1->stop();
    Fjxxfrm::RequestUnload();
    QWidget::closeEvent(event);
}

}  // namespace hostra
