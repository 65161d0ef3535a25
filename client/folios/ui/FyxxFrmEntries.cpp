// The fee window's entry panels: posting, deleting and printing deposits,
// credit and charges, the amount fields and the room-service details.
#include "client/folios/ui/FyxxFrm.h"

#include "client/common/rules/FolioClaims.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/SaveUnconfirmed.h"
#include "client/core/ClockService.h"
#include "client/core/LoginSession.h"
#include "client/core/LoginState.h"
#include "client/folios/rules/ChargeEntries.h"
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/ChargeLedger.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/KeptRecords.h"
#include "client/folios/rules/PostingChecks.h"
#include "client/frontdesk/rules/DeskClaims.h"
#include "client/folios/ui/DepositReceipt.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/TypeOverValue.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>

namespace hostra {

using folios::ChargeKind;
using tavo::Money;

namespace {

const QString kChanceTitle = QStringLiteral("偶然错误");
const QString kSaveFailed = QStringLiteral("没有保存成功,稍候再试!");
const QString kDeleteFailed = QStringLiteral("删除操作失败");
const QString kDeleteFailedTitle = QStringLiteral("无法删除");
const QString kNotYours = QStringLiteral("只能删除本人输入的记录，并且必须从最后一行开始删除！");
const QString kNotYoursTitle = QStringLiteral("禁止");
const QString kErrorTitle = QStringLiteral("错误");
const QString kNumberCaption = QStringLiteral("序号");
const QString kDetailsTag = QStringLiteral("服务明细");
const QString kDetailPrefix = QStringLiteral("2-");
const QString kDetailsUnread = QStringLiteral("客房服务明细读取失败，请重试！");
// The details a category lists at most.
constexpr int kDetailLimit = 100;

using Cells = QHash<QString, QString>;
// Panel fields and the grid captions they are refilled from, in order.
using FieldCaptions = std::initializer_list<std::pair<const char16_t*, const char16_t*>>;

// A log remark of typed texts: made safe for the record it goes into.
QString Joined(const QStringList& texts) { return tavo::SanitizeFieldText(texts.join(QLatin1Char(','))); }

}  // namespace

// One posting: the entry and what follows it in the window.
struct FyxxFrm::Posting {
    ChargeKind kind;
    QString folio;
    QString record;
    QString logContent;
    QString logRemark;
    QStringList cleared;
    // Deposits: logged after the row, and after a failed save too.
    bool depositOrder = false;
};

// One deletion: the kind, the panel's fields refilled from the deleted
// row's cells, and the log record's remark read from the panel afterwards
// (its content is the kind's, DeletionLog).
struct FyxxFrm::Removal {
    ChargeKind kind;
    std::function<void(const Cells&)> putBack;
    QStringList remarkFields;
};

// ---- shared steps ----

void FyxxFrm::ConnectPanels()
{
    const QList<QPair<const char*, void (FyxxFrm::*)()>> buttons{
        {"YjAdd", &FyxxFrm::YjAdd_Click},       {"YjDel", &FyxxFrm::YjDel_Click},
        {"YjPrint", &FyxxFrm::YjPrint_Click},   {"YjQdPrint", &FyxxFrm::YjQdPrint_Click},
        {"FfAdd", &FyxxFrm::FfAdd_Click},       {"FfDel", &FyxxFrm::FfDel_Click},
        {"FfPrint", &FyxxFrm::FfPrint_Click},   {"XfAdd", &FyxxFrm::XfAdd_Click},
        {"XfDel", &FyxxFrm::XfDel_Click},       {"XfPrint", &FyxxFrm::XfPrint_Click},
        {"WlAdd", &FyxxFrm::WlAdd_Click},       {"WlDel", &FyxxFrm::WlDel_Click},
        {"WlPrint", &FyxxFrm::WlPrint_Click},   {"DhfAdd", &FyxxFrm::DhfAdd_Click},
        {"DhfDel", &FyxxFrm::DhfDel_Click},     {"DhfPrint", &FyxxFrm::DhfPrint_Click},
        {"KffwAdd", &FyxxFrm::KffwAdd_Click},   {"KffwDel", &FyxxFrm::KffwDel_Click},
        {"KffwPrint", &FyxxFrm::KffwPrint_Click}};
    for (const auto& [name, slot] : buttons)
        connect(Control<QPushButton>(QString::fromLatin1(name)), &QAbstractButton::clicked, this, slot);
    const auto edit = [this](const char* name) { return Control<QLineEdit>(QString::fromLatin1(name)); };
    connect(edit("Hfje"), &QLineEdit::textChanged, this, &FyxxFrm::Hfje_Change);
    connect(edit("Fwfje"), &QLineEdit::textChanged, this, &FyxxFrm::Fwfje_Change);
    connect(edit("Wlfy"), &QLineEdit::textChanged, this, &FyxxFrm::Wlfy_Change);
    connect(edit("Wlfwf"), &QLineEdit::textChanged, this, &FyxxFrm::Wlfwf_Change);
    for (const char* name : {"Wlfy", "Wlfwf", "Xfje"})
        edit(name)->installEventFilter(this);
    auto* fwlb = Control<QComboBox>(QStringLiteral("Fwlb"));
    connect(fwlb, &QComboBox::currentTextChanged, this, &FyxxFrm::Fwlb_Click);
    // The box is the focus widget: its keys never pass its line edit's filters.
    Control<QComboBox>(QStringLiteral("Fwmx"))->installEventFilter(this);
}

void FyxxFrm::PanelEvent(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        const QString name = watched->objectName();
        if (name == QLatin1String("Wlfy"))
            Wlfy_LostFocus();
        else if (name == QLatin1String("Wlfwf"))
            Wlfwf_LostFocus();
        else if (name == QLatin1String("Xfje"))
            Xfje_LostFocus();
        return;
    }
    auto* fwmx = Control<QComboBox>(QStringLiteral("Fwmx"));
    if (event->type() == QEvent::KeyPress && fwmx && watched == fwmx) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
            Fwmx_KeyPress(key);
    }
}

