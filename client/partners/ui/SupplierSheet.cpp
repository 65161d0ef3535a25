/*
 * Prints one page of a stored print format by handing PrtSequence a callback that lays out the
 * title, the head and one body cell per text.
 */
#include "client/partners/ui/SupplierSheet.h"

#include "client/core/ParameterSet.h"
#include "client/core/ProtocolApi.h"
#include "client/print/PrtFormat.h"

namespace hostra {

bool PrintSupplierSheet(const QString& database, const QString& format, const QStringList& texts, PrtPageSink* sink)
{
    // The callback holds the texts by reference, so it must not be run after this function
    // returns.
    const auto writePage = [&texts](const QString& formatText, int) {
        float y = 0;
        PrintPrtSection(formatText, y, QStringLiteral("标题"));
        PrintPrtSection(formatText, y, QStringLiteral("表头"));
        float height = 0;
        for (int cell = 0; cell < texts.size(); ++cell)
            PrintPrtCell(cell, texts.at(cell), formatText, y, height, QStringLiteral("表芯"));
    };
    return PrtSequence(Protocol(), database, format, 1, writePage, sink ? PrtOutput::Direct : PrtOutput::Preview,
                       QStringLiteral(" "), ParaTexts().Text(QStringLiteral("Yhdwmc")), sink);
}

}  // namespace hostra
