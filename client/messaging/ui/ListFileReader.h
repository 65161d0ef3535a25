// The one reader of delimited list files (client/messaging/rules/
// ListFileRules.h) into a list grid, for every window that takes an address
// list from one. What differs between the windows comes in the settings.
//
// The grid after a read: row 0 the column titles, row 1 the file's header
// line as an ordinary row, rows 2.. the records in file order. A record with
// more fields than the grid has columns adds columns; the grid never loses
// columns, so columns beyond the file's keep their titles.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

class QObject;

namespace hostra {

class FlexGrid;

struct ListFileSettings {
    // Columns "行号" (the row's own number, "0000") and "标记" (left empty)
    // in front of the fields; the grid starts with these three columns.
    bool numberedRows = false;
    // Lines are numbered from 1, blank ones included; those below this number
    // are skipped.
    int startLine = 0;
    // Reading stops once the grid holds this many rows (title row included).
    int rowLimit = 15000;
    // Shown (OK and Cancel, no title) when the grid holds rowLimit rows after
    // reading; none when empty.
    QString limitMessage;
    // Each time the row count reaches a multiple of this, progress is told
    // the row count and pending events run; 0 for neither.
    int progressEvery = 0;
    // Header name -> standard title.
    QHash<QString, QString> synonyms;
    // The titles a header name may stand for itself.
    QStringList standardTitles;
};

// The SMS and e-mail windows' reading: fields from column 0, 15000 rows,
// progress every 20 rows.
ListFileSettings SmsListFileSettings(const QStringList& standardTitles);
// The label window's reading: "行号" and "标记" first, the given start line,
// 3000 rows with "一次最多只能打印3000个".
ListFileSettings LabelListFileSettings(int startLine, const QStringList& standardTitles);

// The open-file dialog for a list file (text, comma-separated or any file),
// starting in the export folder; empty when cancelled.
QString ChooseListFile(QObject* parent = nullptr);

// Reads the file into the grid, cut at the separator that the separator box's
// text stands for. A file that cannot be read shows "不能打开文件？" and
// leaves the grid as it was; returns false then. Lines lose their blanks at
// both ends and empty ones are skipped. Once the grid holds the title row,
// the header line and a record, each field column whose header cell is not
// empty is titled by ListColumnTitle; the columns are fitted at the end.
bool ReadListFile(const QString& path, const QString& separatorText, FlexGrid& grid,
                  const ListFileSettings& settings, const std::function<void(int rows)>& progress = {},
                  QObject* parent = nullptr);

}  // namespace hostra