void FyxxFrm::RunEntry(const std::function<void()>& body)
{
    // A print run or a message lets events run: a click that still reaches
    // here meanwhile does nothing, and none runs while a folio loads.
    if (m_entryBusy || m_busy)
        return;
    const QPointer<FyxxFrm> self(this);
    // A close meanwhile waits for the entry's end: its message and log line.
    const WindowBusy busy(this);
    m_entryBusy = true;
    body();
    if (self)
        m_entryBusy = false;
}

QString FyxxFrm::FieldText(const QString& name) const
{
    QWidget* field = findChild<QWidget*>(name);
    if (auto* combo = qobject_cast<QComboBox*>(field))
        return combo->currentText();
    if (auto* date = qobject_cast<QDateEdit*>(field))
        return date->date().toString(QStringLiteral("yyyy-MM-dd"));
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        return edit->text();
    return QString();
}

void FyxxFrm::SetFieldText(const QString& name, const QString& text)
{
    QWidget* field = findChild<QWidget*>(name);
    if (auto* combo = qobject_cast<QComboBox*>(field)) {
        combo->setCurrentText(text);
    } else if (auto* date = qobject_cast<QDateEdit*>(field)) {
        const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (day.isValid())
            date->setDate(day);
    } else if (auto* edit = qobject_cast<QLineEdit*>(field)) {
        edit->setText(text);
    }
}

void FyxxFrm::Tell(const QString& text, const QString& title)
{
    tavo::ui::Messages().showMessage(text, title, tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, this);
}

bool FyxxFrm::FolioChecked(QString* folio)
{
    *folio = m_jzh->currentText();
    const QString error = folios::FolioTextError(*folio);
    if (!error.isEmpty()) {
        // The number told of is typed over by the next one.
        const TypeOverAfter typeOver(*m_jzh);
        Tell(error, folios::kMissingInputTitle);
        return false;
    }
    // The grids and shared fields must be the folio's: a folio that is not
    // the one shown (its load has not ended) takes nothing.
    return m_account.folio() == *folio;
}

bool FyxxFrm::MissingField(const QList<QPair<const char*, const char16_t*>>& checks)
{
    for (const auto& [name, message] : checks) {
        if (FieldText(QString::fromLatin1(name)).isEmpty()) {
            Tell(QString::fromUtf16(message), folios::kMissingInputTitle);
            return true;
        }
    }
    return false;
}

bool FyxxFrm::AmountsRead(const QStringList& fields, QList<Money>* amounts)
{
    for (const QString& field : fields) {
        const std::optional<Money> amount = folios::ReadAmount(FieldText(field));
        if (!amount) {
            Tell(folios::kBadAmountMessage, folios::kMissingInputTitle);
            return false;
        }
        amounts->append(*amount);
    }
    return true;
}

bool FyxxFrm::PostingAllowed(const QString& folio, const QString& failure, const QString& failureTitle,
                             FolioClaims* claims)
{
    const QPointer<FyxxFrm> self(this);
    const folios::PostingRefusal refusal = claims ? folios::CheckClaimedPosting(*claims, CurrentSession(), folio)
                                                  : folios::CheckPosting(m_api, CurrentSession(), folio);
    if (!self)
        return false;
    switch (refusal) {
    case folios::PostingRefusal::None:
        // The entry names the operator logged in now.
        SetOperator();
        return true;
    case folios::PostingRefusal::NoRight:
        SetPostingEnabled(false);
        Tell(folios::kNoPostingRightMessage, folios::kNoPostingRightTitle);
        return false;
    case folios::PostingRefusal::NotOpen: {
        // The number told of is typed over by the next one.
        const TypeOverAfter typeOver(*m_jzh);
        if (m_account.folio() == folio) {
            m_jzhTag = QStringLiteral("失效");
            SetPostingEnabled(false);
        }
        Tell(folios::kFolioNotOpenMessage, folios::kMissingInputTitle);
        if (!self)
            return false;
        // Settled meanwhile: what this workstation kept of it unconfirmed
        // is settled and told now, as nothing will post to it again.
        const QList<folios::SettledEarlier> settled = folios::SettleFolioKeptPostings(m_api, folio);
        if (self && !settled.isEmpty() && ShowSettledEarlier(settled))
            ShowUnsettled(folio);
        return false;
    }
    case folios::PostingRefusal::Busy:
        Tell(FolioBusyMessage(folio), kFolioBusyTitle);
        return false;
    case folios::PostingRefusal::Unknown:
    case folios::PostingRefusal::NoClaim:
        break;
    }
    Tell(failure, failureTitle);
    return false;
}

void FyxxFrm::ShowKind(ChargeKind kind, const QString& selectKey)
{
    FlexGrid* grid = Grid(kind);
    const QList<QStringList> rows = m_account.rows(kind);
    grid->SetRows(int(rows.size()) + 1);
    int selected = 0;
    for (int r = 0; r < rows.size(); ++r) {
        grid->Matrix().SetRowTexts(r + 1, rows.at(r));
        if (!selectKey.isEmpty() && rows.at(r).value(0) == selectKey)
            selected = r + 1;
    }
    AutoFitGrid(*grid);
    if (selected < 1)
        return;
    // The row selected whole, as a new row is.
    if (grid->Rows() > 5)
        grid->SetTopRow(std::max(grid->FixedRows(), selected - 3));
    grid->SetRow(selected);
    grid->SetCol(grid->FixedCols());
    grid->SetRowSel(selected);
    grid->SetColSel(grid->Cols() - 1);
}

