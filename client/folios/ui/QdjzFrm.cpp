#include "client/folios/ui/QdjzFrm.h"

#include "client/common/rules/FolioClaims.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/SaveUnconfirmed.h"
#include "client/common/ui/GridSort.h"
#include "client/common/ui/ListHelpers.h"
#include "client/common/ui/LoadParaList.h"
#include "client/core/ClockService.h"
#include "client/core/LoginSession.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/folios/rules/ChargeEntries.h"
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/ChargeLedger.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/folios/rules/KeptRecords.h"
#include "client/folios/rules/PostingChecks.h"
#include "client/frontdesk/rules/DeskClaims.h"
#include "client/folios/ui/JzhxxFrm.h"
#include "client/folios/ui/Jzhfrm.h"
#include "client/frontdesk/rules/FolioNumber.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/TypeOverValue.h"
#include "shared/text/TaggedText.h"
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
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace hostra {

namespace {

using folios::ChargeKind;
using tavo::Money;

constexpr int kTimerMs = 500;
const QString kCaption = QStringLiteral("客人记账号综合消费服务签单记账");
const QString kChanceTitle = QStringLiteral("偶然错误");
const QString kSaveFailed = QStringLiteral("没有保存成功,稍候再试!");
const QString kDeleteFailed = QStringLiteral("删除操作失败");
const QString kDeleteFailedTitle = QStringLiteral("无法删除");
const QString kNumberCaption = QStringLiteral("序号");

// Control names with a caption, message or category each.
using NamePairs = std::initializer_list<std::pair<const char*, const char16_t*>>;

// A log remark of typed texts: made safe for the record it goes into.
QString Joined(const QStringList& texts) { return tavo::SanitizeFieldText(texts.join(QLatin1Char(','))); }

const QString kSlipPostingLog = QStringLiteral("签单记账增加操作");
const QString kSlipDeletionLog = QStringLiteral("签单记账删除操作");
// The remark of a slip's log record: its name, place and amount.
QString SlipRemark(const QString& record)
{
    return Joined({tavo::GetTagValue(record, QStringLiteral("费用名称")), tavo::GetTagValue(record, QStringLiteral("结算地点")),
                   tavo::GetTagValue(record, QStringLiteral("金额"))});
}

}  // namespace

QdjzFrm::QdjzFrm(ProtocolApi& api, JzhxxFrm& folioView, QWidget* parent)
    : QWidget(parent, Qt::Window), m_api(api), m_folioView(folioView), m_account(api)
{
    setObjectName(QStringLiteral("QdjzFrm"));
    setWindowTitle(kCaption);
    setAttribute(Qt::WA_DeleteOnClose);

    const auto edit = [this](const char* name) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QString::fromLatin1(name));
        return field;
    };
    const auto combo = [this](const char* name) {
        auto* box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        return box;
    };
    m_jzh = combo("Jzh");
    SetUpFolioBox(*m_jzh);
    m_krxm = edit("Krxm");
    m_fjh = edit("Fjh");
    m_zhxfe = edit("Zhxfe");
    m_zhxfe->setReadOnly(true);
    m_zhxfe->setAlignment(Qt::AlignRight);
    m_jbdw = edit("Jbdw");
    m_jsr = edit("Jsr");
    // The folio's guest and room, and the operator, are the program's.
    for (QLineEdit* box : {m_krxm, m_fjh, m_jbdw, m_jsr})
        TypeOverValue(*box);
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));

    auto* fields = new QGridLayout;
    const auto labelled = [&](int row, int col, const QString& caption, QWidget* field) {
        fields->addWidget(new QLabel(caption, this), row, col * 2);
        fields->addWidget(field, row, col * 2 + 1);
    };
    labelled(0, 0, QStringLiteral("结账号"), m_jzh);
    labelled(0, 1, QStringLiteral("客人姓名"), m_krxm);
    labelled(0, 2, QStringLiteral("房间号"), m_fjh);
    labelled(1, 0, QStringLiteral("总消费额"), m_zhxfe);
    labelled(1, 1, QStringLiteral("经办单位"), m_jbdw);
    labelled(1, 2, QStringLiteral("经手人"), m_jsr);

    auto* panel = new QGroupBox(QStringLiteral("餐饮娱乐服务类签单输入"), this);
    auto* panelFields = new QGridLayout(panel);
    const struct {
        const char* name;
        const char16_t* caption;
        bool combo;
    } panelSpec[] = {{"Cymc", u"费用名称", true}, {"Jsdd", u"结算地点", true}, {"Jldw", u"计量单位", true},
                     {"Jssl", u"数量", false},    {"Xfje", u"消费金额", false}, {"Xfsm", u"说明备注", false}};
    int n = 0;
    for (const auto& f : panelSpec) {
        // What the panel keeps from the last slip, or proposes from the
        // category, is typed over.
        QWidget* box = nullptr;
        if (f.combo) {
            auto* list = new QComboBox(panel);
            list->setEditable(true);
            list->setInsertPolicy(QComboBox::NoInsert);
            TypeOverValue(*list);
            box = list;
        } else {
            auto* edit = new QLineEdit(panel);
            TypeOverValue(*edit);
            box = edit;
        }
        box->setObjectName(QString::fromLatin1(f.name));
        m_entryBoxes.append(box);
        panelFields->addWidget(new QLabel(QString::fromUtf16(f.caption), panel), n / 3, (n % 3) * 2);
        panelFields->addWidget(box, n / 3, (n % 3) * 2 + 1);
        ++n;
    }
    auto* buttons = new QHBoxLayout;
    const auto push = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, panel);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    connect(push("XfAdd", QStringLiteral("增加")), &QAbstractButton::clicked, this, &QdjzFrm::XfAdd_Click);
    connect(push("XfDel", QStringLiteral("删除")), &QAbstractButton::clicked, this, &QdjzFrm::XfDel_Click);
    connect(push("XfPrint", QStringLiteral("打印清单")), &QAbstractButton::clicked, this, &QdjzFrm::XfPrint_Click);
    // No receipt is given for a slip: shown, disabled.
    push("SjPrint", QStringLiteral("打印收据"))->setEnabled(false);
    buttons->addStretch(1);
    panelFields->addLayout(buttons, 2, 0, 1, 6);

    m_grid = new FlexGrid(this);
    m_grid->setObjectName(QStringLiteral("CyylQd"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(panel);
    layout->addWidget(m_grid, 1);
    resize(860, 560);

    connect(m_jzh, &QComboBox::editTextChanged, this, [this] { Jzh_Change(); });
    connect(m_jzh, &QComboBox::activated, this, [this] { Jzh_Change(); });
    connect(m_grid, &FlexGrid::Click, this, &QdjzFrm::CyylQd_Click);
    connect(m_timer1, &QTimer::timeout, this, &QdjzFrm::Timer1_Timer);
    m_krxm->installEventFilter(this);
    Form_Load();
}

QdjzFrm::~QdjzFrm()
{
    // Deleting the children takes the focus off the folio field, whose
    // signals would otherwise load a folio into a window half gone.
    disconnect(m_jzh, nullptr, this, nullptr);
}

void QdjzFrm::Form_Load()
{
    const QPointer<QdjzFrm> self(this);
    m_busy = true;
    setCursor(Qt::WaitCursor);
    m_jsr->setText(CurrentSession().userName);
    m_jbdw->setText(CurrentSession().dept);
    const folios::ChargeGridLayout& layout = folios::FeeGridLayout(ChargeKind::Catering);
    m_grid->SetRows(1);
    m_grid->SetCols(int(layout.captions.size()));
    m_grid->Matrix().SetRowTexts(0, layout.captions);
    AutoFitGrid(*m_grid);
    const QString categories = ParaTexts().Text(QStringLiteral("XtsjLj")) + ParaTexts().Text(QStringLiteral("Flmcxx"));
    for (const auto& [name, category] : NamePairs{{"Jsdd", u"结算地点"}, {"Cymc", u"餐饮娱乐服务种类"},
                                         {"Jldw", u"计量单位"}}) {
        load_ParaList(m_api, Control<QComboBox>(QString::fromLatin1(name)), categories, QString::fromUtf16(category));
        if (!self)
            return;
    }
    const QStringList list = folios::FolioRegister(m_api).LoadJzhQd();
    if (!self)
        return;
    // Filling the list loads no folio: the field stays empty.
    const bool blocked = m_jzh->blockSignals(true);
    m_jzh->clear();
    m_jzh->addItems(list);
    m_jzh->setEditText(QString());
    m_jzh->blockSignals(blocked);
    SetComboDropHeight(this, m_jzh);
    m_busy = false;
    unsetCursor();
    m_timer1->start(kTimerMs);
    Timer1_Timer();
    // A folio asked for during the load.
    if (!m_pendingFolio.isEmpty())
        Jzh_Change();
}

void QdjzFrm::Jzh_Change()
{
    const QString folio = tavo::TrimBlanks(m_jzh->currentText());
    if (!FolioNumber::valid(folio))
        return;
    if (m_busy) {
        // Loaded when the running load ends; the newest request wins.
        m_pendingFolio = folio;
        return;
    }
    const QPointer<QdjzFrm> self(this);
    // Loaded or told, the number is typed over by the next one.
    const TypeOverAfter typeOver(*m_jzh);
    m_busy = true;
    setCursor(Qt::WaitCursor);
    QString next = folio;
    while (!next.isEmpty()) {
        m_pendingFolio.clear();
        folios::FolioAccount account(m_api);
        account.load(next, {ChargeKind::Catering});
        if (!self)
            return;
        if (!m_pendingFolio.isEmpty()) {
            next = m_pendingFolio;
            continue;
        }
        m_account = account;
        ShowGrid(QString());
        Timer1_Timer();
        // The folio view says when the folio is closed or unknown.
        m_folioView.ShowFolio(next, m_account.viewSource());
        if (!self)
            return;
        const folios::DefaultGuest guest = m_account.defaultGuest();
        m_krxm->setText(guest.guest);
        m_fjh->setText(guest.room);
        // What this workstation left unconfirmed on the folio (a posting, a
        // deletion) is settled as the folio opens, and told: a posting found
        // standing shows with its telling, a deletion's row leaves, or stays
        // to be deleted.
        const QList<folios::SettledEarlier> settled = folios::SettleFolioKeptPostings(m_api, next);
        if (!self)
            return;
        if (!settled.isEmpty()) {
            if (!ShowSettledEarlier(settled))
                return;
            ShowUnsettled(next);
        }
        next = m_pendingFolio;
    }
    m_busy = false;
    unsetCursor();
}

void QdjzFrm::ShowGrid(const QString& selectKey)
{
    const QList<QStringList> rows = m_account.rows(ChargeKind::Catering);
    m_grid->SetRows(int(rows.size()) + 1);
    int selected = 0;
    for (int r = 0; r < rows.size(); ++r) {
        m_grid->Matrix().SetRowTexts(r + 1, rows.at(r));
        if (!selectKey.isEmpty() && rows.at(r).value(0) == selectKey)
            selected = r + 1;
    }
    AutoFitGrid(*m_grid);
    if (selected < 1)
        return;
    if (m_grid->Rows() > 5)
        m_grid->SetTopRow(std::max(m_grid->FixedRows(), selected - 3));
    m_grid->SetRow(selected);
    m_grid->SetCol(m_grid->FixedCols());
    m_grid->SetRowSel(selected);
    m_grid->SetColSel(m_grid->Cols() - 1);
}

void QdjzFrm::Krxm_Enter()
{
    const QPointer<QdjzFrm> self(this);
    m_folioView.Jzh()->setText(m_jzh->currentText());
    m_folioView.ShowModal();
    if (!self)
        return;
    const int row = m_folioView.ChosenRow();
    if (row < 1)
        return;
    const FlexGrid* grid = m_folioView.JzhmxQd();
    m_krxm->setText(grid->TextMatrix(row, folios::kViewGuestCol));
    m_fjh->clear();
    const QString label = grid->TextMatrix(row, folios::kViewLabelCol);
    if (!label.isEmpty() && tavo::Val(label.left(2)) > 0)
        m_fjh->setText(label);
}

void QdjzFrm::RunEntry(const std::function<void()>& body)
{
    // The waits keep input out; a click that still reaches a running
    // handler (or comes during a load) does nothing.
    if (m_entryBusy || m_busy)
        return;
    const QPointer<QdjzFrm> self(this);
    // A close meanwhile waits for the save's end: its message and log line.
    const WindowBusy busy(this);
    m_entryBusy = true;
    body();
    if (self)
        m_entryBusy = false;
}

QString QdjzFrm::FieldText(const char* name) const
{
    QWidget* field = findChild<QWidget*>(QString::fromLatin1(name));
    if (auto* combo = qobject_cast<QComboBox*>(field))
        return combo->currentText();
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        return edit->text();
    return QString();
}

void QdjzFrm::Tell(const QString& text, const QString& title)
{
    tavo::ui::Messages().showMessage(text, title, tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, this);
}

bool QdjzFrm::FolioChecked(QString* folio)
{
    // The untrimmed text: blanks around the number are refused here.
    *folio = m_jzh->currentText();
    const QString error = folios::FolioTextError(*folio);
    if (!error.isEmpty()) {
        // The number told of is typed over by the next one.
        const TypeOverAfter typeOver(*m_jzh);
        Tell(error, folios::kMissingInputTitle);
        return false;
    }
    return true;
}

bool QdjzFrm::PostingAllowed(const QString& folio, const QString& failure, const QString& failureTitle,
                             FolioClaims* claims)
{
    const QPointer<QdjzFrm> self(this);
    const folios::PostingRefusal refusal = claims ? folios::CheckClaimedPosting(*claims, CurrentSession(), folio)
                                                  : folios::CheckPosting(m_api, CurrentSession(), folio);
    if (!self)
        return false;
    switch (refusal) {
    case folios::PostingRefusal::None:
        // The slip names the operator logged in now.
        m_jsr->setText(CurrentSession().userName);
        m_jbdw->setText(CurrentSession().dept);
        return true;
    case folios::PostingRefusal::NoRight:
        Tell(folios::kNoPostingRightMessage, folios::kNoPostingRightTitle);
        return false;
    case folios::PostingRefusal::NotOpen: {
        // The number told of is typed over by the next one.
        const TypeOverAfter typeOver(*m_jzh);
        // Charges on a settled or unknown folio would never be settled.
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

void QdjzFrm::ShowUnsettled(const QString& folio)
{
    if (m_account.folio() != folio)
        return;
    m_account.setUnsettled(folios::FolioHasUnsettled(folio));
    Timer1_Timer();
}

bool QdjzFrm::ShowSettledEarlier(const QList<folios::SettledEarlier>& settled)
{
    if (settled.isEmpty())
        return true;
    // What stands is shown with its telling, never in silence; the list
    // holds the folio's catering and entertainment only.
    for (const folios::SettledEarlier& found : settled) {
        if (!found.saved || m_account.folio() != found.folio || found.kind != ChargeKind::Catering)
            continue;
        if (found.deletion)
            m_account.removeEntry(found.kind, found.key);
        else
            m_account.addEntry(found.kind, found.key, found.record);
    }
    ShowGrid(QString());
    Timer1_Timer();
    const QPointer<QdjzFrm> self(this);
    // Told in one box, however many; a slip found standing is remembered as
    // told, so that posting it again asks first.
    TellKeptFound(folios::FoundOf(settled, m_account.folio()), this);
    if (!self)
        return false;
    for (const folios::SettledEarlier& found : settled) {
        // A deletion or posting found made is logged now: its click could
        // not log it.
        if (!found.saved)
            continue;
        if (found.kind == ChargeKind::Catering)
            CurrentLogin().SaveLogRec(found.deletion ? kSlipDeletionLog : kSlipPostingLog, SlipRemark(found.record));
        else if (const std::optional<folios::DeletionLogText> log =
                     found.deletion ? folios::DeletionLog(found.kind, found.record)
                                    : folios::PostingLog(found.kind, found.record))
            CurrentLogin().SaveLogRec(log->content, log->remark);
        if (!self)
            return false;
    }
    return true;
}

bool QdjzFrm::MayPost(const QString& folio, const QString& record)
{
    const QPointer<QdjzFrm> self(this);
    QList<folios::SettledEarlier> settled = folios::SettleFolioKeptPostings(m_api, folio);
    if (!self)
        return false;
    // One found not written that this slip posts again: this click makes it.
    folios::DropRemadeByClick(settled, folio, ChargeKind::Catering, record);
    if (!settled.isEmpty()) {
        if (!ShowSettledEarlier(settled))
            return false;
        ShowUnsettled(folio);
    }
    // A slip whose key still cannot be read: nothing is posted beside it.
    if (folios::HasUnsettledPosting(folio, ChargeKind::Catering)) {
        ShowUnsettled(folio);
        Tell(SaveUnconfirmedText(), kSaveUnconfirmedTitle);
        return false;
    }
    return folios::MayPostAgain(m_api, folio, folios::ChargeItemName(ChargeKind::Catering), record, this) && !self.isNull();
}

void QdjzFrm::XfAdd_Click()
{
    RunEntry([&] {
        QString folio;
        if (!FolioChecked(&folio))
            return;
        for (const auto& [name, message] : NamePairs{{"Cymc", u"选择输入餐饮、娱乐、其他费用种类"},
                                            {"Xfje", u"选择输入消费服务额"}, {"Krxm", u"选择输入客人姓名"}}) {
            if (FieldText(name).isEmpty()) {
                Tell(QString::fromUtf16(message), folios::kMissingInputTitle);
                return;
            }
        }
        const std::optional<Money> amount = folios::ReadAmount(FieldText("Xfje"));
        if (!amount) {
            Tell(folios::kBadAmountMessage, folios::kMissingInputTitle);
            return;
        }
        const QPointer<QdjzFrm> self(this);
        // The amount is recorded as typed, not times the quantity.
        QString record = folios::CateringRecord({FieldText("Cymc"), FieldText("Jsdd"), FieldText("Jldw"),
                                                 FieldText("Jssl"), m_fjh->text(), m_krxm->text(), *amount,
                                                 FieldText("Xfsm")},
                                                folios::CurrentClerk(), Clock().now());
        const QString remark = Joined({FieldText("Cymc"), FieldText("Jsdd"), FieldText("Xfje")});
        // The folio open to this clerk: what this workstation left
        // unconfirmed on it is settled and told first, and a slip equal to
        // one found standing asks before anything is posted.
        if (!PostingAllowed(folio, kSaveFailed, kChanceTitle))
            return;
        if (!MayPost(folio, record))
            return;
        // Under the operator logged in now, at the moment it is written.
        record = folios::CateringRecord({FieldText("Cymc"), FieldText("Jsdd"), FieldText("Jldw"), FieldText("Jssl"),
                                         m_fjh->text(), m_krxm->text(), *amount, FieldText("Xfsm")},
                                        folios::CurrentClerk(), Clock().now());
        folios::ChargeLedger ledger(m_api, CurrentLogin(), Clock(), folios::ProgramJournalBacklog());
        folios::PostingResult result = ledger.SaveBills(
            folio, int(ChargeKind::Catering), record, [&] { return folios::ReadFolioStanding(m_api, folio); });
        if (!self)
            return;
        // Its journal copy not confirmed: the slip is, like any write not
        // settled, and its retry completes it.
        ledger.UnconfirmedAsAWhole(folio, result);
        // An earlier click's other save settled on the way: shown and told.
        if (!ShowSettledEarlier(result.settledEarlier))
            return;
        if (result.unconfirmed) {
            // Whether the slip stands is not known: the panel keeps its
            // values, and the next click settles it before posting anything.
            ShowUnsettled(folio);
            Tell(SaveUnconfirmedText(), kSaveUnconfirmedTitle);
            return;
        }
        if (result.folioClosed && !result.folioWritten) {
            // Settled at another desk while the slip was written: it left the folio again.
            Tell(folios::kClosedMeanwhileMessage, folios::kMissingInputTitle);
            return;
        }
        if (!result.folioWritten) {
            Tell(kSaveFailed, kChanceTitle);
            return;
        }
        CurrentLogin().SaveLogRec(kSlipPostingLog, remark);
        if (!self)
            return;
        Control<QLineEdit>(QStringLiteral("Xfje"))->clear();
        // What the panel and the guest's fields keep is the next slip's
        // proposal: typed over after a click.
        for (QWidget* box : m_entryBoxes)
            TakeAsProposal(*box);
        TakeAsProposal(*m_krxm);
        TakeAsProposal(*m_fjh);
        // Another folio loaded meanwhile keeps its own rows.
        if (m_account.folio() == folio) {
            // As it stands: an earlier click's, when that one was found standing.
            m_account.addEntry(ChargeKind::Catering, result.key, result.record);
            ShowGrid(result.key);
            ShowUnsettled(folio);
        }
        // The slip stands: its journal copy is written from the backlog.
        if (const std::optional<folios::JournalNotice> notice = folios::JournalCopyNotice(result))
            Tell(notice->text, notice->unconfirmed ? kSaveUnconfirmedTitle : kChanceTitle);
        if (self && result.folioClosed)
            Tell(folios::kPostedOnClosedMessage, folios::kMissingInputTitle);
    });
}

void QdjzFrm::XfDel_Click()
{
    RunEntry([&] {
        QString folio;
        if (!FolioChecked(&folio))
            return;
        // The rows shown must be the folio's.
        if (m_account.folio() != folio || m_grid->Rows() < 2)
            return;
        QList<QStringList> rows = m_grid->Matrix().Texts();
        const QStringList captions = rows.takeFirst();
        // Only the newest slip, whatever the order shown, and only while its
        // row is selected.
        const int newest = folios::FindLastEntryRow(rows);
        if (newest < 1 || m_grid->Row() != newest)
            return;
        const auto cell = [&](const QString& caption) { return rows.at(newest - 1).value(captions.indexOf(caption)); };
        const folios::Clerk clerk = folios::CurrentClerk();
        if (cell(QStringLiteral("经办人")) != clerk.name || cell(QStringLiteral("经办单位")) != clerk.dept) {
            Tell(QStringLiteral("只能删除本人输入的记录，并且必须从最后一行开始删除！"), QStringLiteral("禁止"));
            return;
        }
        const QPointer<QdjzFrm> self(this);
        // A deletion changes what the folio owes: checked and made under the
        // folio's claim, so that no settlement's due loses it meanwhile.
        FolioClaims claims(m_api, CurrentLogin());
        if (!PostingAllowed(folio, kDeleteFailed, kDeleteFailedTitle, &claims))
            return;
        const QString key = cell(kNumberCaption);
        folios::ChargeLedger ledger(claims.api());
        folios::PostingResult result = ledger.DelBills(folio, int(ChargeKind::Catering), key);
        if (!self)
            return;
        ledger.UnconfirmedAsAWhole(folio, result);
        claims.release();
        if (!ShowSettledEarlier(result.settledEarlier))
            return;
        if (result.unconfirmed) {
            // The row stays, and the total says it may be off: the next
            // click finds the slip gone and finishes, or deletes it. The
            // keeper holds the deletion (its reversal waits for the slip to
            // be found gone).
            ShowUnsettled(folio);
            Tell(SaveUnconfirmedText(), kSaveUnconfirmedTitle);
            return;
        }
        if (!result.missing && !result.folioWritten) {
            Tell(kDeleteFailed, kDeleteFailedTitle);
            return;
        }
        for (const auto& [name, caption] : NamePairs{{"Cymc", u"费用名称"}, {"Jsdd", u"结算地点"},
                                            {"Jldw", u"计量单位"}, {"Jssl", u"数量"}, {"Xfje", u"金额"},
                                            {"Xfsm", u"备注"}}) {
            const QString value = cell(QString::fromUtf16(caption));
            QWidget* field = findChild<QWidget*>(QString::fromLatin1(name));
            if (auto* combo = qobject_cast<QComboBox*>(field))
                combo->setCurrentText(value);
            else if (auto* edit = qobject_cast<QLineEdit*>(field))
                edit->setText(value);
        }
        // The slip taken back to be put right: its values are its own.
        for (QWidget* box : m_entryBoxes)
            TakeAsRecordField(*box);
        if (m_account.folio() == folio) {
            m_account.removeEntry(ChargeKind::Catering, key);
            const QList<QStringList> left = m_account.rows(ChargeKind::Catering);
            const int next = folios::FindLastEntryRow(left);
            ShowGrid(next > 0 ? left.at(next - 1).value(0) : QString());
            ShowUnsettled(folio);
        }
        CurrentLogin().SaveLogRec(kSlipDeletionLog, Joined({FieldText("Cymc"), FieldText("Jsdd"), FieldText("Xfje")}));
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
    });
}

void QdjzFrm::XfPrint_Click()
{
    RunEntry([&] {
        // The folio the list shows, whatever the box holds now.
        const QString title = QStringLiteral("结账号：") + m_account.folio() + QStringLiteral("的") + kCaption +
                              QStringLiteral("清单");
        const QPointer<QdjzFrm> self(this);
        CurrentLogin().SaveLogRec(QStringLiteral("消费签单打印操作"), tavo::SanitizeFieldText(title));
        if (!self)
            return;
        CmnGrd::Instance().CmnGrdPrint(*m_grid, title);
    });
}

void QdjzFrm::Timer1_Timer()
{
    // A total of the slips that could be read is no total of the folio's.
    const bool complete = m_account.complete();
    m_zhxfe->setText(complete ? m_account.charges().toString() : folios::kIncompleteChargesMessage);
    m_zhxfe->setStyleSheet(complete ? QString() : QStringLiteral("color: red;"));
}

void QdjzFrm::CyylQd_Click() { SortGridByHeader(*m_grid); }

bool QdjzFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_krxm && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            Krxm_Enter();
    }
    // No key is swallowed.
    return QWidget::eventFilter(watched, event);
}

void QdjzFrm::closeEvent(QCloseEvent* event)
{
    // A close during a load or a save is held until it ends (WindowBusy).
    m_timer1->stop();
    QWidget::closeEvent(event);
}

}  // namespace hostra
