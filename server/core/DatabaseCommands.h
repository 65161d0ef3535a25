// The commands on whole databases and on the items of one database: create,
// delete, check and list databases; create, delete and list items.
//
// Every database and folder name goes through the record store's path
// resolver, so nothing outside the working folder is created, listed or
// deleted; a refused name gets the command's own error text.
#pragma once

#include "server/store/RecordStore.h"

#include <QString>
#include <QStringView>

namespace tavo {

class CommandContext;
class PathResolver;

void proc_cmd4(CommandContext& ctx);   // 创建数据库
void proc_cmd5(CommandContext& ctx);   // 删除数据库
void proc_cmd6(CommandContext& ctx);   // 创建项目
void proc_cmd7(CommandContext& ctx);   // 删除项目
void proc_cmd8(CommandContext& ctx);   // 项目清单
void proc_cmd15(CommandContext& ctx);  // 检查数据库
void proc_cmd18(CommandContext& ctx);  // 数据库清单

// "<项目清单>" CRLF, one top-level element name per line in file order,
// "</项目清单>" CRLF. Whenever the list so far reaches 16385 characters, that
// piece goes to the sink and the returned text holds only the rest. An empty
// or refused name, a missing or unreadable file: the block "数据库操作错误".
QString ListItemsInFile(RecordStore& store, const QString& database, const PieceSink& sink);

// Sends "<文件清单>" CRLF, the matching names one per line and "</文件清单>"
// CRLF to the sink, in pieces of about 16385 characters, and returns "".
// The folder ("" = the working folder) is trimmed of blanks and resolved like
// a database name; the pattern is a file name with "*" and "?" (".RVL" is
// added when it holds no "."). Only regular files are listed, hidden ones
// (a leading ".") never; names are compared without regard to letter case
// and listed in case-blind name order. A refused folder or pattern, or
// nothing matching: the block "操作错误", nothing sent.
QString ListDatabaseFiles(const PathResolver& resolver, const QString& folder, const QString& pattern,
                          const PieceSink& sink);

// True when the name matches the pattern: "*" stands for any run of
// characters, "?" for one; letter case is ignored.
bool MatchFilePattern(QStringView pattern, QStringView name);

}  // namespace tavo
