// The database, item, record and file commands over real loopback sockets,
// against the runtime started on port 0 in a temporary working folder.
#include "server/net/ServerRuntime.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TimeStamp.h"
#include "shared/text/WireCodec.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <utility>
#include "tests/server/net/FrameMarkRequests.h"
#include "tests/support/TestWait.h"

namespace tavo {
namespace {

using Args = QList<std::pair<QString, QString>>;


// The expected reply body of a command that worked. Ask removes only the CmdID wrappers, so the
// line breaks here, including the last one, are part of the comparison.
QString Success(const QString& message)
{
    return QStringLiteral("<SUCCESS>\r\n") + message + QStringLiteral("\r\n</SUCCESS>\r\n");
}

// The same layout for a refusal; the tests compare the whole text, so a changed message or line
// break fails them.
QString Error(const QString& message)
{
    return QStringLiteral("<ERROR>\r\n") + message + QStringLiteral("\r\n</ERROR>\r\n");
}

// Runs one server runtime and one client socket in the same thread, in a fresh folder and with a
// fixed clock. Ask carries a request and its reply; Path, Bytes and Write go to the disk directly,
// so a test can compare what a command answers with what it really stored.
class SocketCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Fixed before the runtime starts, so stored dates are predictable: this moment appears in
        // a new database as 03-05-2024 and 09:05:03.
        SetTimeStampSource([] { return QDateTime(QDate(2024, 3, 5), QTime(9, 5, 3)); });
        QFile cfg(Path(QStringLiteral("TAVO.CFG")));
        ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
        cfg.write(EncodeWireText(u"<端口>0</端口>\r\n"));
        // Closed before the runtime is built, so that the port setting is on disk when the
        // configuration is read.
        cfg.close();
        runtime = std::make_unique<ServerRuntime>(dir.path());
        runtime->start();
        ASSERT_TRUE(runtime->startListening()) << runtime->errorString().toStdString();
        QObject::connect(&socket, &QIODevice::readyRead, [this] { received += socket.readAll(); });
        socket.connectToHost(QStringLiteral("127.0.0.1"), runtime->serverPort());
        // The client may count as connected before the server has accepted it. Waiting for channel
        // 0 itself makes the next line act on a channel in use.
        ASSERT_TRUE(WaitFor([&] { return runtime->core().channel(0).isConnected(); }, 5000));
        runtime->core().channel(0).userName = QStringLiteral("USER");  // logged in
    }
    // The time source outlives the fixture, so it is cleared here to keep the fixed clock out of
    // later tests.
    void TearDown() override { SetTimeStampSource({}); }

    // Sends one request and returns the reply between its wrappers.
    QString Ask(const QString& word, const Args& args = {})
    {
        // Counts up before use and wraps at 256: the first request is CmdID:001, the 255th
        // CmdID:255, the 256th CmdID:000. Neighbouring requests therefore differ, and a late reply
        // does not pass for the current one.
        const QString serial = QStringLiteral("CmdID:%1").arg(++serialNumber % 256, 3, 10, QLatin1Char('0'));
        QString request = QStringLiteral("<命令>") + word + QStringLiteral("</命令>\r\n");
        // Tags are written in list order and nothing is escaped, so a value with tags or frame
        // marks in it reaches the server as it stands.
        for (const auto& [tag, value] : args)
            request += OpenTag(tag) + value + CloseTag(tag) + QStringLiteral("\r\n");
        request += QStringLiteral("<命令流水号>") + serial + QStringLiteral("</命令流水号>\r\n");
        // Emptied before the write, so that the reply is matched from its first byte.
        received.clear();
        socket.write(EncodeWireText(request));
        const QByteArray open = '<' + serial.toLatin1() + '>';
        const QByteArray close = "</" + serial.toLatin1() + '>';
        // A reply may arrive in several pieces, so the end mark is looked for after each. The long
        // limit leaves room for the 2 MB files, which travel as twice as many hex digits.
        if (!WaitFor([&] { return received.endsWith(close); }, 60000)) {
            ADD_FAILURE() << "no reply to " << word.toStdString();
            return {};
        }
        EXPECT_TRUE(received.startsWith(open));
        // The wrappers are cut off by byte length before decoding, because lengths in GBK bytes
        // and in characters differ.
        return DecodeGbk(received.mid(open.size(), received.size() - open.size() - close.size()));
    }

