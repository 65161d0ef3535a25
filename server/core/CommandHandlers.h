// The handler of every command, named after it; the command table installs
// them. A handler reads its arguments from its context, does its work through
// the record store and sends its reply body; the dispatcher sends the
// wrappers around it. One file per family: BasicCommands.cpp,
// LoginCommand.cpp, DatabaseCommands.cpp, RecordCommands.cpp,
// QueryCommands.cpp, FileCommands.cpp.
#pragma once

namespace tavo {

class CommandContext;

// The refusal of any command but 用户清单 and 登录 before login.
void RefuseBeforeLogin(CommandContext& ctx);

// The small commands.
void UserListCommand(CommandContext& ctx);      // 用户清单
void LogOffCommand(CommandContext& ctx);        // 注销
void ReadTimeCommand(CommandContext& ctx);      // 读取时间
void ReadDateCommand(CommandContext& ctx);      // 读取日期
void PeerAddressCommand(CommandContext& ctx);   // 访客IP地址
void UserFileNameCommand(CommandContext& ctx);  // 获取用户文件名

void LoginCommand(CommandContext& ctx);  // 登录

// Databases and items.
void CreateDatabaseCommand(CommandContext& ctx);  // 创建数据库
void DeleteDatabaseCommand(CommandContext& ctx);  // 删除数据库
void CreateItemCommand(CommandContext& ctx);      // 创建项目
void DeleteItemCommand(CommandContext& ctx);      // 删除项目
void ListItemsCommand(CommandContext& ctx);       // 项目清单
void CheckDatabaseCommand(CommandContext& ctx);   // 检查数据库
void ListDatabasesCommand(CommandContext& ctx);   // 数据库清单

// Records.
void CreateRecordCommand(CommandContext& ctx);   // 创建记录
void ListRecordsCommand(CommandContext& ctx);    // 记录清单
void ReadRecordCommand(CommandContext& ctx);     // 读取记录
void SetRecordCommand(CommandContext& ctx);      // 修改记录
void DeleteRecordCommand(CommandContext& ctx);   // 删除记录
void BufferedReadCommand(CommandContext& ctx);   // 缓冲读取记录
void ReplaceRecordCommand(CommandContext& ctx);  // 替换记录
void PrepareCommand(CommandContext& ctx);        // 数据准备

// Searches.
void FindRecordsCommand(CommandContext& ctx);  // 查找记录
void FieldQueryCommand(CommandContext& ctx);   // 字段查找

// Files.
void DownloadCommand(CommandContext& ctx);    // 下载文件
void UploadCommand(CommandContext& ctx);      // 上传文件
void RenameFileCommand(CommandContext& ctx);  // 文件换名
void CopyFileCommand(CommandContext& ctx);    // 文件复制

}  // namespace tavo
