// The supplier product dialog "供应商产品信息": a free text about the
// supplier's products. It writes nothing to the server: 关闭 hands the
// product block back (Block(), the dialog accepted); the close box hands
// nothing back.
#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace hostra {

class PrtPageSink;

class Gycpxx : public QDialog {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("供应商产品信息");
    // The product print: a format database of its own and its format.
    static inline const QString kPrintDatabase = QStringLiteral("format\\Gycpb.rvl");
    static inline const QString kPrintFormat = QStringLiteral("供应商产品信息表");

    explicit Gycpxx(QWidget* parent = nullptr);

    QLineEdit* txtkhbh() const { return m_txtkhbh; }
    QLineEdit* txtkhmc() const { return m_txtkhmc; }
    QPlainTextEdit* Cpxx() const { return m_cpxx; }
    QPushButton* bc_cmd() const { return m_bcCmd; }
    QPushButton* cmdProdPrint() const { return m_cmdProdPrint; }

    // Opening from the card: the number, the name and the card's block.
    void Prepare(const QString& number, const QString& name, const QString& productBlock);
    QString Block() const;

    bool PrintProduct(PrtPageSink* sink = nullptr);

public slots:
    void bc_cmd_Click();
    void cmdProdPrint_Click();

private:
    QLineEdit* m_txtkhbh;
    QLineEdit* m_txtkhmc;
    QPlainTextEdit* m_cpxx;
    QPushButton* m_bcCmd;
    QPushButton* m_cmdProdPrint;
};

}  // namespace hostra
