/*
 * Fills a stored print format with the data of one deposit entry and sends the single page to a
 * given sink or to the preview. Print hands PrtSequence a callback that writes the texts of the
 * format first and then the data cells of the body.
 */
#include "client/folios/ui/DepositReceipt.h"

#include "client/print/PrtFormat.h"

#include <QList>
#include <QPair>

namespace hostra {

namespace {

const QString kTitle = QStringLiteral("标题");
const QString kHead = QStringLiteral("表头");
const QString kBody = QStringLiteral("表芯");
// The body sits half a centimetre below the format's positions.
constexpr float kBodyOffset = 0.5f;

}  // namespace

QString DepositReceipt::Database() { return PrtFormatDatabase(QStringLiteral("DygsLj"), QStringLiteral("Bkyjpz")); }

bool DepositReceipt::Print(ProtocolApi& api, const DepositReceiptData& data, PrtPageSink* sink)
{
    // Holds data by reference, so it must not be called after Print has returned.
    const auto writePage = [&](const QString& formatText, int) {
        PrintPrtCells(formatText, kTitle, 0, 4, 0);
        PrintPrtCells(formatText, kHead, 0, 19, 0);
        PrintPrtCells(formatText, kBody, 0, 55, kBodyOffset);
        // Cell 5 gets no datum here. Cell 7 carries its captions even when kind, payment and
        // remark are all empty, so its text is never empty.
        const QList<QPair<int, QString>> cells{
            {0, data.printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm"))},
            {1, data.folio},
            {2, data.guest},
            {3, data.room},
            {4, data.roomPhone},
            {8, data.clerk},
            {6, data.received},
            {7, QStringLiteral("种类:") + data.kind + QStringLiteral(", 方式:") + data.payment + QStringLiteral(",") +
                    data.remark},
        };
        float height = 0;
        for (const auto& [cell, text] : cells)
            PrintPrtCell(cell, text, formatText, kBodyOffset, height, kBody);
    };
    if (sink)
        return PrtSequence(api, Database(), kFormat, 1, writePage, *sink);
    return PrtSequence(api, Database(), kFormat, 1, writePage, PrtOutput::Preview);
}

}  // namespace hostra
