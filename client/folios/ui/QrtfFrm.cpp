/*
 * Collects the payment for one settlement in a modal dialog and returns it as one record. Prepare
 * sets the due and the proposed discount, TakePayment runs the dialog, and edits of the discount
 * or the amount received pass through Recompute, which shows the change and enables the confirm
 * button. A customer number reaches CheckCustomer on leaving its box, after a pick from the shared
 * result list, and again on confirming. The dialog may be gone after a server read or a nested
 * modal window, so the code there tests a QPointer to it before touching members again.
 */
#include "client/folios/ui/QrtfFrm.h"

#include "client/common/rules/CmnGrdRules.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/LoadParaList.h"
#include "client/core/ParameterSet.h"
#include "client/core/ProtocolApi.h"
#include "client/folios/rules/PaymentRules.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

namespace hostra {

namespace {

using namespace folios;

// The customer list's columns; 序号 and 编号 are the row and the key.
const char16_t* const kCustomerCols[] = {u"序号",   u"编号",     u"单位名称", u"联系人",   u"手机",
                                         u"电话",   u"传真",     u"链接",     u"地址",     u"邮政编码",
                                         u"简介",   u"邮箱",     u"简码",     u"法人代表", u"纳税号",
                                         u"注册资金", u"所在地区", u"建立日期", u"操作员",   u"状态"};
// Each hit costs a read of its own record, so the list stops here: 350 hits would show as 200
// rows.
constexpr int kCustomerListLimit = 200;
const QString kTypedStyle = QStringLiteral("background-color: rgb(226, 252, 252);");

// The two parameter texts are joined with nothing between them, so any separator has to be part of
// the stored texts.
QString CategoryDatabase()
{
    return ParaTexts().Text(QStringLiteral("XtsjLj")) + ParaTexts().Text(QStringLiteral("Flmcxx"));
}

void Show(const QString& text, const QString& title, QObject* parent)
{
    tavo::ui::Messages().showMessage(text, title, tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, parent);
}

}  // namespace

QrtfFrm::QrtfFrm(ProtocolApi& api, QWidget* parent) : QDialog(parent), m_api(api)
{
    setObjectName(QStringLiteral("QrtfFrm"));
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(10.5);
    setFont(font);

    const auto edit = [this](const char* name, const QString& tip, bool typed) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setToolTip(tip);
        if (typed)
            box->setStyleSheet(kTypedStyle);
        return box;
    };
    m_ysje = edit("Ysje", QStringLiteral("本结账号所有各种费用总和"), false);
    // The due comes from the folio's account: the operator gives a discount
    // instead of changing it.
    m_ysje->setReadOnly(true);
    m_zkje = edit("Zkje", QStringLiteral("此处可以输入一个计算式,便于计算累计和比例折扣,请试一试."), true);
    m_zffs = new QComboBox(this);
    m_zffs->setObjectName(QStringLiteral("Zffs"));
    m_zffs->setToolTip(
        QStringLiteral("选择支付方式,注意必要时应该在备注中记录票证的号码甚至经办人的联系电话等信息."));
    m_ssje = edit("Ssje", QStringLiteral("这里输入实际从客人手中收到的所有金额,可以自动算出应该给客人找的零头."), true);
    m_zsje = edit("Zsje", QString(), false);
    m_zsje->setReadOnly(true);
    m_skbz = new QPlainTextEdit(this);
    m_skbz->setObjectName(QStringLiteral("Skbz"));
    m_skbz->setToolTip(QStringLiteral("对结账收款过程的必要说明，如支票号、联系电话，签字领导等"));
    // Without this, Tab would put a tab character into the remark instead of moving on in the tab
    // order set below.
    m_skbz->setTabChangesFocus(true);
    m_skbz->setFixedHeight(m_zkje->sizeHint().height() * 3);
    m_khh = edit("khh",
                 QStringLiteral("本账单由团队结算,可以输入8位团对客户编号,也可以查询选择团队,输入团队名称部分拼音"), true);
    m_qrCmd = new ImageButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                              QStringLiteral("金额可以保证结清相应费用,开始结账.注意一旦确定就不能更改了!"), this);
    m_qrCmd->setObjectName(QStringLiteral("QrCmd"));
    m_qxCmd = new ImageButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QString(), this);
    m_qxCmd->setObjectName(QStringLiteral("Qxcmd"));
    m_qxCmd->setToolTip(QStringLiteral("取消"));

    auto* fields = new QFormLayout;
    const auto caption = [this](const QString& text) {
        auto* label = new QLabel(text, this);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        return label;
    };
    fields->addRow(caption(QStringLiteral("应收金额")), m_ysje);
    fields->addRow(caption(QStringLiteral("折扣金额")), m_zkje);
    fields->addRow(caption(QStringLiteral("支付方式")), m_zffs);
    fields->addRow(caption(QStringLiteral("实收金额")), m_ssje);
    fields->addRow(caption(QStringLiteral("找赎金额")), m_zsje);
    fields->addRow(caption(QStringLiteral("收款备注")), m_skbz);
    fields->addRow(caption(QStringLiteral("团队名称")), new QWidget(this));
    fields->addRow(caption(QStringLiteral("团队编号")), m_khh);
    auto* actions = new QVBoxLayout;
    actions->addWidget(m_qrCmd);
    actions->addWidget(m_qxCmd);
    actions->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(actions);

    // Each call places its second box right after its first, so the calls have to run in chain
    // order. The due and the change come late because they are read-only.
    setTabOrder(m_zkje, m_zffs);
    setTabOrder(m_zffs, m_ssje);
    setTabOrder(m_ssje, m_skbz);
    setTabOrder(m_skbz, m_zsje);
    setTabOrder(m_zsje, m_ysje);
    setTabOrder(m_ysje, m_khh);

    // textChanged also fires when code sets the text, so setText in Zkje_Enter and clear in
    // Qxcmd_Click recompute as well.
    connect(m_zkje, &QLineEdit::textChanged, this, &QrtfFrm::Recompute);
    connect(m_ssje, &QLineEdit::textChanged, this, &QrtfFrm::Recompute);
    connect(m_zkje, &QLineEdit::returnPressed, this, &QrtfFrm::Zkje_Enter);
    // Enter in the amount received goes on in the tab order.
    connect(m_ssje, &QLineEdit::returnPressed, this, [this] { m_skbz->setFocus(); });
    connect(m_khh, &QLineEdit::returnPressed, this, &QrtfFrm::khh_Lookup);
    connect(m_qrCmd, &QAbstractButton::clicked, this, &QrtfFrm::QrCmd_Click);
    connect(m_qxCmd, &QAbstractButton::clicked, this, &QrtfFrm::Qxcmd_Click);
    // A combo box has no returnPressed signal, and the customer number needs its key presses and
    // focus loss seen, so both go through eventFilter.
    m_zffs->installEventFilter(this);
    m_khh->installEventFilter(this);

    // Form_Load: the payment methods, the first one selected.
    m_methodsRead = load_ParaList(m_api, m_zffs, CategoryDatabase(), QStringLiteral("支付方式"));
    if (m_zffs->count() > 0)
        m_zffs->setCurrentIndex(0);
    m_zkje->setFocus();
    Recompute();
}