    // Builds the upload request with its length and checksum. A negative declaredLength means the
    // true size; another value lets a test send a length that does not fit the bytes.
    QString Upload(const QString& name, const QByteArray& bytes, qint64 declaredLength = -1)
    {
        qint64 sum = 0;
        // The cast to uchar matters where char is signed: FF must add 255, not -1. The bytes 00 0A
        // FF give 0 + 10 + 255 = 265, sent as hex 109.
        for (const char b : bytes)
            sum += uchar(b);
        return Ask(QStringLiteral("上传文件"),
                   {{QStringLiteral("文件名"), name},
                    {QStringLiteral("文件内容"), QString::fromLatin1(bytes.toHex().toUpper())},
                    {QStringLiteral("文件长度"), QString::number(declaredLength < 0 ? bytes.size() : declaredLength)},
                    {QStringLiteral("文件校验和"), QString::number(sum, 16).toUpper()}});
    }
    // The downloaded bytes, after checking the reply's length and checksum.
    QByteArray Download(const QString& name)
    {
        const QString reply = Ask(QStringLiteral("下载文件"), {{QStringLiteral("文件名"), name}});
        // The length and checksum are worked out again from the decoded bytes, so a reply that was
        // cut or altered shows up even when the caller does not know the content.
        const QByteArray bytes = QByteArray::fromHex(GetTagValueUnlimited(reply, QStringLiteral("文件内容")).toLatin1());
        qint64 sum = 0;
        for (const char b : bytes)
            sum += uchar(b);
        EXPECT_EQ(GetTagValueUnlimited(reply, QStringLiteral("文件长度")), QString::number(bytes.size()));
        EXPECT_EQ(GetTagValueUnlimited(reply, QStringLiteral("文件校验和")), QString::number(sum, 16).toUpper());
        EXPECT_FALSE(reply.contains(QStringLiteral("<ERROR>"))) << reply.left(200).toStdString();
        return bytes;
    }

