// Where the client proposes to put a file the operator exports, and where the
// answer to that proposal lands. Every export that proposes a name from a
// title goes through here.
#pragma once

#include <QDate>
#include <QString>

namespace hostra {

// The file name proposed for an export titled so: the title with "..", "/",
// "\" and ":" made "_" (a title may come from server data and must not lead
// out of the export folder), then the day as yyMMdd and ".txt".
QString ExportFileName(const QString& title, const QDate& day);

// That name for today (the client's clock), in the export folder.
QString ProposedExportPath(const QString& title);

// The file an answer to the proposal names: a relative answer lies in the
// export folder, an absolute one is used as typed.
QString ExportTargetPath(const QString& answer);

}  // namespace hostra
