// The automatic check of one day's clock records: which rows to mark
// "删除". The rows come without the rows marked before and in time order
// (实到时间), as the revision window prepares them; the check marks
//  - every row without 编号;
//  - per 编号 and 班次名称, every 上班 after the first unmarked row;
//  - then per 编号 and 班次名称, every 下班 before the last unmarked row.
// Marks set by one step count in the later ones.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace hostra {

// A small table: a header row and rows of cell texts.
struct TextTable {
    QStringList header;
    QList<QStringList> rows;

    // The column of the caption, or -1.
    int col(const QString& caption) const { return int(header.indexOf(caption)); }
    QString cell(int row, const QString& caption) const;
};

// The rows (indexes into table.rows) to mark, in the order they are marked.
QList<int> AutoChk(const TextTable& table);

// A limit box's text as its value "#0": the number it begins with (0 when
// none), rounded half away from zero; a value too large to show stays as
// typed.
QString NormaliseLimitText(const QString& text);

}  // namespace hostra