    // Takes names with forward slashes for the disk, while the requests in these tests use
    // backslashes for the same files.
    QString Path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    // A missing file gives the text <missing>, so that it can be told from an empty one.
    QByteArray Bytes(const QString& name) const
    {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Places a file without going through any command, and so without the checks the commands
    // make.
    void Write(const QString& name, const QByteArray& bytes) const
    {
        ASSERT_TRUE(QDir(dir.path()).mkpath(QFileInfo(Path(name)).path()));
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Declared before the runtime and so destroyed after it: the folder is removed only when the
    // runtime is gone.
    QTemporaryDir dir;
    std::unique_ptr<ServerRuntime> runtime;
    QTcpSocket socket;
    QByteArray received;
    // Kept across calls, so that each Ask of a test takes the next serial number.
    int serialNumber = 0;
};

TEST_F(SocketCommands, DatabaseAndItemCommands)
{
    const QString db = QStringLiteral("Jhrw\\Jhrw.rvl");
    // What a new database holds with an empty initial value: the creator is the channel's
    // userName, the date and time come from the fixed clock.
    const QString description = QStringLiteral("<库说明>\r\n    <创建人>USER</创建人>\r\n    <创建日期>03-05-2024</创建日期>\r\n"
                                               "    <创建时间>09:05:03</创建时间>\r\n\r\n</库说明>\r\n");
    const QString dbTag = QStringLiteral("库文件名");
    EXPECT_EQ(Ask(QStringLiteral("创建数据库"), {{dbTag, db}, {QStringLiteral("初始值"), QString()}}),
              Success(QStringLiteral("成功创建数据库！")));
    EXPECT_EQ(Bytes(QStringLiteral("Jhrw/Jhrw.rvl")), EncodeWireText(description));
    // The same request again is refused; creation does not replace a database that exists.
    EXPECT_EQ(Ask(QStringLiteral("创建数据库"), {{dbTag, db}, {QStringLiteral("初始值"), QString()}}),
              Error(QStringLiteral("数据库已经存在！")));
    EXPECT_EQ(Ask(QStringLiteral("项目清单"), {{dbTag, db}}), QStringLiteral("<项目清单>\r\n库说明\r\n</项目清单>\r\n"));

    const Args item = {{dbTag, db}, {QStringLiteral("项目名"), QStringLiteral("客房")}};
    EXPECT_EQ(Ask(QStringLiteral("创建项目"), item + Args{{QStringLiteral("初始值"), QString()}}),
              Success(QStringLiteral("项目创建成功")));
    EXPECT_EQ(Ask(QStringLiteral("项目清单"), {{dbTag, db}}),
              QStringLiteral("<项目清单>\r\n库说明\r\n客房\r\n</项目清单>\r\n"));
    EXPECT_EQ(Ask(QStringLiteral("删除项目"), item), Success(QStringLiteral("项目删除成功")));
    // Creating and deleting an item does not restore the exact bytes: one CR LF stays behind after
    // the description.
    EXPECT_EQ(Bytes(QStringLiteral("Jhrw/Jhrw.rvl")), EncodeWireText(description + QStringLiteral("\r\n")));

    // 删除数据库 with and without 生成BAK.
    Write(QStringLiteral("a/b.rvl"), "first");
    // Changed on the running server, so the command has to look at the setting when it runs.
    runtime->config().MakeBAK = true;
    EXPECT_EQ(Ask(QStringLiteral("删除数据库"), {{dbTag, QStringLiteral("a\\b.rvl")}}),
              Success(QStringLiteral("成功删除数据库！")));
    // The backup's ending replaces the old one: b.rvl becomes b.BAK, not b.rvl.BAK.
    EXPECT_EQ(Bytes(QStringLiteral("a/b.BAK")), QByteArray("first"));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("a/b.rvl"))));
    runtime->config().MakeBAK = false;
    // Other content than before, so that the last check can tell an untouched backup from one
    // written again.
    Write(QStringLiteral("a/b.rvl"), "second");
    EXPECT_EQ(Ask(QStringLiteral("删除数据库"), {{dbTag, QStringLiteral("a\\b.rvl")}}),
              Success(QStringLiteral("成功删除数据库！")));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("a/b.rvl"))));
    EXPECT_EQ(Bytes(QStringLiteral("a/b.BAK")), QByteArray("first"));
}

TEST_F(SocketCommands, DatabaseListMatchesAnyLetterCaseAndStaysInside)
{
    for (const QString& name : {QStringLiteral("Log/24/240101.RVL"), QStringLiteral("Log/24/240102.rvl"),
                                QStringLiteral("Log/24/230101.rvl")})
        Write(name, "x");
    const auto list = [&](const QString& folder, const QString& pattern) {
        return Ask(QStringLiteral("数据库清单"), {{QStringLiteral("库文件说明"), pattern}, {QStringLiteral("路径名"), folder}});
    };
    // The folder is asked for as log and stands on disk as Log; the names come back in their own
    // letter case, sorted, and 230101.rvl does not match 24*.
    EXPECT_EQ(list(QStringLiteral("log\\24"), QStringLiteral("24*")),
              QStringLiteral("<文件清单>\r\n240101.RVL\r\n240102.rvl\r\n</文件清单>\r\n"));
    // Three ways out of the working folder: straight up, by a drive letter, and by going down one
    // level and up two.
    for (const QString& folder : {QStringLiteral("..\\x"), QStringLiteral("c:\\x"), QStringLiteral("a\\..\\..")})
        EXPECT_EQ(list(folder, QStringLiteral("*")), Error(QStringLiteral("操作错误"))) << folder.toStdString();
}

