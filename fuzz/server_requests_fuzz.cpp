// The server's request framing and dispatch: arbitrary bytes arrive on a
// channel in arbitrary chunks, logged in or not, and the real command table
// runs against the real store in a working folder in memory (tmpfs, so its
// synced writes cost no disk), refilled for each input. No crash, no hang.
#include "fuzz/FuzzText.h"
#include "server/core/ServerConfig.h"
#include "server/core/ServerCore.h"
#include "server/core/ServerLog.h"
#include "server/store/RecordStore.h"
#include "shared/auth/RightsList.h"
#include "shared/text/TimeStamp.h"
#include "tests/support/FakeChannel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

using namespace tavo;

namespace {

QByteArray UserDatabase()
{
    const QString rights = PrivListEntries().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n用户管理");
    return EncodeWireText(QStringLiteral("<库说明>\r\n</库说明>\r\n<操作员定义>\r\n"
                                         "<USER>\r\n<姓名>user</姓名>\r\n<岗位码>%1</岗位码>\r\n</USER>\r\n"
                                         "<ZHANG>\r\n<密码>pw</密码>\r\n</ZHANG>\r\n"
                                         "</操作员定义>\r\n")
                              .arg(rights));
}

QByteArray RoomDatabase()
{
    return EncodeWireText(QStringLiteral("<房间>\r\n<101>\r\n<房价>120</房价>\r\n<状态>空</状态>\r\n</101>\r\n"
                                         "<102>\r\n<房价>180</房价>\r\n</102>\r\n</房间>\r\n<说明>x</说明>\r\n"));
}

void Put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::abort();
}

// The working folder: under /dev/shm (memory) where there is one.
QString MemoryFolderTemplate()
{
    const QString shm = QStringLiteral("/dev/shm");
    return (QDir(shm).exists() ? shm : QDir::tempPath()) + QStringLiteral("/tavo-fuzz-XXXXXX");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir root(MemoryFolderTemplate());
    static const bool clockSet = [] {
        SetTimeStampSource([] { return QDateTime(QDate(2024, 3, 5), QTime(9, 5, 3)); });
        return true;
    }();
    (void)clockSet;

    FuzzedDataProvider in(data, size);
    QDir work(root.path());
    work.removeRecursively();
    work.mkpath(QStringLiteral("."));
    Put(work.filePath(QStringLiteral("USER.RVL")), UserDatabase());
    Put(work.filePath(QStringLiteral("A.RVL")), RoomDatabase());
    ServerConfig config;
    RecordStore store(root.path(), config);
    ServerLog log;
    ServerCore core(config, store, log);
    test::FakeChannel io;
    core.AcceptConnection(0, &io);
    if (in.ConsumeBool())
        core.channel(0).userName = QStringLiteral("USER");

    while (in.remaining_bytes() > 0 && io.state() != ChannelState::Closed) {
        const QByteArray chunk = fuzz::TakeBytes(in, 512);
        core.DataArrival(0, chunk);
        switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0: core.onIdleTick(); break;
        case 1: core.SendProgress(0, 0); break;
        default: break;
        }
        io.written.clear();  // what was answered is not kept
    }
    return 0;
}
