// The command handlers proc_cmd0 .. proc_cmd28 and the one place that installs
// them. A handler reads its arguments from the request, does its work through
// the record store and sends its reply body; the dispatcher sends the
// wrappers around it.
//
// Handlers of further commands are added by declaring them here and
// installing them in InstallServerCommands.
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace tavo {

class CommandContext;
class CommandTable;

// Installs every handler that is built.
void InstallServerCommands(CommandTable& table);

// Refusal of any command but 用户清单 and 登录 before login.
void proc_cmd0(CommandContext& ctx);
void proc_cmd1(CommandContext& ctx);   // 用户清单
void proc_cmd2(CommandContext& ctx);   // 登录
void proc_cmd3(CommandContext& ctx);   // 注销
void proc_cmd9(CommandContext& ctx);   // 创建记录
void proc_cmd10(CommandContext& ctx);  // 记录清单
void proc_cmd11(CommandContext& ctx);  // 读取记录
void proc_cmd12(CommandContext& ctx);  // 修改记录
void proc_cmd13(CommandContext& ctx);  // 删除记录
void proc_cmd14(CommandContext& ctx);  // 查找记录
void proc_cmd16(CommandContext& ctx);  // 字段查找
void proc_cmd17(CommandContext& ctx);  // 缓冲读取记录
void proc_cmd19(CommandContext& ctx);  // 读取时间
void proc_cmd20(CommandContext& ctx);  // 读取日期
void proc_cmd23(CommandContext& ctx);  // 访客IP地址
void proc_cmd24(CommandContext& ctx);  // 获取用户文件名
void proc_cmd25(CommandContext& ctx);  // 替换记录
void proc_cmd27(CommandContext& ctx);  // 数据准备

// The first item 库说明 of a new database, without the final CR LF that the
// store adds: 创建人, 创建日期 ("MM-dd-yyyy") and 创建时间 ("HH:mm:ss") lines,
// and the initial value's line when one is given (an empty line for "").
QString MakeDatabaseDescription(const QString& user, const QDateTime& now,
                                const std::optional<QString>& initialValue = std::nullopt);

// The buffered read: sends the record's stored text and what follows it in
// the item, up to 4000 characters past the start of its closing tag, and
// returns ""; or returns the error block to send.
QString ReadRecordFromCache(CommandContext& ctx, const QString& database, const QString& item,
                            const QString& key);

}  // namespace tavo