void FyxxFrm::ShowUnsettled(const QString& folio)
{
    if (m_account.folio() != folio)
        return;
    m_account.setUnsettled(folios::FolioHasUnsettled(folio));
    TotalsStep();
}

bool FyxxFrm::ShowSettledEarlier(const QList<folios::SettledEarlier>& settled)
{
    if (settled.isEmpty())
        return true;
    // What stands is shown with its telling, never in silence.
    for (const folios::SettledEarlier& found : settled) {
        if (!found.saved || m_account.folio() != found.folio)
            continue;
        if (found.deletion)
            m_account.removeEntry(found.kind, found.key);
        else
            m_account.addEntry(found.kind, found.key, found.record);
        ShowKind(found.kind, QString());
    }
    TotalsStep();
    const QPointer<FyxxFrm> self(this);
    // Told in one box, however many; a posting found standing is remembered
    // as told, so that posting it again asks first.
    TellKeptFound(folios::FoundOf(settled, m_account.folio()), this);
    if (!self)
        return false;
    // A deletion or posting found made is logged now: its click could not
    // log it.
    folios::LogSettledEarlier(settled, CurrentLogin());
    return !self.isNull();
}

bool FyxxFrm::MayPost(const Posting& posting)
{
    const QPointer<FyxxFrm> self(this);
    // What this workstation left unconfirmed on the folio is settled and
    // told first, before anything is asked or posted.
    QList<folios::SettledEarlier> settled = folios::SettleFolioKeptPostings(m_api, posting.folio);
    if (!self)
        return false;
    // One found not written that this click posts again is not told to be
    // made again: this click makes it.
    folios::DropRemadeByClick(settled, posting.folio, posting.kind, posting.record);
    if (!settled.isEmpty()) {
        if (!ShowSettledEarlier(settled))
            return false;
        ShowUnsettled(posting.folio);
    }
    // One of its kind whose key still cannot be read: nothing is posted
    // until it is settled, never a second one beside it.
    if (folios::HasUnsettledPosting(posting.folio, posting.kind)) {
        ShowUnsettled(posting.folio);
        Tell(SaveUnconfirmedText(), kSaveUnconfirmedTitle);
        return false;
    }
    // An entry equal to one found standing and told today: asked before
    // anything else (否, the default, posts nothing).
    return folios::MayPostAgain(m_api, posting.folio, folios::ChargeItemName(posting.kind), posting.record, this) &&
           !self.isNull();
}

void FyxxFrm::PostEntry(const Posting& posting)
{
    const QPointer<FyxxFrm> self(this);
    // A deposit or credit decides on the folio's standing: the folio is
    // checked and the entry written under its claim. Charges take none.
    std::optional<FolioClaims> claims;
    if (posting.kind == ChargeKind::Deposit)
        claims.emplace(m_api, CurrentLogin());
    if (!PostingAllowed(posting.folio, kSaveFailed, kChanceTitle, claims ? &*claims : nullptr))
        return;
    // The folio open to this clerk: what was left unconfirmed on it is
    // settled and told, and an entry equal to one found standing asks,
    // before anything is posted (the claim renews while the box waits).
    if (!MayPost(posting))
        return;
    ProtocolApi& api = claims ? claims->api() : m_api;
    // A posting whose write an earlier click (of any window, in this run or
    // before a restart) could not settle was settled above: the folio's
    // keeper holds it (FolioScope).
    folios::ChargeLedger ledger(api, CurrentLogin(), Clock(), folios::ProgramJournalBacklog());
    folios::PostingResult result = ledger.SaveBills(posting.folio, int(posting.kind), posting.record, [&] {
        return folios::ReadFolioStanding(api, posting.folio);
    });
    if (!self)
        return;
    // Its journal copy not confirmed: the posting is, like any write not
    // settled, and its retry completes it.
    ledger.UnconfirmedAsAWhole(posting.folio, result);
    if (claims)
        claims->release();
    LoginState& login = CurrentLogin();
    // An earlier click's other save settled on the way: shown and told.
    if (!ShowSettledEarlier(result.settledEarlier))
        return;
    if (result.unconfirmed) {
        // Whether the entry stands is not known: the panel keeps its values,
        // and the next click settles it before posting anything. The totals
        // shown no longer cover the folio for sure.
        if (result.folioClosed && m_account.folio() == posting.folio) {
            m_jzhTag = QStringLiteral("失效");
            SetPostingEnabled(false);
        }
        ShowUnsettled(posting.folio);
        Tell(SaveUnconfirmedText(), kSaveUnconfirmedTitle);
        if (self && posting.depositOrder)
            login.SaveLogRec(posting.logContent, posting.logRemark);
        return;
    }
    if (result.folioClosed && !result.folioWritten) {
        // Settled at another desk while the entry was written: it left the
        // folio again, and the panel keeps its values.
        if (m_account.folio() == posting.folio) {
            m_jzhTag = QStringLiteral("失效");
            SetPostingEnabled(false);
        }
        Tell(folios::kClosedMeanwhileMessage, folios::kMissingInputTitle);
        if (self && posting.depositOrder)
            login.SaveLogRec(posting.logContent, posting.logRemark);
        return;
    }
    if (!result.folioWritten) {
        // The panel keeps its values for another try.
        Tell(kSaveFailed, kChanceTitle);
        if (self && posting.depositOrder)
            login.SaveLogRec(posting.logContent, posting.logRemark);
        return;
    }
    if (!posting.depositOrder) {
        login.SaveLogRec(posting.logContent, posting.logRemark);
        if (!self)
            return;
    }
    for (const QString& field : posting.cleared)
        SetFieldText(field, QString());
    // What the panel and the shared fields keep is the next entry's
    // proposal: a click into a box selects it, and a name typed again takes
    // its place ("中餐", never "中餐中餐").
    for (QWidget* box : m_entryBoxes.value(posting.kind))
        TakeAsProposal(*box);
    for (QWidget* box : {static_cast<QWidget*>(m_krxm), static_cast<QWidget*>(m_fjh), static_cast<QWidget*>(m_fjdh)})
        TakeAsProposal(*box);
    // A folio shown meanwhile (another window set it) keeps its own rows.
    if (m_account.folio() == posting.folio) {
        // As it stands: an earlier click's, when that one was found standing.
        m_account.addEntry(posting.kind, result.key, result.record);
        ShowKind(posting.kind, result.key);
        ShowUnsettled(posting.folio);
    }
    if (posting.depositOrder) {
        login.SaveLogRec(posting.logContent, posting.logRemark);
        if (!self)
            return;
    }
    // The entry stands in the folio: it must not be posted again. Its
    // journal copy is written from the backlog.
    if (const std::optional<folios::JournalNotice> notice = folios::JournalCopyNotice(result))
        Tell(notice->text, notice->unconfirmed ? kSaveUnconfirmedTitle : kChanceTitle);
    if (self && result.folioClosed)
        Tell(folios::kPostedOnClosedMessage, folios::kMissingInputTitle);
}

