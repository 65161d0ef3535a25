/*
 * Shows one supply record for editing, stores it and prints it. The map from record tag to line
 * box carries the data both ways: SetField writes through it, Fields reads through it, and both
 * the stored record and the printed page come from Fields. The caller fills the fields, sets the
 * opened number and the mode, and only then calls ShowModal, because the save chooses between
 * adding and revising by them. A save first settles writes that earlier saves left unconfirmed,
 * may ask about a repeat, then writes and reports the outcome. Its disabled button also marks the
 * save in progress for closeEvent and reject.
 */
#include "client/partners/ui/Gyxxxx.h"

#include "client/common/ui/BoxKeyFilters.h"
#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/KeptSettling.h"
#include "client/common/ui/SaveUnconfirmed.h"
#include "client/common/ui/WindowBusy.h"
#include "client/common/ui/WindowHelpers.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/print/PrtFormat.h"
#include "client/widgets/TypeOverValue.h"
#include "shared/ui/MessageSink.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace hostra {

namespace {

using tavo::ui::Messages;
using tavo::ui::MsgButtons;
using tavo::ui::MsgIcon;

const QString kNotice = QStringLiteral("提示");

// The print's body cells and the fields they show.
struct PrintCell {
    int cell;
    const char16_t* tag;
};
// Each tag has to be spelled as in the card's fields, since a tag that Fields does not hold prints
// as an empty cell.
constexpr PrintCell kPrintCells[] = {{1, u"名称"}, {8, u"地址"},  {9, u"联系人"}, {11, u"邮编"},
                                     {13, u"电话"}, {14, u"传真"}, {15, u"邮箱"}};

QLineEdit* Line(const char* name, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

}  // namespace

Gyxxxx::Gyxxxx(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Gyxxxx"));
    setWindowTitle(kCaption);
    if (parent)
        setWindowIcon(parent->windowIcon());

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("SSTab1"));
    auto* page = new QWidget(tabs);
    tabs->addTab(page, QStringLiteral("详细资料"));

    m_xxbh = Line("xxbh", page);
    auto* frame = new QGroupBox(page);
    frame->setObjectName(QStringLiteral("Frame1"));
    m_khmc = Line("khmc", frame);
    m_lxr = Line("lxr", frame);
    m_dh = Line("dh", frame);
    m_cz = Line("cz", frame);
    m_yzbm = Line("Yzbm", frame);
    m_txdz = Line("Txdz", frame);
    m_yx = Line("yx", frame);
    auto* merchant = new QGridLayout(frame);
    merchant->addWidget(new QLabel(QStringLiteral("商户名称"), frame), 0, 0);
    merchant->addWidget(m_khmc, 0, 1, 1, 3);
    merchant->addWidget(new QLabel(QStringLiteral("联系人"), frame), 0, 4);
    merchant->addWidget(m_lxr, 0, 5);
    merchant->addWidget(new QLabel(QStringLiteral("电    话"), frame), 1, 0);
    merchant->addWidget(m_dh, 1, 1);
    merchant->addWidget(new QLabel(QStringLiteral("传真"), frame), 1, 2);
    merchant->addWidget(m_cz, 1, 3);
    merchant->addWidget(new QLabel(QStringLiteral("邮政编码"), frame), 1, 4);
    merchant->addWidget(m_yzbm, 1, 5);
    merchant->addWidget(new QLabel(QStringLiteral("地    址"), frame), 2, 0);
    merchant->addWidget(m_txdz, 2, 1, 1, 3);
    merchant->addWidget(new QLabel(QStringLiteral("邮箱"), frame), 2, 4);
    merchant->addWidget(m_yx, 2, 5);

    auto* infoFrame = new QGroupBox(QStringLiteral("供应信息"), page);
    infoFrame->setObjectName(QStringLiteral("Frame2"));
    m_gyxx = new QPlainTextEdit(infoFrame);
    m_gyxx->setObjectName(QStringLiteral("Gyxx"));
    auto* infoLayout = new QVBoxLayout(infoFrame);
    infoLayout->addWidget(m_gyxx);

