/*
 * Turns a title into a dated file name and resolves names against the export folder.
 */
#include "client/common/rules/ExportFileName.h"

#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"

#include <QDir>

namespace hostra {

QString ExportFileName(const QString& title, const QDate& day)
{
    QString name = title;
    // Single dots stay: "a.b/c" on 5 March 2024 gives "a.b_c240305.txt".
    name.replace(QStringLiteral(".."), QStringLiteral("_"));
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    name.replace(QLatin1Char(':'), QLatin1Char('_'));
    return name + day.toString(QStringLiteral("yyMMdd")) + QStringLiteral(".txt");
}

QString ProposedExportPath(const QString& title)
{
    // Shares the answer's path rule, so accepting the bare proposed name yields this same path.
    return ExportTargetPath(ExportFileName(title, Clock().today()));
}

QString ExportTargetPath(const QString& answer)
{
    return QDir(AppPaths::exportDir()).filePath(answer);
}

}  // namespace hostra