void FyxxFrm::DeleteEntry(const Removal& removal)
{
    QString folio;
    if (!FolioChecked(&folio))
        return;
    FlexGrid* grid = Grid(removal.kind);
    if (grid->Rows() < 2)
        return;
    QList<QStringList> rows = grid->Matrix().Texts();
    const QStringList captions = rows.takeFirst();
    // Only the newest entry, whatever the order shown, and only while its
    // row is the one selected.
    const int newest = folios::FindLastEntryRow(rows);
    if (newest < 1 || grid->Row() != newest)
        return;
    Cells cells;
    for (int c = 0; c < captions.size(); ++c)
        cells.insert(captions.at(c), rows.at(newest - 1).value(c));
    const folios::Clerk clerk = folios::CurrentClerk();
    if (cells.value(QStringLiteral("经办人")) != clerk.name || cells.value(QStringLiteral("经办单位")) != clerk.dept) {
        Tell(kNotYours, kNotYoursTitle);
        return;
    }
    const QPointer<FyxxFrm> self(this);
    // A deletion changes what the folio owes: checked and made under the
    // folio's claim, so that no settlement's due loses it meanwhile.
    FolioClaims claims(m_api, CurrentLogin());
    if (!PostingAllowed(folio, kDeleteFailed, kDeleteFailedTitle, &claims))
        return;
    const QString key = cells.value(kNumberCaption);
    folios::ChargeLedger ledger(claims.api());
    folios::PostingResult result = ledger.DelBills(folio, int(removal.kind), key);
    if (!self)
        return;
    ledger.UnconfirmedAsAWhole(folio, result);
    claims.release();
    if (!ShowSettledEarlier(result.settledEarlier))
        return;
    if (result.unconfirmed) {
        // The row stays, and the totals say they may be off: the next click
        // finds the entry gone and finishes, or deletes it. The keeper holds
        // the deletion (its reversal waits for the entry to be found gone).
        ShowUnsettled(folio);
        Tell(SaveUnconfirmedText(), kSaveUnconfirmedTitle);
        return;
    }
    if (!result.missing && !result.folioWritten) {
        Tell(kDeleteFailed, kDeleteFailedTitle);
        return;
    }
    removal.putBack(cells);
    // The entry taken back to be put right: its values are its own.
    for (QWidget* box : m_entryBoxes.value(removal.kind))
        TakeAsRecordField(*box);
    if (m_account.folio() == folio) {
        m_account.removeEntry(removal.kind, key);
        // The next newest is selected, so deletions go on backwards.
        const QList<QStringList> left = m_account.rows(removal.kind);
        const int next = folios::FindLastEntryRow(left);
        ShowKind(removal.kind, next > 0 ? left.at(next - 1).value(0) : QString());
        ShowUnsettled(folio);
    }
    QStringList remark;
    for (const QString& field : removal.remarkFields)
        remark.append(FieldText(field));
    CurrentLogin().SaveLogRec(folios::DeletionLog(removal.kind, QString())->content, Joined(remark));
    if (!self)
        return;
    // The clerk's deletion left unconfirmed was found made: told so.
    if (result.retryTaken) {
        TellKeptSaveSettled(folios::RetryTakenName(result), true, this);
        if (!self)
            return;
    }
    if (const std::optional<folios::JournalNotice> notice = folios::JournalCopyNotice(result))
        Tell(notice->text, notice->unconfirmed ? kSaveUnconfirmedTitle : kChanceTitle);
}