    m_czy = Line("czy", page);
    m_cjrq = Line("cjrq", page);
    // The number, operator and date proposed for new supply information are
    // typed over; those of one loaded for revision are not.
    for (QLineEdit* box : {m_xxbh, m_czy, m_cjrq})
        TypeOverValue(*box);
    m_bcCmd = new QPushButton(QStringLiteral("[&S].保存"), page);
    m_bcCmd->setObjectName(QStringLiteral("bc_cmd"));
    m_cmdSinglePrint = new QPushButton(QStringLiteral("[&P].打印"), page);
    m_cmdSinglePrint->setObjectName(QStringLiteral("cmdSinglePrint"));

    auto* number = new QHBoxLayout;
    number->addStretch(1);
    number->addWidget(new QLabel(QStringLiteral("信息编号"), page));
    number->addWidget(m_xxbh);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("录入操作员"), page));
    bottom->addWidget(m_czy);
    bottom->addWidget(new QLabel(QStringLiteral("录入日期"), page));
    bottom->addWidget(m_cjrq);
    bottom->addStretch(1);
    bottom->addWidget(m_bcCmd);
    bottom->addWidget(m_cmdSinglePrint);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addLayout(number);
    pageLayout->addWidget(frame);
    pageLayout->addWidget(infoFrame, 1);
    pageLayout->addLayout(bottom);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);

    // The tab order of the fields; the save and print buttons follow the
    // address box.
    QWidget* order[] = {m_khmc, m_dh, m_cz, m_lxr, m_yx, m_yzbm, m_xxbh, m_gyxx, tabs, m_czy, m_cjrq, m_txdz,
                        m_bcCmd, m_cmdSinglePrint};
    // Each call links one pair, so the chain is built from front to back: name to telephone,
    // telephone to fax, and so on to the print button.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The keys are the record's tags and must match them exactly, as SetField passes over a tag it
    // does not find here. The supply text is absent because its box is not a QLineEdit; SetField
    // and Fields treat it separately.
    m_lines = {{QStringLiteral("供应信息编号"), m_xxbh}, {QStringLiteral("名称"), m_khmc},
               {QStringLiteral("联系人"), m_lxr},        {QStringLiteral("电话"), m_dh},
               {QStringLiteral("传真"), m_cz},           {QStringLiteral("地址"), m_txdz},
               {QStringLiteral("邮编"), m_yzbm},         {QStringLiteral("邮箱"), m_yx},
               {QStringLiteral("建立日期"), m_cjrq},     {QStringLiteral("操作员"), m_czy}};
    // These boxes get Enter as a step to the next field, and two of them the digit check. The
    // name, operator and date boxes are left out of this filter.
    for (QLineEdit* box : {m_dh, m_cz, m_lxr, m_yx, m_yzbm, m_xxbh, m_txdz})
        box->installEventFilter(this);
    m_czy->setText(CurrentLogin().UserName());

    connect(m_bcCmd, &QPushButton::clicked, this, &Gyxxxx::bc_cmd_Click);
    connect(m_cmdSinglePrint, &QPushButton::clicked, this, &Gyxxxx::cmdSinglePrint_Click);
}

void Gyxxxx::SetField(const QString& tag, const QString& value)
{
    if (tag == QStringLiteral("供应信息"))
        m_gyxx->setPlainText(value);
    else if (QLineEdit* box = m_lines.value(tag)) {
        // A tag without a box gives a null pointer in the condition above and is ignored, so a
        // record may carry more tags than the card shows.
        box->setText(value);
        // Only values that come through SetField are marked this way. For a new entry
        // FillSupplyInfoCard first passes empty values here and then puts its proposed number,
        // date and operator straight into the boxes with setText.
        TakeAsRecordField(*box);
    }
}

partners::SupplyInfoFields Gyxxxx::Fields() const
{
    // Reads the boxes at the moment of the call, so two calls during one save can differ if the
    // text changed in between.
    partners::SupplyInfoFields fields;
    for (auto it = m_lines.cbegin(); it != m_lines.cend(); ++it)
        fields.insert(it.key(), it.value()->text());
    fields.insert(QStringLiteral("供应信息"), m_gyxx->toPlainText());
    return fields;
}

QString Gyxxxx::ModRec(const QString& stored) const
{
    // Starts from the stored value, whereas an add builds its record from an empty one.
    return partners::BuildSupplyInfoRecord(stored, Fields());
}

