/*
 * Matches the columns of an address list to the cells of a label format and checks whether a list
 * and a batch range can print. The title list ties this together: a title's index in it is its
 * cell number, so LabelRowCells finds cells by searching it. Problems come back as message text or
 * an empty optional, and showing them is left to the caller.
 */
#include "client/messaging/rules/LabelRules.h"

#include "client/core/ParameterSet.h"
#include "client/messaging/rules/ListFileRules.h"

namespace hostra {

const QStringList& LabelTitles()
{
    static const QStringList titles = {QStringLiteral("邮编"),   QStringLiteral("地址"), QStringLiteral("名称"),
                                       QStringLiteral("负责人"), QStringLiteral("称谓"), QStringLiteral("编号")};
    return titles;
}

QString LabelFormatDatabase()
{
    return ParaTexts().Text(QStringLiteral("XtgsLj")) + QStringLiteral("信封标签打印格式.rvl");
}

QString LabelPhraseDatabase(const QString& operatorName)
{
    return operatorName + QStringLiteral("信签打印惯用语.rvl");
}

QString LabelTitleProblem(const QStringList& titles)
{
    // Repeated titles count too, so three columns titled 地址 pass this count and fail on the
    // missing 名称 below.
    int named = 0;
    for (const QString& title : titles) {
        if (!title.isEmpty())
            ++named;
    }
    if (named < 3)
        return QStringLiteral("标题还没有设定？");
    if (!titles.contains(QStringLiteral("名称")))
        return QStringLiteral("标题还没有设定名称栏？");
    if (!titles.contains(QStringLiteral("地址")))
        return QStringLiteral("标题还没有设定地址栏？");
    if (!titles.contains(QStringLiteral("邮编")))
        return QStringLiteral("标题还没有设定邮编栏？");
    return QString();
}

QList<LabelCell> LabelRowCells(const QStringList& titles, const QStringList& values)
{
    QList<LabelCell> cells;
    for (qsizetype c = 0; c < titles.size() && c < values.size(); ++c) {
        // Titles 名称, empty, 邮编 with values A, B, C give {2, A} and {0, C}; the empty title is not
        // found and gives -1.
        const qsizetype cell = LabelTitles().indexOf(titles.at(c));
        if (cell >= 0 && !values.at(c).isEmpty())
            cells.append({int(cell), values.at(c)});
    }
    return cells;
}

std::optional<std::pair<int, int>> LabelPrintRange(const QString& firstText, const QString& lastText, int lastRow)
{
    // The same whole-number reading as the start line of a list file.
    const int first = ListStartLine(firstText);
    const int last = ListStartLine(lastText);
    // A box without a number reads as 0 and fails here. A last row past the end is refused, not
    // cut: 3 to 12 of 10 rows gives nothing.
    if (first < 1 || first > last || last > lastRow)
        return std::nullopt;
    return std::pair{first, last};
}

QString LabelBatchRemark(int count, const QString& listFile)
{
    return QStringLiteral("打印数量：") + QString::number(count) + QStringLiteral("，打印文件：") + listFile;
}

}  // namespace hostra
