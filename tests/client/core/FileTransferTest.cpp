// DownloadFile and UploadFile against the real server.
#include "tests/client/core/ClientTestSupport.h"
#include "tests/support/FileSizeLimit.h"

using namespace hostra;
using namespace hostra::test;

namespace {

// Each test gets its own temporary folder, server and logged-in client, so files and session state
// from one test cannot reach the next.
class FileTransfer : public ::testing::Test {
protected:
    // The order matters: the port is read from the running server, and the login needs the open
    // connection. A failed ASSERT here keeps the test body from running at all.
    void SetUp() override
    {
        ASSERT_TRUE(local.isValid());
        ASSERT_TRUE(server.start());
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
    }
    QString localPath(const QString& name) const { return QDir(local.path()).filePath(name); }
    // A failed ASSERT leaves only this helper; the calling test records the failure and goes on.
    // The file is closed when f goes out of scope, so the bytes are on disk before the caller's
    // next step.
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // The marker text keeps a file that cannot be opened apart from an empty one, which a plain
    // empty result would not.
    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Members are destroyed in reverse order: the client goes first, then the server, and the
    // folder last.
    QTemporaryDir local;
    TestServer server;
    TestClient client;
};

}  // namespace

TEST_F(FileTransfer, ALargeFileHoldingEveryByteValueTravelsBothWaysUnchanged)
{
    QByteArray bytes(1536 * 1024, Qt::Uninitialized);
    // Since 7 is odd, i * 7 runs through all 256 byte values in each block of 256. The term i /
    // 256 shifts every block by one, so neighbouring blocks differ: byte 0 is 0, byte 256 is (1792
    // + 1) & 0xFF = 1. A block lost or sent twice would therefore show.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7 + i / 256) & 0xFF);
    Write(localPath(QStringLiteral("photo.jpg")), bytes);

    ASSERT_EQ(client.api.UploadFile(localPath(QStringLiteral("photo.jpg")), QStringLiteral("photo\\2024\\x.jpg")), 0);
    EXPECT_EQ(Read(server.path(QStringLiteral("photo/2024/x.jpg"))), bytes);
    // The download goes to a new name, so the comparison below cannot be met by the file that was
    // uploaded.
    ASSERT_EQ(client.api.DownloadFile(QStringLiteral("photo\\2024\\x.jpg"), localPath(QStringLiteral("back.jpg"))), 0);
    EXPECT_EQ(Read(localPath(QStringLiteral("back.jpg"))), bytes);
}

TEST_F(FileTransfer, AnEmptyFileTravelsBothWays)
{
    Write(localPath(QStringLiteral("empty.txt")), {});
    ASSERT_EQ(client.api.UploadFile(localPath(QStringLiteral("empty.txt")), QStringLiteral("empty.txt")), 0);
    // QFileInfo::size() is 0 for a missing file too, so existence has to be checked separately.
    EXPECT_TRUE(QFileInfo(server.path(QStringLiteral("empty.txt"))).isFile());
    EXPECT_EQ(QFileInfo(server.path(QStringLiteral("empty.txt"))).size(), 0);
    // An existing longer local file is replaced by the empty one.
    Write(localPath(QStringLiteral("back.txt")), "old content");
    ASSERT_EQ(client.api.DownloadFile(QStringLiteral("empty.txt"), localPath(QStringLiteral("back.txt"))), 0);
    EXPECT_EQ(Read(localPath(QStringLiteral("back.txt"))), QByteArray());
}

TEST_F(FileTransfer, ARefusedDownloadLeavesTheLocalFileUnchanged)
{
    Write(localPath(QStringLiteral("keep.jpg")), "precious");
    EXPECT_EQ(client.api.DownloadFile(QStringLiteral("missing.jpg"), localPath(QStringLiteral("keep.jpg"))), -1);
    // This name points above the server's folder and is refused like the missing one. The local
    // file is read only after both attempts.
    EXPECT_EQ(client.api.DownloadFile(QStringLiteral("..\\x.jpg"), localPath(QStringLiteral("keep.jpg"))), -1);
    EXPECT_EQ(Read(localPath(QStringLiteral("keep.jpg"))), QByteArray("precious"));
    // Into a folder that does not exist.
    WriteGbkFile(server.path(QStringLiteral("a.txt")), QStringLiteral("abc"));
    // The server does hold a.txt, so the -1 comes from the local side.
    EXPECT_EQ(client.api.DownloadFile(QStringLiteral("a.txt"), localPath(QStringLiteral("no/such/dir/a.txt"))), -1);
}

TEST_F(FileTransfer, UploadsOfMissingFilesOrRefusedNames)
{
    // A missing local file gives 1, while a name that is refused gives -1; callers can tell the
    // two apart.
    EXPECT_EQ(client.api.UploadFile(localPath(QStringLiteral("nothing.jpg")), QStringLiteral("x.jpg")), 1);
    Write(localPath(QStringLiteral("a.jpg")), "abc");
    EXPECT_EQ(client.api.UploadFile(localPath(QStringLiteral("a.jpg")), QStringLiteral("x:y.jpg")), -1);
    EXPECT_FALSE(QFileInfo::exists(server.path(QStringLiteral("x:y.jpg"))));
}

TEST_F(FileTransfer, ADownloadThatCannotBeWrittenKeepsTheLocalFile)
{
    WriteGbkFile(server.path(QStringLiteral("a.txt")), QStringLiteral("新的内容"));
    Write(localPath(QStringLiteral("keep.txt")), "precious");
    // Declared outside the block so that the checks run after the limit object is gone. Both files
    // are written before it exists, because the limit is meant to hit the download alone.
    int result = 0;
    {
        const tavo::test::FileSizeLimit full(1);  // as a full disk
        ASSERT_TRUE(full.active());
        result = client.api.DownloadFile(QStringLiteral("a.txt"), localPath(QStringLiteral("keep.txt")));
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(Read(localPath(QStringLiteral("keep.txt"))), QByteArray("precious"));
    // Hidden files are listed as well, so a partial or temporary file left by the failed download
    // would be noticed.
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("keep.txt")}));
}

namespace {

// Answers every request with one reply.
class OneReply final : public CommandChannel {
public:
    explicit OneReply(QString reply) : m_reply(std::move(reply)) {}
    QString SendCommand(const QString&) override { return m_reply; }

private:
    QString m_reply;
};

}  // namespace

// An upload is judged by the verdict block ending its reply, never by a
// success mark found somewhere inside it.
TEST_F(FileTransfer, AnUploadIsJudgedByTheVerdictEndingItsReply)
{
    // The file has to exist, or UploadFile would return 1 for a missing file and never get to
    // judge the reply.
    Write(localPath(QStringLiteral("a.jpg")), "abc");
    // The second reply opens with a success block but ends with an error, and the third has the
    // success mark nested inside its error block. A plain search for the mark would give 0 for
    // both, where -1 is expected.
    const struct {
        const char* reply;
        int result;
    } cases[] = {{"<SUCCESS>上传成功</SUCCESS>\r\n", 0},
                 {"<SUCCESS>上传成功</SUCCESS>\r\n<ERROR>访问错误</ERROR>\r\n", -1},
                 {"<ERROR>文件<SUCCESS>名</SUCCESS>错误</ERROR>", -1},
                 {"<ERROR>命令响应超时</ERROR>", -1}};
    for (const auto& c : cases) {
        OneReply channel{QString::fromUtf8(c.reply)};
        ServApi api(channel, FastTiming());
        EXPECT_EQ(api.UploadFile(localPath(QStringLiteral("a.jpg")), QStringLiteral("x.jpg")), c.result) << c.reply;
    }
}