void FyxxFrm::ListPrint(ChargeKind kind)
{
    RunEntry([&] {
        // The folio the list shows, whatever the box holds now.
        const QString title = QStringLiteral("结账号：") + m_account.folio() + QStringLiteral("的") +
                              folios::ChargeItemName(kind) + QStringLiteral("清单");
        const QPointer<FyxxFrm> self(this);
        CurrentLogin().SaveLogRec(QStringLiteral("清单打印操作"), tavo::SanitizeFieldText(title));
        if (!self)
            return;
        CmnGrd::Instance().CmnGrdPrint(*Grid(kind), title);
    });
}

// ---- deposits and credit ----

void FyxxFrm::YjAdd_Click()
{
    RunEntry([&] {
        QString folio;
        if (!FolioChecked(&folio))
            return;
        if (MissingField({{"Xyzl", u"选择输入信用种类"}, {"Zffs", u"选择输入支付方式"}}))
            return;
        const QString kind = FieldText(QStringLiteral("Xyzl"));
        if (FieldText(QStringLiteral("Yje")).isEmpty()) {
            if (folios::IsReceivedMoneyKind(kind)) {
                Tell(QStringLiteral("选择输入信用额度或实际押金额"), folios::kMissingInputTitle);
                return;
            }
            // Credit needs a limit: one is proposed, and the next click posts it.
            Tell(QStringLiteral("项目被自动确认为信用,默认值是15000.00,担保或信用必须输入一个上限,以控制风险!"),
                 QStringLiteral("请再次确认"));
            SetFieldText(QStringLiteral("Yje"), QStringLiteral("15000.00"));
            return;
        }
        if (MissingField({{"Krxm", u"选择输入客人姓名"}}))
            return;
        if (FieldText(QStringLiteral("Xysm")).isEmpty() && folios::DepositNeedsRemark(kind)) {
            Tell(QStringLiteral("请输入必要的说明,如领导的姓名,票据的号码种类."), folios::kMissingInputTitle);
            return;
        }
        QList<Money> amounts;
        if (!AmountsRead({QStringLiteral("Yje")}, &amounts))
            return;
        const QString payment = FieldText(QStringLiteral("Zffs"));
        Posting posting{ChargeKind::Deposit, folio, QString(), QStringLiteral("信用押金增加操作"),
                        Joined({kind, payment}), {QStringLiteral("Yje"), QStringLiteral("Xysm")}, true};
        // Built at the write, under the operator logged in then.
        posting.record = folios::DepositRecord(
            {kind, payment, FieldText(QStringLiteral("Krxm")), amounts.at(0), FieldText(QStringLiteral("Xysm"))},
            folios::CurrentClerk(), Clock().now());
        PostEntry(posting);
    });
}

void FyxxFrm::YjDel_Click()
{
    RunEntry([&] {
        DeleteEntry({ChargeKind::Deposit,
                     [this](const Cells& cells) {
                         SetFieldText(QStringLiteral("Xyzl"), cells.value(QStringLiteral("信用保证种类")));
                         SetFieldText(QStringLiteral("Zffs"), cells.value(QStringLiteral("支付方式")));
                         // One of the two amounts is empty.
                         const std::optional<Money> amount =
                             Money::Read(cells.value(QStringLiteral("信用金额")))
                                 .plus(Money::Read(cells.value(QStringLiteral("实收金额"))));
                         SetFieldText(QStringLiteral("Yje"), amount ? amount->toString() : QString());
                         SetFieldText(QStringLiteral("Xysm"), cells.value(QStringLiteral("备注")));
                     },
                     {QStringLiteral("Xyzl"), QStringLiteral("Zffs"), QStringLiteral("Yje"), QStringLiteral("Xysm")}});
    });
}

void FyxxFrm::YjPrint_Click()
{
    RunEntry([&] {
        FlexGrid* grid = XyyjQd();
        QList<QStringList> rows = grid->Matrix().Texts();
        if (rows.size() < 2)
            return;
        const QStringList captions = rows.takeFirst();
        // The newest entry, whichever row is selected.
        const int newest = folios::FindLastEntryRow(rows);
        if (newest < 1)
            return;
        const auto cell = [&](const QString& caption) { return rows.at(newest - 1).value(captions.indexOf(caption)); };
        SetOperator();
        const DepositReceiptData data{Clock().now(),
                                      m_jzh->currentText(),
                                      m_krxm->text(),
                                      m_fjh->text(),
                                      m_fjdh->text(),
                                      cell(QStringLiteral("实收金额")),
                                      cell(QStringLiteral("信用保证种类")),
                                      cell(QStringLiteral("支付方式")),
                                      cell(QStringLiteral("备注")),
                                      m_jsr->text()};
        const QPointer<FyxxFrm> self(this);
        const bool printed = DepositReceipt::Print(m_api, data);
        if (!self || !printed)
            return;
        CurrentLogin().SaveLogRec(QStringLiteral("执行押金预览打印功能"),
                                  Joined({m_jzh->currentText(), m_fjh->text(), m_krxm->text()}));
    });
}

void FyxxFrm::YjQdPrint_Click() { ListPrint(ChargeKind::Deposit); }

// ---- room fees ----

void FyxxFrm::FfAdd_Click()
{
    RunEntry([&] {
        QString folio;
        if (!FolioChecked(&folio))
            return;
        if (MissingField({{"Tsff", u"选择输入特殊房间费用种类"},
                          {"Ffje", u"选择输入消费服务额"},
                          {"Krxm", u"选择输入客人姓名"}}))
            return;
        QList<Money> amounts;
        if (!AmountsRead({QStringLiteral("Ffje")}, &amounts))
            return;
        Posting posting{ChargeKind::RoomFee, folio, QString(), QStringLiteral("特殊房费增加操作"),
                        Joined({FieldText(QStringLiteral("Tsff")), FieldText(QStringLiteral("Ffje"))}),
                        {QStringLiteral("Ffje")}};
        posting.record = folios::RoomFeeRecord({FieldText(QStringLiteral("Tsff")), m_fjh->text(), m_krxm->text(),
                                                amounts.at(0), FieldText(QStringLiteral("Ffsm"))},
                                               folios::CurrentClerk(), Clock().now());
        PostEntry(posting);
    });
}

