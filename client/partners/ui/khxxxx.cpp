/*
 * Edits one customer on a reusable card: the opener fills it with SetKhByRec, sets the mode and
 * calls ShowModal, and closing merely hides it. Results go back through two members read after the
 * showing: m_tag holds the number just saved, m_picked a similar unit chosen for opening instead.
 * Boxes are addressed by record tag, so loading, merging and saving all walk CustomerTags. Writes
 * whose outcome is unknown are kept in m_unconfirmed and settled both when the card is shown and
 * before the next save.
 */
#include "client/partners/ui/khxxxx.h"

#include "client/common/rules/CmnGrdRules.h"
#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/KeptSettling.h"
#include "client/common/rules/PinyinInitials.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/SaveUnconfirmed.h"
#include "client/common/ui/WindowBusy.h"
#include "client/core/ClockService.h"
#include "client/widgets/FlexGrid.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace hostra {

namespace {

constexpr int kCentred = 4;  // centre horizontally and vertically
// Each row costs one search call and one record read, so this also bounds the requests of a
// lookup.
constexpr int kLookupRows = 200;
constexpr int kShortCodeLength = 8;
constexpr int kLookupMinimum = 2;
// QString sizes count UTF-16 units, so a name of three common Chinese characters is refused and
// one of four passes.
constexpr int kSaveMinimum = 4;

const QString kNotice = QStringLiteral("提示");

// The tag finds the value in the record and the label is only shown, so the two may differ: nsh is
// stored as 纳税号 but labelled 税号. Changing a tag detaches the box from the data already stored.
struct FieldSpec {
    const char* control;
    const char16_t* tag;
    const char16_t* label;
};

// The card's line fields, frame by frame, in the order they are laid out.
const FieldSpec kFrame1[] = {{"khbh", u"编号", u"单位编号"},   {"khjm", u"简码", u"单位简码"},
                             {"khmc", u"单位名称", u"单位名称"}, {"Lj", u"链接", u"链接"},
                             {"lxr", u"联系人", u"联系人"},     {"Sj", u"手机", u"手    机"},
                             {"dh", u"电话", u"电    话"},      {"cz", u"传真", u"传    真"}};
const FieldSpec kFrame2[] = {{"Txdz", u"地址", u"地址"},         {"Yzbm", u"邮政编码", u"邮政编码"},
                             {"yx", u"邮箱", u"邮箱"},           {"frdb", u"法人代表", u"法人代表"},
                             {"nsh", u"纳税号", u"税号"},        {"Zczj", u"注册资金", u"注册资金"}};
const FieldSpec kFrame3[] = {{"cjrq", u"建立日期", u"录入日期"}, {"czy", u"操作员", u"录入员"}};

// LookUpSimilar uses each caption from column 2 on as the tag to read, and finds the picked number
// by the caption 编号, so these texts cannot be reworded freely.
const QStringList& LookupCaptions()
{
    static const QStringList captions = {
        QStringLiteral("序号"),     QStringLiteral("编号"),     QStringLiteral("单位名称"), QStringLiteral("联系人"),
        QStringLiteral("手机"),     QStringLiteral("电话"),     QStringLiteral("传真"),     QStringLiteral("链接"),
        QStringLiteral("地址"),     QStringLiteral("邮政编码"), QStringLiteral("简介"),     QStringLiteral("邮箱"),
        QStringLiteral("简码"),     QStringLiteral("法人代表"), QStringLiteral("纳税号"),   QStringLiteral("所在地区"),
        QStringLiteral("建立日期"), QStringLiteral("操作员")};
    return captions;
}

QString Today()
{
    return Clock().today().toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

khxxxx::khxxxx(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("khxxxx"));
    m_caption = QStringLiteral("客户信息管理");
    setWindowTitle(m_caption);

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("SSTab1"));
    auto* page = new QWidget(tabs);
    tabs->addTab(page, QStringLiteral("客户信息"));
    auto* pageLayout = new QHBoxLayout(page);

