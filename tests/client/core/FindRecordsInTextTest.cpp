// FindRecordsInText: the matches of a record text walked from the shared
// cache, and its answer next to the server's 字段查找 on the same records.
#include "client/core/LocalQueryApi.h"
#include "server/net/ServerRuntime.h"
#include "shared/query/LocalQuery.h"
#include "shared/text/TaggedText.h"
#include "shared/text/WireCodec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include "tests/support/TestWait.h"

using namespace hostra;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString Element(const QString& name, const QString& value)
{
    return tavo::OpenTag(name) + value + tavo::CloseTag(name);
}

QString Row(int number, const char* relation, const char* field, const char* op, const char* target)
{
    return Element(QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0')),
                   Element(QStringLiteral("关系"), QString::fromUtf8(relation)) +
                       Element(QStringLiteral("对象"), QString::fromUtf8(field)) +
                       Element(QStringLiteral("条件"), QString::fromUtf8(op)) +
                       Element(QStringLiteral("目标"), QString::fromUtf8(target))) +
           kCrLf;
}

QString Query(const QString& field, const QString& conditions)
{
    return Element(QStringLiteral("记录查询字段"), field) + kCrLf +
           Element(QStringLiteral("记录查询条件"), conditions) + kCrLf;
}

QString Person(const char* key, const char* name, const char* dept)
{
    return Element(QString::fromUtf8(key), Element(QStringLiteral("姓名"), QString::fromUtf8(name)) +
                                               Element(QStringLiteral("部门"), QString::fromUtf8(dept))) +
           kCrLf;
}


TEST(FindRecordsInText, WalksTheMatchesFromTheSharedCache)
{
    const auto training = [](const char* key, const char* result) {
        return Element(QString::fromUtf8(key), Element(QStringLiteral("结果"), QString::fromUtf8(result)));
    };
    const QString record =
        Element(QStringLiteral("姓名"), QStringLiteral("周七")) +
        Element(QStringLiteral("培训记录"), training("甲", "合格") + training("乙", "不合格") + training("丙", "合格"));
    const QString query = Query(QStringLiteral("培训记录"), Row(0, "或者", "结果", "等于", "合格"));
    // The cache lives for the whole run: the test starts with it as the
    // program does, holding no answer yet.
    tavo::LocalQuery& cache = SharedLocalQuery();
    cache = tavo::LocalQuery();
    const int before = cache.evaluations();

    EXPECT_EQ(FindRecordsInText(record, query, 1), QStringLiteral("甲"));
    EXPECT_EQ(FindRecordsInText(record, query, 2), QStringLiteral("丙"));
    EXPECT_EQ(FindRecordsInText(record, query, 1), QStringLiteral("甲"));
    EXPECT_EQ(cache.evaluations(), before + 1);  // the repeated calls were answered from the cache
    EXPECT_EQ(FindRecordsInText(record, query, 3), QString());
    EXPECT_EQ(cache.evaluations(), before + 2);  // past the kept matches: evaluated again

    // A text differing in one character is a new pair.
    QString changed = record;
    changed.replace(QStringLiteral("周七"), QStringLiteral("周八"));
    EXPECT_EQ(FindRecordsInText(changed, query, 2), QStringLiteral("丙"));
    EXPECT_EQ(cache.evaluations(), before + 3);

    EXPECT_EQ(FindRecordsInText(record, QString(), 1), QString());
    EXPECT_EQ(FindRecordsInText(record, query, 0), QString());
}

// The item as the server holds it and as the client reads it back with
// 读取记录 (empty item name, the item's name as the key).
TEST(FindRecordsInText, FirstRowWithAndIsRequiredOnlyOnTheServer)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString records =
        Person("001", "张三", "前厅") + Person("003", "张三", "客房") + Person("005", "李四", "客房");
    const auto write = [&](const QString& name, const QString& text) {
        QFile f(QDir(dir.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(tavo::EncodeWireText(text));
    };
    write(QStringLiteral("TAVO.CFG"), QStringLiteral("<端口>0</端口>\r\n"));
    write(QStringLiteral("guest.rvl"),
          QStringLiteral("<库说明></库说明>\r\n<客人>\r\n") + records + QStringLiteral("</客人>\r\n"));
    tavo::ServerRuntime server(dir.path());
    server.start();
    ASSERT_TRUE(server.startListening());
    QTcpSocket socket;
    QByteArray received;
    QObject::connect(&socket, &QIODevice::readyRead, [&] { received += socket.readAll(); });
    socket.connectToHost(QStringLiteral("127.0.0.1"), server.serverPort());
    ASSERT_TRUE(WaitFor([&] { return server.core().channel(0).isConnected(); }));
    server.core().channel(0).userName = QStringLiteral("USER");
    const auto ask = [&](const QString& word, const QString& args) {
        received.clear();
        socket.write(tavo::EncodeWireText(Element(QStringLiteral("命令"), word) + kCrLf + args +
                                          QStringLiteral("<命令流水号>CmdID:001</命令流水号>\r\n")));
        EXPECT_TRUE(WaitFor([&] { return tavo::DecodeGbk(received).endsWith(QStringLiteral("</CmdID:001>")); }));
        const QString reply = tavo::DecodeGbk(received);
        return reply.mid(11, reply.size() - 23);
    };
    const QString database = Element(QStringLiteral("库文件名"), QStringLiteral("guest.rvl")) + kCrLf;
    const QString conditions = Row(0, "并且", "姓名", "等于", "张三") + Row(1, "或者", "部门", "等于", "客房");

    // The server stops at the failing "并且" row 00: 005 is not listed.
    EXPECT_EQ(ask(QStringLiteral("字段查找"), database + Element(QStringLiteral("项目名"), QStringLiteral("客人")) +
                                                  Element(QStringLiteral("记录查询条件"), conditions) + kCrLf),
              QStringLiteral("<记录清单>\r\n001\r\n003\r\n</记录清单>\r\n<SUCCESS>\r\n找到 2个记录\r\n</SUCCESS>\r\n"));

    // The client evaluates every row: 005 matches through row 01.
    const QString item =
        ask(QStringLiteral("读取记录"), database + Element(QStringLiteral("记录"), QStringLiteral("客人")));
    ASSERT_TRUE(item.startsWith(QStringLiteral("<客人>")));
    const QString query = Query(QStringLiteral("客人"), conditions);
    EXPECT_EQ(FindRecordsInText(item, query, 1), QStringLiteral("001"));
    EXPECT_EQ(FindRecordsInText(item, query, 2), QStringLiteral("003"));
    EXPECT_EQ(FindRecordsInText(item, query, 3), QStringLiteral("005"));
    EXPECT_EQ(FindRecordsInText(item, query, 4), QString());
}

}  // namespace