void FyxxFrm::FfDel_Click()
{
    RunEntry([&] {
        DeleteEntry({ChargeKind::RoomFee,
                     [this](const Cells& cells) {
                         SetFieldText(QStringLiteral("Tsff"), cells.value(QStringLiteral("费用名称")));
                         SetFieldText(QStringLiteral("Ffje"), cells.value(QStringLiteral("金额")));
                         SetFieldText(QStringLiteral("Ffsm"), cells.value(QStringLiteral("备注")));
                     },
                     {QStringLiteral("Tsff"), QStringLiteral("Ffje"), QStringLiteral("Ffsm")}});
    });
}

void FyxxFrm::FfPrint_Click() { ListPrint(ChargeKind::RoomFee); }

// ---- catering and entertainment ----

void FyxxFrm::XfAdd_Click()
{
    RunEntry([&] {
        QString folio;
        if (!FolioChecked(&folio))
            return;
        if (MissingField({{"Cymc", u"选择输入餐饮、娱乐、其他费用种类"},
                          {"Xfje", u"选择输入消费服务额"},
                          {"Krxm", u"选择输入客人姓名"}}))
            return;
        QList<Money> amounts;
        if (!AmountsRead({QStringLiteral("Xfje")}, &amounts))
            return;
        Posting posting{ChargeKind::Catering, folio, QString(), QStringLiteral("餐饮娱乐服务增加操作"),
                        Joined({FieldText(QStringLiteral("Cymc")), FieldText(QStringLiteral("Jsdd")),
                                FieldText(QStringLiteral("Xfje"))}),
                        {QStringLiteral("Xfje")}};
        posting.record = folios::CateringRecord(
            {FieldText(QStringLiteral("Cymc")), FieldText(QStringLiteral("Jsdd")), FieldText(QStringLiteral("Jldw")),
             FieldText(QStringLiteral("Jssl")), m_fjh->text(), m_krxm->text(), amounts.at(0),
             FieldText(QStringLiteral("Xfsm"))},
            folios::CurrentClerk(), Clock().now());
        PostEntry(posting);
    });
}

void FyxxFrm::XfDel_Click()
{
    RunEntry([&] {
        DeleteEntry({ChargeKind::Catering,
                     [this](const Cells& cells) {
                         SetFieldText(QStringLiteral("Cymc"), cells.value(QStringLiteral("费用名称")));
                         SetFieldText(QStringLiteral("Jsdd"), cells.value(QStringLiteral("结算地点")));
                         SetFieldText(QStringLiteral("Jldw"), cells.value(QStringLiteral("计量单位")));
                         SetFieldText(QStringLiteral("Jssl"), cells.value(QStringLiteral("数量")));
                         SetFieldText(QStringLiteral("Xfje"), cells.value(QStringLiteral("金额")));
                         SetFieldText(QStringLiteral("Xfsm"), cells.value(QStringLiteral("备注")));
                     },
                     {QStringLiteral("Cymc"), QStringLiteral("Jsdd"), QStringLiteral("Xfje")}});
    });
}

void FyxxFrm::XfPrint_Click() { ListPrint(ChargeKind::Catering); }

// ---- broadband ----

void FyxxFrm::WlAdd_Click()
{
    RunEntry([&] {
        QString folio;
        if (!FolioChecked(&folio))
            return;
        if (MissingField({{"Wlfymc", u"选择输入宽带网络费用种类"}, {"Krxm", u"选择输入客人姓名"}}))
            return;
        QList<Money> amounts;
        if (!AmountsRead({QStringLiteral("Wlfy"), QStringLiteral("Wlfwf"), QStringLiteral("Wlfhj")}, &amounts))
            return;
        Posting posting{ChargeKind::Broadband, folio, QString(), QStringLiteral("宽带网络费用增加操作"),
                        Joined({FieldText(QStringLiteral("Wlfymc")), FieldText(QStringLiteral("Wldk")),
                                FieldText(QStringLiteral("Wlfhj"))}),
                        {QStringLiteral("Wlfy"), QStringLiteral("Wlfwf")}};
        folios::BroadbandEntry entry;
        entry.name = FieldText(QStringLiteral("Wlfymc"));
        entry.room = m_fjh->text();
        entry.guest = m_krxm->text();
        entry.port = FieldText(QStringLiteral("Wldk"));
        entry.minutes = FieldText(QStringLiteral("Wlsc"));
        entry.date = Control<QDateEdit>(QStringLiteral("Wlrq"))->date();
        entry.time = FieldText(QStringLiteral("Wlsj"));
        entry.traffic = FieldText(QStringLiteral("Wlll"));
        entry.base = amounts.at(0);
        entry.service = amounts.at(1);
        entry.total = amounts.at(2);
        entry.remark = FieldText(QStringLiteral("Wlbz"));
        posting.record = folios::BroadbandRecord(entry, folios::CurrentClerk());
        PostEntry(posting);
    });
}