TEST_F(SocketCommands, FilesRoundTripFromEmptyToTwoMegabytes)
{
    // The length is given because the first byte is zero and would end a plain C string. The line
    // feed and FF show that the content is treated as bytes, not as text.
    const QByteArray three("\x00\x0a\xff", 3);
    EXPECT_EQ(Upload(QStringLiteral("photo\\x.jpg"), three), Success(QStringLiteral("上传成功")));
    EXPECT_EQ(Ask(QStringLiteral("下载文件"), {{QStringLiteral("文件名"), QStringLiteral("photo\\x.jpg")}}),
              QStringLiteral("<文件内容>000AFF</文件内容>\r\n<文件长度>3</文件长度>\r\n<文件校验和>109</文件校验和>\r\n"));
    // Asked for in capitals, the file stored as photo\x.jpg is still found.
    EXPECT_EQ(Download(QStringLiteral("PHOTO\\X.JPG")), three);

    // Three bytes declared as four: the upload is refused and leaves no file behind.
    EXPECT_EQ(Upload(QStringLiteral("wrong.jpg"), three, 4), Error(QStringLiteral("上传错误")));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("wrong.jpg"))));

    EXPECT_EQ(Upload(QStringLiteral("empty.bin"), {}), Success(QStringLiteral("上传成功")));
    // An equal result also proves that the file exists, since Bytes would give <missing>
    // otherwise.
    EXPECT_EQ(Bytes(QStringLiteral("empty.bin")), QByteArray());
    EXPECT_EQ(Download(QStringLiteral("empty.bin")), QByteArray());

    QByteArray big(2097152, Qt::Uninitialized);
    // A fixed seed gives the same bytes in each run. The fill covers the whole uninitialised
    // array: 2097152 / 4 = 524288 words.
    QRandomGenerator random(6);
    random.fillRange(reinterpret_cast<quint32*>(big.data()), big.size() / 4);
    EXPECT_EQ(Upload(QStringLiteral("big\\2mb.bin"), big), Success(QStringLiteral("上传成功")));
    // Compared inside EXPECT_TRUE so that a failure does not print two megabytes.
    EXPECT_TRUE(Bytes(QStringLiteral("big/2mb.bin")) == big);
    EXPECT_TRUE(Download(QStringLiteral("big\\2mb.bin")) == big);
}

TEST_F(SocketCommands, RenameKeepsAnExistingTargetAndCopyReplacesIt)
{
    // Different contents show afterwards which file ended up under which name.
    Write(QStringLiteral("a.jpg"), "a");
    Write(QStringLiteral("b.jpg"), "b");
    const auto ask = [&](const QString& word, const QString& source, const QString& target) {
        return Ask(word, {{QStringLiteral("源文件名"), source}, {QStringLiteral("目标文件名"), target}});
    };
    EXPECT_EQ(ask(QStringLiteral("文件换名"), QStringLiteral("a.jpg"), QStringLiteral("b.jpg")),
              Error(QStringLiteral("换名失败！")));
    EXPECT_EQ(Bytes(QStringLiteral("a.jpg")), QByteArray("a"));
    EXPECT_EQ(Bytes(QStringLiteral("b.jpg")), QByteArray("b"));
    // The same pair of names that the rename refused: a copy may replace its target.
    EXPECT_EQ(ask(QStringLiteral("文件复制"), QStringLiteral("a.jpg"), QStringLiteral("b.jpg")),
              Success(QStringLiteral("复制成功")));
    EXPECT_EQ(Bytes(QStringLiteral("b.jpg")), QByteArray("a"));

    QTemporaryFile outside(QDir::tempPath() + QStringLiteral("/outside-XXXXXX.jpg"));
    ASSERT_TRUE(outside.open());
    outside.write("secret");
    // Puts the bytes on disk now, since the file is read back below through a second handle.
    outside.flush();
    const QString up = QStringLiteral("..\\") + QFileInfo(outside.fileName()).fileName();
    for (const QString& word : {QStringLiteral("文件换名"), QStringLiteral("文件复制")}) {
        // The outside file is tried both as target and as source. Only the presence of an error is
        // checked here, not its wording.
        EXPECT_TRUE(ask(word, QStringLiteral("a.jpg"), up).contains(QStringLiteral("<ERROR>")));
        EXPECT_TRUE(ask(word, up, QStringLiteral("c.jpg")).contains(QStringLiteral("<ERROR>")));
    }
    QFile check(outside.fileName());
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("secret"));
    // This file would exist if a rename or copy had read from outside.
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("c.jpg"))));
    EXPECT_EQ(Bytes(QStringLiteral("a.jpg")), QByteArray("a"));
}

