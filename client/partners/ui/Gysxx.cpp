/*
 * Edits one supplier record on a card that its owner keeps and reuses. Fill spreads a record over
 * the boxes and the unseen credit, product and kind values, Fields gathers them again, and
 * bc_cmd_Click stores them as a new or a changed supplier. Writes whose outcome is not known stay
 * in m_unconfirmed and are settled when the card is shown and again before the next save. The
 * boxes are built from the kFields table, which also tells the event filter how each one treats
 * keys. Fill and the mode must come before ShowModal, since m_opened, m_claimed and the mode steer
 * the save.
 */
#include "client/partners/ui/Gysxx.h"

#include "client/common/rules/CategoryRules.h"
#include "client/common/rules/CmnGrdRules.h"
#include "client/common/rules/PinyinInitials.h"
#include "client/common/ui/BoxKeyFilters.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/LoadParaList.h"
#include "client/common/ui/QuickEntry.h"
#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/KeptSettling.h"
#include "client/common/ui/SaveUnconfirmed.h"
#include "client/common/ui/WindowBusy.h"
#include "client/common/ui/WindowHelpers.h"
#include "client/core/ParameterSet.h"
#include "client/partners/ui/Gycpxx.h"
#include "client/partners/ui/Gyszx.h"
#include "client/partners/ui/SupplierSheet.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/TypeOverValue.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace hostra {

