// The card of one group or corporate customer, "客户信息管理". khxxmain fills
// it (SetKhByRec), sets its mode in the save button's tag ("ADD" or
// "MODIFY"), shows it modal and reads its tag afterwards: the number of its
// last successful save, empty after a failed one. The card is loaded once and
// hides itself instead of closing.
#pragma once

#include "client/partners/rules/GroupCustomer.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace hostra {

class khxxxx : public QDialog {
    Q_OBJECT
public:
    static inline const QString kModeAdd = QStringLiteral("ADD");
    static inline const QString kModeModify = QStringLiteral("MODIFY");

    explicit khxxxx(QWidget* parent = nullptr);

    QLineEdit* khbh() const { return m_khbh; }
    QLineEdit* khjm() const { return m_khjm; }
    QLineEdit* khmc() const { return m_khmc; }
    QComboBox* Zt() const { return m_zt; }
    QComboBox* szdq() const { return m_szdq; }
    QPlainTextEdit* JianJ() const { return m_jianJ; }
    QLineEdit* cjrq() const { return m_cjrq; }
    QLineEdit* czy() const { return m_czy; }
    QPushButton* bc_cmd() const { return m_bcCmd; }
    // The field of a record tag (编号 .. 操作员, 简介 and the combo boxes
    // excluded); nullptr for any other tag.
    QLineEdit* Field(const QString& tag) const;

    // The mode, the save button's tag.
    QString BcTag() const { return m_bcTag; }
    void SetBcTag(const QString& mode) { m_bcTag = mode; }
    // The card's tag: the number last saved, "" after a failed save.
    QString Tag() const { return m_tag; }
    void SetTag(const QString& tag) { m_tag = tag; }

    // The number of a unit picked in the similar-name list, for the opener to
    // open once the card's modal showing has ended; taking it clears it.
    QString TakePickedNumber();

    QString ModRec(const QString& stored);
    void SetKhByRec(const QString& record);
    void MergeKhByRec(const QString& record);
    // The first free customer number; "" when none can be found.
    QString LastCustNum(const QString& prefix);

    // The card's text for each of its tags.
    partners::CustomerFields Fields() const;

    // Shows the card modal; returns when it hides. What an earlier save of
    // a customer card left unconfirmed is settled and told first.
    void ShowModal();

public slots:
    void bc_cmd_Click();
    // Enter in the name box: the short code and the similar-name look-up.
    void khmc_Enter();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void SetField(const QString& tag, const QString& value);
    QString FieldText(const QString& tag) const;
    void FillNew();
    void LookUpSimilar();
    // Settles the writes earlier saves of the customer cards kept (their
    // answer lost and the record unreadable), in this card or another,
    // before a restart too, as the card opens and before a save writes; what
    // was found is told in one box, each save found stored remembered so
    // that an equal add, or another change of that customer, asks first
    // (KeptRetry.h). A kept write found not made that this save makes again
    // (`redoes`) is not told. False when one is still unknown (told) or the
    // card went away: the save then writes nothing.
    bool SettleEarlierSaves(const std::function<bool(const UnconfirmedWrites::Entry&)>& redoes = {});

    QLineEdit* m_khbh;
    QLineEdit* m_khjm;
    QLineEdit* m_khmc;
    QComboBox* m_zt;
    QComboBox* m_szdq;
    QPlainTextEdit* m_jianJ;
    QLineEdit* m_cjrq;
    QLineEdit* m_czy;
    QPushButton* m_bcCmd;
    QHash<QString, QLineEdit*> m_lines;

    QString m_bcTag;
    QString m_tag;
    // A save whose outcome could not be settled, read first by the next one.
    UnconfirmedWrites m_unconfirmed{partners::CustomerCardScope()};
    QString m_picked;
    QString m_caption;
};

}  // namespace hostra