bool Gyxxxx::SettleEarlierSaves(const std::function<bool(const UnconfirmedWrites::Entry&)>& redoes)
{
    const KeptSettling settling = SettleKeptWhereSeen(
        Protocol(), m_unconfirmed,
        [&](const UnconfirmedWrites::Entry& entry, const WriteSettlement& settled) {
            // An empty function is tested before the call, because calling an empty std::function
            // throws; ShowModal passes none, so there no entry counts as made again.
            return partners::CardKeptFound(partners::SupplyInfoAddKind(), m_unconfirmed.scope(), entry, settled,
                                           redoes && redoes(entry));
        },
        this);
    // Reads only the local result, since the card itself may be gone by now. Callers therefore
    // check their own pointer to the card before they use a member.
    return !settling.windowGone && !settling.unsettled;
}

void Gyxxxx::ShowModal()
{
    const QPointer<Gyxxxx> self(this);
    // Settled and told where the clerk first sees the card, before he can act.
    SettleEarlierSaves();
    // The card opens even when an earlier write is still unknown; the save settles again and
    // writes nothing until that succeeds.
    if (self)
        exec();
}

void Gyxxxx::bc_cmd_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    const QPointer<Gyxxxx> self(this);
    const bool adding = m_bcTag == kModeAdd;
    const QString key = m_xxbh->text();
    // Builds the record as it would be stored under the given number, which stands in for the one
    // in the box. The rest is read from the card at each call.
    const auto recordOf = [this](const QString& number) {
        partners::SupplyInfoFields fields = Fields();
        fields.insert(partners::kSupplyInfoNumberTag, number);
        return partners::BuildSupplyInfoRecord(QString(), fields);
    };
    // An earlier save left unconfirmed is settled and told first (one found
    // not made that this save makes again is not told); then an entry equal
    // to one found standing, or another change of an entry whose change was
    // found standing, asks before it is saved.
    const bool numbering = adding || key != m_openedKey;
    // Identifies what is about to be added, so that a kept claim of the same content is recognised
    // as this save being repeated.
    const QString retry = partners::AddRetryDigest(partners::SupplyInfoAddKind(), recordOf(key));
    const bool settled = SettleEarlierSaves([&](const UnconfirmedWrites::Entry& entry) {
        // A save that takes a number can only repeat a kept claim with the same content; a
        // revision can only repeat a kept write, other than a claim, to the same number. A card
        // opened as A whose box now reads B falls under the first case even in modify mode.
        if (numbering)
            return entry.operation == KeptOperation::Claim && IsRetryOf(entry, retry);
        return entry.operation != KeptOperation::Claim && entry.key == key;
    });
    // Stops before anything is written, either because the card is gone or because an earlier
    // write is still unknown, in which case the clerk has been told.
    if (!self || !settled)
        return;
    // Asked only while the told entry stands equal to it, or its row holds
    // the told change.
    const bool mayStore =
        numbering ? MayStoreAgain(m_unconfirmed.scope(), partners::AddEqual(partners::SupplyInfoAddKind(), retry),
                                  AnotherEntryQuestion, partners::AddStands(Protocol(), partners::SupplyInfoAddKind()),
                                  this)
                  : MayStoreAgain(m_unconfirmed.scope(), partners::ChangeEqual(partners::SupplyInfoAddKind(), key),
                                  ReviseAgainQuestion, RowHoldsRevision(Protocol()), this);
    if (!self || !mayStore)
        return;
    setWindowTitle(kCaption + QStringLiteral("-正在保存供应信息..."));
    // closeEvent and reject read this state as a save in progress, so it has to be set before the
    // write begins and undone once the write returns.
    m_bcCmd->setEnabled(false);
    setCursor(Qt::WaitCursor);

    partners::SupplyInfoSave saved;
    if (adding) {
        // The number is made from the clock at the time of saving; the one shown since the card
        // was filled is not used. The two can differ, and then the box is corrected and the clerk
        // told once the entry is saved.
        const QString number = partners::SupplyInfoNumber(Clock().now());
        saved = partners::AddSupplyInfo(Protocol(), CurrentLogin(), number, recordOf, &m_unconfirmed);
    } else {
        // Gets both the opened number and the one now in the box, so a changed number can be told
        // from a plain revision. The function merges the card into the stored value it is handed.
        saved = partners::ModifySupplyInfo(
            Protocol(), CurrentLogin(), m_openedKey, m_xxbh->text(),
            [this](const QString& stored) { return ModRec(stored); }, &m_unconfirmed);
    }
    if (!self)
        return;
    // Each outcome below returns on its own, so button, cursor and title are put back here once
    // for all of them, before the first message appears.
    m_bcCmd->setEnabled(true);
    unsetCursor();
    setWindowTitle(kCaption);
    // What this save found of an earlier add left unconfirmed is told first.
    if (saved.earlier) {
        TellKeptSaveSettled(saved.earlier->record, saved.earlier->written, this);
        if (!self)
            return;
    }

    tavo::ui::MessageSink& messages = Messages();
    switch (saved.outcome) {
    case partners::SupplyInfoSave::Outcome::Saved:
        if (saved.key != m_xxbh->text()) {
            m_xxbh->setText(saved.key);
            messages.showMessage(QStringLiteral("供应信息编号已经调整为：") + saved.key, QString(), MsgButtons::Ok,
                                 MsgIcon::None, this);
        }
        m_openedKey = saved.key;
        messages.showMessage(QStringLiteral("记录保存成功！"), QString(), MsgButtons::Ok, MsgIcon::Information, this);
        if (!self)
            return;
        // Hiding ends the modal loop, but exec returns only after this slot has finished. The hook
        // thus updates the recent list before the main window's code after ShowModal goes on.
        hide();
        if (m_savedHook)
            m_savedHook(saved.key);
        return;
    // Here and for a number in use the card stays open and the opened number is unchanged, so the
    // clerk can correct the box and save again.
    case partners::SupplyInfoSave::Outcome::BadNumber:
        messages.showMessage(QStringLiteral("编号格式错误"), kNotice, MsgButtons::Ok, MsgIcon::Warning, this);
        return;
    case partners::SupplyInfoSave::Outcome::NumberInUse:
        messages.showMessage(QStringLiteral("编号已经存在，不能保存"), kNotice, MsgButtons::Ok, MsgIcon::Warning,
                             this);
        return;
    case partners::SupplyInfoSave::Outcome::Failed:
        // The card stays open with what was typed, so nothing is lost.
        messages.showMessage(QStringLiteral("记录保存失败！"), QString(), MsgButtons::Ok, MsgIcon::Information, this);
        return;
    case partners::SupplyInfoSave::Outcome::Unconfirmed:
        // The card stays open; the next save reads the kept write first.
        TellSaveUnconfirmed(this);
        return;
    }
}

