// The small commands: the refusal before login, the user list, logging off,
// the server's time and date, the peer's address and the user database's name.
#include "server/core/CommandContext.h"
#include "server/core/CommandHandlers.h"
#include "server/core/LoginCommand.h"
#include "server/core/ServerConfig.h"
#include "server/store/RecordStore.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/protocol/ReplyBlocks.h"
#include "shared/text/TimeStamp.h"

namespace tavo {

namespace reply = protocol::reply;

void RefuseBeforeLogin(CommandContext& ctx)
{
    ctx.send(ErrorLine(QStringLiteral("请重新登录！")));
}

// 用户清单: the keys of the user database, served before login for the login
// window, success or not.
void UserListCommand(CommandContext& ctx)
{
    SendRecordList(ctx, kOperatorItem, ctx.store().ListRecordsInFile(ctx.config().User_Define_file, kOperatorItem));
}

// 注销: the reply goes out before the break, so it reaches the client without
// its closing wrapper; clients rely on that.
void LogOffCommand(CommandContext& ctx)
{
    ctx.send(SuccessBlock(QStringLiteral("脱机！")));
    const QString former = ctx.user();
    ctx.channel.userName.clear();
    ctx.logChannel(former + QStringLiteral("脱机！"));
    ctx.server.breakChannel(ctx.channel.number);
}

void ReadTimeCommand(CommandContext& ctx)
{
    ctx.send(TaggedResult(reply::kCurrentTime, TimeStampNow().toString(QStringLiteral("HH:mm:ss"))));
    ctx.logChannel(ctx.user() + QStringLiteral(":读取时间"));
}

void ReadDateCommand(CommandContext& ctx)
{
    ctx.send(TaggedResult(reply::kCurrentDate, TimeStampNow().toString(QStringLiteral("yyyy-MM-dd"))));
    ctx.logChannel(ctx.user() + QStringLiteral(":读取日期"));
}

void PeerAddressCommand(CommandContext& ctx)
{
    const QString address = ctx.channel.remoteAddress;
    ctx.send(TaggedResult(reply::kPeerAddress, address));
    ctx.logChannel(ctx.user() + QStringLiteral(":返回IP地址") + address);
}

void UserFileNameCommand(CommandContext& ctx)
{
    const QString name = ctx.config().User_Define_file;
    ctx.send(TaggedResult(reply::kUserFileName, name));
    ctx.logChannel(ctx.user() + QStringLiteral(":返回用户文件名:") + name);
}

}  // namespace tavo
