/*
 * Turns a check-in registration into a filled print form. The data is built first, then the print
 * sequence hands the stored format to a callback that draws the sections from title to foot. A
 * registration without valid guests ends before any printing, and the log entry comes last.
 */
#include "client/frontdesk/ui/RegistrationSheet.h"

#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/frontdesk/rules/RegistrationSheetData.h"
#include "client/print/PrtFormat.h"
#include "shared/ui/MessageSink.h"

namespace hostra {

bool PrintRegistrationSheet(ProtocolApi& api, LoginState& login, const RegistrationBuffer& buffer)
{
    const RegistrationSheetData sheet = BuildRegistrationSheet(buffer, Clock().now());
    if (sheet.empty) {
        tavo::ui::Messages().showMessage(QStringLiteral("还没有登记客人信息，或没有有效的登记信息，无法打印！"),
                                         QStringLiteral("以后再打印"));
        return false;
    }
    // The callback holds sheet by reference, so it may run only while this function does.
    const bool printed = PrtSequence(
        api, PrtFormatDatabase(QStringLiteral("DygsLj"), QStringLiteral("ZsdjFmt")), kRegistrationSheetFormat, 1,
        [&sheet](const QString& format, int) {
            const QString core = QStringLiteral("表芯");
            PrintPrtCells(format, QStringLiteral("标题"), 0, 9, 0);
            PrintPrtCells(format, QStringLiteral("表头"), 0, 16, 0);
            PrintPrtCells(format, core, 0, 55, 0.5f);
            float height = 0;
            for (const auto& [cell, text] : sheet.cells)
                PrintPrtCell(cell, text, format, 0.5f, height, core);
            PrintPrtCells(format, QStringLiteral("表芯1"), 1, 62, 0.5f);
            PrintPrtCells(format, QStringLiteral("表底"), 0, 89, 0.5f);
        },
        PrtOutput::Preview);
    // Logged only on success, so a missing format leaves no record of a printed sheet.
    if (printed)
        login.SaveLogRec(QStringLiteral("入住登记打印功能"), sheet.logRemark());
    return printed;
}

}  // namespace hostra