void Gyxxxx::cmdSinglePrint_Click()
{
    // The page shows the card as it stands, including changes not yet saved. writePage refers to
    // this local object, so it must not be kept beyond this method.
    const partners::SupplyInfoFields fields = Fields();
    const auto writePage = [&fields](const QString& formatText, int) {
        // One position is handed from title to header to body cells, so the order of these calls
        // sets the order on the page.
        float y = 0;
        PrintPrtSection(formatText, y, QStringLiteral("标题"));
        PrintPrtSection(formatText, y, QStringLiteral("表头"));
        float height = 0;
        for (const PrintCell& cell : kPrintCells)
            PrintPrtCell(cell.cell, fields.value(QString::fromUtf16(cell.tag)), formatText, y, height,
                         QStringLiteral("表芯"));
    };
    PrtSequence(Protocol(), kFormatDatabase, kFormatName, 1, writePage, PrtOutput::Preview, QStringLiteral(" "),
                ParaTexts().Text(QStringLiteral("Yhdwmc")));
}

bool Gyxxxx::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The key is swallowed as well, because a QDialog answers an unhandled Enter by
            // clicking its default button, which could start a save or a print.
            FocusNext(box);
            return true;
        }
        // Only the number and the postcode are limited to digits; a key the check turns down ends
        // here and never reaches the box.
        if ((box == m_xxbh || box == m_yzbm) && KeyDigitsOnly(key->text(), box))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Gyxxxx::closeEvent(QCloseEvent* event)
{
    // A save in progress keeps the card; otherwise it only hides.
    event->ignore();
    if (m_bcCmd->isEnabled())
        hide();
}

// Escape reaches a QDialog through reject and not through closeEvent, so the test for a running
// save is needed here too.
void Gyxxxx::reject()
{
    if (m_bcCmd->isEnabled())
        QDialog::reject();
}

}  // namespace hostra
