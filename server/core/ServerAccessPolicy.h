// The server's access policy: what a logged-in operator may do with the files
// that hold passwords and settings. Every ServerCore runs it before each
// handler, so the handlers themselves check nothing.
//
// Files are recognised by the real path the store's resolver gives each name
// the command's row lists, taken as the command takes it (CommandContext::name),
// compared without regard to letter case, so no spelling reaches them another
// way. What each command may do is its row's: its file arguments, whether it
// moves or replaces them, its rule on the user database and its refusal.
//
//  - The user database (the file 用户库 names): an operator whose 岗位码
//    holds "用户管理" may use 项目清单, 记录清单, 读取记录, 缓冲读取记录,
//    创建记录, 修改记录, 替换记录, 删除记录, 字段查找, 查找记录, 检查数据库,
//    数据准备 and 创建项目 on it. Any other operator may read only their own
//    record of 操作员定义 (读取记录; 缓冲读取记录 answers that record alone,
//    nothing after it) and write it (创建记录, 修改记录, 替换记录) only when
//    nothing but 密码 changes. The rights are read from the file at each such
//    command, so a change of the file takes effect at once.
//  - TAVO.CFG (and the file the settings were read from), the user database's
//    .BAK copy, and LOG.REC with everything under it: refused to everyone for
//    every command that names them (数据库清单 included, by its 路径名).
//  - 删除数据库, 下载文件, 上传文件, 文件换名 and 文件复制 refuse the user
//    database as source or target for everyone, and also a folder that holds
//    any of the files above.
// 用户清单, 登录 and the commands that name no file are always let through.
// A refusal answers the command's own error block and writes its failure log
// line, both from its row.
#pragma once

#include "server/core/AccessPolicy.h"
#include "server/core/CommandTable.h"

#include <QString>
#include <functional>
#include <memory>

namespace tavo {

// The protected files' real paths are worked out once and kept until a stat
// of the folders they were found in shows a change, so a request costs one
// stat of the working folder; the name a request sends is resolved once, for
// the policy and the handler alike (CommandContext::target).
class ServerAccessPolicy : public AccessPolicy {
public:
    // The time now in nanoseconds since the epoch, against which the folders'
    // times are judged (default: the system clock).
    using Clock = std::function<qint64()>;

    explicit ServerAccessPolicy(Clock clock = {});
    ~ServerAccessPolicy() override;
    ServerAccessPolicy(const ServerAccessPolicy&) = delete;
    ServerAccessPolicy& operator=(const ServerAccessPolicy&) = delete;

    bool permit(CommandContext& context, const CommandSpec& spec) override;

private:
    class Guard;
    std::unique_ptr<Guard> m_guard;
};

// True when the new value of an operator's record differs from the old one
// in its 密码 elements only (the blanks and line breaks between elements do
// not count), and the new 密码 holds no "<" or ">". A blank new value (which
// would delete the record) is never such a change.
bool OnlyPasswordChanges(const QString& oldValue, const QString& newValue);

}  // namespace tavo
