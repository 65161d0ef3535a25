// The supplier card "供应商详细资料". Gysmain fills it (Fill), sets its mode
// in the save button's tag ("ADD", "MODIFY" or "VIEW"), shows it modal; a
// save that succeeds hides the card and reports the number saved (Saved),
// one that fails keeps the card open with its fields and mode. The card is
// loaded once and hides itself instead of closing. The credit and product
// blocks live in the tags of cmdGysRedit and CmdProd until the save.
#pragma once

#include "client/partners/rules/Supplier.h"

#include <QDialog>

#include <functional>
#include <QHash>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace hostra {

class PrtPageSink;

class Gysxx : public QDialog {
    Q_OBJECT
public:
    static inline const QString kModeAdd = QStringLiteral("ADD");
    static inline const QString kModeModify = QStringLiteral("MODIFY");
    static inline const QString kModeView = QStringLiteral("VIEW");
    static inline const QString kCaption = QStringLiteral("供应商详细资料");
    // The supplier print: its format database (GysDbLj & this) and format.
    static inline const QString kPrintFile = QStringLiteral("Gyxxdy.rvl");
    static inline const QString kPrintFormat = QStringLiteral("供应商信息打印");

    explicit Gysxx(QWidget* parent = nullptr);

    QLineEdit* khbh() const { return m_khbh; }
    QLineEdit* khmc() const { return m_khmc; }
    QLineEdit* khjm() const { return m_khjm; }
    QLineEdit* txtRegdit() const { return m_txtRegdit; }
    QComboBox* sshy() const { return m_sshy; }
    QComboBox* szdq() const { return m_szdq; }
    QComboBox* dzgk() const { return m_dzgk; }
    QLineEdit* cjrq() const { return m_cjrq; }
    QLineEdit* czy() const { return m_czy; }
    QPushButton* bc_cmd() const { return m_bcCmd; }
    QPushButton* cmdGysRedit() const { return m_cmdGysRedit; }
    QPushButton* CmdProd() const { return m_cmdProd; }
    QPushButton* cmdSinglePrint() const { return m_cmdSinglePrint; }
    // A line field by its control name (khbh, frdb, ...); nullptr for others.
    QLineEdit* Line(const QString& control) const;

    // The mode, the save button's tag.
    QString BcTag() const { return m_bcTag; }
    void SetBcTag(const QString& mode) { m_bcTag = mode; }
    // The credit block (cmdGysRedit's tag) and the product block (CmdProd's).
    QString CreditTag() const { return m_creditTag; }
    void SetCreditTag(const QString& block) { m_creditTag = block; }
    QString ProductTag() const { return m_productTag; }
    void SetProductTag(const QString& block) { m_productTag = block; }

    // Every field from the record's tags (a missing tag empties its field);
    // the number filled is the one the card was opened with.
    void Fill(const QString& record);
    // The card's texts by record tag.
    partners::SupplierFields Fields() const;
    // The record to store from the stored one.
    QString ModRec(const QString& stored) const;

    // Shows the card modal; returns when it hides.
    // Shows the card modal; returns when it hides. What an earlier save of
    // a supplier card left unconfirmed is settled and told first.
    void ShowModal();

    // Prints the card on the stored format; into the sink when given, else
    // into the preview. False when the format is missing.
    bool PrintSupplier(PrtPageSink* sink = nullptr);

signals:
    // A save stored the supplier under this number.
    void Saved(const QString& number);

public slots:
    void bc_cmd_Click();
    void cmdGysRedit_Click();
    void CmdProd_Click();
    void cmdSinglePrint_Click();
    // Enter in the name box: the short code and the similar-name look-up.
    void khmc_Enter();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // Settles the index claims earlier adds of the supplier cards kept (their
    // answer lost, or their records not all written), in this card or
    // another, before a restart too, as the card opens and before a save
    // writes: a supplier found standing is made whole from the keeper, and
    // what was found is told in one box, each one found standing remembered
    // so that an equal supplier asks first (KeptRetry.h). The claim of the
    // number this card claimed itself (m_claimed) is left to its save; a
    // claim found not made that this save makes again (`redoes`) is not
    // told. False when one is still unknown (told) or the card went away:
    // the save then writes nothing.
    bool SettleEarlierSaves(const std::function<bool(const UnconfirmedWrites::Entry&)>& redoes = {});
    bool FilterKey(QObject* watched, const QString& typed, bool enter);
    void LookUpSimilar();
    void FormatCapital();

    QLineEdit* m_khbh = nullptr;
    QLineEdit* m_khmc = nullptr;
    QLineEdit* m_khjm = nullptr;
    QLineEdit* m_txtRegdit = nullptr;
    QLineEdit* m_cjrq = nullptr;
    QLineEdit* m_czy = nullptr;
    QComboBox* m_sshy = nullptr;
    QComboBox* m_szdq = nullptr;
    QComboBox* m_dzgk = nullptr;
    QPushButton* m_bcCmd = nullptr;
    QPushButton* m_cmdGysRedit = nullptr;
    QPushButton* m_cmdProd = nullptr;
    QPushButton* m_cmdSinglePrint = nullptr;
    QHash<QString, QLineEdit*> m_byControl;
    QHash<QString, QLineEdit*> m_byTag;
    QHash<QObject*, int> m_keyKinds;

    QString m_bcTag;
    QString m_creditTag;
    QString m_productTag;
    // The number the card was filled with, and the number an add claimed in
    // a save that failed after the claim (used again by the next save).
    QString m_opened;
    QString m_claimed;
    // An index claim whose outcome could not be settled, read first by the
    // next save.
    UnconfirmedWrites m_unconfirmed{partners::SupplierCardScope()};
};

}  // namespace hostra