// Every file under the working folder with its bytes.
using marks::FolderFiles;

// A reply is framed "<CmdID:nnn>" ... "</CmdID:nnn>", and the client cuts
// received text at those marks: no request may store them in a value, a key
// or an item (as its tags would hold them), nor make a compare-and-set depend
// on them. Each is refused with its command's own save error and no file
// changes; names with ":" that form no mark are written.
TEST_F(SocketCommands, NoRequestStoresAReplysFrameMark)
{
    const QString db = QStringLiteral("kzxx\\JzhZy.Rvl");
    const QString item = QStringLiteral("结账号占用");
    // The value that record F1 holds at the start; the compare-and-set cases need it to name what
    // stands there.
    const QString claim = QStringLiteral("<序号>A</序号>");
    Write(QStringLiteral("kzxx/JzhZy.Rvl"),
          EncodeWireText(QStringLiteral("<库说明>\r\n</库说明>\r\n<结账号占用>\r\n<F1>\r\n") + claim +
                         QStringLiteral("\r\n</F1>\r\n</结账号占用>\r\n")));
    // Taken once after the set-up. All refused requests are compared with this one state, so a
    // change by one would also show in those after it.
    const QMap<QString, QByteArray> before = FolderFiles(dir.path());

    // An ordinary tag pair comes first, so that a check of the beginning of the value alone would
    // miss the mark.
    const QString marks = QStringLiteral("<x>1</x><CmdID:000>y</CmdID:000>");
    const QString dbTag = QStringLiteral("库文件名"), itemTag = QStringLiteral("项目名"), keyTag = QStringLiteral("记录"),
                  valueTag = QStringLiteral("记录值"), expectedTag = QStringLiteral("原记录值"),
                  initialTag = QStringLiteral("初始值");
    const QString write = QStringLiteral("修改记录"), replace = QStringLiteral("替换记录"),
                  create = QStringLiteral("创建记录");
    const QString saveFailed = QStringLiteral("记录保存错误！"), createFailed = QStringLiteral("记录增加错误！");
    // An empty itemName means the usual item, so this helper cannot send a request with an empty
    // item.
    const auto record = [&](const QString& key, const QString& value, const QString& itemName = {}) {
        return Args{{dbTag, db}, {itemTag, itemName.isEmpty() ? item : itemName}, {keyTag, key}, {valueTag, value}};
    };
    // Adds the value the record is expected to hold; in the cases below an empty one goes with a
    // record that is absent.
    const auto compared = [&](const QString& key, const QString& value, const QString& expected) {
        return record(key, value) + Args{{expectedTag, expected}};
    };
    struct Case {
        const char* what;
        QString word;
        Args args;
        QString answer;
    };
    // Keys and items are stored as tags, so a name can form a mark without any angle brackets of
    // its own: the key CmdID:005 would be stored as <CmdID:005>, and /CmdID:005 would open as
    // </CmdID:005>. The answers differ by command, which is why each case carries its own.
    const QList<Case> cases = {
        {"a value written", write, record(QStringLiteral("F1"), marks), saveFailed},
        {"an opening mark alone", write, record(QStringLiteral("F2"), QStringLiteral("<CmdID:007>")), saveFailed},
        {"a closing mark alone", write, record(QStringLiteral("F2"), QStringLiteral("a</CmdID:007>")), saveFailed},
        {"a value replaced", replace, record(QStringLiteral("F1"), marks), saveFailed},
        {"a value set over the value that stands", replace, compared(QStringLiteral("F1"), marks, claim), saveFailed},
        {"a value set over an absent record", replace, compared(QStringLiteral("F2"), marks, QString()), saveFailed},
        {"the value compared", replace, compared(QStringLiteral("F1"), QStringLiteral("<序号>B</序号>"), marks),
         saveFailed},
        {"a key written", write, record(QStringLiteral("CmdID:005"), claim), saveFailed},
        {"a key closing the frame", replace, compared(QStringLiteral("/CmdID:005"), claim, QString()), saveFailed},
        {"an item written", write, record(QStringLiteral("F2"), claim, QStringLiteral("CmdID:005")), saveFailed},
        {"an item replaced", replace, record(QStringLiteral("F2"), claim, QStringLiteral("/CmdID:005")), saveFailed},
        {"a key created", create, record(QStringLiteral("CmdID:005"), claim), createFailed},
        {"a value created", create, record(QStringLiteral("F2"), marks), createFailed},
        {"a bare value created", create, record(QString(), marks), createFailed},
        {"a record created into a new database", create,
         Args{{dbTag, QStringLiteral("new\\a.rvl")}, {itemTag, item}, {keyTag, QStringLiteral("F1")}, {valueTag, marks}},
         createFailed},
        {"a key deleted", QStringLiteral("删除记录"), Args{{dbTag, db}, {itemTag, item}, {keyTag, QStringLiteral("CmdID:005")}},
         QStringLiteral("记录设定错误！")},
        {"an item created", QStringLiteral("创建项目"),
         Args{{dbTag, db}, {itemTag, QStringLiteral("CmdID:005")}, {initialTag, QString()}},
         QStringLiteral("数据库写入错误！")},
        {"an item's initial value", QStringLiteral("创建项目"),
         Args{{dbTag, db}, {itemTag, QStringLiteral("新项目")}, {initialTag, marks}}, QStringLiteral("数据库写入错误！")},
        {"a database's initial value", QStringLiteral("创建数据库"),
         Args{{dbTag, QStringLiteral("new\\b.rvl")}, {initialTag, marks}}, QStringLiteral("数据库文件名非法！")},
    };
    for (const Case& c : cases) {
        // The label is printed on failure, as many cases share the same command and answer.
        EXPECT_EQ(Ask(c.word, c.args), Error(c.answer)) << c.what;
        EXPECT_EQ(FolderFiles(dir.path()), before) << c.what;
    }

    // ":" alone forms no mark, in a name or a value.
    EXPECT_EQ(Ask(write, record(QStringLiteral("F:2"), QStringLiteral("<x>CmdID:000</x>"), QStringLiteral("占用:2"))),
              Success(QStringLiteral("项目记录创建")));
    // The item was missing and was created along with the record; the two spaces before the
    // closing tag belong to that layout.
    EXPECT_EQ(Ask(QStringLiteral("读取记录"), {{dbTag, db}, {itemTag, QStringLiteral("占用:2")}, {keyTag, QStringLiteral("F:2")}}),
              QStringLiteral("<F:2>\r\n<x>CmdID:000</x>\r\n  </F:2>\r\n"));
}

