// The deposit receipt "宾客押金凭证": one deposit or credit entry printed into
// the stored format (DygsLj, Bkyjpz) and shown in the print preview, from
// which the operator prints. The format's layout and static texts are its
// own; the data go into the cells of its section 表芯.
#pragma once

#include <QDateTime>
#include <QString>

namespace hostra {

class ProtocolApi;
class PrtPageSink;

struct DepositReceiptData {
    QDateTime printedAt;
    QString folio;
    QString guest;
    QString room;
    QString roomPhone;
    QString received;  // 实收金额 of the entry; "" for credit
    QString kind;      // 信用保证种类
    QString payment;   // 支付方式
    QString remark;
    QString clerk;  // the operator printing
};

class DepositReceipt {
public:
    static inline const QString kFormat = QStringLiteral("宾客押金凭证");

    // The print-format database named by the parameter window.
    static QString Database();

    // Prints the receipt: the format's title and head cells, its body cells
    // with their own texts, then the data cells 00 (date and time), 01
    // (folio), 02 (guest), 03 (room), 04 (room telephone), 08 (operator), 06
    // (money received) and 07 (kind, payment and remark). An empty datum
    // leaves the cell's own text. Without a sink the page ends in the
    // preview. A missing format is told and nothing prints: false.
    static bool Print(ProtocolApi& api, const DepositReceiptData& data, PrtPageSink* sink = nullptr);
};

}  // namespace hostra
