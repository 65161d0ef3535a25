/*
 * Builds a modal-style form for a supplier's credit data and turns it into a tagged text block for
 * the caller. Prepare fills the fields from two sources: the balances come from the funds record
 * read from the server, the grade and the two limits from the block passed in. The user edits the
 * fields under the key rules of eventFilter, and Block then packs whatever they hold at that
 * moment. The widgets are the only state, so Block and PrintCredit depend on Prepare having
 * returned true first.
 */
#include "client/partners/ui/Gyszx.h"

#include "client/common/rules/CategoryRules.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/ui/BoxKeyFilters.h"
#include "client/common/ui/FastKeyin.h"
#include "client/common/ui/LoadParaList.h"
#include "client/common/ui/QuickEntry.h"
#include "client/core/ParameterSet.h"
#include "client/core/ProtocolApi.h"
#include "client/partners/rules/Supplier.h"
#include "client/partners/rules/SupplierCredit.h"
#include "client/partners/ui/SupplierSheet.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/ui/MessageSink.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace hostra {

namespace {

// These tags are used in both directions: Prepare looks values up by them and Block writes them
// back. Changing one on its own would leave that field empty for blocks already stored under the
// old tag.
const QString kGradeTag = QStringLiteral("信用等级");
const QString kDeliveryTag = QStringLiteral("发货控制额度");
const QString kSettlementTag = QStringLiteral("结账控制额度");
const QString kAccountTag = QStringLiteral("账务余额");
const QString kSalesTag = QStringLiteral("销售余额");
const QString kSettledTag = QStringLiteral("结账余额");

}  // namespace

