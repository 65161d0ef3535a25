/*
 * Fills a grid from a text file of addressees, for SMS lists or for labels. The two settings
 * functions fix limits, numbering and title synonyms, and ReadListFile applies them: it cuts each
 * line into fields, then derives the column titles from the first line read. Events run during
 * long reads, so the grid may vanish midway.
 */
#include "client/messaging/ui/ListFileReader.h"

#include "client/common/ui/GridFit.h"
#include "client/core/AppPaths.h"
#include "client/core/EventPump.h"
#include "client/messaging/rules/ListFileRules.h"
#include "client/widgets/FlexGrid.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QApplication>
#include <QPointer>

namespace hostra {

namespace {

const QString kRowNumberTitle = QStringLiteral("行号");
const QString kMarkTitle = QStringLiteral("标记");

}  // namespace

ListFileSettings SmsListFileSettings(const QStringList& standardTitles)
{
    ListFileSettings settings;
    // Counted in grid rows, including title row 0.
    settings.rowLimit = 15000;
    settings.progressEvery = 20;
    // Each pair maps a title found in the file to the one used here; ListColumnTitle receives
    // them.
    settings.synonyms = {
        {QStringLiteral("单位"), QStringLiteral("单位名称")}, {QStringLiteral("姓名"), QStringLiteral("联系人")},
        {QStringLiteral("昵称"), QStringLiteral("称谓")},     {QStringLiteral("公司"), QStringLiteral("单位名称")},
        {QStringLiteral("手机"), QStringLiteral("手机号码")},
    };
    settings.standardTitles = standardTitles;
    return settings;
}

ListFileSettings LabelListFileSettings(int startLine, const QStringList& standardTitles)
{
    ListFileSettings settings;
    settings.numberedRows = true;
    settings.startLine = startLine;
    settings.rowLimit = 3000;
    settings.limitMessage = QStringLiteral("一次最多只能打印3000个");
    settings.synonyms = {
        {QStringLiteral("单位名称"), QStringLiteral("名称")},
        {QStringLiteral("单位地址"), QStringLiteral("地址")},
        {QStringLiteral("邮政编码"), QStringLiteral("邮编")},
    };
    settings.standardTitles = standardTitles;
    return settings;
}

QString ChooseListFile(QObject* parent)
{
    return tavo::ui::Messages().openFileName(
        QString(), AppPaths::exportDir(),
        QStringLiteral("(文本文档) (*.txt);;(逗号分割文本文档) (*.csv);;(所有文件) (*.*)"), parent);
}

// False means either that the file could not be read, with the grid left untouched, or that the
// grid was destroyed during the read; a caller must not assume it still exists.
bool ReadListFile(const QString& path, const QString& separatorText, FlexGrid& grid,
                  const ListFileSettings& settings, const std::function<void(int rows)>& progress, QObject* parent)
{
    using namespace tavo::ui;
    const QString separator = ListSeparator(separatorText);
    const std::optional<QStringList> lines = path.isEmpty() ? std::nullopt : ReadListFileLines(path);
    if (!lines) {
        Messages().showMessage(QStringLiteral("不能打开文件？"), QApplication::applicationName(), MsgButtons::Ok,
                               MsgIcon::None, parent);
        return false;
    }

    // Numbered grids keep columns 0 and 1 for row number and mark, so the first field goes to
    // column 2.
    const int firstField = settings.numberedRows ? 2 : 0;
    grid.SetRows(1);
    if (settings.numberedRows) {
        grid.SetCols(3);
        grid.SetTextMatrix(0, 0, kRowNumberTitle);
        grid.SetTextMatrix(0, 1, kMarkTitle);
    }

    QPointer<FlexGrid> alive(&grid);
    int lineNumber = 0;
    for (const QString& raw : *lines) {
        // Rows() includes row 0, so a limit of 3000 stops after row 2999.
        if (grid.Rows() >= settings.rowLimit)
            break;
        ++lineNumber;
        const QString line = tavo::TrimSpaces(raw);
        if (line.isEmpty() || lineNumber < settings.startLine)
            continue;
        const int row = grid.Rows();
        grid.SetRows(row + 1);
        if (settings.numberedRows)
            grid.SetTextMatrix(row, 0, QStringLiteral("%1").arg(row, 4, 10, QLatin1Char('0')));
        const QStringList fields = CutListFields(line, separator);
        // The grid only grows here: a numbered row with four fields needs six columns, and shorter
        // lines leave the rest empty.
        if (firstField + fields.size() > grid.Cols())
            grid.SetCols(firstField + int(fields.size()));
        for (qsizetype f = 0; f < fields.size(); ++f)
            grid.SetTextMatrix(row, firstField + int(f), fields.at(f));
        // The test for zero also keeps the remainder from dividing by zero.
        if (settings.progressEvery > 0 && grid.Rows() % settings.progressEvery == 0) {
            if (progress)
                progress(grid.Rows());
            YieldEvents();
            if (!alive)
                return false;  // the window went while events ran
        }
    }

    if (!settings.limitMessage.isEmpty() && grid.Rows() >= settings.rowLimit)
        Messages().showMessage(settings.limitMessage, QString(), MsgButtons::OkCancel, MsgIcon::None, parent);

    // Needs two lines read. Row 1 supplies the names and stays in place; an empty name leaves its
    // title unchanged.
    if (grid.Rows() >= 3) {
        for (int c = firstField; c < grid.Cols(); ++c) {
            const QString name = grid.TextMatrix(1, c);
            if (!name.isEmpty())
                grid.SetTextMatrix(0, c, ListColumnTitle(name, settings.synonyms, settings.standardTitles));
        }
    }
    // Comes last, when texts and titles are final.
    AutoFitGrid(grid);
    return true;
}

}  // namespace hostra
