// The server window offscreen, over real loopback sockets: start-up order,
// starting and stopping, a client's session on its channel tab, traces and
// trace files, the close question, the tray behaviour and the font.
#include "server/store/RecordStore.h"
#include "server/ui/CjkFont.h"
#include "server/ui/PictureButton.h"
#include "server/ui/Server_main.h"
#include "server/ui/StatusList.h"
#include "shared/auth/LoginHash.h"
#include "shared/text/TimeStamp.h"
#include "shared/text/WireCodec.h"
#include "tests/support/RecordingMessageSink.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplashScreen>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>
#include "tests/support/TestWait.h"

namespace tavo {
namespace {

using ui::MsgAnswer;
using ui::MsgButtons;
using ui::RecordingMessageSink;


// Keeps the event loop running for the given time. A plain sleep would block the refresh timer and
// the sockets, which live on this same thread.
void Pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Builds one command in wire form, with the serial last. The arguments must bring their own line
// breaks. The server closes its reply with a tag named after the serial, such as </CmdID:001>, and
// the tests wait for that tag to know a reply is complete.
QString Request(const QString& word, const QString& args = {}, const QString& serial = QStringLiteral("CmdID:001"))
{
    return QStringLiteral("<命令>") + word + QStringLiteral("</命令>\r\n") + args + QStringLiteral("<命令流水号>") +
           serial + QStringLiteral("</命令流水号>\r\n");
}

// A client socket that collects whatever arrives. The handler captures this, so the object must
// stay at one address; the fixture therefore holds its clients by pointer. Connecting is
// asynchronous and needs a running event loop.
struct Client {
    explicit Client(quint16 port)
    {
        QObject::connect(&socket, &QIODevice::readyRead, [this] { received += socket.readAll(); });
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    }
    // The bytes are only queued here and go out once the event loop runs, so a wait has to follow
    // each send.
    void send(const QString& text) { socket.write(EncodeWireText(text)); }
    // Decodes the whole buffer on every call, because a network read may end in the middle of a
    // two-byte character.
    QString text() const { return DecodeGbk(received); }
    // Also true when the connection was never made, so a test that means "accepted, then dropped"
    // has to check the received bytes as well.
    bool closed() const { return socket.state() == QAbstractSocket::UnconnectedState; }

    QTcpSocket socket;
    QByteArray received;
};

const QString kUser = QStringLiteral("ZHANG");
const QString kPassword = QStringLiteral("s3cret-pw");
// Port 0 makes the system pick a free port, so runs do not collide. The real number comes from
// serverPort().
const QString kAutoRun = QStringLiteral("<端口>0</端口>\r\n<自动运行>1</自动运行>\r\n");

// Drops the time stamp, which is everything up to the first space, so that texts can be compared
// exactly. "12:34:56.78 命令完成" becomes "命令完成". A line without a space stays whole, since indexOf
// then gives -1 and the cut starts at 0.
QStringList Texts(const QStringList& lines)
{
    QStringList texts;
    for (const QString& line : lines)
        texts.append(line.mid(line.indexOf(QLatin1Char(' ')) + 1));
    return texts;
}

// Gives each test its own folder with one operator in the user database. A test opens the window
// on that folder, connects clients and reads the results from the widgets. Helpers that return a
// value use EXPECT, because ASSERT works only in functions returning void, so the test goes on
// after such a failure.
class ServerWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The operator ZHANG in the default user database.
        StoreSettingsValues settings;
        // This store is local to SetUp and is gone before the window opens its own on the same
        // folder.
        RecordStore store(dir.path(), settings);
        ASSERT_EQ(store.CheckDatabasePath(QStringLiteral("USER.RVL"), QStringLiteral("<库说明>\r\n</库说明>")),
                  StoreError::None);
        // The record holds the password as typed, while a client sends a digest of it; see
        // Digest().
        ASSERT_TRUE(store.SetRecordInFile(QStringLiteral("USER.RVL"), QStringLiteral("操作员定义"), kUser,
                                          QStringLiteral("<姓名>张三</姓名>\r\n<密码>") + kPassword +
                                              QStringLiteral("</密码>\r\n<岗位码>前台接待\r\n</岗位码>"))
                        .ok());
    }