    // The tables differ in length, and taking them by reference keeps each one's size for the
    // range loop. Each box is entered in m_lines under its tag, which is how the rest of the card
    // reaches it.
    auto addFrame = [&](const char* name, auto& specs) {
        auto* frame = new QGroupBox(page);
        frame->setObjectName(QString::fromLatin1(name));
        auto* form = new QFormLayout(frame);
        for (const FieldSpec& spec : specs) {
            auto* box = new QLineEdit(frame);
            box->setObjectName(QString::fromLatin1(spec.control));
            form->addRow(QString::fromUtf16(spec.label), box);
            m_lines.insert(QString::fromUtf16(spec.tag), box);
        }
        pageLayout->addWidget(frame);
        return form;
    };
    QFormLayout* first = addFrame("Frame1", kFrame1);
    QFormLayout* second = addFrame("Frame2", kFrame2);
    QFormLayout* third = addFrame("Frame3", kFrame3);

    // These lookups need all three frames built; a tag missing from the tables would give a null
    // pointer, used without a check just below.
    m_khbh = m_lines.value(QStringLiteral("编号"));
    m_khjm = m_lines.value(QStringLiteral("简码"));
    m_khmc = m_lines.value(QStringLiteral("单位名称"));
    m_cjrq = m_lines.value(QStringLiteral("建立日期"));
    m_czy = m_lines.value(QStringLiteral("操作员"));
    // The clerk cannot type here, but setText still works: the number, date and operator come from
    // the record or FillNew, the short code from the record or khmc_Enter.
    for (QLineEdit* box : {m_khbh, m_khjm, m_cjrq, m_czy})
        box->setReadOnly(true);
    m_khmc->setToolTip(QStringLiteral(
        "可以输入单位的简码,或任何标志信息，如电话号码等，回车查询，防止输入相同的单位。"));
    m_khmc->installEventFilter(this);

    m_zt = new QComboBox(page);
    m_zt->setObjectName(QStringLiteral("Zt"));
    m_zt->setEditable(true);
    m_zt->addItems({QStringLiteral("过期失效"), QStringLiteral("暂停签单"), QStringLiteral("金额超限")});
    // Adding items to an empty combo box selects the first one. Clearing the selection keeps a new
    // card from carrying a status nobody chose.
    m_zt->setCurrentIndex(-1);
    first->addRow(QStringLiteral("状态"), m_zt);

    m_szdq = new QComboBox(page);
    m_szdq->setObjectName(QStringLiteral("szdq"));
    m_szdq->setEditable(true);
    m_szdq->addItems(QStringLiteral("甘肃 陕西 北京 广东 江苏 上海 重庆 四川 黑龙江 河南 河北 沈阳 辽宁 福建 湖南 湖北 "
                                    "天津 山东 山西 广西 贵州 江西 云南 青海 宁夏 新疆 西藏 内蒙古 海南 香港 澳门 台湾")
                         .split(QLatin1Char(' ')));
    m_szdq->setCurrentIndex(-1);
    // Row 1 places the region directly below the address, ahead of the postal code.
    second->insertRow(1, QStringLiteral("所在地区"), m_szdq);

    m_jianJ = new QPlainTextEdit(page);
    m_jianJ->setObjectName(QStringLiteral("JianJ"));
    m_jianJ->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    third->insertRow(0, QStringLiteral("简介"), m_jianJ);

    m_bcCmd = new QPushButton(QStringLiteral("[&S].保存"), this);
    m_bcCmd->setObjectName(QStringLiteral("bc_cmd"));
    connect(m_bcCmd, &QPushButton::clicked, this, &khxxxx::bc_cmd_Click);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_bcCmd);
    layout->addLayout(buttons);
}

QLineEdit* khxxxx::Field(const QString& tag) const
{
    return m_lines.value(tag);
}