void QrtfFrm::Prepare(const QString& caption, const QString& due)
{
    setWindowTitle(caption);
    m_ysje->setText(due);
    m_zkje->setText(ProposedDiscount(due));
    // Needed even though the discount box signals its changes: the due box is not connected, and
    // an unchanged discount text sends no signal.
    Recompute();
}

std::optional<CheckoutPayment> QrtfFrm::TakePayment()
{
    // Cleared before the dialog runs, so closing it by Escape, which does not pass through
    // Qxcmd_Click, also returns no payment.
    m_payment.reset();
    m_zkje->setFocus();
    exec();
    return m_payment;
}

void QrtfFrm::Recompute()
{
    const PaymentFigures figures = EvaluatePayment(m_ysje->text(), m_zkje->text(), m_ssje->text());
    // The change is read only when the figures are confirmable; otherwise the box is blanked so
    // that no outdated change stays beside a disabled button.
    m_zsje->setText(figures.confirmable() ? figures.change->toString() : QString());
    m_qrCmd->setEnabled(figures.confirmable());
}

// Works on Enter only. Leaving the box by Tab keeps the expression as typed, and Recompute
// evaluates that text itself. Text that yields no amount becomes 0.00.
void QrtfFrm::Zkje_Enter()
{
    const std::optional<tavo::Money> discount = TypedAmount(m_zkje->text());
    m_zkje->setText(discount ? discount->toString() : QStringLiteral("0.00"));
    m_zffs->setFocus();
}

