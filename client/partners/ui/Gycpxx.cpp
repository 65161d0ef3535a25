/*
 * Edits one free text about a supplier's products in a dialog and hands it back as a tagged block.
 * Prepare() must run before the dialog is shown: it takes the text out of the caller's block, and
 * Block() later builds a block again from whatever the box holds. Printing reads the boxes as
 * well, so it shows edits not yet handed back.
 */
#include "client/partners/ui/Gycpxx.h"

#include "client/partners/rules/SupplierCredit.h"
#include "client/partners/ui/SupplierSheet.h"
#include "shared/text/TaggedText.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hostra {

Gycpxx::Gycpxx(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Gycpxx"));
    setWindowTitle(kCaption);
    if (parent)
        setWindowIcon(parent->windowIcon());

    m_txtkhbh = new QLineEdit(this);
    m_txtkhbh->setObjectName(QStringLiteral("txtkhbh"));
    m_txtkhmc = new QLineEdit(this);
    m_txtkhmc->setObjectName(QStringLiteral("txtkhmc"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("商户编号"), m_txtkhbh);
    form->addRow(QStringLiteral("商户名称"), m_txtkhmc);

    auto* frame = new QGroupBox(QStringLiteral("产品信息"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    m_cpxx = new QPlainTextEdit(frame);
    m_cpxx->setObjectName(QStringLiteral("Cpxx"));
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(m_cpxx);

    m_bcCmd = new QPushButton(QStringLiteral("[&C].关闭"), this);
    m_bcCmd->setObjectName(QStringLiteral("bc_cmd"));
    m_cmdProdPrint = new QPushButton(QStringLiteral("[&P].打印"), this);
    m_cmdProdPrint->setObjectName(QStringLiteral("cmdProdPrint"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {m_bcCmd, m_cmdProdPrint}) {
        // Without this, Enter in the number or name box would press the first button, which closes
        // the dialog as accepted.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    connect(m_bcCmd, &QPushButton::clicked, this, &Gycpxx::bc_cmd_Click);
    connect(m_cmdProdPrint, &QPushButton::clicked, this, &Gycpxx::cmdProdPrint_Click);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(frame, 1);
    layout->addLayout(buttons);
}

void Gycpxx::Prepare(const QString& number, const QString& name, const QString& productBlock)
{
    m_txtkhbh->setText(number);
    m_txtkhmc->setText(name);
    m_cpxx->setPlainText(tavo::GetTagValue(productBlock, partners::kProductInfoTag));
}

QString Gycpxx::Block() const
{
    return partners::BuildProductBlock(m_cpxx->toPlainText());
}

void Gycpxx::bc_cmd_Click()
{
    // CmdProd_Click of the card takes Block() only on Accepted, so closing by the window frame
    // leaves the card's block as it was.
    accept();
}

bool Gycpxx::PrintProduct(PrtPageSink* sink)
{
    // The list carries no field names: the sheet gets number, name and product text by position
    // alone.
    const QStringList texts = {m_txtkhbh->text(), m_txtkhmc->text(), m_cpxx->toPlainText()};
    return PrintSupplierSheet(kPrintDatabase, kPrintFormat, texts, sink);
}

void Gycpxx::cmdProdPrint_Click()
{
    PrintProduct();
}

}  // namespace hostra