// The status, region and introduction have controls of their own and are not in m_lines, so they
// are answered first. A tag without a control gives an empty text.
QString khxxxx::FieldText(const QString& tag) const
{
    if (tag == QStringLiteral("状态"))
        return m_zt->currentText();
    if (tag == QStringLiteral("所在地区"))
        return m_szdq->currentText();
    if (tag == QStringLiteral("简介"))
        return m_jianJ->toPlainText();
    QLineEdit* box = m_lines.value(tag);
    return box ? box->text() : QString();
}

// Mirrors FieldText, and a control added outside m_lines needs a branch in both. The combo boxes
// take the value as edit text, so one that is not among their items is still shown and saved. An
// unknown tag is ignored.
void khxxxx::SetField(const QString& tag, const QString& value)
{
    if (tag == QStringLiteral("状态"))
        m_zt->setEditText(value);
    else if (tag == QStringLiteral("所在地区"))
        m_szdq->setEditText(value);
    else if (tag == QStringLiteral("简介"))
        m_jianJ->setPlainText(value);
    else if (QLineEdit* box = m_lines.value(tag))
        box->setText(value);
}

partners::CustomerFields khxxxx::Fields() const
{
    partners::CustomerFields fields;
    for (const QString& tag : partners::CustomerTags())
        fields.insert(tag, FieldText(tag));
    return fields;
}

QString khxxxx::TakePickedNumber()
{
    return std::exchange(m_picked, QString());
}

// Asks for the first free number under the prefix. An empty result covers every outcome but Found,
// so a caller cannot tell from it why there is no number.
QString khxxxx::LastCustNum(const QString& prefix)
{
    partners::NumberRange range = partners::CustomerNumberRange();
    range.prefix = prefix;
    const partners::FreeNumber free =
        partners::FirstFreeNumber(Protocol(), partners::CustomerDatabase(), partners::kCustomerItem, range);
    return free.outcome == partners::FreeNumber::Outcome::Found ? free.number : QString();
}

// The number is only a proposal and reserves nothing; the save may claim another, which
// bc_cmd_Click then puts on the card.
void khxxxx::FillNew()
{
    m_khbh->setText(LastCustNum(partners::kCustomerPrefix));
    m_cjrq->setText(Today());
    m_czy->setText(CurrentLogin().UserName());
}

// Every tag is set, absent ones to empty, so nothing of the customer shown before remains. FillNew
// has to follow the loop, which would otherwise blank the values it fills in.
void khxxxx::SetKhByRec(const QString& record)
{
    for (const QString& tag : partners::CustomerTags())
        SetField(tag, tavo::GetTagValue(record, tag));
    if (record.isEmpty())
        FillNew();
}

// Lays a record over what is on the card: an empty value leaves the box alone, except for the four
// tags in always, which follow the record even when empty. A record without 电话 keeps the typed
// phone number, while one without 简码 clears the short code.
void khxxxx::MergeKhByRec(const QString& record)
{
    static const QStringList always = {QStringLiteral("编号"), QStringLiteral("简码"), partners::kCustomerDateTag,
                                       partners::kCustomerOperatorTag};
    for (const QString& tag : partners::CustomerTags()) {
        const QString value = tavo::GetTagValue(record, tag);
        if (always.contains(tag) || !value.isEmpty())
            SetField(tag, value);
    }
    if (record.isEmpty())
        FillNew();
}

// Changes the card as well as building the record: a blank operator or date is filled in first.
// Values already present stay, so modifying a customer keeps who entered it and when.
QString khxxxx::ModRec(const QString& stored)
{
    if (m_czy->text().isEmpty())
        m_czy->setText(CurrentLogin().UserName());
    if (m_cjrq->text().isEmpty())
        m_cjrq->setText(Today());
    return partners::BuildCustomerRecord(stored, Fields());
}