void FyxxFrm::WlDel_Click()
{
    RunEntry([&] {
        DeleteEntry({ChargeKind::Broadband,
                     [this](const Cells& cells) {
                         for (const auto& [field, caption] : FieldCaptions{{u"Wlfymc", u"费用名称"},
                                                              {u"Wldk", u"网络端口"},
                                                              {u"Wlrq", u"日期"},
                                                              {u"Wlsj", u"时间"},
                                                              {u"Wlsc", u"时长"},
                                                              {u"Wlfy", u"基本金额"},
                                                              {u"Wlfwf", u"服务费"},
                                                              {u"Wlll", u"计费流量"},
                                                              {u"Wlbz", u"备注"}})
                             SetFieldText(QString::fromUtf16(field), cells.value(QString::fromUtf16(caption)));
                     },
                     {QStringLiteral("Wlfymc"), QStringLiteral("Wldk"), QStringLiteral("Wlfhj")}});
    });
}

void FyxxFrm::WlPrint_Click() { ListPrint(ChargeKind::Broadband); }

// ---- telephone ----

void FyxxFrm::DhfAdd_Click()
{
    RunEntry([&] {
        QString folio;
        if (!FolioChecked(&folio))
            return;
        if (MissingField({{"Dxjsdd", u"选择输入消费结算的地点"},
                          {"DxywMc", u"选择输入电信业务费用种类"},
                          {"Hjhf", u"选择输入合计话费额"},
                          {"Krxm", u"选择输入客人姓名"}}))
            return;
        QList<Money> amounts;
        if (!AmountsRead({QStringLiteral("Hfje"), QStringLiteral("Fwfje"), QStringLiteral("Hjhf")}, &amounts))
            return;
        Posting posting{ChargeKind::Telephone, folio, QString(), QStringLiteral("电话费用服务增加操作"),
                        Joined({FieldText(QStringLiteral("Zjdh")), FieldText(QStringLiteral("Dxjsdd")),
                                FieldText(QStringLiteral("Hjhf"))}),
                        {QStringLiteral("Hjhf")}};
        folios::TelephoneEntry entry;
        entry.name = FieldText(QStringLiteral("DxywMc"));
        entry.room = m_fjh->text();
        entry.guest = m_krxm->text();
        entry.caller = FieldText(QStringLiteral("Zjdh"));
        entry.place = FieldText(QStringLiteral("Dxjsdd"));
        entry.minutes = FieldText(QStringLiteral("Thsc"));
        entry.date = Control<QDateEdit>(QStringLiteral("Thrq"))->date();
        entry.time = FieldText(QStringLiteral("Thsj"));
        entry.area = FieldText(QStringLiteral("Tddq"));
        entry.charge = amounts.at(0);
        entry.service = amounts.at(1);
        entry.total = amounts.at(2);
        entry.callee = FieldText(QStringLiteral("Bjhm"));
        entry.remark = FieldText(QStringLiteral("Dhbz"));
        posting.record = folios::TelephoneRecord(entry, folios::CurrentClerk());
        PostEntry(posting);
    });
}

void FyxxFrm::DhfDel_Click()
{
    RunEntry([&] {
        DeleteEntry({ChargeKind::Telephone,
                     [this](const Cells& cells) {
                         // Hjhf after its parts, which set it on the way.
                         for (const auto& [field, caption] : FieldCaptions{{u"DxywMc", u"费用名称"},
                                                              {u"Zjdh", u"主叫电话"},
                                                              {u"Thrq", u"日期"},
                                                              {u"Thsj", u"时间"},
                                                              {u"Thsc", u"时长"},
                                                              {u"Tddq", u"通达地区"},
                                                              {u"Bjhm", u"被叫号码"},
                                                              {u"Hfje", u"话费金额"},
                                                              {u"Fwfje", u"服务费"},
                                                              {u"Hjhf", u"金额"},
                                                              {u"Dxjsdd", u"结算地点"},
                                                              {u"Dhbz", u"备注"}})
                             SetFieldText(QString::fromUtf16(field), cells.value(QString::fromUtf16(caption)));
                     },
                     {QStringLiteral("Zjdh"), QStringLiteral("Dxjsdd"), QStringLiteral("Hjhf")}});
    });
}

void FyxxFrm::DhfPrint_Click() { ListPrint(ChargeKind::Telephone); }

// ---- room service ----

void FyxxFrm::KffwAdd_Click()
{
    RunEntry([&] {
        QString folio;
        if (!FolioChecked(&folio))
            return;
        if (MissingField({{"Fwlb", u"选择输入客房服务费用种类"},
                          {"Fwmx", u"选择输入客房服务费用种类相应的明细类别,便于统计!"},
                          {"Fwje", u"选择输入客房服务额"},
                          {"Krxm", u"选择输入客人姓名"}}))
            return;
        QList<Money> amounts;
        if (!AmountsRead({QStringLiteral("Fwje")}, &amounts))
            return;
        Posting posting{ChargeKind::RoomService, folio, QString(), QStringLiteral("客房服务增加操作"),
                        Joined({FieldText(QStringLiteral("Fwlb")), FieldText(QStringLiteral("Fwmx")),
                                FieldText(QStringLiteral("Fwje"))}),
                        {QStringLiteral("Fwje")}};
        posting.record = folios::RoomServiceRecord(
            {FieldText(QStringLiteral("Fwlb")), FieldText(QStringLiteral("Fwmx")), FieldText(QStringLiteral("Fwdh")),
             FieldText(QStringLiteral("Fwdw")), FieldText(QStringLiteral("Fwsl")), amounts.at(0), m_fjh->text(),
             m_krxm->text(), FieldText(QStringLiteral("Fwsm"))},
            folios::CurrentClerk(), Clock().now());
        PostEntry(posting);
    });
}

