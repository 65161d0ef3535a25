// The employee sheet printed from the table editor: what the window's boxes
// hold now, unsaved changes included, on a format of the staff-record
// print-format database.
#include "client/personnel/ui/frmYgEdit.h"

#include "client/personnel/ui/PrintFormatChooser.h"
#include "client/personnel/ui/SubTableRowEditor.h"
#include "client/print/PrtFormat.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

namespace hostra {

namespace {

// The body's cells up to this one get the blank pass.
constexpr int kLastBlankCell = 80;

const QString kBody = QStringLiteral("表芯");

}  // namespace

QList<QPair<int, QString>> frmYgEdit::SheetCells() const
{
    const auto field = [this](const char* name) { return SubTableRowEditor::FieldText(control(QString::fromLatin1(name))); };
    QList<QPair<int, QString>> cells{
        {0, field("YgXm")},  {1, field("YgXb")},  {2, field("Mz")},    {4, field("Sr")},
        {21, field("YgBm")}, {23, field("YgZw")}, {19, field("Ywzc")}, {8, field("Sfzh")},
        {22, field("Lxdh")}, {20, field("Jtzz")}, {18, field("Zsbh")},
    };
    // The contract only with its summary.
    if (!field("Htzy").isEmpty())
        cells << QPair<int, QString>{27, field("Htsx")} << QPair<int, QString>{28, field("Htjz")}
              << QPair<int, QString>{29, field("Htzy")};
    for (int i = 0; i < 12; ++i)
        cells.append({30 + i, Wzpb.at(i)->text()});
    cells << QPair<int, QString>{42, Ysbzj->text()} << QPair<int, QString>{43, Ysje->text()}
          << QPair<int, QString>{44, YsbzjYe->text()} << QPair<int, QString>{24, field("YgGh")}
          << QPair<int, QString>{26, field("Cjgz")};
    // The three insurances' 合计金额, 经办人 and 办理日期.
    for (const auto& [cell, box] : {std::pair{54, 3}, std::pair{59, 9}, std::pair{65, 15}}) {
        for (int k = 0; k < 3; ++k)
            cells.append({cell + k, Fldy.at(box + k)->text()});
    }
    cells << QPair<int, QString>{68, field("Qtbx")};
    for (int i = 0; i < 5; ++i)
        cells.append({45 + i, Gzdd.at(i)->text()});
    cells << QPair<int, QString>{69, field("Qtqk")} << QPair<int, QString>{70, Luru()};
    return cells;
}

void frmYgEdit::cmdSinglePrint_Click()
{
    if (m_formats->press())
        PrintSheet();
}

void frmYgEdit::DygsQd_DblClick()
{
    cmdSinglePrint_Click();
}

bool frmYgEdit::PrintSheet(PrtPageSink* sink)
{
    const QString format = m_formats->chosen();
    if (format.isEmpty())
        return false;
    const QList<QPair<int, QString>> cells = SheetCells();
    const auto writePage = [&cells](const QString& formatText, int) {
        float y = 0;
        PrintPrtSection(formatText, y, QStringLiteral("标题"));
        PrintPrtSection(formatText, y, QStringLiteral("表头"));
        float height = 0;
        // Every body cell's frame first, then the values over them.
        for (int n = 0; n <= kLastBlankCell; ++n)
            PrintPrtCell(n, QStringLiteral(" "), formatText, y, height, kBody);
        for (const auto& [cell, text] : cells)
            PrintPrtCell(cell, text, formatText, y, height, kBody);
    };
    return PrtSequence(m_api, PrintFormatChooser::Database(), format, 1, writePage, sink ? PrtOutput::Direct : PrtOutput::Preview,
                       QStringLiteral(" "), QStringLiteral(" "), sink);
}

}  // namespace hostra