// Returns true only if the window still exists and no kept write is left unsettled. redoes names
// the entries that the save about to run makes again; it may be an empty function, as when the
// card is merely shown, and then no entry counts as redone.
bool khxxxx::SettleEarlierSaves(const std::function<bool(const UnconfirmedWrites::Entry&)>& redoes)
{
    const KeptSettling settling = SettleKeptWhereSeen(
        Protocol(), m_unconfirmed,
        [&](const UnconfirmedWrites::Entry& entry, const WriteSettlement& settled) {
            return partners::CardKeptFound(partners::CustomerAddKind(), m_unconfirmed.scope(), entry, settled,
                                           redoes && redoes(entry));
        },
        this);
    return !settling.windowGone && !settling.unsettled;
}

// The result of the settling is not used: a write that stays unsettled does not keep the card from
// opening, and bc_cmd_Click tries again before it saves.
void khxxxx::ShowModal()
{
    const QPointer<khxxxx> self(this);
    // Settled and told where the clerk first sees the card, before he can act.
    SettleEarlierSaves();
    if (self)
        exec();
}

// Works in a fixed order: check the name, settle earlier writes, ask about a repeat, store, then
// tell the outcome. Only a successful save sets m_tag and hides the card; a failed or refused one
// leaves it open with its contents.
void khxxxx::bc_cmd_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    tavo::ui::MessageSink& messages = tavo::ui::Messages();
    if (m_khmc->text().size() < kSaveMinimum) {
        messages.showMessage(QStringLiteral("非法的单位名称，请重新输入！"), kNotice, tavo::ui::MsgButtons::Ok,
                             tavo::ui::MsgIcon::None, this);
        m_khmc->setFocus();
        return;
    }
    const QPointer<khxxxx> self(this);
    const bool adding = m_bcTag == kModeAdd;
    const QString key = m_khbh->text();
    // An earlier save left unconfirmed is settled and told first (one found
    // not made that this save makes again is not told); then a customer
    // equal to one found standing, or another change of a customer whose
    // change was found standing, asks before it is saved.
    const QString retry = partners::AddRetryDigest(partners::CustomerAddKind(), ModRec(QString()));
    const bool settled = SettleEarlierSaves([&](const UnconfirmedWrites::Entry& entry) {
        // An add is matched by the digest of its content, because the number claimed for it can
        // differ from the one shown. A change is matched by the customer's number.
        if (adding)
            return entry.operation == KeptOperation::Claim && IsRetryOf(entry, retry);
        return entry.operation != KeptOperation::Claim && entry.key == key;
    });
    if (!self || !settled)
        return;
    // Asked only while the told customer stands equal to it, or its row
    // holds the told change.
    const bool mayStore =
        adding ? MayStoreAgain(m_unconfirmed.scope(), partners::AddEqual(partners::CustomerAddKind(), retry),
                               AnotherEntryQuestion, partners::AddStands(Protocol(), partners::CustomerAddKind()), this)
               : MayStoreAgain(m_unconfirmed.scope(), partners::ChangeEqual(partners::CustomerAddKind(), key),
                               ReviseAgainQuestion, RowHoldsRevision(Protocol()), this);
    if (!self)
        return;
    // Declining the question stores nothing, and the cleared tag keeps the opener from listing a
    // number as saved.
    if (!mayStore) {
        m_tag.clear();
        return;
    }
    setWindowTitle(m_caption + QStringLiteral("-正在保存客户信息..."));
    // The disabled button also marks a save in progress: closeEvent and reject test it and refuse
    // to hide the card.
    m_bcCmd->setEnabled(false);
    setCursor(Qt::WaitCursor);

    partners::CustomerSave saved;
    if (adding) {
        // ModRec takes the number from the box, so the candidate is placed there just for building
        // the record. If the card shows number A and B is claimed, the box reads B during the
        // build and A afterwards, and the Saved case below notices the difference, adopts B and
        // tells the clerk.
        saved = partners::AddCustomer(Protocol(), CurrentLogin(), [this](const QString& key) {
            // The record of the number being claimed; the card shows its own
            // number until one is claimed.
            const QString shown = m_khbh->text();
            m_khbh->setText(key);
            const QString record = ModRec(QString());
            m_khbh->setText(shown);
            return record;
        }, &m_unconfirmed);
    } else {
        saved = partners::ModifyCustomer(
            Protocol(), key, [this](const QString& stored) { return ModRec(stored); }, &m_unconfirmed);
    }
    if (!self)
        return;

    // Restored before the outcome is handled, for a card that stays open after a failure could not
    // be closed while the button is disabled.
    m_bcCmd->setEnabled(true);
    unsetCursor();
    setWindowTitle(m_caption);
    // What this save found of an earlier add left unconfirmed is told first.
    if (saved.earlier) {
        TellKeptSaveSettled(saved.earlier->record, saved.earlier->written, this);
        if (!self)
            return;
    }
    switch (saved.outcome) {
    case partners::CustomerSave::Outcome::Saved:
        // Another number than the proposed one was claimed, so the clerk has to be told which one
        // the customer received.
        if (saved.key != m_khbh->text()) {
            m_khbh->setText(saved.key);
            messages.showMessage(QStringLiteral("编号已经调整为：") + saved.key, kNotice, tavo::ui::MsgButtons::Ok,
                                 tavo::ui::MsgIcon::None, this);
        }
        // The opener reads the tag once hide has ended the modal showing.
        m_tag = saved.key;
        hide();
        return;
    case partners::CustomerSave::Outcome::Exhausted:
        m_tag.clear();
        messages.showMessage(QStringLiteral("团队客户编号已用完"), kNotice, tavo::ui::MsgButtons::Ok,
                             tavo::ui::MsgIcon::Warning, this);
        return;
    case partners::CustomerSave::Outcome::Failed:
        // The card stays open with what was typed, so nothing is lost.
        m_tag.clear();
        messages.showMessage(QStringLiteral("记录保存失败！"), kNotice, tavo::ui::MsgButtons::Ok,
                             tavo::ui::MsgIcon::Information, this);
        return;
    case partners::CustomerSave::Outcome::Unconfirmed:
        // The card stays open; the next save reads the kept write first.
        m_tag.clear();
        TellSaveUnconfirmed(this);
        return;
    }
}