    void WriteConfig(const QString& text)
    {
        // Has to run before the window is built, as the configuration is read during construction.
        // A failed ASSERT here leaves only this helper, not the test that called it.
        QFile f(dir.filePath(QStringLiteral("TAVO.CFG")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(EncodeWireText(text));
    }

    // A window on the temporary folder; start-up completes after delayMs.
    Server_main& Open(const QString& config, int delayMs = 30)
    {
        WriteConfig(config);
        Server_main::Options options;
        options.workDir = dir.path();
        options.startupDelayMs = delayMs;
        options.splashMs = 0;
        window = std::make_unique<Server_main>(options);
        return *window;
    }
    Server_main& OpenListening(const QString& config = kAutoRun)
    {
        Server_main& w = Open(config);
        // Start-up completes from a timer, so the event loop has to run before the channels exist
        // and the port is open.
        EXPECT_TRUE(WaitFor([&] { return w.startupComplete(); }));
        EXPECT_TRUE(w.runtime().isListening());
        return w;
    }

    ServerCore& core() { return window->runtime().core(); }
    // Connects a client and waits until the server side has taken it. The client's own connected
    // state would not do, since the system can complete a connection before the server accepts it.
    // The server uses its first free channel, so the first client passes 0 and the second 1. The
    // returned reference survives later calls, because the vector moves only the pointers.
    Client& Connect(int expectedChannel)
    {
        clients.push_back(std::make_unique<Client>(window->runtime().serverPort()));
        EXPECT_TRUE(WaitFor([&] { return core().channel(expectedChannel).isConnected(); }));
        return *clients.back();
    }
    static QString Digest()
    {
        // The date goes into the digest, so it is computed on each call and cannot be a constant.
        return *LoginDigest(kDefaultProductId, kUser, kPassword, TimeStampNow().date());
    }
    // Logs in over the protocol and waits for the reply.
    void Login(Client& client, const QString& serial = QStringLiteral("CmdID:001"))
    {
        // The reply is looked for in everything received so far, so a second login on the same
        // client needs another serial, or the old reply would end the wait at once.
        client.send(Request(QStringLiteral("登录"),
                            QStringLiteral("<用户名>") + kUser + QStringLiteral("</用户名>\r\n<密码>") + Digest() +
                                QStringLiteral("</密码>\r\n<MAC地址></MAC地址>\r\n"),
                            serial));
        ASSERT_TRUE(WaitFor([&] { return client.text().contains(QStringLiteral("</") + serial + QLatin1Char('>')); }))
            << client.text().toStdString();
        ASSERT_TRUE(client.text().contains(QStringLiteral("登录成功！"))) << client.text().toStdString();
    }
    // Lets the window's refresh timer show what the log holds by now.
    static void Settle() { Pump(2 * Server_main::kRefreshMs); }
    QStringList SystemTexts() const
    {
        // Two refresh periods leave room for at least one full refresh after the last line was
        // logged. The texts then come from the list widget, not from the log, so the refresh path
        // is tested too.
        Settle();
        return Texts(window->wckstat->lines());
    }
    QStringList ChannelTexts(int ch) const
    {
        Settle();
        return Texts(window->channelWidgets(ch).portstat->lines());
    }

    // Members are destroyed in reverse order: the clients go first, then the window, then the
    // message sink, and the folder last. The window can therefore still report messages and write
    // its files while it is being destroyed.
    QTemporaryDir dir;
    // Records each message instead of waiting for a user, and takes its replies from the answers
    // list. It has to exist before the window, which may report a problem from its constructor.
    RecordingMessageSink messages;
    std::unique_ptr<Server_main> window;
    std::vector<std::unique_ptr<Client>> clients;
};

// ---- start-up ----

TEST_F(ServerWindow, OpensItsChannelsTwoSecondsAfterLoadAndListensWhenAutoRunIsSet)
{
    // Started before the window is built, so the measured time includes the whole start-up delay.
    QElapsedTimer clock;
    clock.start();
    Server_main& w = Open(kAutoRun, 2000);
    // Until start-up completes there are no channels, and the field shows that count as 0.
    EXPECT_EQ(w.Portnumber->text(), QStringLiteral("0"));
    EXPECT_EQ(core().channelCount(), 0);
    EXPECT_FALSE(w.runtime().isListening());
    EXPECT_TRUE(w.isVisible());

    ASSERT_TRUE(WaitFor([&] { return w.startupComplete(); }, 5000));
    // Allows for coarse Qt timers, which may fire up to 5 percent early: 100 ms of 2000.
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_EQ(w.Portnumber->text(), QStringLiteral("20"));
    EXPECT_EQ(core().channelCount(), 20);
    EXPECT_TRUE(w.runtime().isListening());
    EXPECT_FALSE(w.StartServ->isEnabled());
    EXPECT_TRUE(w.StopServ->isEnabled());
    // The line names the configured port, 0, and not the one the system picked.
    EXPECT_TRUE(SystemTexts().contains(QStringLiteral("端口（0）启动服务：")));
    EXPECT_TRUE(messages.calls.isEmpty());
}

TEST_F(ServerWindow, WithoutAutoRunItWaitsForTheStartButton)
{
    Server_main& w = Open(QStringLiteral("<端口>0</端口>\r\n"));
    ASSERT_TRUE(WaitFor([&] { return w.startupComplete(); }));
    EXPECT_FALSE(w.runtime().isListening());
    EXPECT_TRUE(w.StartServ->isEnabled());
    EXPECT_FALSE(w.StopServ->isEnabled());
    // The slot runs inside click(), so the result can be checked without waiting.
    w.StartServ->click();
    EXPECT_TRUE(w.runtime().isListening());
    EXPECT_FALSE(w.StartServ->isEnabled());
}

TEST_F(ServerWindow, RefusesConnectionsUntilStartUpCompletes)
{
    // A delay of 60 seconds never runs out within the test, which holds the window in its state
    // before start-up.
    Server_main& w = Open(QStringLiteral("<端口>0</端口>\r\n"), 60000);
    w.StartServ_Click();  // listening early, from the button
    ASSERT_TRUE(w.runtime().isListening());
    Client early(w.runtime().serverPort());
    // Both conditions are needed: a refused connection would also count as closed, while the
    // received text shows that the server accepted, answered and then hung up.
    ASSERT_TRUE(WaitFor([&] { return early.closed() && !early.received.isEmpty(); }));
    EXPECT_EQ(early.text(), QStringLiteral("端口全忙，没有可用连接！"));
    // The log line is worded differently from the text the client gets: it starts with 用户数太多.
    EXPECT_TRUE(SystemTexts().contains(QStringLiteral("用户数太多，端口全忙，没有可用连接！")));
}

TEST_F(ServerWindow, APortInUseShowsTheStartFailureAndLeavesTheButtons)
{
    // Holds a port chosen by the system for as long as this socket listens, so the window's own
    // attempt on it must fail.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::AnyIPv4, 0));
    const QString port = QString::number(taken.serverPort());
    Server_main& w = Open(QStringLiteral("<端口>") + port + QStringLiteral("</端口>\r\n<自动运行>1</自动运行>\r\n"));
    // Start-up counts as complete even when listening fails; the two states are separate.
    ASSERT_TRUE(WaitFor([&] { return w.startupComplete(); }));

    EXPECT_FALSE(w.runtime().isListening());
    ASSERT_EQ(messages.calls.size(), 1);
    // The message ends with Qt's number for the socket error, which is 8 for an address in use.
    EXPECT_EQ(messages.calls[0].text, QStringLiteral("TAVO服务启动失败,可能端口操作错误,错误号：") +
                                          QString::number(int(QAbstractSocket::AddressInUseError)));
    EXPECT_EQ(messages.calls[0].title, QStringLiteral("注意"));
    EXPECT_TRUE(w.StartServ->isEnabled());
    EXPECT_FALSE(w.StopServ->isEnabled());
    EXPECT_TRUE(SystemTexts().contains(QStringLiteral("端口（") + port + QStringLiteral("）无法启动服务")));

    // Once the port is free the button starts the service.
    taken.close();
    w.StartServ->click();
    EXPECT_TRUE(w.runtime().isListening());
}

TEST_F(ServerWindow, StoppingKeepsConnectedChannelsWorking)
{
    Server_main& w = OpenListening();
    // Read while the server still listens, because the number is needed after the stop to show
    // that new connections are refused.
    const quint16 port = w.runtime().serverPort();
    Client& client = Connect(0);
    w.StopServ->click();
    EXPECT_FALSE(w.runtime().isListening());
    EXPECT_TRUE(w.StartServ->isEnabled());
    EXPECT_FALSE(w.StopServ->isEnabled());
    EXPECT_EQ(SystemTexts().last(), QStringLiteral("服务暂停，端口关闭于："));

    // Stopping closes only the listening socket. The connected channel has to go on answering,
    // which a full request and reply shows better than its state alone.
    client.send(Request(QStringLiteral("读取时间")));
    EXPECT_TRUE(WaitFor([&] { return client.text().endsWith(QStringLiteral("</CmdID:001>")); }));
    EXPECT_TRUE(core().channel(0).isConnected());

    QTcpSocket late;
    late.connectToHost(QStringLiteral("127.0.0.1"), port);
    EXPECT_FALSE(late.waitForConnected(1000));
}

TEST_F(ServerWindow, AMissingConfigurationIsReportedAndTheDefaultsShow)
{
    // Built by hand, because Open() would write a configuration file first.
    Server_main::Options options;  // no TAVO.CFG in the folder
    options.workDir = dir.path();
    options.startupDelayMs = 60000;
    options.splashMs = 0;
    window = std::make_unique<Server_main>(options);

    // No event loop has run yet, so the message must have come from the constructor itself.
    ASSERT_EQ(messages.calls.size(), 1);
    EXPECT_EQ(messages.calls[0].text, QStringLiteral("配置文件不存在，或打开错误！"));
    // This title has two spaces between its characters, unlike the 注意 of the start failure, and
    // the comparison is exact.
    EXPECT_EQ(messages.calls[0].title, QStringLiteral("注  意"));
    EXPECT_EQ(window->localport->text(), QStringLiteral("6801"));
    EXPECT_EQ(window->User_Define_file->text(), QStringLiteral("USER.RVL"));
    EXPECT_EQ(window->TimeOutCnt->text(), QStringLiteral("3600"));
    EXPECT_EQ(window->Margin_step->text(), QStringLiteral("2"));
    EXPECT_EQ(window->startlisten->checkState(), Qt::Unchecked);
}

// ---- a client's session ----

TEST_F(ServerWindow, AClientsSessionShowsOnItsChannelAndTheBreakButtonCutsIt)
{
    Server_main& w = OpenListening();
    Client& client = Connect(0);
    Login(client);
    // Empties the buffer so that the wait below looks at the second reply alone.
    client.received.clear();
    client.send(Request(QStringLiteral("创建记录"),
                        QStringLiteral("<库文件名>客房.rvl</库文件名>\r\n<项目名>客房</项目名>\r\n<记录>8101</记录>\r\n"
                                       "<记录值><房型>标准间</房型></记录值>\r\n"),
                        QStringLiteral("CmdID:002")));
    ASSERT_TRUE(WaitFor([&] { return client.text().endsWith(QStringLiteral("</CmdID:002>")); }));
    Settle();

    const Server_main::ChannelWidgets& row = w.channelWidgets(0);
    // The client's local port is what the server sees as the remote port.
    const QString port = QString::number(client.socket.localPort());
    EXPECT_EQ(row.remoteIP->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(row.remotePort->text(), port);
    EXPECT_EQ(row.UserName->text(), kUser);
    EXPECT_TRUE(row.Brk->isEnabled());
    const QStringList lines = ChannelTexts(0);
    EXPECT_EQ(lines.first(), QStringLiteral("应答请求来自: 127.0.0.1:") + port);
    EXPECT_TRUE(lines.contains(kUser + QStringLiteral("登录成功！"))) << lines.join('|').toStdString();
    // This channel is not traced, so the command's result is its last line. On a traced channel a
    // 命令完成 line follows it.
    EXPECT_TRUE(lines.last().startsWith(kUser + QStringLiteral(":记录创建"))) << lines.join('|').toStdString();
    EXPECT_EQ(row.portstat->latest(), row.portstat->lines().last());

    const QStringList system = SystemTexts();
    // The login leaves two completion lines, one of them starting with 登录前. contains() on a string
    // list compares whole entries, so the longer line cannot stand in for the shorter one.
    for (const QString& text : {QStringLiteral("响应连接请求，通道（0）启动服务"), QStringLiteral("通道0收到数据"),
                                QStringLiteral("通道0开始执行命令:CmdID:001"), QStringLiteral("登录前通道0登录命令完成"),
                                QStringLiteral("通道0登录命令完成"), QStringLiteral("通道0创建记录命令完成")})
        EXPECT_TRUE(system.contains(text)) << text.toStdString();
    // Each line carries the time of day with hundredths.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d ")).match(w.wckstat->lines().last()).hasMatch());

    row.Brk->click();
    ASSERT_TRUE(WaitFor([&] { return client.closed(); }));
    Settle();
    EXPECT_EQ(row.remoteIP->text(), QString());
    EXPECT_EQ(row.remotePort->text(), QString());
    EXPECT_EQ(row.UserName->text(), QString());
    EXPECT_EQ(ChannelTexts(0).last(), QStringLiteral("连接强制中断于："));
    // The cut channel can be used again: with nobody connected, the search for a free one starts
    // at 0.
    EXPECT_EQ(core().FindFreeChannel(), 0);
}

TEST_F(ServerWindow, AClientThatLeavesIsClearedFromItsRowWithinASecond)
{
    Server_main& w = OpenListening();
    Client& client = Connect(0);
    Login(client);
    // Waits for the name to appear first. Otherwise the check for an empty name could pass before
    // the login had ever been shown.
    ASSERT_TRUE(WaitFor([&] { return w.channelWidgets(0).UserName->text() == kUser; }));
    client.socket.disconnectFromHost();
    ASSERT_TRUE(WaitFor([&] { return w.channelWidgets(0).UserName->text().isEmpty(); }, 3000));
    EXPECT_FALSE(w.channelWidgets(0).Brk->isEnabled());
    EXPECT_TRUE(ChannelTexts(0).last().startsWith(QStringLiteral("客户端关闭端口")));
}

// ---- traces ----

TEST_F(ServerWindow, ATracedChannelWritesItsDaysFileWithEveryPasswordMasked)
{
    Server_main& w = OpenListening();
    // Switched on before the client connects, so that the login request is traced as well.
    w.channelWidgets(0).LogCheck->setChecked(true);
    Client& client = Connect(0);
    // Serves as the counterpart: channel 1 works the same way but with its trace off.
    Client& untraced = Connect(1);
    Login(client);
    const QString args = QStringLiteral("<库文件名>账户.rvl</库文件名>\r\n<项目名>账户</项目名>\r\n<记录>A1</记录>\r\n");
    client.send(Request(QStringLiteral("创建记录"),
                        args + QStringLiteral("<记录值><名称>前台</名称><密码>plain-secret</密码></记录值>\r\n"),
                        QStringLiteral("CmdID:002")));
    // Sent without waiting for the reply to 002. The read must still find the record, so the
    // channel has to carry out its requests in order.
    client.send(Request(QStringLiteral("读取记录"), args, QStringLiteral("CmdID:003")));
    ASSERT_TRUE(WaitFor([&] { return client.text().endsWith(QStringLiteral("</CmdID:003>")); }));
    // The client itself gets the password in clear. Masking applies to the traces alone, and this
    // line shows that the secret really passed through the channel, which gives the checks for its
    // absence below their meaning.
    ASSERT_TRUE(client.text().contains(QStringLiteral("plain-secret"))) << client.text().toStdString();
    untraced.send(Request(QStringLiteral("读取时间")));
    ASSERT_TRUE(WaitFor([&] { return untraced.text().endsWith(QStringLiteral("</CmdID:001>")); }));

    const QString digest = Digest();
    // The folder is the channel number in two digits, the file name the first six characters of
    // the current time stamp. The window is still open here, so the entries must already be in the
    // file and not wait for it to close.
    QFile file(dir.filePath(QStringLiteral("LOG.REC/00/") + MakeTimeStamp().left(6) + QStringLiteral(".log")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = DecodeGbk(file.readAll());
    EXPECT_TRUE(log.contains(QStringLiteral("接收到的信息：<命令>登录</命令>"))) << log.toStdString();
    // One line per entry: the request's own line breaks are shown escaped.
    EXPECT_TRUE(log.contains(QStringLiteral("<用户名>***</用户名>\\r\\n<密码>***</密码>")));
    EXPECT_TRUE(log.contains(QStringLiteral("ZHANG登录成功！")));
    EXPECT_TRUE(log.contains(QStringLiteral("发送出去的信息：<CmdID:003>")));
    EXPECT_TRUE(log.contains(QStringLiteral("<名称>前台</名称><密码>***</密码>")));
    EXPECT_TRUE(log.contains(QStringLiteral(" 开始执行命令\r\n")));
    EXPECT_TRUE(log.contains(QStringLiteral(" 命令完成\r\n")));
    EXPECT_TRUE(log.endsWith(QStringLiteral("\r\n")));
    // Three forms are looked for: the digest sent at login, the password field inside the record,
    // and the operator's own password as stored in the database.
    for (const QString& secret : {digest, QStringLiteral("plain-secret"), kPassword})
        EXPECT_FALSE(log.contains(secret)) << secret.toStdString();

    // The window's traces hold the same texts, masked too.
    Settle();
    const QString in = w.channelWidgets(0).txtIn->toPlainText();
    const QString out = w.channelWidgets(0).txtOut->toPlainText();
    EXPECT_TRUE(in.contains(QStringLiteral("<密码>***</密码>")));
    EXPECT_TRUE(out.contains(QStringLiteral("<密码>***</密码>")));
    EXPECT_FALSE(in.contains(digest) || in.contains(QStringLiteral("plain-secret")));
    EXPECT_FALSE(out.contains(QStringLiteral("plain-secret")));
    EXPECT_FALSE(ChannelTexts(0).join(QLatin1Char('\n')).contains(QStringLiteral("plain-secret")));

    // An untraced channel keeps no trace and no file.
    EXPECT_TRUE(w.channelWidgets(1).txtIn->toPlainText().isEmpty());
    // Not even the channel's folder may exist, so it must be created only when there is something
    // to write.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("LOG.REC/01"))));
}

// ---- a burst of requests ----

// Sends `count` 读取时间 requests at once (serials CmdID:000 on, the last one
// `lastSerial` when given) and waits for every reply.
void Burst(Client& client, int count, const QString& lastSerial = {})
{
    QString requests;
    QString last;
    for (int i = 0; i < count; ++i) {
        // The number is padded to three digits and starts over after 999, so request 7 gets
        // CmdID:007 and request 1000 gets CmdID:000 again. A given lastSerial replaces the last
        // one only.
        last = i == count - 1 && !lastSerial.isEmpty() ? lastSerial : QStringLiteral("CmdID:%1").arg(i % 1000, 3, 10, QLatin1Char('0'));
        requests += Request(QStringLiteral("读取时间"), {}, last);
    }
    // Clearing comes before sending, or an earlier reply with the same serial could end the wait
    // too soon. The wait compares encoded bytes, which spares decoding the whole growing buffer at
    // every poll.
    client.received.clear();
    client.send(requests);
    // A thousand traced requests take a while on a busy or sanitized build.
    ASSERT_TRUE(WaitFor([&] { return client.received.endsWith(EncodeWireText(QStringLiteral("</") + last + QLatin1Char('>'))); },
                        60000))
        << client.received.size();
}

TEST_F(ServerWindow, ABurstOfRequestsIsShownInFewRepaintsAndNothingIsLost)
{
    Server_main& w = OpenListening();
    w.channelWidgets(0).LogCheck->setChecked(true);
    Client& client = Connect(0);
    Login(client);
    // Lets the login's lines reach the lists before the counters are attached, so that they are
    // not counted with the burst.
    Settle();
    int insertions = 0;
    // The model emits this signal once per inserted block, whatever its number of rows, so it
    // counts batches and not lines.
    QObject::connect(w.channelWidgets(0).portstat->model(), &QAbstractItemModel::rowsInserted, [&] { ++insertions; });
    int systemInsertions = 0;
    QObject::connect(w.wckstat->model(), &QAbstractItemModel::rowsInserted, [&] { ++systemInsertions; });
    QElapsedTimer clock;
    clock.start();
    // The last serial is longer than a status line shows.
    const QString longSerial = QStringLiteral("CmdID:") + QString(300, QLatin1Char('9'));
    Burst(client, 1000, longSerial);
    Settle();
    // Taken after Settle(), so the refreshes made during that wait are covered by the limit below.
    const qint64 elapsed = clock.elapsed();

    const ServerLog& log = w.runtime().log();
    // Each list holds the log's newest 501 lines, in order, the last one shown.
    const QStringList channel = w.channelWidgets(0).portstat->lines();
    const QStringList system = w.wckstat->lines();
    EXPECT_EQ(channel, log.channelLines(0));
    EXPECT_EQ(system, log.systemLines());
    // Checked with ASSERT because the comparisons below rely on full lists. At three lines a
    // request, 501 lines are the last 167 requests.
    ASSERT_EQ(channel.size(), 501);
    ASSERT_EQ(system.size(), 501);
    EXPECT_EQ(w.channelWidgets(0).portstat->latest(), channel.last());
    EXPECT_EQ(Texts(channel).last(), QStringLiteral("命令完成"));
    EXPECT_TRUE(Texts(system).contains(QStringLiteral("通道0读取时间命令完成")));
    // The status line keeps 200 characters of the serial, the 6 of "CmdID:" and 194 nines,
    // followed by an ellipsis.
    const QString cut = QStringLiteral("通道0开始执行命令:CmdID:") + QString(194, QLatin1Char('9')) + QChar(0x2026);
    EXPECT_TRUE(Texts(system).contains(cut));
    // Three lines a request on the channel, in request order.
    for (qsizetype i = 0; i + 1 < channel.size(); ++i) {
        const QString text = Texts({channel.at(i)}).first();
        const QString next = Texts({channel.at(i + 1)}).first();
        // A start line must be followed by the user's result line, which fails if lines were lost
        // or swapped between two refreshes.
        if (text == QStringLiteral("开始执行命令"))
            EXPECT_TRUE(next.startsWith(kUser + QLatin1Char(':'))) << i;
    }
    // Lines were added by refreshes, not one by one: at most one batch per
    // refresh period (and a spare one for the period under way).
    EXPECT_LE(insertions, elapsed / Server_main::kRefreshMs + 2) << elapsed;
    EXPECT_LE(systemInsertions, elapsed / Server_main::kRefreshMs + 2) << elapsed;
    // Fewer batches than requests (three lines each), however slow the machine.
    EXPECT_LT(insertions, 1000);

    // The trace file holds every line of the channel: all 1,000 requests,
    // the login's too.
    QFile file(dir.filePath(QStringLiteral("LOG.REC/00/") + MakeTimeStamp().left(6) + QStringLiteral(".log")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString traced = DecodeGbk(file.readAll());
    EXPECT_EQ(traced.count(QStringLiteral(" 开始执行命令\r\n")), 1001);
    EXPECT_EQ(traced.count(QStringLiteral(" 命令完成\r\n")), 1001);
    // The serial's opening tag is part of the request, while a reply uses the serial itself as its
    // tag, so this counts the requests received.
    EXPECT_EQ(traced.count(QStringLiteral("<命令流水号>")), 1001);
    // The line is compared with its time stamp, so the list and the file must carry the very same
    // stamp for an entry.
    for (const QString& line : channel)
        EXPECT_TRUE(traced.contains(line + QStringLiteral("\r\n"))) << line.toStdString();
    EXPECT_TRUE(traced.endsWith(channel.last() + QStringLiteral("\r\n")));
    // The trace boxes show what the log keeps (a text box shows CR LF as one line break).
    const auto shown = [](QString trace) { return trace.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); };
    EXPECT_EQ(w.channelWidgets(0).txtOut->toPlainText(), shown(log.outboundTrace(0)));
    // The trace keeps the long serial in full; only the status line shortens it.
    EXPECT_TRUE(log.outboundTrace(0).endsWith(QStringLiteral("</") + longSerial + QLatin1Char('>')));
    EXPECT_EQ(w.channelWidgets(0).txtIn->toPlainText(), shown(log.inboundTrace(0)));
}

TEST_F(ServerWindow, AHiddenWindowShowsNothingNewUntilItIsShownAgain)
{
    Server_main& w = OpenListening();
    Client& client = Connect(0);
    Login(client);
    Settle();
    const QStringList before = w.wckstat->lines();

    // The log goes on while the window is hidden, but the refresh leaves the widgets alone.
    w.hide();
    Burst(client, 50);
    Settle();
    EXPECT_EQ(w.wckstat->lines(), before);

    w.showNormal();
    Settle();
    // One refresh after showing has to bring in all the lines missed meanwhile, not just those
    // added since.
    EXPECT_EQ(w.wckstat->lines(), w.runtime().log().systemLines());
    EXPECT_EQ(w.channelWidgets(0).portstat->lines(), w.runtime().log().channelLines(0));
    EXPECT_EQ(w.ReadCount->text(), QString::number(w.runtime().store().ReadCount()));

    w.showMinimized();
    Burst(client, 10);
    Settle();
    // A minimized window counts as hidden here. The list is compared with the log itself, so the
    // check fails both if the list was refreshed and if nothing was logged.
    EXPECT_NE(w.wckstat->lines(), w.runtime().log().systemLines());
    w.showNormal();
    Settle();
    EXPECT_EQ(w.wckstat->lines(), w.runtime().log().systemLines());
}

TEST_F(ServerWindow, StartAndStopLogSwitchEveryChannelAndTheConfigurationCanStartThem)
{
    // The trace switches follow the configuration at construction. They can be read and set on the
    // channel objects although start-up, which opens the channels, has not run.
    Server_main& w = Open(QStringLiteral("<端口>0</端口>\r\n<启动纪录>1</启动纪录>\r\n"), 60000);
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(w.channelWidgets(i).LogCheck->isChecked()) << i;
        EXPECT_TRUE(core().channel(i).traceOn) << i;
    }
    w.StopLog->click();
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(core().channel(i).traceOn) << i;
    w.StartLog->click();
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(core().channel(i).traceOn) << i;
}

// ---- configuration ----

TEST_F(ServerWindow, SavingWritesTheFieldsWhileTheRunningIdentifierStays)
{
    Server_main& w = Open(QStringLiteral("<端口>0</端口>\r\n<特许标识>OLDID</特许标识>\r\n"), 60000);
    // Selecting everything and inserting replaces the old text the way typing over it does, so the
    // field's change handling runs.
    w.TimeOutCnt->selectAll();
    w.TimeOutCnt->insert(QStringLiteral("120"));
    w.ProdID->selectAll();
    w.ProdID->insert(QStringLiteral("NEWID"));
    w.MakeBAK->setChecked(true);
    // The running configuration takes this field as it is edited, before anything is saved.
    EXPECT_EQ(w.runtime().config().TimeOutCnt, QStringLiteral("120"));  // the next idle tick reads it
    EXPECT_TRUE(w.runtime().config().MakeBAK);

    w.SaveCfg->click();
    ASSERT_EQ(messages.calls.size(), 1);
    EXPECT_EQ(messages.calls[0].text, QStringLiteral("配置文件保存完毕！"));
    EXPECT_EQ(messages.calls[0].title, QStringLiteral("提示"));
    QFile file(dir.filePath(QStringLiteral("TAVO.CFG")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString saved = DecodeGbk(file.readAll());
    EXPECT_TRUE(saved.contains(QStringLiteral("<超时时限>120</超时时限>")));
    // The new identifier goes into the file only. It differs here from the running configuration,
    // which still holds OLDID after the save.
    EXPECT_TRUE(saved.contains(QStringLiteral("<特许标识>NEWID</特许标识>")));
    // The value is written with a space in front of it, and the search text has to match that.
    EXPECT_TRUE(saved.contains(QStringLiteral("<生成BAK> 1</生成BAK>")));
    // Logins go on with the identifier read at start-up.
    EXPECT_EQ(w.runtime().config().ProdID, QStringLiteral("OLDID"));
}

TEST_F(ServerWindow, AFailedSaveIsReported)
{
    Server_main& w = Open(QStringLiteral("<端口>0</端口>\r\n"), 60000);
    w.cfgfile->selectAll();
    // Opening a file for writing does not create missing folders, so this path cannot be saved to.
    w.cfgfile->insert(dir.filePath(QStringLiteral("no-such-folder/TAVO.CFG")));
    w.SaveCfg->click();
    ASSERT_EQ(messages.calls.size(), 1);
    EXPECT_EQ(messages.calls[0].text, QStringLiteral("配置文件保存错误！"));
    EXPECT_EQ(messages.calls[0].title, QStringLiteral("注  意"));
}

// ---- closing, tray, pictures ----

TEST_F(ServerWindow, AnsweringNoToTheCloseQuestionKeepsTheServerRunning)
{
    Server_main& w = OpenListening();
    Client& client = Connect(0);
    int ended = 0;
    QObject::connect(&w, &Server_main::serviceEnded, [&] { ++ended; });
    // Has to be set before the click, since the question is asked and answered while the click is
    // being handled.
    messages.answers = {MsgAnswer::No};
    w.Imclose->click();

    ASSERT_EQ(messages.calls.size(), 1);
    EXPECT_EQ(messages.calls[0].text, QStringLiteral("真的要结束服务!"));
    EXPECT_EQ(messages.calls[0].title, QStringLiteral("请确认"));
    EXPECT_EQ(messages.calls[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.runtime().isListening());
    // A request made after the refusal shows that the connection survived, not just that the
    // window stayed open.
    client.send(Request(QStringLiteral("读取时间")));
    EXPECT_TRUE(WaitFor([&] { return client.text().endsWith(QStringLiteral("</CmdID:001>")); }));
}

TEST_F(ServerWindow, AnsweringYesClosesEveryChannelAndEndsTheService)
{
    Server_main& w = OpenListening();
    Client& first = Connect(0);
    Client& second = Connect(1);
    int ended = 0;
    QObject::connect(&w, &Server_main::serviceEnded, [&] { ++ended; });
    messages.answers = {MsgAnswer::Yes};
    // Leaves through the tray menu, so both ways out, this one and the Imclose button, are covered
    // between the two tests.
    w.findChild<QAction*>(QStringLiteral("mnuTrayExit"))->trigger();

    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(w.isVisible());
    // Includes the 18 channels that never had a client: ending the service closes them as well.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(core().channel(i).state(), ChannelState::Closed) << i;
    // The server side is closed at once, but the clients learn of it over the network and need the
    // event loop.
    EXPECT_TRUE(WaitFor([&] { return first.closed() && second.closed(); }));
}

TEST_F(ServerWindow, TheTrayMenuHoldsItsItemsInOrder)
{
    Server_main& w = Open(QStringLiteral("<端口>0</端口>\r\n"), 60000);
    QStringList items;
    // Joins object name and caption, so a renamed, reworded or moved item fails the comparison.
    // The names matter because the tests find the actions by them.
    for (QAction* a : w.mnuTray->actions())
        items.append(a->isSeparator() ? QStringLiteral("-") : a->objectName() + QLatin1Char('=') + a->text());
    EXPECT_EQ(items, QStringList({QStringLiteral("mnuTrayStat=通道状态"), QStringLiteral("mnuTrayMain=控制面板"),
                                  QStringLiteral("-"), QStringLiteral("mnuTrayStop=停止服务"),
                                  QStringLiteral("mnuTrayStart=开始服务"), QStringLiteral("-"),
                                  QStringLiteral("mnuTrayExit=结束运行")}));
    w.findChild<QAction*>(QStringLiteral("mnuTrayStat"))->trigger();
    EXPECT_EQ(w.SSTab1->currentIndex(), Server_main::kStatusTab);
    w.findChild<QAction*>(QStringLiteral("mnuTrayMain"))->trigger();
    EXPECT_EQ(w.SSTab1->currentIndex(), Server_main::kControlTab);
    // The tip names the caption and the port, not the product identifier.
    EXPECT_EQ(w.trayTip(), QStringLiteral("TAVO Server V1.79(0)"));
    EXPECT_EQ(w.SSTab1->toolTip(), w.trayTip());
}

TEST_F(ServerWindow, ALeftClickOnTheIconHidesTheWindowAndTheNextShowsItAgain)
{
    Server_main& w = Open(QStringLiteral("<端口>0</端口>\r\n"), 60000);
    ASSERT_TRUE(w.isVisible());
    // Calls the handler directly, so the test also works where no tray icon exists.
    w.TrayIcon_Activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(w.isVisible());
    w.TrayIcon_Activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isMinimized());
}

TEST_F(ServerWindow, WithoutANotificationAreaMinimizingLeavesTheWindowAsItIs)
{
    Server_main& w = Open(QStringLiteral("<端口>0</端口>\r\n"), 60000);
    // Without a notification area there is no icon to bring a minimized window back, and
    // trayIcon() is null. Where one exists this rule does not apply, so the test is skipped.
    if (w.trayIcon())
        GTEST_SKIP() << "this platform has a notification area";
    w.Immin->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isMinimized());
}

TEST_F(ServerWindow, TheSplashHidesItselfAfterItsTime)
{
    WriteConfig(QStringLiteral("<端口>0</端口>\r\n"));
    Server_main::Options options;
    options.workDir = dir.path();
    options.startupDelayMs = 60000;
    options.splashMs = 100;
    // Built by hand because Open() sets the splash time to 0.
    window = std::make_unique<Server_main>(options);
    ASSERT_NE(window->aboutst(), nullptr);
    EXPECT_TRUE(window->aboutst()->isVisible());
    // The splash is hidden, not deleted: the pointer is read again on each poll and must stay
    // valid.
    EXPECT_TRUE(WaitFor([&] { return !window->aboutst()->isVisible(); }, 3000));
}

TEST_F(ServerWindow, TheOutlineIsAppliedAndTheUserEditorButtonIsLive)
{
    Server_main& w = Open(QStringLiteral("<端口>0</端口>\r\n"), 60000);
    const QRect tab = w.SSTab1->geometry();
    // The notch reaches 12 pixels in from the tab control's left edge, so a point 5 pixels in
    // falls inside it.
    EXPECT_FALSE(w.mask().contains(QPoint(tab.left() + 5, tab.top() + 5)));  // the notch
    EXPECT_TRUE(w.mask().contains(tab.center()));
    EXPECT_TRUE(w.UserSet->isEnabled());
    EXPECT_EQ(w.ReadCount->text(), QStringLiteral("0"));
}

TEST_F(ServerWindow, TheFontIsAnInstalledCjkFamilyThatHoldsEveryCaption)
{
    Server_main& w = Open(QStringLiteral("<端口>0</端口>\r\n"), 60000);
    QString captions = w.windowTitle();
    // Collects the text from whichever kind of widget shows it; qobject_cast gives null for the
    // other kinds. Tool tips are taken from every child.
    for (QWidget* child : w.findChildren<QWidget*>()) {
        if (auto* b = qobject_cast<QAbstractButton*>(child))
            captions += b->text();
        else if (auto* l = qobject_cast<QLabel*>(child))
            captions += l->text();
        else if (auto* g = qobject_cast<QGroupBox*>(child))
            captions += g->title();
        captions += child->toolTip();
    }
    for (int i = 0; i < w.SSTab1->count(); ++i)
        captions += w.SSTab1->tabText(i);
    for (QAction* a : w.mnuTray->actions())
        captions += a->text();
    // Guards the collecting itself. Without any Chinese text in the string, the loop over the
    // characters would pass without testing anything of use.
    ASSERT_TRUE(captions.contains(QStringLiteral("真的")) || captions.contains(QStringLiteral("通道状态")));

    // QFontInfo reports the family actually in use, while the font object reports only the one
    // asked for.
    const QString family = QFontInfo(w.font()).family();
    EXPECT_TRUE(QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese)) << family.toStdString();
    const QFontMetrics metrics(w.font());
    // Whole code points are needed, because a character beyond the basic plane takes two UTF-16
    // units. Spaces and control characters are left out, as they need no glyph.
    for (const char32_t c : captions.toUcs4()) {
        if (c > 0x20)
            EXPECT_TRUE(metrics.inFontUcs4(c)) << "U+" << std::hex << unsigned(c);
    }
    // A menu has its own font, so covering the window's captions does not prove that the tray
    // items can be shown.
    EXPECT_TRUE(FontCovers(w.mnuTray->font(), QStringLiteral("结束运行")));
}

}  // namespace
}  // namespace tavo
