// The supply-information card "供应信息详细内容": one entry, shown modal by
// Gyxxmain after it filled the fields and set the mode in the save button's
// tag ("ADD" or "MODIFY"). A save hides the card; a failed one keeps it open
// with what was typed. The card is loaded once and hides instead of closing.
#pragma once

#include "client/partners/rules/SupplyInfo.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace hostra {

class Gyxxxx : public QDialog {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("供应信息详细内容");
    static inline const QString kModeAdd = QStringLiteral("ADD");
    static inline const QString kModeModify = QStringLiteral("MODIFY");
    // The print-format database and its format.
    static inline const QString kFormatDatabase = QStringLiteral("format\\Gyxxdy.rvl");
    static inline const QString kFormatName = QStringLiteral("供应信息打印");

    explicit Gyxxxx(QWidget* parent = nullptr);

    QLineEdit* khmc() const { return m_khmc; }
    QLineEdit* dh() const { return m_dh; }
    QLineEdit* cz() const { return m_cz; }
    QLineEdit* lxr() const { return m_lxr; }
    QLineEdit* yx() const { return m_yx; }
    QLineEdit* Yzbm() const { return m_yzbm; }
    QLineEdit* xxbh() const { return m_xxbh; }
    QPlainTextEdit* Gyxx() const { return m_gyxx; }
    QLineEdit* czy() const { return m_czy; }
    QLineEdit* cjrq() const { return m_cjrq; }
    QLineEdit* Txdz() const { return m_txdz; }
    QPushButton* bc_cmd() const { return m_bcCmd; }
    QPushButton* cmdSinglePrint() const { return m_cmdSinglePrint; }

    // The mode, the save button's tag.
    QString BcTag() const { return m_bcTag; }
    void SetBcTag(const QString& mode) { m_bcTag = mode; }
    // The number the card was filled with: a save under another number
    // stores a new entry.
    void SetOpenedKey(const QString& key) { m_openedKey = key; }

    // Sets a field by its record tag.
    void SetField(const QString& tag, const QString& value);
    // The card's text for each record tag.
    partners::SupplyInfoFields Fields() const;

    // The value to store from the stored one and the fields.
    QString ModRec(const QString& stored) const;

    // Called with the number after every successful save (the main window's
    // recent list).
    void SetSavedHook(std::function<void(const QString& key)> hook) { m_savedHook = std::move(hook); }

    // Shows the card modal; returns when it hides.
    // Shows the card modal; returns when it hides. What an earlier save of
    // a supply information card left unconfirmed is settled and told first.
    void ShowModal();

public slots:
    void bc_cmd_Click();
    void cmdSinglePrint_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // Settles the writes earlier saves of the supply information cards kept
    // (their answer lost and the entry unreadable), in this card or another,
    // before a restart too, as the card opens and before a save writes; what
    // was found is told in one box, each save found stored remembered so
    // that an equal entry, or another change of that entry, asks first
    // (KeptRetry.h). A kept write found not made that this save makes again
    // (`redoes`) is not told. False when one is still unknown (told) or the
    // card went away: the save then writes nothing.
    bool SettleEarlierSaves(const std::function<bool(const UnconfirmedWrites::Entry&)>& redoes = {});
    QLineEdit* m_khmc;
    QLineEdit* m_dh;
    QLineEdit* m_cz;
    QLineEdit* m_lxr;
    QLineEdit* m_yx;
    QLineEdit* m_yzbm;
    QLineEdit* m_xxbh;
    QPlainTextEdit* m_gyxx;
    QLineEdit* m_czy;
    QLineEdit* m_cjrq;
    QLineEdit* m_txdz;
    QPushButton* m_bcCmd;
    QPushButton* m_cmdSinglePrint;
    QHash<QString, QLineEdit*> m_lines;

    QString m_bcTag;
    QString m_openedKey;
    // A save whose outcome could not be settled, read first by the next one.
    UnconfirmedWrites m_unconfirmed{partners::SupplyInfoCardScope()};
    std::function<void(const QString&)> m_savedHook;
};

}  // namespace hostra