void QrtfFrm::QrCmd_Click()
{
    if (!m_methodsRead) {
        Show(kMethodsUnread, kReadFailedTitle, this);
        return;
    }
    // Evaluated once more: what is posted is what is confirmed here.
    const PaymentFigures figures = EvaluatePayment(m_ysje->text(), m_zkje->text(), m_ssje->text());
    // Recompute looks only at confirmable, so a blank amount received, spaces included, is turned
    // down here. Passing this test is also what allows the figures to be dereferenced below.
    if (!figures.confirmable() || tavo::TrimBlanks(m_ssje->text()).isEmpty()) {
        Recompute();
        Show(QStringLiteral("折扣金额或实收金额不正确，或者实收金额不足！"), QStringLiteral("请正确操作"), this);
        return;
    }
    CheckoutPayment payment;
    payment.method = m_zffs->currentText();
    payment.dueText = m_ysje->text();
    // Kept as it stands in the box, so it can still be an expression if Enter was not pressed; the
    // evaluated amount goes into payment.discount.
    payment.discountText = m_zkje->text();
    payment.remark = m_skbz->toPlainText();
    payment.groupNumber = m_khh->text();
    payment.due = *figures.due;
    payment.discount = *figures.discount;
    payment.received = *figures.received;
    payment.change = *figures.change;
    if (payment.isGroup()) {
        const QPointer<QrtfFrm> self(this);
        const bool maySign = CheckCustomer(payment.groupNumber, RemarkRule::Replace);
        if (!self || !maySign)
            return;
        // Read again because CheckCustomer may have rewritten both boxes, and the copies taken
        // above would miss the unit name it put into the remark.
        payment.remark = m_skbz->toPlainText();
        payment.groupNumber = m_khh->text();
    }
    // Stored only after every check has passed, then accept ends the exec in TakePayment, which
    // returns it.
    m_payment = payment;
    accept();
}

void QrtfFrm::Qxcmd_Click()
{
    m_ssje->clear();
    m_payment.reset();
    reject();
}

// A read without an answer leaves the number in place, while a missing or blank record or a
// refusing status empties it. On success the number is written to the box and the unit name goes
// into the remark as the rule says.
bool QrtfFrm::CheckCustomer(const QString& number, RemarkRule rule)
{
    const QPointer<QrtfFrm> self(this);
    const CheckedRead read = ReadChecked(m_api, GroupCustomerDb(), kGroupCustomerItem, number);
    if (!self)
        return false;
    // No answer is no customer missing: the number stays for another try,
    // and nobody signs on a record that could not be read.
    if (!read.answered()) {
        Show(kCustomerUnread, kReadFailedTitle, this);
        return false;
    }
    if (read.outcome != ReadOutcome::Found || tavo::TrimBlanks(read.value).isEmpty()) {
        m_khh->clear();
        Show(kNoSuchCustomer, kNoSuchCustomerTitle, this);
        return false;
    }
    // The status as stored decides, whatever a list showed or hid.
    const QString status = tavo::GetTagValue(read.value, QStringLiteral("状态"));
    if (!CustomerMaySign(status)) {
        m_khh->clear();
        Show(CannotSignMessage(status), kCannotSignTitle, this);
        return false;
    }
    // After a pick from the list the box still holds the search text, so the checked number
    // replaces it.
    m_khh->setText(number);
    const QString unit = tavo::GetTagValue(read.value, QStringLiteral("单位名称"));
    if (unit.isEmpty())
        return true;
    // Append adds to what is written. Replace overwrites the whole remark with the unit name
    // unless the name already occurs in it, ignoring case. A number checked on leaving the box and
    // again on confirming therefore keeps notes added in between, as long as the name is still
    // there.
    const QString remark = m_skbz->toPlainText();
    if (rule == RemarkRule::Append)
        m_skbz->setPlainText(RemarkWithUnit(remark, unit));
    else if (!remark.contains(unit, Qt::CaseInsensitive))
        m_skbz->setPlainText(unit);
    return true;
}