// Pressing Enter in the name box derives the short code anew, cut to eight characters, and then
// searches. The minimum is tested on that code and not on the name itself.
void khxxxx::khmc_Enter()
{
    m_khjm->setText(GetPinyinInitials(m_khmc->text()).left(kShortCodeLength));
    if (m_khjm->text().size() < kLookupMinimum) {
        tavo::ui::Messages().showMessage(QStringLiteral("单位名称信息太短，至少2个字符"), QStringLiteral("注意"),
                                         tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, this);
        return;
    }
    LookUpSimilar();
}

// Collects the matches in the shared result window, then either reports that there are none or
// lets the clerk pick one. A pick is left in m_picked for the opener and hides this card.
void khxxxx::LookUpSimilar()
{
    const QPointer<khxxxx> self(this);
    m_khmc->setCursor(Qt::WaitCursor);
    const QString code = tavo::SanitizeFieldText(m_khjm->text());
    const QString name = tavo::SanitizeFieldText(m_khmc->text());
    // Both terms are searched, joined by a comma: code JYBD with name 甲乙丙丁 gives "JYBD,甲乙丙丁". A
    // name equal to its code is sent once.
    const QString terms = name == code ? code : code + QLatin1Char(',') + name;

    CmnGrd& grd = CmnGrd::Instance();
    FlexGrid* grid = grd.Grd();
    grid->Clear();
    grid->SetRows(1);
    grid->SetCols(int(LookupCaptions().size()));
    for (int col = 0; col < grid->Cols(); ++col) {
        grid->SetColAlignment(col, kCentred);
        grid->SetTextMatrix(0, col, LookupCaptions().at(col));
    }
    ProtocolApi& api = Protocol();
    const QString database = partners::CustomerDatabase();
    // The grid belongs to the shared window, which may go away during a request, so it is tested
    // after each call before a row is written.
    const QPointer<FlexGrid> target(grid);
    bool searched = true;
    for (int n = 1; n <= kLookupRows; ++n) {
        // n asks for the n-th match, so the loop walks the matches one by one until an empty key
        // comes back.
        const QString key = api.FindRecords(database, partners::kCustomerItem, terms, QString(), QString(), n);
        // An empty key means either no further match or no answer. LastRead tells them apart and
        // is asked at once, before another request can replace it.
        if (key.isEmpty())
            searched = Answered(api.LastRead());
        if (key.isEmpty() || !target)
            break;
        const QString record = api.ReadRecord(database, partners::kCustomerItem, key);
        if (!target)
            break;
        const int row = target->Rows();
        target->SetRows(row + 1);
        // Padded to at least two digits: 1 gives "01", 10 gives "10" and 100 gives "100".
        target->SetTextMatrix(row, 0, QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')));
        target->SetTextMatrix(row, 1, key);
        for (int col = 2; col < target->Cols(); ++col)
            target->SetTextMatrix(row, col, tavo::GetTagValue(record, target->TextMatrix(0, col)));
    }
    if (!self)
        return;
    if (!searched) {
        // A search without an answer found nothing to compare: no "可以增加".
        tavo::ui::Messages().showMessage(QStringLiteral("类似单位查询失败，请重试！"), QStringLiteral("错误"),
                                         tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, this);
    } else if (!target || target->Rows() <= 1) {
        tavo::ui::Messages().showMessage(QStringLiteral("没有类似的单位,可以增加"), QStringLiteral("查询结果"),
                                         tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, this);
    } else {
        CmnGrd& shown = CmnGrd::Instance();
        shown.setWindowIcon(windowIcon());
        // Pick mode, whatever the window's last user left.
        shown.SetViewOnly(0);
        // An empty text does not convert to a number, so a window closed without a choice is not
        // taken for a pick left from earlier.
        shown.GrdView()->SetTag(QString());
        shown.SetTimer1Tag(kCmdCheck);
        shown.ShowModal();
        if (!self)
            return;
        if (CmnGrd::Loaded()) {
            FlexGrid* view = CmnGrd::Instance().GrdView();
            bool picked = false;
            const int row = view->Tag().toInt(&picked);
            QString number;
            // The tag carries the chosen row. Row 0 is the caption row and cannot be a pick, and
            // the number is looked for by caption instead of by a fixed column.
            for (int col = 0; picked && row >= 1 && row < view->Rows() && col < view->Cols(); ++col) {
                if (view->TextMatrix(0, col) == QStringLiteral("编号"))
                    number = view->TextMatrix(row, col);
            }
            if (number.size() == 8) {
                // The opener opens it once this card's modal showing ends.
                m_picked = number;
                hide();
            }
        }
    }
    CmnGrd::Unload();
    m_khmc->unsetCursor();
}

bool khxxxx::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_khmc && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Consuming Enter keeps it from reaching the dialog, where it would press the save button.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            khmc_Enter();
            return true;
        }
        const QString typed = key->text();
        // Typed lower-case Latin letters are entered as capitals, replacing any selection as
        // normal typing does. Pasted text does not pass through here and keeps its case.
        if (typed.size() == 1 && typed.at(0) >= QLatin1Char('a') && typed.at(0) <= QLatin1Char('z')) {
            m_khmc->insert(typed.toUpper());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void khxxxx::closeEvent(QCloseEvent* event)
{
    // A save in progress keeps the card; otherwise it only hides.
    event->ignore();
    if (m_bcCmd->isEnabled())
        hide();
}

// Escape arrives here without a close event, so the test for a running save is needed in this
// place too.
void khxxxx::reject()
{
    if (m_bcCmd->isEnabled())
        QDialog::reject();
}

}  // namespace hostra