namespace {

constexpr int kCentred = 4;  // centre horizontally and vertically
constexpr int kLookupRows = 200;
constexpr int kShortCodeLength = 8;

const QString kLengthMessage = QStringLiteral("供应商号输入有误！(供应商号应该由6位数字组成。)");

// What a field does with keys.
enum KeyKind {
    kNoKeys,   // nothing
    kNext,     // Enter moves on
    kDigits,   // digits only; Enter moves on
    kName,     // capitals; Enter runs the look-up
    kCapital,  // the registered capital's characters; Enter moves on
    kPhrase,   // quick entry of a category's phrases
};

// One entry builds one box, with its record tag, label and key handling. A combo box has no tag
// here, so Fill and Fields name it one by one.
struct FieldSpec {
    const char* control;
    const char16_t* tag;  // nullptr for a combo box
    const char16_t* label;
    KeyKind keys;
};

// The card's fields in tab order, with the record tag each one holds.
const FieldSpec kFields[] = {
    {"khbh", u"编号", u"商户编号", kDigits},          {"khmc", u"名称", u"商户名称", kName},
    {"khjm", u"简码", u"商户简码", kNext},            {"sshy", nullptr, u"所属行业", kPhrase},
    {"frdb", u"法人", u"法人代表", kNext},            {"szdq", nullptr, u"所在地区", kPhrase},
    {"txtRegdit", u"注册资金", u"注册资金", kCapital}, {"Gszcd", u"注册地", u"工商注册地", kNext},
    {"yhzh", u"银行账号", u"银行账号", kDigits},      {"yhyb", u"银行邮编", u"银行邮编", kDigits},
    {"nsh", u"纳税号", u"纳税号", kDigits},           {"khyh", u"开户", u"开户银行", kNext},
    {"yhdz", u"银行地址", u"银行地址", kNext},        {"fpdz", u"发票地址", u"发票地址", kNext},
    {"dzgk", nullptr, u"到站港口", kPhrase},          {"Txdz", u"地址", u"通讯地址", kNext},
    {"Yzbm", u"邮编", u"邮政编码", kDigits},          {"lxr", u"联系人", u"联系人", kNext},
    {"dh", u"电话", u"电话", kNext},                  {"cz", u"传真", u"传真", kNext},
    {"yx", u"邮箱", u"邮箱", kNext},                  {"Sj", u"手机", u"手机", kNoKeys},
    {"Wz", u"网址", u"网址", kNoKeys},                {"cjrq", u"建立日期", u"录入日期", kNoKeys},
    {"czy", u"操作员", u"录入操作员", kNoKeys},
};

const QString kTradeTag = QStringLiteral("行业");
// No box shows this value; it travels with the 行业 combo box as its combo tag.
const QString kKindTag = QStringLiteral("类别");
const QString kRegionTag = QStringLiteral("地区");
const QString kStationTag = QStringLiteral("到站");

// The registered capital takes Backspace, the codes 16 and 37 and "(" to "9".
bool CapitalKey(QChar c)
{
    // The range 40 to 57 covers the brackets, "*", "+", ",", "-", ".", "/" and the digits: "," is
    // 44 and passes, "a" is 97 and does not.
    const ushort code = c.unicode();
    return code == 8 || code == 16 || code == 37 || (code >= 40 && code <= 57);
}

QString Label(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

}  // namespace

Gysxx::Gysxx(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Gysxx"));
    setWindowTitle(kCaption);
    if (parent)
        setWindowIcon(parent->windowIcon());

    auto* left = new QGroupBox(this);
    left->setObjectName(QStringLiteral("Frame1"));
    auto* right = new QGroupBox(this);
    right->setObjectName(QStringLiteral("Frame2"));
    auto* leftForm = new QFormLayout(left);
    auto* rightForm = new QFormLayout(right);
    const QString categories = CategoryDatabase();
    int n = 0;
    for (const FieldSpec& spec : kFields) {
        // The first 13 entries, 商户编号 to 银行地址, go to the left frame and the other 12 to the right,
        // so inserting an entry shifts this border.
        QFormLayout* form = n++ < 13 ? leftForm : rightForm;
        QWidget* box = nullptr;
        const QString name = QString::fromLatin1(spec.control);
        if (spec.tag) {
            auto* line = new QLineEdit(this);
            m_byControl.insert(name, line);
            m_byTag.insert(QString::fromUtf16(spec.tag), line);
            box = line;
        } else {
            auto* combo = new QComboBox(this);
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            box = combo;
            if (name == QStringLiteral("sshy"))
                m_sshy = combo;
            else if (name == QStringLiteral("szdq"))
                m_szdq = combo;
            else
                m_dzgk = combo;
        }
        box->setObjectName(name);
        box->installEventFilter(this);
        m_keyKinds.insert(box, spec.keys);
        form->addRow(QString::fromUtf16(spec.label), box);
    }
    // These names must match kFields exactly: value() gives nullptr for an unknown one, and the
    // calls below go straight through the pointers.
    m_khbh = m_byControl.value(QStringLiteral("khbh"));
    m_khmc = m_byControl.value(QStringLiteral("khmc"));
    m_khjm = m_byControl.value(QStringLiteral("khjm"));
    m_txtRegdit = m_byControl.value(QStringLiteral("txtRegdit"));
    m_cjrq = m_byControl.value(QStringLiteral("cjrq"));
    m_czy = m_byControl.value(QStringLiteral("czy"));
    m_cjrq->setReadOnly(true);
    m_czy->setReadOnly(true);
    // The number proposed for a new supplier is typed over.
    TypeOverValue(*m_khbh);

    // The load step: the combo boxes' category lists.
    load_ParaList(m_sshy, categories, kTradeTag);
    load_ParaList(m_szdq, categories, QStringLiteral("省市名称"));
    load_ParaList(m_dzgk, categories, QStringLiteral("省市名称"));
    for (QComboBox* combo : {m_sshy, m_szdq, m_dzgk})
        combo->setCurrentIndex(-1);

    m_bcCmd = new QPushButton(QStringLiteral("[&S].保存"), this);
    m_bcCmd->setObjectName(QStringLiteral("bc_cmd"));
    m_cmdGysRedit = new QPushButton(QStringLiteral("[&R].资信"), this);
    m_cmdGysRedit->setObjectName(QStringLiteral("cmdGysRedit"));
    m_cmdProd = new QPushButton(QStringLiteral("[&G].产品"), this);
    m_cmdProd->setObjectName(QStringLiteral("CmdProd"));
    m_cmdSinglePrint = new QPushButton(QStringLiteral("[&P].打印"), this);
    m_cmdSinglePrint->setObjectName(QStringLiteral("cmdSinglePrint"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {m_bcCmd, m_cmdGysRedit, m_cmdProd, m_cmdSinglePrint}) {
        // Enter belongs to the fields: it never presses a button.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    connect(m_bcCmd, &QPushButton::clicked, this, &Gysxx::bc_cmd_Click);
    connect(m_cmdGysRedit, &QPushButton::clicked, this, &Gysxx::cmdGysRedit_Click);
    connect(m_cmdProd, &QPushButton::clicked, this, &Gysxx::CmdProd_Click);
    connect(m_cmdSinglePrint, &QPushButton::clicked, this, &Gysxx::cmdSinglePrint_Click);

    auto* frames = new QHBoxLayout;
    frames->addWidget(left);
    frames->addWidget(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(frames);
    layout->addLayout(buttons);
}

QLineEdit* Gysxx::Line(const QString& control) const
{
    return m_byControl.value(control);
}

// Every value on the card is replaced, also those without a box, so nothing of the supplier shown
// before can slip into the next save.
void Gysxx::Fill(const QString& record)
{
    for (auto it = m_byTag.cbegin(); it != m_byTag.cend(); ++it)
        it.value()->setText(tavo::GetTagValue(record, it.key()));
    m_dzgk->setEditText(tavo::GetTagValue(record, kStationTag));
    m_szdq->setEditText(tavo::GetTagValue(record, kRegionTag));
    m_sshy->setEditText(tavo::GetTagValue(record, kTradeTag));
    SetComboTag(m_sshy, tavo::GetTagValue(record, kKindTag));
    m_creditTag = tavo::GetTagValue(record, partners::kSupplierCreditTag);
    m_productTag = tavo::GetTagValue(record, partners::kSupplierProductTag);
    // Noted after the boxes are filled: bc_cmd_Click compares the shown number with this to see
    // whether the clerk edited it.
    m_opened = m_khbh->text();
    // A supplier's own number, loaded for revision; a new one's is proposed
    // after the fill.
    TakeAsRecordField(*m_khbh);
    // A number claimed for the previous supplier must not be handed to the next one.
    m_claimed.clear();
}

// Counterpart of Fill and has to cover the same tags. The last three have no box of their own;
// left out, a credit or product block edited in its dialog would never reach a save.
partners::SupplierFields Gysxx::Fields() const
{
    partners::SupplierFields fields;
    for (auto it = m_byTag.cbegin(); it != m_byTag.cend(); ++it)
        fields.insert(it.key(), it.value()->text());
    fields.insert(kStationTag, m_dzgk->currentText());
    fields.insert(kRegionTag, m_szdq->currentText());
    fields.insert(kTradeTag, m_sshy->currentText());
    fields.insert(kKindTag, ComboTag(m_sshy));
    fields.insert(partners::kSupplierCreditTag, m_creditTag);
    fields.insert(partners::kSupplierProductTag, m_productTag);
    return fields;
}

QString Gysxx::ModRec(const QString& stored) const
{
    return partners::BuildSupplierRecord(stored, Fields());
}

// Settles the kept writes of earlier saves, telling the clerk what came of them, and returns true
// only if the window still exists and nothing stayed unknown. redoes tells which entry the coming
// save makes again; without one, no entry counts as redone.
bool Gysxx::SettleEarlierSaves(const std::function<bool(const UnconfirmedWrites::Entry&)>& redoes)
{
    // The number claimed for the supplier on the card is not settled here. With "000123" claimed,
    // an entry under that key is left to AddSupplier, which gets both the number and
    // m_unconfirmed; with no claim every entry is taken up.
    const QString claimed = m_claimed;
    // Read before settling starts, which works on the same m_unconfirmed and may drop entries
    // whose values are needed below.
    const QHash<QString, QString> keptValues = partners::KeptClaimValues(m_unconfirmed, partners::SupplierAddKind());
    const KeptSettling settling = SettleKeptWhereSeen(
        Protocol(), m_unconfirmed,
        [&](const UnconfirmedWrites::Entry& entry, const WriteSettlement& settled) -> std::optional<KeptFound> {
            // A supplier whose index claim stands is made whole first; one
            // that cannot be yet stays kept (told unconfirmed).
            if (settled.written() && entry.operation == KeptOperation::Claim &&
                partners::CompleteKeptSupplier(Protocol(), CurrentLogin(), m_unconfirmed, entry, settled.current) !=
                    WriteState::Written)
                return std::nullopt;
            return partners::CardKeptFound(partners::SupplierAddKind(), m_unconfirmed.scope(), entry, settled,
                                           redoes && redoes(entry), keptValues.value(entry.key));
        },
        this, [&claimed](const UnconfirmedWrites::Entry& entry) { return claimed.isEmpty() || entry.key != claimed; });
    return !settling.windowGone && !settling.unsettled;
}

void Gysxx::ShowModal()
{
    // The result of settling is not used here: an entry still unknown does not keep the card from
    // opening, it only stops a save later.
    const QPointer<Gysxx> self(this);
    // Settled and told where the clerk first sees the card, before he can act.
    SettleEarlierSaves();
    if (self)
        exec();
}

// Checks the input, settles earlier saves, asks about an equal supplier, then stores and reports.
// The order matters: a new save is not begun while the outcome of another entry is unknown, and
// the question comes after settling because settling may be what finds the equal supplier. After
// the steps that wait, self tells whether the card still exists.
void Gysxx::bc_cmd_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    tavo::ui::MessageSink& messages = tavo::ui::Messages();
    if (m_khmc->text().size() < partners::kSupplierNameMinimum) {
        messages.showMessage(QStringLiteral("非法的名称，请重新输入！"), QString(), tavo::ui::MsgButtons::Ok,
                             tavo::ui::MsgIcon::None, this);
        m_khmc->setFocus();
        return;
    }
    // An added supplier's number is not checked, since the box shows only a proposal and the save
    // returns the number it used.
    const bool adding = m_bcTag == kModeAdd;
    const QString shown = m_khbh->text();
    if (!adding && !partners::IsSupplierNumber(shown)) {
        // The number names the databases: nothing else may reach a path.
        messages.showMessage(kLengthMessage, QString(), tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, this);
        m_khbh->setFocus();
        return;
    }
    const QPointer<Gysxx> self(this);
    // An earlier add left unconfirmed is settled and told first (one found
    // not made that this save makes again is not told); then a supplier
    // equal to one found standing asks before it is saved.
    const partners::SupplierFields typed = Fields();
    const QString retry = partners::AddRetryDigest(partners::SupplierAddKind(),
                                                   partners::BuildSupplierRecord(QString(), typed));
    // True when the save makes a new entry. Opened as "000012" and still "000012", a change is
    // written back without a question; edited to "000015" it counts like an add.
    const bool numbering = adding || shown != m_opened;
    const bool settled = SettleEarlierSaves([&](const UnconfirmedWrites::Entry& entry) {
        return numbering && entry.operation == KeptOperation::Claim && IsRetryOf(entry, retry);
    });
    if (!self || !settled)
        return;
    // Asked only while the told supplier's record stands equal to it.
    if (numbering && !MayStoreAgain(m_unconfirmed.scope(), partners::AddEqual(partners::SupplierAddKind(), retry),
                                    AnotherEntryQuestion,
                                    partners::AddStands(Protocol(), partners::SupplierAddKind(),
                                                        partners::SupplierDatabase),
                                    this))
        return;
    if (!self)
        return;
    setWindowTitle(kCaption + QStringLiteral("-正在保存供应商信息..."));
    // The disabled button is also the sign of a running save: closeEvent and reject() test it, so
    // it has to be enabled again on the way out or the card could no longer be closed.
    m_bcCmd->setEnabled(false);
    setCursor(Qt::WaitCursor);

    const partners::SupplierSave saved =
        adding ? partners::AddSupplier(Protocol(), CurrentLogin(), Fields(), m_claimed, &m_unconfirmed)
               : partners::ModifySupplier(Protocol(), CurrentLogin(), Fields(), shown, m_opened, &m_unconfirmed);
    if (!self)
        return;
    m_bcCmd->setEnabled(true);
    unsetCursor();
    setWindowTitle(kCaption);
    // What this save found of an earlier add left unconfirmed is told first.
    if (saved.earlier) {
        TellKeptSaveSettled(saved.earlier->record, saved.earlier->written, this);
        if (!self)
            return;
    }

    using Outcome = partners::SupplierSave::Outcome;
    // Proposed "000120", saved as "000121": the box takes the new number and the clerk is told.
    // This stands before the switch, so it also holds for a save that failed after getting its
    // number.
    if (adding && !saved.key.isEmpty() && saved.key != shown) {
        m_khbh->setText(saved.key);
        messages.showMessage(QStringLiteral("编号已经调整为：") + saved.key, QString(), tavo::ui::MsgButtons::Ok,
                             tavo::ui::MsgIcon::None, this);
    }
    switch (saved.outcome) {
    case Outcome::Saved:
        messages.showMessage(QStringLiteral("记录保存成功！"), QString(), tavo::ui::MsgButtons::Ok,
                             tavo::ui::MsgIcon::Information, this);
        m_opened = saved.key;
        m_claimed.clear();
        hide();
        emit Saved(saved.key);
        return;
    case Outcome::Failed:
    case Outcome::Unconfirmed:
        // The card stays open with what was typed; a number already claimed
        // for it is saved under at the next try (a claim whose outcome is
        // not known is read first).
        if (!saved.key.isEmpty()) {
            // For a change the returned number becomes the opened one. If "000012" was edited to
            // "000015" and the save comes back with that key, the next try finds shown and opened
            // equal and is a plain rewrite.
            if (adding)
                m_claimed = saved.key;
            else
                m_opened = saved.key;
        }
        if (saved.outcome == Outcome::Unconfirmed)
            TellSaveUnconfirmed(this);
        else
            messages.showMessage(QStringLiteral("记录保存失败！"), QString(), tavo::ui::MsgButtons::Ok,
                                 tavo::ui::MsgIcon::Information, this);
        return;
    case Outcome::Exhausted:
        messages.showMessage(QStringLiteral("供应商编号已用完"), QString(), tavo::ui::MsgButtons::Ok,
                             tavo::ui::MsgIcon::Warning, this);
        return;
    case Outcome::NumberInUse:
        messages.showMessage(QStringLiteral("编号已经存在，不能保存"), QString(), tavo::ui::MsgButtons::Ok,
                             tavo::ui::MsgIcon::Warning, this);
        m_khbh->setFocus();
        return;
    }
}

void Gysxx::cmdGysRedit_Click()
{
    // The credit block changes only in m_creditTag here and reaches the server with the next save
    // of the card; Prepare can decline, and then the dialog is not shown.
    Gyszx dialog(this);
    if (!dialog.Prepare(m_khbh->text(), m_khmc->text(), m_creditTag))
        return;
    if (dialog.exec() == QDialog::Accepted)
        m_creditTag = dialog.Block();
}

void Gysxx::CmdProd_Click()
{
    Gycpxx dialog(this);
    dialog.Prepare(m_khbh->text(), m_khmc->text(), m_productTag);
    if (dialog.exec() == QDialog::Accepted)
        m_productTag = dialog.Block();
}

bool Gysxx::PrintSupplier(PrtPageSink* sink)
{
    // The sheet gets the texts by position alone, so the order here has to fit the print format.
    // The entry date and the operator are the two boxes not printed.
    static const char* const kCells[] = {"khbh", "khmc", "sshy", "khjm", "frdb", "txtRegdit", "Gszcd", "szdq",
                                         "Txdz", "lxr",  "fpdz", "Yzbm", "Sj",   "dh",        "cz",    "Wz",
                                         "yx",   "dzgk", "khyh", "yhdz", "yhzh", "nsh",       "yhyb"};
    QStringList texts;
    for (const char* control : kCells) {
        const QString name = QString::fromLatin1(control);
        if (QLineEdit* line = m_byControl.value(name))
            texts.append(line->text());
        else if (auto* combo = findChild<QComboBox*>(name))
            texts.append(combo->currentText());
        else
            texts.append(QString());
    }
    // No separator is put between the two parts, so one of them has to bring it.
    const QString database = ParaTexts().Text(QStringLiteral("GysDbLj")) + kPrintFile;
    return PrintSupplierSheet(database, kPrintFormat, texts, sink);
}

void Gysxx::cmdSinglePrint_Click()
{
    PrintSupplier();
}

// Runs on Enter in the name box. The short code is made anew each time, also over one typed by
// hand, and cut to 8 characters; a name too short gets its code but no search.
void Gysxx::khmc_Enter()
{
    m_khjm->setText(GetPinyinInitials(m_khmc->text()).left(kShortCodeLength));
    if (m_khmc->text().size() < partners::kSupplierNameMinimum) {
        tavo::ui::Messages().showMessage(QStringLiteral("名称信息太短，至少四个字符"), QStringLiteral("注意"),
                                         tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, this);
        return;
    }
    LookUpSimilar();
}

// Lists suppliers whose index entry matches the name, fetching match 1, 2, 3 and so on up to 200,
// each with a search of its own and a read of its record. Only when nothing similar is found does
// the focus move on to the next box.
void Gysxx::LookUpSimilar()
{
    static const QStringList captions = {QStringLiteral("序号"), QStringLiteral("编号"), QStringLiteral("简码"),
                                         QStringLiteral("名称")};
    const QPointer<Gysxx> self(this);
    m_khmc->setCursor(Qt::WaitCursor);
    const QString name = tavo::SanitizeFieldText(m_khmc->text());
    FlexGrid* grid = CmnGrd::Instance().Grd();
    grid->Clear();
    grid->SetRows(1);
    grid->SetCols(int(captions.size()));
    for (int col = 0; col < grid->Cols(); ++col) {
        grid->SetColAlignment(col, kCentred);
        grid->SetTextMatrix(0, col, captions.at(col));
    }
    ProtocolApi& api = Protocol();
    const QString index = partners::SupplierIndexDatabase();
    const QPointer<FlexGrid> target(grid);
    bool searched = true;
    for (int n = 1; n <= kLookupRows; ++n) {
        const QString key = api.FindRecords(index, partners::kSupplierItem, name, QString(), QString(), n);
        // An empty key means that the matches have run out or that the search was not answered;
        // LastRead() tells which, so it is asked right after the search it belongs to.
        if (key.isEmpty())
            searched = Answered(api.LastRead());
        if (key.isEmpty() || !target)
            break;
        const QString record = api.ReadRecordBuffered(index, partners::kSupplierItem, key);
        if (!target)
            break;
        const int row = target->Rows();
        target->SetRows(row + 1);
        target->SetTextMatrix(row, 0, Label(n));
        target->SetTextMatrix(row, 1, key);
        // The captions in row 0 serve as record tags, so 简码 and 名称 must be spelled as the record
        // has them; 编号 comes from the key instead.
        for (int col = 2; col < target->Cols(); ++col)
            target->SetTextMatrix(row, col, tavo::GetTagValue(record, target->TextMatrix(0, col)));
    }
    if (!self)
        return;
    if (!searched) {
        // A search without an answer is no "nothing similar".
        tavo::ui::Messages().showMessage(QStringLiteral("类似供应商查询失败，请重试！"), QStringLiteral("错误"),
                                         tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, this);
        if (!self)
            return;
    } else if (target && target->Rows() > 1) {
        CmnGrd& shown = CmnGrd::Instance();
        shown.setWindowIcon(windowIcon());
        shown.SetViewOnly(1);
        shown.SetTimer1Tag(kCmdCheck);
        shown.ShowModal();
        if (!self)
            return;
    } else {
        FocusNext(m_khmc);
    }
    CmnGrd::Unload();
    m_khmc->unsetCursor();
}

// "1200" becomes "1200.00"; text that does not read as a number, the empty box included, stays as
// typed.
void Gysxx::FormatCapital()
{
    const QString text = tavo::AsciiNumberText(m_txtRegdit->text()).trimmed();
    bool number = false;
    const double value = text.toDouble(&number);
    if (number)
        m_txtRegdit->setText(QString::number(value, 'f', 2));
}

// True when the key is used up here.
bool Gysxx::FilterKey(QObject* watched, const QString& typed, bool enter)
{
    // Enter comes as a flag with empty text. Committed input method text passes through here as
    // well, so typed may hold several characters.
    const int kind = m_keyKinds.value(watched, kNoKeys);
    auto* line = qobject_cast<QLineEdit*>(watched);
    switch (kind) {
    case kNext:
    case kDigits:
        if (enter) {
            FocusNext(static_cast<QWidget*>(watched));
            return true;
        }
        if (kind == kDigits && KeyDigitsOnly(typed, line))
            return true;
        // Esc empties the box without closing the card.
        return typed == QStringLiteral("\x1b");
    case kName:
        if (enter) {
            khmc_Enter();
            return true;
        }
        if (typed.size() == 1 && typed.at(0) >= QLatin1Char('a') && typed.at(0) <= QLatin1Char('z')) {
            m_khmc->insert(typed.toUpper());
            return true;
        }
        return false;
    case kCapital:
        if (enter) {
            FocusNext(m_txtRegdit);
            return true;
        }
        // One unfit character turns down the whole text, so a committed "12a" adds nothing; keys
        // without text, such as the arrows, pass.
        for (const QChar c : typed) {
            if (!CapitalKey(c))
                return true;
        }
        return false;
    case kPhrase: {
        auto* combo = qobject_cast<QComboBox*>(watched);
        if (!combo)
            return false;
        if (enter) {
            int key = 13;
            QuickKeyIn(key, combo);
            return true;  // Enter never reaches the dialog's buttons
        }
        if (typed.size() != 1)
            return false;
        // QuickKeyIn answers through key: 0 means it dealt with the key, another code than before
        // is the character to insert instead, and an unchanged code goes on to the combo box.
        int key = typed.at(0).unicode();
        const int before = key;
        QuickKeyIn(key, combo);
        if (key == 0)
            return true;
        if (key != before) {
            combo->lineEdit()->insert(QString(QChar(key)));
            return true;
        }
        return false;
    }
    default: return false;
    }
}

bool Gysxx::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_keyKinds.contains(watched))
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (FilterKey(watched, enter ? QString() : key->text(), enter))
            return true;
    } else if (event->type() == QEvent::InputMethod) {
        auto* input = static_cast<QInputMethodEvent*>(event);
        const int kind = m_keyKinds.value(watched);
        // Committed input method text comes without a key press of its own, so the digit and
        // capital boxes check it here by the same rules.
        if ((kind == kDigits || kind == kCapital) && !input->commitString().isEmpty() &&
            FilterKey(watched, input->commitString(), false))
            return true;
    } else if (event->type() == QEvent::FocusOut) {
        // Values are tidied when the box is left; the event still goes on to the box, which needs
        // it to lose the focus properly.
        if (watched == m_txtRegdit)
            FormatCapital();
        else if (auto* combo = qobject_cast<QComboBox*>(watched))
            ResolveComboEntry(combo);
    }
    return QDialog::eventFilter(watched, event);
}

void Gysxx::closeEvent(QCloseEvent* event)
{
    // A save in progress keeps the card; otherwise it only hides.
    event->ignore();
    // The owner shows the same card again, and m_unconfirmed has to last until then; the enabled
    // save button means that no save is running.
    if (m_bcCmd->isEnabled())
        hide();
}

// Esc comes this way and not through closeEvent, so a running save is tested for here as well.
void Gysxx::reject()
{
    if (m_bcCmd->isEnabled())
        QDialog::reject();
}

}  // namespace hostra
