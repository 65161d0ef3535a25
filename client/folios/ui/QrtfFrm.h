// The payment dialog of a full check-out: the amount due and a proposed
// discount, the payment method, the amount received with the change, a
// remark, and the group or corporate customer that signs for the bill (typed
// or looked up in the common result window).
//
// The discount and the amount received are expressions, evaluated on every
// change: the change and the confirm button follow both. Confirming
// evaluates once more and checks the customer's status on its stored record;
// the payment confirmed is exactly what the settlement posts. One dialog per
// settlement: a cancelled one keeps nothing for the next folio.
#pragma once

#include "client/folios/rules/CheckoutCommit.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace hostra {

class ImageButton;
class ProtocolApi;

class QrtfFrm : public QDialog {
    Q_OBJECT
public:
    // Fills the payment methods through the procedures given, which must
    // outlive the dialog. Methods that could not be read are not an empty
    // list: confirming then only tells so.
    explicit QrtfFrm(ProtocolApi& api, QWidget* parent = nullptr);

    QLineEdit* Ysje() const { return m_ysje; }
    QLineEdit* Zkje() const { return m_zkje; }
    QComboBox* Zffs() const { return m_zffs; }
    QLineEdit* Ssje() const { return m_ssje; }
    QLineEdit* Zsje() const { return m_zsje; }
    QPlainTextEdit* Skbz() const { return m_skbz; }
    QLineEdit* khh() const { return m_khh; }
    ImageButton* QrCmd() const { return m_qrCmd; }
    ImageButton* Qxcmd() const { return m_qxCmd; }

    // The caption, the amount due and the discount proposed for it.
    void Prepare(const QString& caption, const QString& due);
    // Shows the dialog modally: the payment confirmed, or std::nullopt when
    // it was cancelled.
    std::optional<folios::CheckoutPayment> TakePayment();
    // The payment of the last confirm.
    const std::optional<folios::CheckoutPayment>& Payment() const { return m_payment; }

    void QrCmd_Click();
    void Qxcmd_Click();
    // The change and the confirm button from the due, discount and received.
    void Recompute();
    // Enter in the discount: the expression replaced by its value.
    void Zkje_Enter();
    // Enter in the customer number: the customers whose record holds the text.
    void khh_Lookup();
    // Leaving the customer number: a typed number is checked.
    void khh_LostFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class RemarkRule { Append, Replace };
    // The customer's stored record: its status must allow signing. False
    // (khh emptied, the operator told) otherwise.
    bool CheckCustomer(const QString& number, RemarkRule rule);

    ProtocolApi& m_api;
    QLineEdit* m_ysje = nullptr;
    QLineEdit* m_zkje = nullptr;
    QComboBox* m_zffs = nullptr;
    QLineEdit* m_ssje = nullptr;
    QLineEdit* m_zsje = nullptr;
    QPlainTextEdit* m_skbz = nullptr;
    QLineEdit* m_khh = nullptr;
    ImageButton* m_qrCmd = nullptr;
    ImageButton* m_qxCmd = nullptr;
    bool m_lookingUp = false;
    // The payment methods were read (an empty list read fine counts).
    bool m_methodsRead = true;
    std::optional<folios::CheckoutPayment> m_payment;
};

}  // namespace hostra
