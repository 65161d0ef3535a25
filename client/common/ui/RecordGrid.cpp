/*
 * Deletes grid rows, exports a grid as text and replaces a search string together with the blanks
 * around it. The export passes from the caption check through a proposed name and the input box to
 * the file writer, and ends early without data rows or without an answer. None of the procedures
 * keeps state between calls.
 */
#include "client/common/ui/RecordGrid.h"

#include "client/common/ui/CommonSub.h"
#include "client/common/ui/GridTextFile.h"
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "shared/ui/MessageSink.h"

#include <QDir>

namespace hostra {

void DeleteGridRow(RecordGrid& grid, qint32 row, int keptCol)
{
    if (row < grid.FixedRows() || row >= grid.Rows())
        return;
    grid.Matrix().DeleteRowKeeping(row, keptCol);
}

void ExportGridText(const RecordGrid& grid, const QString& title)
{
    if (grid.Rows() <= 1)
        return;
    // The title may come from server data: keep the proposal inside the folder.
    QString name = title;
    // Dots go first, then separators: "a/../b" becomes "a/_/b" and then "a___b".
    name.replace(QStringLiteral(".."), QStringLiteral("_"));
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    name.replace(QLatin1Char(':'), QLatin1Char('_'));
    const QDir folder(AppPaths::exportDir());
    const QString proposal =
        folder.filePath(name + Clock().today().toString(QStringLiteral("yyMMdd")) + QStringLiteral(".txt"));

    using namespace tavo::ui;
    QWidget* owner = grid.window();
    const std::optional<QString> answer = Messages().inputBox(
        title + QStringLiteral("的存放文件名："), QStringLiteral("保存文件提示"), proposal, owner);
    if (!answer || answer->isEmpty())
        return;
    if (!GridTextFile::Write(folder.filePath(*answer), grid.Matrix()))
        Messages().showMessage(QStringLiteral("文件无法生成!"), QStringLiteral("错误"), MsgButtons::Ok,
                               MsgIcon::None, owner);
}

QString ReplaceTrim(const QString& text, const QString& search, const QString& replacement)
{
    if (text.isEmpty() || search.isEmpty())
        return QString();
    QString result = text;
    qsizetype from = 0;
    qsizetype at;
    // With "," replaced by ";" in "a , b , c", the first pass gives "a;b , c" and from = 2, the
    // second "a;b;c" and from = 4. Since from is computed from the trimmed length, the search
    // resumes right behind the inserted text, and a replacement that contains the search string
    // cannot loop forever.
    while ((at = result.indexOf(search, from)) >= 0) {
        const QString before = tavo::TrimSpaces(result.left(at));
        result = before + replacement + tavo::TrimSpaces(result.mid(at + search.size()));
        from = before.size() + replacement.size();
    }
    return result;
}

}  // namespace hostra
