// Envelopes and address labels: which columns of an address list print into
// which cell of a label format, the titles a list needs before it can print,
// the range of a batch, and the databases the label window reads.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace hostra {

// The standard titles in their fixed order; a title's position is the cell of
// the format's 表芯 that prints it.
const QStringList& LabelTitles();

// The 表芯 cells of the three closing lines.
inline constexpr int kFirstClosingCell = 6;
inline constexpr int kClosingLines = 3;

// The label format database: the common print-format folder (XtgsLj)
// followed by "信封标签打印格式.rvl".
QString LabelFormatDatabase();

// An operator's closing-phrase database: the name followed directly by
// "信签打印惯用语.rvl", with no folder between (an empty name gives the bare
// file name).
QString LabelPhraseDatabase(const QString& operatorName);

// The phrase lists of the closing lines 1 to 3 and of the default value.
inline const QString kClosingList1 = QStringLiteral("落款1");
inline const QString kClosingList2 = QStringLiteral("落款2");
inline const QString kClosingList3 = QStringLiteral("落款3");
inline const QString kDefaultValueList = QStringLiteral("缺省值");

// Why a list with these column titles cannot print, checked in this order:
// "标题还没有设定？" (fewer than three titles), then the missing 名称, 地址
// or 邮编 column; empty when it can.
QString LabelTitleProblem(const QStringList& titles);

// The cells one row prints: for every column whose title is a standard title
// and whose value is not empty, the title's cell and the value, in column
// order (two columns of one title both print into its cell).
struct LabelCell {
    int cell = 0;
    QString text;
    bool operator==(const LabelCell&) const = default;
};
QList<LabelCell> LabelRowCells(const QStringList& titles, const QStringList& values);

// The rows first..last of a batch read from the range boxes (each box's
// number to the nearest whole number, 0 when it holds none); nothing unless
// 1 <= first <= last <= lastRow.
std::optional<std::pair<int, int>> LabelPrintRange(const QString& firstText, const QString& lastText, int lastRow);

// The operation-log record of a batch: the planned count (last - first + 1,
// also after a stop) and the list file.
inline const QString kLabelBatchLog = QStringLiteral("执行客户名录批量打印功能");
QString LabelBatchRemark(int count, const QString& listFile);

}  // namespace hostra