Gyszx::Gyszx(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Gyszx"));
    setWindowTitle(kCaption);
    if (parent)
        setWindowIcon(parent->windowIcon());

    // Every line box is made here so that each gets the event filter; a box created without it
    // would escape the Enter, number and Esc handling in eventFilter.
    auto line = [this](const char* name) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        box->installEventFilter(this);
        return box;
    };
    m_txtkhbh = line("txtkhbh");
    m_txtkhmc = line("txtkhmc");
    m_zxdj = new QComboBox(this);
    m_zxdj->setObjectName(QStringLiteral("Zxdj"));
    m_zxdj->setEditable(true);
    // The list holds only the loaded grades; text typed into the box stays in the edit field and
    // is not added as an entry.
    m_zxdj->setInsertPolicy(QComboBox::NoInsert);
    // An editable combo box is the focus proxy of its inner line edit, so filtering the combo
    // itself is enough to see focus and key events.
    m_zxdj->installEventFilter(this);
    m_xsxx = line("xsxx");
    m_jzxx = line("jzxx");
    m_zwye = line("zwye");
    m_xsye = line("xsye");
    m_jzye = line("jzye");

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("商户编号"), m_txtkhbh);
    form->addRow(QStringLiteral("商户名称"), m_txtkhmc);
    form->addRow(QStringLiteral("资信等级"), m_zxdj);
    form->addRow(QStringLiteral("销售下限"), m_xsxx);
    form->addRow(QStringLiteral("结账下限"), m_jzxx);
    form->addRow(QStringLiteral("账务余额"), m_zwye);
    form->addRow(QStringLiteral("销售余额"), m_xsye);
    form->addRow(QStringLiteral("结账余额"), m_jzye);

    m_bcCmd = new QPushButton(QStringLiteral("[&C].关闭"), this);
    m_bcCmd->setObjectName(QStringLiteral("bc_cmd"));
    m_cmdReditPrint = new QPushButton(QStringLiteral("[&P].打印"), this);
    m_cmdReditPrint->setObjectName(QStringLiteral("cmdReditPrint"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {m_bcCmd, m_cmdReditPrint}) {
        // Enter moves between the fields here. With auto-default left on, as it is for buttons in
        // a QDialog, an Enter the filter lets through, as in a balance box, would press a button.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    connect(m_bcCmd, &QPushButton::clicked, this, &Gyszx::bc_cmd_Click);
    connect(m_cmdReditPrint, &QPushButton::clicked, this, &Gyszx::cmdReditPrint_Click);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // The load step: the grades of the category.
    load_ParaList(m_zxdj, CategoryDatabase(), kGradeCategory);
    // No grade is preselected, so a supplier without one is not given the first entry of the list.
    m_zxdj->setCurrentIndex(-1);
}

bool Gyszx::Prepare(const QString& number, const QString& name, const QString& creditBlock)
{
    m_txtkhbh->setText(number);
    m_txtkhmc->setText(name);
    // The balances are those stored with the card's last save, whatever text
    // they hold; balances that could not be read are not shown as none, since
    // the block they make is saved with the supplier.
    QString funds;
    // For a number that fails this check nothing is read, and the three balances come out empty
    // without an error.
    if (partners::IsSupplierNumber(number)) {
        const QPointer<Gyszx> self(this);
        const CheckedRead read =
            ReadChecked(Protocol(), partners::SupplierFundsReadDatabase(), partners::kSupplierFundsItem, number);
        // The dialog may be destroyed while the read runs; past this point members may be touched
        // only if it still exists.
        if (!self)
            return false;
        if (!read.answered()) {
            tavo::ui::Messages().showMessage(QStringLiteral("供应商资金余额读取失败，请重试！"), QStringLiteral("错误"),
                                             tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, this);
            // Only the number and name have been replaced by now; the other fields still hold what
            // they had before the call.
            return false;
        }
        funds = read.value;
    }
    m_xsye->setText(tavo::GetTagValue(funds, kSalesTag));
    m_jzye->setText(tavo::GetTagValue(funds, kSettledTag));
    m_zwye->setText(tavo::GetTagValue(funds, kAccountTag));
    // Set as text rather than by index, so a stored grade that is missing from the list is still
    // shown and kept by Block.
    m_zxdj->setEditText(tavo::GetTagValue(creditBlock, kGradeTag));
    m_xsxx->setText(tavo::GetTagValue(creditBlock, kDeliveryTag));
    m_jzxx->setText(tavo::GetTagValue(creditBlock, kSettlementTag));
    return true;
}

QString Gyszx::Block() const
{
    return partners::BuildCreditBlock({{kGradeTag, m_zxdj->currentText()},
                                       {kDeliveryTag, m_xsxx->text()},
                                       {kSettlementTag, m_jzxx->text()},
                                       {kAccountTag, m_zwye->text()},
                                       {kSalesTag, m_xsye->text()},
                                       {kSettledTag, m_jzye->text()}});
}

void Gyszx::load_keylist(QComboBox* list, const QString& database, const QString& item, const QString& key)
{
    // The constructor has already tried to load the grades, so the call on focus reads from the
    // server only if the list is still empty.
    if (!list || list->count() > 0)
        return;
    const QString text = Protocol().ReadRecord(database, item, key);
    // Adding items to an empty combo box selects the first one and overwrites the edit text, so
    // the text is saved here and put back afterwards.
    const QString shown = list->currentText();
    list->addItems(partners::QuickPhraseLines(text));
    list->setEditText(shown);
    if (fast_keyin::Loaded())
        fast_keyin::Instance().lst()->clear();
}

void Gyszx::bc_cmd_Click()
{
    accept();
}

bool Gyszx::PrintCredit(PrtPageSink* sink)
{
    // The texts carry no names, so their order is all that ties them to the print format; it
    // follows the rows of the form.
    const QStringList texts = {m_txtkhbh->text(), m_txtkhmc->text(), m_zxdj->currentText(), m_xsxx->text(),
                               m_jzxx->text(),    m_zwye->text(),    m_xsye->text(),        m_jzye->text()};
    // The two parts are joined without a separator, so the configured path has to end with one.
    const QString database = ParaTexts().Text(QStringLiteral("GysDbLj")) + kPrintFile;
    return PrintSupplierSheet(database, kPrintFormat, texts, sink);
}

void Gyszx::cmdReditPrint_Click()
{
    PrintCredit();
}

bool Gyszx::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_zxdj) {
        if (event->type() == QEvent::FocusIn) {
            load_keylist(m_zxdj, CategoryDatabase(), QString(), kGradeCategory);
        } else if (event->type() == QEvent::FocusOut) {
            ResolveComboEntry(m_zxdj);
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                int code = 13;
                QuickKeyIn(code, m_zxdj);
                m_xsxx->setFocus();
                return true;
            }
            // QuickKeyIn may change the code it is given. Zero means the key is used up; a
            // different value replaces the typed character, so if 97 (a) came back as 65, A would
            // be inserted and the original key dropped; an unchanged code goes on to the combo box
            // as usual.
            if (key->text().size() == 1) {
                int code = key->text().at(0).unicode();
                const int typed = code;
                QuickKeyIn(code, m_zxdj);
                if (code == 0)
                    return true;
                if (code != typed) {
                    m_zxdj->lineEdit()->insert(QString(QChar(code)));
                    return true;
                }
            }
        }
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const QString typed = key->text();
    struct Step {
        QLineEdit* box;
        QWidget* next;
        bool numbers;
    };
    // Enter walks number, name, grade, delivery limit, settlement limit, close button; the step
    // from the grade on is in the combo branch above. The balance boxes are not in the table, so
    // they have no Enter step and no number check.
    for (const Step& step : {Step{m_txtkhbh, m_txtkhmc, true}, Step{m_txtkhmc, m_zxdj, false},
                             Step{m_xsxx, m_jzxx, true}, Step{m_jzxx, m_bcCmd, true}}) {
        if (watched != step.box)
            continue;
        // Tested before the number check, so that Enter moves on and is never judged as a
        // character.
        if (enter) {
            step.next->setFocus();
            return true;
        }
        if (step.numbers && KeyNumberOnly(typed, step.box))
            return true;
    }
    // Esc empties a number box; it never closes the dialog.
    if (typed == QStringLiteral("\x1b"))
        return true;
    return QDialog::eventFilter(watched, event);
}

}  // namespace hostra
