// The supplier credit dialog "供应商资信管理": the credit grade, the two
// control limits and the three balances of the supplier on the card. It
// writes nothing to the server: 关闭 hands the credit block back (Block(),
// the dialog accepted); the close box hands nothing back.
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace hostra {

class PrtPageSink;

class Gyszx : public QDialog {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("供应商资信管理");
    static inline const QString kGradeCategory = QStringLiteral("信用等级");
    // The credit print: its format database (GysDbLj & this) and format.
    static inline const QString kPrintFile = QStringLiteral("Gyzxb.rvl");
    static inline const QString kPrintFormat = QStringLiteral("商户资信表");

    explicit Gyszx(QWidget* parent = nullptr);

    QLineEdit* txtkhbh() const { return m_txtkhbh; }
    QLineEdit* txtkhmc() const { return m_txtkhmc; }
    QComboBox* Zxdj() const { return m_zxdj; }
    QLineEdit* xsxx() const { return m_xsxx; }
    QLineEdit* jzxx() const { return m_jzxx; }
    QLineEdit* zwye() const { return m_zwye; }
    QLineEdit* xsye() const { return m_xsye; }
    QLineEdit* jzye() const { return m_jzye; }
    QPushButton* bc_cmd() const { return m_bcCmd; }
    QPushButton* cmdReditPrint() const { return m_cmdReditPrint; }

    // Opening from the card: the number and name, the balances of the stored
    // funds record, the grade and limits of the card's credit block. False,
    // told ("供应商资金余额读取失败，请重试！"), when the funds record could not
    // be read: the dialog is then not to be shown.
    bool Prepare(const QString& number, const QString& name, const QString& creditBlock);
    // The block the dialog's fields make.
    QString Block() const;

    // Fills an empty list with the quick-phrase lines (内容,编号,快捷键) of the
    // category read with ReadRecord (database, item, key), then empties the
    // picker's list; a list that holds entries is left alone.
    static void load_keylist(QComboBox* list, const QString& database, const QString& item, const QString& key);

    // Prints the dialog on its stored format; into the sink when given, else
    // into the preview. False when the format is missing.
    bool PrintCredit(PrtPageSink* sink = nullptr);

public slots:
    void bc_cmd_Click();
    void cmdReditPrint_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_txtkhbh;
    QLineEdit* m_txtkhmc;
    QComboBox* m_zxdj;
    QLineEdit* m_xsxx;
    QLineEdit* m_jzxx;
    QLineEdit* m_zwye;
    QLineEdit* m_xsye;
    QLineEdit* m_jzye;
    QPushButton* m_bcCmd;
    QPushButton* m_cmdReditPrint;
};

}  // namespace hostra