// The requests of a desk that stores a value with no mark in it, yet with
// the pieces of one around records of its own, then deletes those records:
// the store finds them first (inside the value) and the deletion would join
// the pieces into a frame mark in the file. Every such request is refused
// with its command's own error and changes no file; the record's later
// replies keep their frames.
TEST_F(SocketCommands, NoDeletionJoinsAReplysFrameMarkIntoAFile)
{
    const QString db = QStringLiteral("kzxx\\Jzh.Rvl");
    const QString item = QStringLiteral("结账号信息");
    // The item starts out empty, so that K1 and K2 exist only inside the value stored next.
    Write(QStringLiteral("kzxx/Jzh.Rvl"),
          EncodeWireText(QStringLiteral("<库说明>\r\n</库说明>\r\n<结账号信息>\r\n</结账号信息>\r\n")));
    const QString dbTag = QStringLiteral("库文件名"), itemTag = QStringLiteral("项目名"), keyTag = QStringLiteral("记录"),
                  valueTag = QStringLiteral("记录值"), expectedTag = QStringLiteral("原记录值");
    // Taking out <K1>z</K1> turns x<<K1>z</K1>CmdID:001> into x<CmdID:001>, an opening mark;
    // taking out <K2>z</K2> turns <<K2>z</K2>/CmdID:001> into </CmdID:001>, a closing one. As it
    // stands, the value holds neither.
    const QString pieces = QStringLiteral(
        "x<<K1>z</K1>CmdID:001><SUCCESS>\r\n记录比较替换成功\r\n</SUCCESS><<K2>z</K2>/CmdID:001>");
    // Must succeed, because the cases below need this value in the file; it is accepted since it
    // holds no complete mark.
    ASSERT_EQ(Ask(QStringLiteral("修改记录"),
                  {{dbTag, db}, {itemTag, item}, {keyTag, QStringLiteral("240305091503")}, {valueTag, pieces}}),
              Success(QStringLiteral("记录创建成功")));
    // Taken after the value is stored, so that the refused deletions are compared with a file that
    // holds the pieces.
    const QMap<QString, QByteArray> before = FolderFiles(dir.path());

    struct Case {
        const char* what;
        QString word;
        Args args;
        QString answer;
    };
    // Deletion has several ways in: the two delete commands, and a write, replace or create with
    // an empty value. The compare case expects z, which is what K2 holds, so its refusal does not
    // come from a value that differs.
    const QList<Case> cases = {
        {"删除记录 of K1", QStringLiteral("删除记录"), {{dbTag, db}, {itemTag, item}, {keyTag, QStringLiteral("K1")}},
         QStringLiteral("记录设定错误！")},
        {"删除记录 of K2", QStringLiteral("删除记录"), {{dbTag, db}, {itemTag, item}, {keyTag, QStringLiteral("K2")}},
         QStringLiteral("记录设定错误！")},
        {"删除项目 K1", QStringLiteral("删除项目"), {{dbTag, db}, {itemTag, QStringLiteral("K1")}},
         QStringLiteral("数据库读入错误！")},
        {"修改记录 with an empty item and value", QStringLiteral("修改记录"),
         {{dbTag, db}, {itemTag, QString()}, {keyTag, QStringLiteral("K1")}, {valueTag, QString()}},
         QStringLiteral("记录保存错误！")},
        {"替换记录 deleting K2 by compare", QStringLiteral("替换记录"),
         {{dbTag, db}, {itemTag, item}, {keyTag, QStringLiteral("K2")}, {valueTag, QString()}, {expectedTag, QStringLiteral("z")}},
         QStringLiteral("记录保存错误！")},
        {"创建记录 with an empty value", QStringLiteral("创建记录"),
         {{dbTag, db}, {itemTag, item}, {keyTag, QStringLiteral("K2")}, {valueTag, QString()}},
         QStringLiteral("记录增加错误！")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Ask(c.word, c.args), Error(c.answer)) << c.what;
        EXPECT_EQ(FolderFiles(dir.path()), before) << c.what;
    }

    // A refused compare-and-set on the record is told as refused, in its frame.
    EXPECT_EQ(Ask(QStringLiteral("替换记录"), {{dbTag, db},
                                              {itemTag, item},
                                              {keyTag, QStringLiteral("240305091503")},
                                              {valueTag, QStringLiteral("<结账>已结</结账>")},
                                              {expectedTag, QStringLiteral("<结账>未结</结账>")}}),
              QStringLiteral("<240305091503>\r\n") + pieces + QStringLiteral("\r\n</240305091503>") +
                  Error(QStringLiteral("原记录值不符")));
    const QByteArray file = Bytes(QStringLiteral("kzxx/Jzh.Rvl"));
    // Looks at the raw bytes on disk; the marks are plain ASCII and read the same in GBK.
    EXPECT_FALSE(file.contains("<CmdID:") || file.contains("</CmdID:"));
    EXPECT_EQ(FolderFiles(dir.path()), before);
}

