// The small commands: the refusal before login, the user list, logging off,
// the server's time and date, the peer's address and the user database's name.
#include "server/core/CommandContext.h"
#include "server/core/CommandHandlers.h"
#include "server/core/ServerConfig.h"
#include "server/store/RecordStore.h"
#include "shared/text/TimeStamp.h"

namespace tavo {

namespace {
const QString kCrLf = QStringLiteral("\r\n");

QString Tagged(const QString& tag, const QString& value)
{
    return OpenTag(tag) + value + CloseTag(tag) + kCrLf;
}
}  // namespace

void proc_cmd0(CommandContext& ctx)
{
    ctx.send(QStringLiteral("<ERROR>请重新登录！</ERROR>\r\n"));
}

// 用户清单: the keys of the user database, served before login for the login window.
void proc_cmd1(CommandContext& ctx)
{
    const QString list = ctx.store().ListRecordsInFile(ctx.config().User_Define_file, QStringLiteral("操作员定义"),
                                                       [&ctx](const QString& piece) { ctx.send(piece); });
    ctx.send(list);
}

// 注销: the reply goes out before the break, so it reaches the client without
// its closing wrapper; clients rely on that.
void proc_cmd3(CommandContext& ctx)
{
    ctx.send(SuccessBlock(QStringLiteral("脱机！")));
    const QString former = ctx.user();
    ctx.channel.userName.clear();
    ctx.stat_log(former + QStringLiteral("脱机！"));
    ctx.server.Brk_Click(ctx.channel.number);
}

void proc_cmd19(CommandContext& ctx)
{
    ctx.send(Tagged(QStringLiteral("当前时间"), TimeStampNow().toString(QStringLiteral("HH:mm:ss"))));
    ctx.stat_log(ctx.user() + QStringLiteral(":读取时间"));
}

void proc_cmd20(CommandContext& ctx)
{
    ctx.send(Tagged(QStringLiteral("当前日期"), TimeStampNow().toString(QStringLiteral("yyyy-MM-dd"))));
    ctx.stat_log(ctx.user() + QStringLiteral(":读取日期"));
}

void proc_cmd23(CommandContext& ctx)
{
    const QString address = ctx.channel.remoteAddress;
    ctx.send(Tagged(QStringLiteral("访客IP地址"), address));
    ctx.stat_log(ctx.user() + QStringLiteral(":返回IP地址") + address);
}

void proc_cmd24(CommandContext& ctx)
{
    const QString name = ctx.config().User_Define_file;
    ctx.send(Tagged(QStringLiteral("用户文件名"), name));
    ctx.stat_log(ctx.user() + QStringLiteral(":返回用户文件名:") + name);
}

}  // namespace tavo
