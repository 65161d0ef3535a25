// The record card printed on a format of the staff-record print-format
// database: the card's values as they stand, unsaved changes included.
#include "client/personnel/ui/frmManRecord.h"

#include "client/personnel/ui/PrintFormatChooser.h"
#include "client/personnel/ui/SubTableRowEditor.h"
#include "client/print/PrtFormat.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace hostra {

QList<QPair<int, QString>> frmManRecord::CardCells() const
{
    const auto field = [this](const char* name) {
        return SubTableRowEditor::FieldText(control(QString::fromLatin1(name)));
    };
    // 应收保证金 and 已收保证金 print the totals the card shows beside the
    // balance, so the three deposit figures on the page agree.
    return {
        {0, field("YgXm")},  {1, field("YgXb")},  {2, field("Mz")},     {4, field("Sr")},   {21, field("YgBm")},
        {23, field("YgZw")}, {19, field("Ywzc")}, {8, field("Sfzh")},   {22, field("Lxdh")}, {20, field("Jtzz")},
        {18, field("Zsbh")}, {27, field("Htsx")}, {28, field("Htjz")},  {29, field("Htzy")}, {42, YsHj->text()},
        {43, SsHj->text()},  {44, YsbzjYe->text()}, {24, field("YgBh")}, {68, field("Qtbx")}, {69, field("Qtqk")},
        {70, Luru()},
    };
}

void frmManRecord::cmdSinglePrint_Click()
{
    if (m_formats->press())
        PrintCard();
}

void frmManRecord::DygsQd_DblClick()
{
    cmdSinglePrint_Click();
}

bool frmManRecord::PrintCard(PrtPageSink* sink)
{
    const QString format = m_formats->chosen();
    if (format.isEmpty())
        return false;
    const QList<QPair<int, QString>> cells = CardCells();
    const auto writePage = [&cells](const QString& formatText, int) {
        float y = 0;
        PrintPrtSection(formatText, y, QStringLiteral("标题"));
        PrintPrtSection(formatText, y, QStringLiteral("表头"));
        float height = 0;
        for (const auto& [cell, text] : cells)
            PrintPrtCell(cell, text, formatText, y, height, QStringLiteral("表芯"));
    };
    // The card refuses to close while it prints.
    const QPointer<frmManRecord> self(this);
    setPrinting(true);
    setCursor(Qt::WaitCursor);
    const bool printed = PrtSequence(m_api, PrintFormatChooser::Database(), format, 1, writePage,
                                     sink ? PrtOutput::Direct : PrtOutput::Preview, QStringLiteral(" "),
                                     QStringLiteral(" "), sink);
    if (self) {
        unsetCursor();
        setPrinting(false);
    }
    return printed;
}

}  // namespace hostra
