// A whole session of every command, its successes and its refusals, against
// the runtime over loopback sockets, compared byte for byte with a recorded
// transcript (ProtocolTranscript.txt beside this file): each request, each
// reply, the status lines the command wrote on its channel, and at the end
// every file of the working folder. The clock is fixed, the store sees one
// fixed modification time for every file, and the working folder's path is
// masked, so the same build gives the same bytes on every run.
//
// TAVO_WRITE_TRANSCRIPT=1 writes the fixture instead of comparing with it;
// a change of it shows in review as the exact bytes that changed.
#include "server/net/ServerRuntime.h"
#include "server/store/FileSystem.h"
#include "shared/auth/LoginHash.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TimeStamp.h"
#include "shared/text/WireCodec.h"
#include "tests/support/TestWait.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tavo {
namespace {

// Drives one scripted session through a real server and writes what happens into a single string,
// which the test then compares. A Session owns the working folder, the server, the client sockets
// and that string; RunSession logs in, sends requests one at a time and ends by appending the
// folder's files. Requests build on what earlier ones left on disk, and one counter numbers them
// all, so a request added or moved in the middle changes the serials of those after it. The clock
// must be fixed before the Session is made and released after its last use, because the time
// source is shared by the whole process.
const QDateTime kNow(QDate(2024, 3, 5), QTime(9, 5, 3));
// Every file reads as last changed at 2024-03-01 08:30:00 local time.
const qint64 kPinnedMtimeNs = QDateTime(QDate(2024, 3, 1), QTime(8, 30, 0)).toMSecsSinceEpoch() * 1000000;

// The path leads into the source tree, so writing the fixture changes the file kept beside this
// test. TAVO_SOURCE_DIR has to be a plain string literal, since it is joined to the next literal
// while compiling.
const QString kFixture = QStringLiteral(TAVO_SOURCE_DIR "/tests/server/net/ProtocolTranscript.txt");

// The real file system with only the modification time replaced; contents still go to and come
// from the disk. Two writes of one file therefore show the same time, and replies that list file
// times stay equal between runs.
class PinnedTimes : public PosixFileSystem {
public:
    FileStat stat(const QString& path) override
    {
        FileStat st = PosixFileSystem::stat(path);
        // A missing file keeps the base class's answer untouched, so it does not gain a time it
        // never had.
        if (st.exists)
            st.mtimeNs = kPinnedMtimeNs;
        return st;
    }
};

// Control characters and the backslash escaped, so one exchange is one line.
QString Escaped(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        // The backslash must be escaped too, or a typed backslash followed by n would look like a
        // line feed. The two characters come out as \\n with a doubled backslash, the real line
        // feed as \n with one.
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        default:
            // Two hex digits with a leading zero: character 1 becomes \x01 and 0x7f becomes \x7f.
            // Characters above that, Chinese text included, go through as they are, which keeps
            // the fixture readable.
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

// Bytes as text when they are GBK that reads back to the same bytes, else hex.
QString Shown(const QByteArray& bytes)
{
    const QString text = DecodeGbk(bytes);
    // Encoding the decoded text again shows whether decoding lost anything. A single byte that
    // does not survive turns the whole value into hex, so the transcript never hides a changed
    // byte behind a replacement character.
    if (EncodeWireText(text) == bytes)
        return Escaped(text);
    return QStringLiteral("hex:") + QString::fromLatin1(bytes.toHex());
}

// Adds no line end and escapes nothing in the value, so elements can be nested, as the search
// conditions in RunSession do.
QString Element(const QString& tag, const QString& value) { return OpenTag(tag) + value + CloseTag(tag); }

// Lays a record out as it stands in a database file: Record("G01", fields) gives the opening tag,
// the fields and the closing tag, each followed by a line end. The fields must come without a
// final line end of their own, or an empty line appears in the file.
QString Record(const QString& key, const QString& fields)
{
    return OpenTag(key) + QStringLiteral("\r\n") + fields + QStringLiteral("\r\n") + CloseTag(key) + QStringLiteral("\r\n");
}

using Args = QList<std::pair<QString, QString>>;

// One run from an empty folder to a finished transcript. A client's index serves as its channel
// number as well, which holds only while clients connect one after another and none leaves before
// the last has connected.
class Session {
public:
    Session()
    {
        EXPECT_TRUE(m_dir.isValid());
        // Resolves symbolic links in the temporary path. Masked replaces exactly this spelling, so
        // a path that the server reports in its resolved form is found.
        m_work = QDir(m_dir.path()).canonicalPath();
        // Port 0 lets the system choose a free port, which Connect reads back from the runtime.
        // The files are written before the server is made, since it reads its configuration at
        // start. Their text is part of the transcript, because Files prints it at the end.
        Write(QStringLiteral("TAVO.CFG"), QStringLiteral("<端口>0</端口>\r\n<生成BAK>1</生成BAK>\r\n"));
        // The two operators that RunSession logs in. Their passwords must match the ones it passes
        // to LogIn, and their differing 岗位码 values are what the sections on the user database
        // compare.
        Write(QStringLiteral("USER.RVL"),
              QStringLiteral("<库说明>\r\n</库说明>\r\n<操作员定义>\r\n") +
                  Record(QStringLiteral("ZHANG"),
                         QStringLiteral("<姓名>张三</姓名>\r\n<密码>pw</密码>\r\n<岗位码>密码设定\r\n</岗位码>")) +
                  Record(QStringLiteral("ADMIN"),
                         QStringLiteral("<姓名>管理</姓名>\r\n<密码>root</密码>\r\n<岗位码> 用户管理\r\n</岗位码>")) +
                  QStringLiteral("</操作员定义>\r\n"));
        // Data for the reads, lists and searches: an item without records, and three guests of
        // whom two have 前厅 as 部门 and whose 金额 are 800, 300 and 120. Changing a value changes which
        // guests the search conditions below fit.
        Write(QStringLiteral("h.rvl"),
              QStringLiteral("<库说明>\r\n    <创建人>H</创建人>\r\n</库说明>\r\n<空项目>\r\n</空项目>\r\n<客人>\r\n") +
                  Record(QStringLiteral("G01"),
                         QStringLiteral("<姓名>王五</姓名>\r\n<部门>前厅</部门>\r\n<金额>800</金额>")) +
                  Record(QStringLiteral("G02"),
                         QStringLiteral("<姓名>赵六</姓名>\r\n<部门>客房</部门>\r\n<金额>300</金额>")) +
                  Record(QStringLiteral("G03"),
                         QStringLiteral("<姓名>钱七</姓名>\r\n<部门>前厅</部门>\r\n<金额>120</金额>")) +
                  QStringLiteral("</客人>\r\n"));
        m_runtime = std::make_unique<ServerRuntime>(m_dir.path(), QString(), &m_fs);
        m_runtime->start();
        EXPECT_TRUE(m_runtime->startListening());
    }

    // Returns nothing because ASSERT_TRUE needs a void function; a failure ends this call only,
    // and the caller goes on. The file is closed, and so flushed, when the function returns.
    void Write(const QString& name, const QString& text)
    {
        const QString path = QDir(m_dir.path()).filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(EncodeWireText(text));
    }

    // A new client; it is served on the next free channel.
    int Connect()
    {
        auto socket = std::make_unique<QTcpSocket>();
        QTcpSocket* s = socket.get();
        const int index = int(m_clients.size());
        m_received.emplace_back();
        // The lambda keeps the index and not a reference to the buffer, because a later Connect
        // may make m_received move its elements. The buffer is added before this line, so the
        // index is valid when the first bytes arrive.
        QObject::connect(s, &QIODevice::readyRead, s, [this, s, index] { m_received[size_t(index)] += s->readAll(); });
        s->connectToHost(QStringLiteral("127.0.0.1"), m_runtime->serverPort());
        m_clients.push_back(std::move(socket));
        // Waiting here gives this client its channel before another can connect, which keeps the
        // client's index and its channel number the same.
        EXPECT_TRUE(WaitFor([&] { return m_runtime->core().channel(index).isConnected(); }));
        return index;
    }

    void Note(const QString& text) { m_out += QStringLiteral("## ") + text + QLatin1Char('\n'); }

    // For requests whose arguments are well formed; AskRaw takes the body as text when a tag has
    // to be left open.
    void Ask(int client, const QString& word, const Args& args = {}) { AskRaw(client, word, Body(args)); }

    // The request as given between the command line and the serial line.
    void AskRaw(int client, const QString& word, const QString& body)
    {
        // Counts across both clients and pads to three digits: CmdID:001, CmdID:002 and so on.
        // Being different for each request, the serial also tells AskRaw which closing tag ends
        // the reply it waits for.
        const QString serial = QStringLiteral("CmdID:%1").arg(++m_serial, 3, 10, QLatin1Char('0'));
        const QString request = QStringLiteral("<命令>") + word + QStringLiteral("</命令>\r\n") + body +
                                QStringLiteral("<命令流水号>") + serial + QStringLiteral("</命令流水号>\r\n");
        QTcpSocket& socket = *m_clients[size_t(client)];
        QByteArray& received = m_received[size_t(client)];
        // Must come before the write: the buffer still holds the previous reply, which would
        // otherwise be recorded again in front of this one.
        received.clear();
        // Taken by reference so that lines added during the request show up in it; a copy would
        // stay at its old length and the loop below would print nothing. The index stays right
        // only while the log drops none of this channel's older lines in between.
        const auto& lines = m_runtime->log().channelLines(client);
        const qsizetype logged = lines.size();
        const QByteArray bytes = EncodeWireText(request);
        socket.write(bytes);
        const QByteArray end = EncodeWireText(CloseTag(serial));
        // A closed connection also counts as an end. The reply to 注销 comes without the closing
        // serial tag and the server then closes, so waiting for the tag alone would run into the
        // time limit. Only a request that meets neither end is marked "(no end)".
        const bool done = WaitFor([&] {
            return received.endsWith(end) || socket.state() == QAbstractSocket::UnconnectedState;
        });
        // The first character tells the kind of line, and the client's index follows: > for the
        // request, < for the reply, = for a status line. Only replies and status lines are masked,
        // since the requests name files relative to the working folder.
        m_out += QStringLiteral(">%1 ").arg(client) + Shown(bytes) + QLatin1Char('\n');
        m_out += QStringLiteral("<%1 ").arg(client) + Masked(Shown(received)) + (done ? QString() : QStringLiteral(" (no end)")) +
                 QLatin1Char('\n');
        for (qsizetype i = logged; i < lines.size(); ++i)
            m_out += QStringLiteral("=%1 ").arg(client) + Masked(Escaped(ServerLog::Texts({lines.at(i)}).first())) +
                     QLatin1Char('\n');
    }

    void LogIn(int client, const QString& user, const QString& password)
    {
        // The digest depends on the date, so it must be made for the day the server's clock shows.
        // RunSession fixes that clock to kNow, and the same constant is used here. Nothing checks
        // the outcome, so a refused login is simply recorded like any other reply.
        const QString digest = *LoginDigest(kDefaultProductId, user, password, kNow.date());
        Ask(client, QStringLiteral("登录"),
            {{QStringLiteral("用户名"), user}, {QStringLiteral("密码"), digest}, {QStringLiteral("MAC地址"), QStringLiteral("12345678")}});
    }

    // Every file of the working folder, in name order.
    void Files()
    {
        QStringList names;
        QDirIterator it(m_dir.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            names << QDir(m_dir.path()).relativeFilePath(it.next());
        // The iterator gives names in whatever order the file system holds them, which may differ
        // between machines. Folders without files leave no trace in the list.
        names.sort();
        for (const QString& name : names) {
            QFile f(QDir(m_dir.path()).filePath(name));
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            // Contents go in unmasked, unlike replies. A file holding the path of the working
            // folder would therefore differ between two runs and fail the first comparison of the
            // test.
            m_out += QStringLiteral("file ") + name + QLatin1Char(' ') + Shown(f.readAll()) + QLatin1Char('\n');
        }
    }

    const QString& transcript() const { return m_out; }

private:
    // Args is a list of pairs, so the tags are sent in the order written. Values are not checked
    // or escaped: names such as a<b and values such as </客房> reach the server exactly as given.
    static QString Body(const Args& args)
    {
        QString text;
        for (const auto& [tag, value] : args)
            text += Element(tag, value) + QStringLiteral("\r\n");
        return text;
    }
    // The temporary folder has a new random name in each run. The text is taken by value because
    // replace changes it in place.
    QString Masked(QString text) const { return text.replace(m_work, QStringLiteral("$WORK")); }

    QTemporaryDir m_dir;
    QString m_work;
    // Declared before the runtime, which is given a pointer to it; members are destroyed in
    // reverse order, so it and the folder outlive the server.
    PinnedTimes m_fs;
    std::unique_ptr<ServerRuntime> m_runtime;
    // Held by pointer because each readyRead lambda captures the socket's address, which must not
    // change when the vector grows.
    std::vector<std::unique_ptr<QTcpSocket>> m_clients;
    std::vector<QByteArray> m_received;
    int m_serial = 0;
    QString m_out;
};

QString HexOf(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

// The cast matters: where char is signed, byte FF would count as -1 instead of 255. The bytes 00
// FF D6 D0 add up to 677, written 2A5. No leading zeros are added, and empty input gives 0.
QString Sum(const QByteArray& bytes)
{
    qint64 sum = 0;
    for (const char b : bytes)
        sum += uchar(b);
    return QString::number(sum, 16).toUpper();
}

// The session: one administrator on channel 0, one operator without rights on
// channel 1. Each command meets its success and its refusals.
QString RunSession()
{
    // Set before the Session is made, because its constructor starts the server, and anything
    // stamped with the real time would differ between the two runs.
    SetTimeStampSource([] { return kNow; });
    Session s;
    const QString db = QStringLiteral("房间\\客房.rvl");
    const QString h = QStringLiteral("h.rvl");
    const QString users = QStringLiteral("USER.RVL");
    const QString k库 = QStringLiteral("库文件名"), k项 = QStringLiteral("项目名"), k记 = QStringLiteral("记录"),
                  k值 = QStringLiteral("记录值"), k初 = QStringLiteral("初始值");
    const int a = s.Connect();

    s.Note(QStringLiteral("before login"));
    // Sent before login to record how the server refuses. The two failed logins after it, a wrong
    // password and an unknown name, must come before the good one, since the sections below need
    // channel 0 logged in.
    s.Ask(a, QStringLiteral("读取时间"));
    s.Ask(a, QStringLiteral("用户清单"));
    s.LogIn(a, QStringLiteral("ADMIN"), QStringLiteral("wrong"));
    s.LogIn(a, QStringLiteral("NOBODY"), QStringLiteral("x"));
    s.LogIn(a, QStringLiteral("ADMIN"), QStringLiteral("root"));

    s.Note(QStringLiteral("small commands"));
    s.Ask(a, QStringLiteral("读取时间"));
    s.Ask(a, QStringLiteral("读取日期"));
    s.Ask(a, QStringLiteral("访客IP地址"));
    s.Ask(a, QStringLiteral("获取用户文件名"));
    s.Ask(a, QStringLiteral("用户清单"));
    s.Ask(a, QStringLiteral("没有的命令"));

    s.Note(QStringLiteral("databases"));
    s.Ask(a, QStringLiteral("创建数据库"), {{k库, db}, {k初, QStringLiteral("<用途>客房</用途>")}});
    // The same database again with its extension in capitals, then a name that leads out of the
    // working folder and one with spaces around it, so the transcript records how names are
    // matched and limited.
    s.Ask(a, QStringLiteral("创建数据库"), {{k库, QStringLiteral("房间\\客房.RVL")}, {k初, QString()}});
    s.Ask(a, QStringLiteral("创建数据库"), {{k库, QStringLiteral("..\\外面.rvl")}});
    s.Ask(a, QStringLiteral("创建数据库"), {{k库, QStringLiteral(" 空格.rvl ")}});
    s.Ask(a, QStringLiteral("数据库清单"), {{QStringLiteral("库文件说明"), QStringLiteral("*")}, {QStringLiteral("路径名"), QStringLiteral("房间")}});
    s.Ask(a, QStringLiteral("数据库清单"), {{QStringLiteral("库文件说明"), QStringLiteral("*.rvl")}, {QStringLiteral("路径名"), QString()}});
    s.Ask(a, QStringLiteral("数据库清单"), {{QStringLiteral("库文件说明"), QStringLiteral("*")}, {QStringLiteral("路径名"), QStringLiteral("没有")}});

    s.Note(QStringLiteral("items"));
    s.Ask(a, QStringLiteral("创建项目"), {{k库, db}, {k项, QStringLiteral("客房")}, {k初, QString()}});
    s.Ask(a, QStringLiteral("创建项目"), {{k库, db}, {k项, QStringLiteral("房价")}, {k初, QStringLiteral("<标准>280</标准>")}});
    s.Ask(a, QStringLiteral("创建项目"), {{k库, db}, {k项, QStringLiteral("客房")}});
    s.Ask(a, QStringLiteral("创建项目"), {{k库, QStringLiteral("没有.rvl")}, {k项, QStringLiteral("客房")}});
    s.Ask(a, QStringLiteral("创建项目"), {{k库, db}, {k项, QString()}});
    s.Ask(a, QStringLiteral("创建项目"), {{k库, db}, {k项, QStringLiteral("a<b")}});
    s.Ask(a, QStringLiteral("项目清单"), {{k库, db}});
    s.Ask(a, QStringLiteral("项目清单"), {{k库, QStringLiteral("没有.rvl")}});

    s.Note(QStringLiteral("records: create"));
    // Adding two lists makes a new one and leaves room unchanged, so the same start serves many
    // requests.
    const Args room = {{k库, db}, {k项, QStringLiteral("客房")}};
    s.Ask(a, QStringLiteral("创建记录"), room + Args{{k记, QStringLiteral("8101")}, {k值, QStringLiteral("<房型>标准间</房型>\r\n<楼层>8</楼层>")}});
    // The second request for a key meets whatever the first one left, so the order within each
    // pair counts. This value also has blanks and line ends around it, to record what becomes of
    // them.
    s.Ask(a, QStringLiteral("创建记录"), room + Args{{k记, QStringLiteral("8101")}, {k值, QStringLiteral(" \r\n<房型>大床房</房型>\r\n<楼层>8</楼层>\r\n ")}});
    s.Ask(a, QStringLiteral("创建记录"), room + Args{{k记, QStringLiteral("8199")}, {k值, QStringLiteral("<房型>套房</房型>")}});
    s.Ask(a, QStringLiteral("创建记录"), room + Args{{k记, QStringLiteral("8199")}, {k值, QString()}});
    s.Ask(a, QStringLiteral("创建记录"), {{k库, QStringLiteral("新库\\新.rvl")}, {k项, QStringLiteral("甲")}, {k记, QStringLiteral("A1")}, {k值, QStringLiteral("<值>1</值>")}});
    s.Ask(a, QStringLiteral("创建记录"), {{k库, QStringLiteral("c:x.rvl")}, {k项, QStringLiteral("甲")}, {k记, QStringLiteral("A1")}, {k值, QStringLiteral("1")}});
    s.Ask(a, QStringLiteral("创建记录"), room + Args{{k记, QString()}, {k值, QStringLiteral("<说明>无键</说明>")}});

    s.Note(QStringLiteral("records: write, replace, delete"));
    // One key in three states: not there yet, there with another value, and there with the same
    // value already.
    s.Ask(a, QStringLiteral("修改记录"), room + Args{{k记, QStringLiteral("8102")}, {k值, QStringLiteral("<房型>标准间</房型>")}});
    s.Ask(a, QStringLiteral("修改记录"), room + Args{{k记, QStringLiteral("8102")}, {k值, QStringLiteral("<房型>双床房</房型>")}});
    s.Ask(a, QStringLiteral("修改记录"), room + Args{{k记, QStringLiteral("8102")}, {k值, QStringLiteral("<房型>双床房</房型>")}});
    s.Ask(a, QStringLiteral("修改记录"), {{k库, db}, {k项, QStringLiteral("维修")}, {k记, QStringLiteral("W1")}, {k值, QStringLiteral("<原因>漏水</原因>")}});
    s.Ask(a, QStringLiteral("修改记录"), {{k库, QStringLiteral("没有.rvl")}, {k项, QStringLiteral("客房")}, {k记, QStringLiteral("1")}, {k值, QStringLiteral("x")}});
    s.Ask(a, QStringLiteral("修改记录"), room + Args{{k记, QStringLiteral("8<1")}, {k值, QStringLiteral("x")}});
    // The value holds the closing tag of its own item. Stored as it is, it would end the item
    // early for a reader that looks for tags in the text.
    s.Ask(a, QStringLiteral("修改记录"), room + Args{{k记, QStringLiteral("8103")}, {k值, QStringLiteral("</客房>")}});
    // Needs AskRaw, since Body closes each tag it opens: here 记录值 is opened and never closed.
    s.AskRaw(a, QStringLiteral("修改记录"), QStringLiteral("<库文件名>房间\\客房.rvl</库文件名>\r\n<项目名>客房</项目名>\r\n<记录>8102</记录>\r\n<记录值>未完\r\n"));
    s.Ask(a, QStringLiteral("修改记录"), {{k库, db}, {k项, QString()}, {k记, QStringLiteral("房价")}, {k值, QStringLiteral("<标准>300</标准>")}});
    s.Ask(a, QStringLiteral("替换记录"), room + Args{{k记, QStringLiteral("8101")}, {k值, QStringLiteral("<房型>标准间</房型>")}});
    s.Ask(a, QStringLiteral("替换记录"), room + Args{{k记, QStringLiteral("8105")}, {k值, QStringLiteral("<房型>套房</房型>")}});
    s.Ask(a, QStringLiteral("替换记录"), room + Args{{k记, QStringLiteral("8105")}, {k值, QString()}});
    s.Ask(a, QStringLiteral("替换记录"), {{k库, QStringLiteral("没有.rvl")}, {k项, QStringLiteral("客房")}, {k记, QStringLiteral("1")}, {k值, QStringLiteral("x")}});
    s.Ask(a, QStringLiteral("删除记录"), room + Args{{k记, QStringLiteral("8102")}});
    s.Ask(a, QStringLiteral("删除记录"), room + Args{{k记, QStringLiteral("8102")}});
    s.Ask(a, QStringLiteral("删除记录"), {{k库, db}, {k项, QStringLiteral("空的")}, {k记, QStringLiteral("1")}});
    s.Ask(a, QStringLiteral("删除记录"), {{k库, QStringLiteral("没有.rvl")}, {k项, QStringLiteral("客房")}, {k记, QStringLiteral("1")}});

    s.Note(QStringLiteral("records: read and list"));
    s.Ask(a, QStringLiteral("读取记录"), room + Args{{k记, QStringLiteral("8101")}});
    s.Ask(a, QStringLiteral("读取记录"), room + Args{{k记, QStringLiteral("9999")}});
    s.Ask(a, QStringLiteral("读取记录"), {{k库, db}, {k项, QString()}, {k记, QStringLiteral("房价")}});
    s.Ask(a, QStringLiteral("读取记录"), {{k库, QStringLiteral("没有.rvl")}, {k项, QStringLiteral("客房")}, {k记, QStringLiteral("1")}});
    s.Ask(a, QStringLiteral("读取记录"), {{k库, QStringLiteral(" h.rvl")}, {k项, QStringLiteral("客人")}, {k记, QStringLiteral("G01")}});
    s.Ask(a, QStringLiteral("记录清单"), room);
    s.Ask(a, QStringLiteral("记录清单"), {{k库, h}, {k项, QStringLiteral("空项目")}});
    s.Ask(a, QStringLiteral("记录清单"), {{k库, h}, {k项, QStringLiteral("没有")}});
    s.Ask(a, QStringLiteral("记录清单"), {{k库, h}, {k项, QString()}});
    s.Ask(a, QStringLiteral("记录清单"), {{k库, QStringLiteral("没有.rvl")}, {k项, QStringLiteral("客房")}});
    s.Ask(a, QStringLiteral("数据准备"), {{k库, h}});
    s.Ask(a, QStringLiteral("数据准备"), {{k库, QStringLiteral("没有.rvl")}});
    s.Ask(a, QStringLiteral("缓冲读取记录"), {{k库, h}, {k项, QStringLiteral("客人")}, {k记, QStringLiteral("G02")}});
    s.Ask(a, QStringLiteral("缓冲读取记录"), {{k库, h}, {k项, QStringLiteral("客人")}, {k记, QStringLiteral("G09")}});
    s.Ask(a, QStringLiteral("缓冲读取记录"), {{k库, h}, {k项, QString()}, {k记, QStringLiteral("G01")}});
    s.Ask(a, QStringLiteral("缓冲读取记录"), {{k库, QStringLiteral("没有.rvl")}, {k项, QStringLiteral("客人")}, {k记, QStringLiteral("G01")}});

    s.Note(QStringLiteral("searches"));
    const Args guests = {{k库, h}, {k项, QStringLiteral("客人")}};
    // Two guests hold 前厅, G01 and G03; G03 also holds the excluded 钱七, so the three conditions
    // together fit G01 alone.
    s.Ask(a, QStringLiteral("查找记录"), guests + Args{{QStringLiteral("记录必选项"), QStringLiteral("前厅")},
                                                       {QStringLiteral("记录任选项"), QString()},
                                                       {QStringLiteral("记录排除项"), QStringLiteral("钱七")}});
    s.Ask(a, QStringLiteral("查找记录"), {{k库, h}, {k项, QStringLiteral("没有")}, {QStringLiteral("记录必选项"), QStringLiteral("x")}});
    s.Ask(a, QStringLiteral("查找记录"), {{k库, QStringLiteral("没有.rvl")}, {k项, QStringLiteral("客人")}});
    // Two numbered rows, each an element holding further elements. Of the guests in 前厅, G01 with
    // 800 is above 500 and G03 with 120 is not, so the second row makes a visible difference.
    const QString rows = Element(QStringLiteral("00"), Element(QStringLiteral("关系"), QStringLiteral("或者")) +
                                                           Element(QStringLiteral("对象"), QStringLiteral("部门")) +
                                                           Element(QStringLiteral("条件"), QStringLiteral("等于")) +
                                                           Element(QStringLiteral("目标"), QStringLiteral("前厅"))) +
                         Element(QStringLiteral("01"), Element(QStringLiteral("关系"), QStringLiteral("并且")) +
                                                           Element(QStringLiteral("对象"), QStringLiteral("金额")) +
                                                           Element(QStringLiteral("条件"), QStringLiteral("数值大于")) +
                                                           Element(QStringLiteral("目标"), QStringLiteral("500")));
    s.Ask(a, QStringLiteral("字段查找"), guests + Args{{QStringLiteral("记录查询条件"), rows}});
    // This condition has no 目标, as a largest value is compared with nothing given; the largest 金额
    // is the 800 of G01.
    const QString maxRow = Element(QStringLiteral("00"), Element(QStringLiteral("关系"), QStringLiteral("或者")) +
                                                             Element(QStringLiteral("对象"), QStringLiteral("金额")) +
                                                             Element(QStringLiteral("条件"), QStringLiteral("数值最大")));
    s.Ask(a, QStringLiteral("字段查找"), guests + Args{{QStringLiteral("记录查询条件"), maxRow}});
    s.Ask(a, QStringLiteral("字段查找"), {{k库, h}, {k项, QStringLiteral("没有")}, {QStringLiteral("记录查询条件"), rows}});
    s.Ask(a, QStringLiteral("字段查找"), {{k库, QStringLiteral("没有.rvl")}, {k项, QStringLiteral("客人")}});

    s.Note(QStringLiteral("checks"));
    // The codes run one after another on the same file, so each meets it as the earlier ones left
    // it. The x records what a code that is no number gets.
    for (const char* code : {"0", "1", "2", "3", "4", "5", "6", "9", "x"})
        s.Ask(a, QStringLiteral("检查数据库"), {{k库, h}, {QStringLiteral("功能码"), QString::fromLatin1(code)}});
    s.Ask(a, QStringLiteral("检查数据库"), {{k库, QStringLiteral("没有.rvl")}, {QStringLiteral("功能码"), QStringLiteral("0")}});

    s.Note(QStringLiteral("files"));
    // The length is given because the bytes include a zero: without it the constructor would stop
    // there and keep only the first ten bytes.
    const QByteArray file("line one\r\n\x00\xff\xd6\xd0 end", 17);
    // The requests below pick entries by position: 0 the name, 1 the content, 2 the length, 3 the
    // checksum. Each refusal swaps some of them, so the order here must stay, or they would send
    // the wrong fields.
    const Args upload = {{QStringLiteral("文件名"), QStringLiteral("文档\\a.txt")},
                         {QStringLiteral("文件内容"), HexOf(file)},
                         {QStringLiteral("文件长度"), QString::number(file.size())},
                         {QStringLiteral("文件校验和"), Sum(file)}};
    s.Ask(a, QStringLiteral("上传文件"), upload);
    s.Ask(a, QStringLiteral("上传文件"), {upload[0], upload[1], upload[2], {QStringLiteral("文件校验和"), QStringLiteral("1")}});
    s.Ask(a, QStringLiteral("上传文件"), {{QStringLiteral("文件名"), QStringLiteral("..\\a.txt")}, upload[1], upload[2], upload[3]});
    s.Ask(a, QStringLiteral("上传文件"), {upload[0], {QStringLiteral("文件内容"), QStringLiteral("ZZ")},
                                          {QStringLiteral("文件长度"), QStringLiteral("1")}, {QStringLiteral("文件校验和"), QStringLiteral("0")}});
    s.Ask(a, QStringLiteral("下载文件"), {{QStringLiteral("文件名"), QStringLiteral("文档\\A.TXT")}});
    s.Ask(a, QStringLiteral("下载文件"), {{QStringLiteral("文件名"), QStringLiteral("文档\\没有.txt")}});
    s.Ask(a, QStringLiteral("下载文件"), {{QStringLiteral("文件名"), QStringLiteral("TAVO.CFG")}});
    s.Ask(a, QStringLiteral("文件换名"), {{QStringLiteral("源文件名"), QStringLiteral("文档\\a.txt")}, {QStringLiteral("目标文件名"), QStringLiteral("文档\\b.txt")}});
    // Asks for the source that the rename before it has moved away. The copy after it uses the new
    // name b.txt, so these three lines depend on their order.
    s.Ask(a, QStringLiteral("文件换名"), {{QStringLiteral("源文件名"), QStringLiteral("文档\\a.txt")}, {QStringLiteral("目标文件名"), QStringLiteral("文档\\c.txt")}});
    s.Ask(a, QStringLiteral("文件复制"), {{QStringLiteral("源文件名"), QStringLiteral("文档\\b.txt")}, {QStringLiteral("目标文件名"), QStringLiteral("文档\\c.txt")}});
    s.Ask(a, QStringLiteral("文件复制"), {{QStringLiteral("源文件名"), QStringLiteral("文档\\没有.txt")}, {QStringLiteral("目标文件名"), QStringLiteral("文档\\d.txt")}});
    s.Ask(a, QStringLiteral("文件复制"), {{QStringLiteral("源文件名"), QStringLiteral("USER.RVL")}, {QStringLiteral("目标文件名"), QStringLiteral("文档\\u.rvl")}});

    s.Note(QStringLiteral("deleting items and databases"));
    s.Ask(a, QStringLiteral("删除项目"), {{k库, db}, {k项, QStringLiteral("维修")}});
    s.Ask(a, QStringLiteral("删除项目"), {{k库, db}, {k项, QStringLiteral("维修")}});
    s.Ask(a, QStringLiteral("删除项目"), {{k库, QStringLiteral("没有.rvl")}, {k项, QStringLiteral("维修")}});
    s.Ask(a, QStringLiteral("删除数据库"), {{k库, QStringLiteral("新库\\新.rvl")}});
    s.Ask(a, QStringLiteral("删除数据库"), {{k库, QStringLiteral("新库\\新.rvl")}});
    s.Ask(a, QStringLiteral("删除数据库"), {{k库, QStringLiteral("..\\x.rvl")}});
    s.Ask(a, QStringLiteral("删除数据库"), {{k库, users}});

    s.Note(QStringLiteral("the user database: an administrator"));
    const Args operators = {{k库, users}, {k项, QStringLiteral("操作员定义")}};
    s.Ask(a, QStringLiteral("读取记录"), operators + Args{{k记, QStringLiteral("ZHANG")}});
    s.Ask(a, QStringLiteral("记录清单"), operators);
    s.Ask(a, QStringLiteral("检查数据库"), {{k库, QStringLiteral("user.rvl")}, {QStringLiteral("功能码"), QStringLiteral("3")}});

    s.Note(QStringLiteral("the user database: an operator without rights"));
    // Connected while the administrator is still there, which gives this client channel 1.
    const int b = s.Connect();
    s.LogIn(b, QStringLiteral("ZHANG"), QStringLiteral("pw"));
    s.Ask(b, QStringLiteral("读取记录"), operators + Args{{k记, QStringLiteral("ZHANG")}});
    s.Ask(b, QStringLiteral("读取记录"), operators + Args{{k记, QStringLiteral("ADMIN")}});
    s.Ask(b, QStringLiteral("缓冲读取记录"), operators + Args{{k记, QStringLiteral("ZHANG")}});
    s.Ask(b, QStringLiteral("缓冲读取记录"), operators + Args{{k记, QStringLiteral("ADMIN")}});
    // The operator's own record with a new password and the same 岗位码; the next request differs
    // only in asking for 用户管理, so the two replies show what the changed field alone brings about.
    s.Ask(b, QStringLiteral("修改记录"), operators + Args{{k记, QStringLiteral("ZHANG")},
                                                          {k值, QStringLiteral("<姓名>张三</姓名>\r\n<密码>new</密码>\r\n<岗位码>密码设定\r\n</岗位码>")}});
    s.Ask(b, QStringLiteral("修改记录"), operators + Args{{k记, QStringLiteral("ZHANG")},
                                                          {k值, QStringLiteral("<姓名>张三</姓名>\r\n<密码>new</密码>\r\n<岗位码>用户管理</岗位码>")}});
    s.Ask(b, QStringLiteral("创建记录"), operators + Args{{k记, QStringLiteral("EVE")}, {k值, QStringLiteral("<密码>e</密码>")}});
    s.Ask(b, QStringLiteral("删除记录"), operators + Args{{k记, QStringLiteral("ADMIN")}});
    s.Ask(b, QStringLiteral("记录清单"), operators);
    s.Ask(b, QStringLiteral("项目清单"), {{k库, QStringLiteral("user.rvl")}});
    s.Ask(b, QStringLiteral("检查数据库"), {{k库, users}, {QStringLiteral("功能码"), QStringLiteral("0")}});
    // The text searched for is the administrator's password as written into USER.RVL, so a reply
    // that served the match would show in the transcript.
    s.Ask(b, QStringLiteral("查找记录"), operators + Args{{QStringLiteral("记录必选项"), QStringLiteral("root")}});
    s.Ask(b, QStringLiteral("字段查找"), operators);
    s.Ask(b, QStringLiteral("数据准备"), {{k库, users}});
    s.Ask(b, QStringLiteral("创建项目"), {{k库, users}, {k项, QStringLiteral("新")}});
    s.Ask(b, QStringLiteral("删除项目"), {{k库, users}, {k项, QStringLiteral("操作员定义")}});
    s.Ask(b, QStringLiteral("下载文件"), {{QStringLiteral("文件名"), QStringLiteral("user.rvl")}});
    s.Ask(b, QStringLiteral("上传文件"), {{QStringLiteral("文件名"), users}, upload[1], upload[2], upload[3]});
    s.Ask(b, QStringLiteral("文件换名"), {{QStringLiteral("源文件名"), users}, {QStringLiteral("目标文件名"), QStringLiteral("x.rvl")}});
    s.Ask(b, QStringLiteral("文件复制"), {{QStringLiteral("源文件名"), QStringLiteral("文档\\b.txt")}, {QStringLiteral("目标文件名"), QStringLiteral("TAVO.CFG")}});
    s.Ask(b, QStringLiteral("数据库清单"), {{QStringLiteral("库文件说明"), QStringLiteral("*")}, {QStringLiteral("路径名"), QStringLiteral("LOG.REC")}});
    s.Ask(b, QStringLiteral("创建数据库"), {{k库, QStringLiteral("USER.BAK")}});
    // Reads the operator's own record once more, after the attempts to change it, so its password
    // and 岗位码 show which of them took effect.
    s.Ask(b, QStringLiteral("读取记录"), operators + Args{{k记, QStringLiteral("ZHANG")}});

    s.Note(QStringLiteral("a value holding an opening tag of a later key"));
    const Args later = {{k库, h}, {k项, QStringLiteral("笔记")}};
    // K04 is written first and its value contains the text <K05>. A plain search for that tag
    // would find it inside this value before the real record, so both keys are read back
    // afterwards.
    s.Ask(a, QStringLiteral("修改记录"), later + Args{{k记, QStringLiteral("K04")}, {k值, QStringLiteral("note: <K05> see next")}});
    s.Ask(a, QStringLiteral("修改记录"), later + Args{{k记, QStringLiteral("K05")}, {k值, QStringLiteral("five")}});
    s.Ask(a, QStringLiteral("读取记录"), later + Args{{k记, QStringLiteral("K04")}});
    s.Ask(a, QStringLiteral("读取记录"), later + Args{{k记, QStringLiteral("K05")}});

    s.Note(QStringLiteral("logging off"));
    s.Ask(b, QStringLiteral("注销"));
    s.Ask(a, QStringLiteral("注销"));

    s.Note(QStringLiteral("the working folder"));
    s.Files();
    // Gives the process its normal clock back for tests that run later. No return stands between
    // this and the line that fixed the clock.
    SetTimeStampSource({});
    return s.transcript();
}

TEST(ProtocolTranscript, EveryCommandAnswersAsRecorded)
{
    // Each run has its own folder, server and port, so a random path or a real time that slips
    // into the transcript shows as a difference here. The check comes before the writing branch,
    // so a transcript that cannot be repeated never becomes the fixture.
    const QString first = RunSession();
    const QString second = RunSession();
    ASSERT_EQ(first, second) << "two runs of one build differ";

    // Only whether the variable is set counts, so even the value 0 writes the file. The skip then
    // leaves the test, and a run that compared nothing is not reported as passed.
    if (qEnvironmentVariableIsSet("TAVO_WRITE_TRANSCRIPT")) {
        QFile f(kFixture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(first.toUtf8());
        GTEST_SKIP() << "transcript written to " << kFixture.toStdString();
    }
    QFile f(kFixture);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << kFixture.toStdString();
    const QStringList expected = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    const QStringList actual = first.split(QLatin1Char('\n'));
    // Line by line, so a difference names its exchange.
    for (qsizetype i = 0; i < std::max(expected.size(), actual.size()); ++i) {
        const QString want = expected.value(i), got = actual.value(i);
        // Stops at the first difference, because one added request shifts the serials after it and
        // would report nearly everything below. The number counts from 1, as an editor does.
        ASSERT_EQ(got.toStdString(), want.toStdString()) << "line " << i + 1;
    }
}

}  // namespace
}  // namespace tavo