void FyxxFrm::KffwDel_Click()
{
    RunEntry([&] {
        DeleteEntry({ChargeKind::RoomService,
                     [this](const Cells& cells) {
                         // The category first: choosing it lists its details.
                         for (const auto& [field, caption] : FieldCaptions{{u"Fwlb", u"服务类别"},
                                                              {u"Fwmx", u"服务明细"},
                                                              {u"Fwdw", u"计量单位"},
                                                              {u"Fwsl", u"数量"},
                                                              {u"Fwje", u"金额"},
                                                              {u"Fwsm", u"服务说明"},
                                                              {u"Fwdh", u"服务单号"}})
                             SetFieldText(QString::fromUtf16(field), cells.value(QString::fromUtf16(caption)));
                     },
                     {QStringLiteral("Fwlb"), QStringLiteral("Fwmx"), QStringLiteral("Fwje")}});
    });
}

void FyxxFrm::KffwPrint_Click() { ListPrint(ChargeKind::RoomService); }

// ---- amount fields ----

void FyxxFrm::SumInto(const char* total, const char* first, const char* second)
{
    const std::optional<Money> a = folios::ReadAmount(FieldText(QString::fromLatin1(first)));
    const std::optional<Money> b = folios::ReadAmount(FieldText(QString::fromLatin1(second)));
    const std::optional<Money> sum = a && b ? a->plus(*b) : std::nullopt;
    SetFieldText(QString::fromLatin1(total), sum ? sum->toString() : QString());
}

void FyxxFrm::TidyAmount(const char* field)
{
    const QString name = QString::fromLatin1(field);
    if (const std::optional<Money> amount = folios::ReadAmount(FieldText(name)))
        SetFieldText(name, amount->toString());
}

void FyxxFrm::Hfje_Change() { SumInto("Hjhf", "Hfje", "Fwfje"); }
void FyxxFrm::Fwfje_Change() { SumInto("Hjhf", "Hfje", "Fwfje"); }
void FyxxFrm::Wlfy_Change() { SumInto("Wlfhj", "Wlfy", "Wlfwf"); }
void FyxxFrm::Wlfwf_Change() { SumInto("Wlfhj", "Wlfy", "Wlfwf"); }
void FyxxFrm::Wlfy_LostFocus() { TidyAmount("Wlfy"); }
void FyxxFrm::Wlfwf_LostFocus() { TidyAmount("Wlfwf"); }
void FyxxFrm::Xfje_LostFocus() { TidyAmount("Xfje"); }

// ---- room-service categories and details ----

void FyxxFrm::Fwlb_Click()
{
    const QString category = FieldText(QStringLiteral("Fwlb"));
    if (category.isEmpty())
        return;
    const QString details = tavo::GetTagValue(m_roomServiceDetails.value(category), kDetailsTag);
    auto* fwmx = Control<QComboBox>(QStringLiteral("Fwmx"));
    fwmx->clear();
    for (int n = 1; n <= kDetailLimit; ++n) {
        QString name = tavo::ClientTag::GetTagNameAt(details, n);
        if (name.isEmpty())
            break;
        if (name.startsWith(kDetailPrefix))
            name = name.mid(kDetailPrefix.size());
        if (fwmx->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            fwmx->addItem(name);
    }
}

void FyxxFrm::Fwmx_KeyPress(int key)
{
    auto* fwmx = Control<QComboBox>(QStringLiteral("Fwmx"));
    auto* fwlb = Control<QComboBox>(QStringLiteral("Fwlb"));
    const QString detail = tavo::TrimBlanks(fwmx->currentText());
    if (key == Qt::Key_Escape) {
        // Off the list shown only; the stored details stay.
        const int listed = fwmx->findText(detail, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (!detail.isEmpty() && listed >= 0)
            fwmx->removeItem(listed);
        fwmx->setEditText(QString());
        return;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    if (detail.isEmpty())
        return;
    if (fwlb->findText(detail, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) {
        Tell(QStringLiteral("服务明细不能和服务类别相同"), kErrorTitle);
        fwmx->setEditText(QString());
        return;
    }
    // A detail names a stored element.
    if (!tavo::IsValidTagName(detail)) {
        Tell(QStringLiteral("服务明细不能含有空格或<>/字符！"), kErrorTitle);
        return;
    }
    if (fwmx->findText(detail, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
        return;
    // Details that could not be read when the window loaded are read again
    // now: one added to a list never read would never be kept.
    if (!m_roomServiceDetails.loaded()) {
        const QPointer<FyxxFrm> self(this);
        m_roomServiceDetails.load(m_api);
        if (!self)
            return;
        if (!m_roomServiceDetails.loaded()) {
            Tell(kDetailsUnread, kErrorTitle);
            return;
        }
        // The category's details as read, then the new one.
        Fwlb_Click();
        if (fwmx->findText(detail, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
            return;
    }
    fwmx->addItem(detail);
    const QString category = fwlb->currentText();
    if (category.isEmpty())
        return;
    QString entry = m_roomServiceDetails.value(category);
    QString details = tavo::GetTagValue(entry, kDetailsTag);
    const QString name = kDetailPrefix + detail;
    QString value = tavo::GetTagValue(details, name);
    if (value.isEmpty())
        value = QStringLiteral(" ");
    details = tavo::ClientTag::SetTagValue(details, name, value);
    entry = tavo::ClientTag::SetTagValue(entry, kDetailsTag, details);
    m_roomServiceDetails.setValue(category, entry);
}

}  // namespace hostra