void QrtfFrm::khh_Lookup()
{
    const QPointer<QrtfFrm> self(this);
    // Set before anything that can take the focus: the list window makes the number box lose it,
    // and khh_LostFocus would otherwise check the search text as a number.
    m_lookingUp = true;
    m_khh->setCursor(Qt::WaitCursor);
    // Blank terms skip the search and count as an answered one with no hits, so the operator is
    // told that there is no such customer.
    const QString terms = tavo::SanitizeFieldText(m_khh->text());
    const QString db = GroupCustomerDb();
    CmnGrd& list = CmnGrd::Instance();
    // The grid belongs to the shared result window, which may be unloaded during the reads below,
    // so it is watched like the dialog itself.
    QPointer<FlexGrid> grid(list.Grd());
    const int cols = int(std::size(kCustomerCols));
    // Shrinking to the heading row drops the rows of the list's last use.
    grid->SetRows(1);
    grid->SetCols(cols);
    for (int c = 0; c < cols; ++c)
        grid->SetTextMatrix(0, c, QString::fromUtf16(kCustomerCols[c]));
    // The hits in one request: a search that got no answer is no unit
    // missing, and is told as such.
    const CheckedList found = terms.isEmpty()
                                  ? CheckedList{ReadOutcome::Found, {}}
                                  : FindChecked(m_api, db, kGroupCustomerItem, terms, QString(), QString());
    for (int n = 1; self && grid && n <= kCustomerListLimit && n <= found.entries.size(); ++n) {
        const QString& key = found.entries.at(n - 1);
        // A row only shows the unit to pick: the pick is checked on its own
        // record again, so a record that could not be read leaves its cells
        // empty.
        const CheckedRead record = ReadChecked(m_api, db, kGroupCustomerItem, key);
        if (!self || !grid)
            break;
        const int row = grid->Rows();
        grid->SetRows(row + 1);
        // Padded to two digits: 7 shows as 07, 120 stays 120.
        grid->SetTextMatrix(row, 0, QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')));
        grid->SetTextMatrix(row, 1, key);
        // The headings double as the tag names looked up in the record, so rewording one in
        // kCustomerCols would empty its column. Columns 0 and 1 are filled above.
        for (int c = 2; c < cols; ++c)
            grid->SetTextMatrix(row, c, tavo::GetTagValue(record.value, grid->TextMatrix(0, c)));
    }
    if (!self)
        return;
    QString number;
    if (!found.answered()) {
        Show(kCustomersUnread, kReadFailedTitle, this);
    } else if (!grid || grid->Rows() <= 1) {
        m_khh->clear();
        Show(kNoSuchCustomer, kNoSuchCustomerTitle, this);
    } else {
        CmnGrd& shown = CmnGrd::Instance();
        shown.setWindowIcon(windowIcon());
        // Pick mode, whatever the list's last user left.
        shown.SetViewOnly(0);
        // The tag carries the picked row back. Emptied first, it fails the number conversion below
        // when nothing was picked, so an old pick is not taken again.
        shown.GrdView()->SetTag(QString());
        shown.SetTimer1Tag(kCmdCheck);
        shown.ShowModal();
        if (!self)
            return;
        if (CmnGrd::Loaded()) {
            FlexGrid* view = CmnGrd::Instance().GrdView();
            bool picked = false;
            const int row = view->Tag().toInt(&picked);
            // A tag of 3 takes the number from row 3; row 0 is the heading and never counts. The
            // column is found by its heading, not by a fixed position.
            for (int col = 0; picked && row >= 1 && row < view->Rows() && col < view->Cols(); ++col) {
                if (view->TextMatrix(0, col) == QStringLiteral("编号")) {
                    number = view->TextMatrix(row, col);
                    break;
                }
            }
        }
    }
    // Comes after the number has been copied out, since the pick is read from this window's grid.
    CmnGrd::Unload();
    // Closing the list without a pick leaves the number empty, so nothing is checked and the typed
    // text stays.
    if (number.size() == 8)
        CheckCustomer(number, RemarkRule::Append);
    if (!self)
        return;
    m_khh->unsetCursor();
    // Lowered only after CheckCustomer, whose messages can also take the focus. Moving to the
    // amount received then counts as an ordinary leaving of the number box, so the number may be
    // checked once more.
    m_lookingUp = false;
    m_ssje->setFocus();
}

void QrtfFrm::khh_LostFocus()
{
    if (m_lookingUp || !IsCustomerNumberToCheck(m_khh->text()))
        return;
    CheckCustomer(m_khh->text(), RemarkRule::Replace);
}

bool QrtfFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_khh && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // A typed a to z goes in as its capital, and the event is swallowed so the small letter is
        // not added too. Control shortcuts yield no such letter and pass through.
        if (text.size() == 1 && text.at(0) >= QLatin1Char('a') && text.at(0) <= QLatin1Char('z')) {
            m_khh->insert(text.toUpper());
            return true;
        }
    }
    // Does not return here: the box still has to handle its own loss of focus.
    if (watched == m_khh && event->type() == QEvent::FocusOut)
        khh_LostFocus();
    if (watched == m_zffs && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter, on the keypad too, jumps to the remark, whereas Tab goes to the amount received.
        // Swallowing the key keeps it from the dialog's own Enter handling.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_skbz->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace hostra