// Whole-file writes whose text holds a reply's frame mark, to a database
// name in either letter case and to a plain name, are refused with each
// command's error and store nothing; a file placed by other means is never
// served with its marks, and a compare-and-set against it is no longer read
// back as written. The same writes without a mark are stored, and 修改记录
// mends the forged record.
TEST_F(SocketCommands, NoWholeFileWriteOrReadServesAReplysFrameMark)
{
    // Both files are placed directly on disk, since the commands would refuse to store their
    // marks.
    Write(marks::kPlaced, marks::PlacedFile());
    Write(marks::kMonth, marks::MonthFile());
    const QMap<QString, QByteArray> before = FolderFiles(dir.path());
    for (const marks::Request& r : marks::Requests()) {
        // The reply is compared as a whole and not wrapped in Error, as the requests bring their
        // complete expected text with them.
        EXPECT_EQ(Ask(r.word, r.args), r.reply) << r.what;
        EXPECT_EQ(FolderFiles(dir.path()), before) << r.what;
    }

    // Holds the words of a mark after a line break and not after an opening bracket, so it is no
    // mark and has to be stored.
    const QByteArray clean = EncodeWireText(QStringLiteral("<结账>\r\n<F3>\r\nCmdID:077 记录\r\n</F3>\r\n</结账>\r\n"));
    EXPECT_EQ(Ask(QStringLiteral("上传文件"), marks::UploadArgs(QStringLiteral("plain.txt"), clean)),
              Success(QStringLiteral("上传成功")));
    EXPECT_EQ(Bytes(QStringLiteral("plain.txt")), clean);
    const auto files = [](const QString& source, const QString& target) {
        return Args{{QStringLiteral("源文件名"), source}, {QStringLiteral("目标文件名"), target}};
    };
    // The copy finds plain.txt under its name in capitals and gives it a database ending; the
    // rename then moves that copy. The content passes through upload, copy and rename, and must
    // come out unchanged at the end.
    EXPECT_EQ(Ask(QStringLiteral("文件复制"), files(QStringLiteral("PLAIN.TXT"), QStringLiteral("copy.rvl"))),
              Success(QStringLiteral("复制成功")));
    EXPECT_EQ(Ask(QStringLiteral("文件换名"), files(QStringLiteral("copy.rvl"), QStringLiteral("MOVED.RVL"))),
              Success(QStringLiteral("换名成功")));
    EXPECT_EQ(Bytes(QStringLiteral("MOVED.RVL")), clean);

    // Names the record without a value, so that the same arguments serve the write, with a value
    // added, and the read after it.
    const Args forged = {{QStringLiteral("库文件名"), marks::kPlaced},
                         {QStringLiteral("项目名"), QStringLiteral("结账")},
                         {QStringLiteral("记录"), QStringLiteral("F1")}};
    EXPECT_EQ(Ask(QStringLiteral("修改记录"), forged + Args{{QStringLiteral("记录值"), QStringLiteral("<状态>空</状态>")}}),
              Success(QStringLiteral("记录设定成功")));
    // Once the record is overwritten it can be read normally again, in its own frame and with the
    // new value only.
    EXPECT_EQ(Ask(QStringLiteral("读取记录"), forged), QStringLiteral("<F1>\r\n<状态>空</状态>\r\n</F1>\r\n"));
}

}  // namespace
}  // namespace tavo
