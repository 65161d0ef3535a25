// tavo_make_demo HOME: prepares a demo working folder for a first run.
//  - HOME/server: when it holds no user database yet (the file 用户库 names,
//    read from HOME/server/TAVO.CFG when there is one), the store creates it,
//    private to its owner, with the operator USER: name "user", no password,
//    and every right the account editor offers, so a first login reaches
//    every window (and is asked to set a password).
//  - HOME/server/TAVO.CFG: when missing, asks the server to listen at start-up,
//    so that the client started next can connect.
//  - HOME/client/Hotel.Cfg: when missing, points the client at this machine.
// Whatever exists already is left as it is. Exit code 0 on success.
#include "server/core/CommandHandlers.h"
#include "server/core/LoginCommand.h"
#include "server/core/ServerConfig.h"
#include "server/store/RecordStore.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TimeStamp.h"
#include "shared/text/WireCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace {

using namespace tavo;

// The account editor's rights list, in its order: group captions bare,
// function captions with one leading blank.
const char16_t* const kRightsList[] = {
    u"密码设定",
    u"前台接待", u" 入住接待", u" 住客查询", u" 客人换房", u" 前台监控",
    u"客房中心", u" 房态信息", u" 客房维护", u" 失物招领", u" 住客查询", u" 定时提醒",
    u"收银结算", u" 账号管理", u" 费用查询", u" 夜审统计", u" 结账退房", u" 余额查验", u" 营业报表",
    u"经理办公", u" 用户管理", u" 客房参数", u" 前厅照片", u" 操作记录",
    u"销售预定", u" 预定管理", u" 铺面参数", u" 铺面销售", u" 团队会议", u" 应收管理",
    u"商务餐娱", u" 签单记账", u" 电话计费", u" 话单分拣", u" 宽带计费", u" 网费分拣",
    u"人事管理", u" 部门设定", u" 员工信息", u" 员工考勤", u" 考勤修订", u" 考勤统计", u" 考勤查询",
    u"资料信息", u" 供应信息", u" 供应商", u" 群发邮件", u" 群发短信", u" 打印封签",
    u"系统管理", u" 分类名称", u" 系统参数", u" 数据浏览", u" 系统维护", u" 打印格式",
};

// The rights string the account editor writes with every entry selected.
QString AllRights()
{
    QString rights;
    for (const char16_t* caption : kRightsList)
        rights += QString::fromUtf16(caption) + QStringLiteral("\r\n");
    return rights;
}

bool MakeUserDatabase(const QString& serverDir, const ServerConfig& config, QTextStream& out)
{
    RecordStore store(serverDir, config);
    const QString database = config.User_Define_file;
    if (store.DatabaseExists(database)) {
        out << "kept " << database << '\n';
        return true;
    }
    const QString description = MakeDatabaseDescription(QStringLiteral("自动创建"), TimeStampNow());
    if (store.CheckDatabasePath(database, description + QStringLiteral("\r\n") + OpenTag(kOperatorItem) +
                                              QStringLiteral("\r\n") + CloseTag(kOperatorItem))
        != CheckPathResult::Created) {
        out << "cannot create " << database << '\n';
        return false;
    }
    const QString record = QStringLiteral("<姓名>user</姓名>\r\n<岗位码>") + AllRights() + QStringLiteral("</岗位码>");
    const int code = store.SetRecordInFile(database, kOperatorItem, QStringLiteral("USER"), record);
    if (code != SetRecordResult::Created) {
        out << "cannot write the operator USER into " << database << '\n';
        return false;
    }
    out << "created " << database << " with the operator USER (no password)\n";
    return true;
}

bool WriteNewFile(const QString& name, const QString& text, QTextStream& out)
{
    if (QFile::exists(name)) {
        out << "kept " << name << '\n';
        return true;
    }
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(EncodeWireText(text)) < 0 || !file.commit()) {
        out << "cannot write " << name << '\n';
        return false;
    }
    out << "created " << name << '\n';
    return true;
}

bool MakeClientConfig(const QString& clientDir, int port, QTextStream& out)
{
    return WriteNewFile(QDir(clientDir).filePath(QStringLiteral("Hotel.Cfg")),
                        QStringLiteral("<IP地址>127.0.0.1</IP地址>\r\n<端口地址>") + QString::number(port) +
                            QStringLiteral("</端口地址>\r\n"),
                        out);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        out << "usage: tavo_make_demo HOME\n";
        return 2;
    }
    const QDir home(args.at(1));
    const QString serverDir = home.filePath(QStringLiteral("server"));
    const QString clientDir = home.filePath(QStringLiteral("client"));
    if (!QDir().mkpath(serverDir) || !QDir().mkpath(clientDir)) {
        out << "cannot make the folders under " << home.path() << '\n';
        return 1;
    }

    // The server's own settings, where the demo folder has them already.
    ServerConfig config;
    const QString cfg = QDir(serverDir).filePath(ServerConfig::kDefaultFileName);
    bool ok = WriteNewFile(cfg, QStringLiteral("<自动运行>1</自动运行>\r\n"), out);
    config.cfgfile = cfg;
    config.load();
    ok = MakeUserDatabase(serverDir, config, out) && ok;
    const int port = config.portNumber() > 0 ? config.portNumber() : 6801;
    ok = MakeClientConfig(clientDir, port, out) && ok;
    return ok ? 0 : 1;
}
