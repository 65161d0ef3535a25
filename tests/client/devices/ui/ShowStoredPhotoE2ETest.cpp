// Photos kept in the server's file store, shown through the real client
// procedures against the in-process server.
#include "tests/client/core/ClientTestSupport.h"

#include "client/core/AppPaths.h"
#include "client/devices/ui/ShowStoredPhoto.h"
#include "shared/protocol/ProtocolWords.h"

#include <QDirIterator>
#include <QImage>
#include <QLabel>
#include <QWidget>

using namespace hostra;
using namespace hostra::test;

namespace {

// Fixture with a logged-in client on an in-process server and the client's folders moved below a
// temporary directory. Tests put pictures on the server with store(), call ShowStoredPhoto on a
// label in a shown form, and compare filesBelow() from before and after, so a file the call leaves
// behind or removes shows up as a changed list.
class ShowStoredPhotoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the framework skip the test body, so the tests can rely
        // on a connected, logged-in client.
        ASSERT_TRUE(root.isValid());
        AppPaths::setRootForTests(QDir(root.path()).filePath(QStringLiteral("client")));
        ASSERT_TRUE(server.start());
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
        form.resize(600, 400);
        image = new QLabel(&form);
        // Qt reports a child as visible only while its window is shown, so the isVisible() check
        // depends on this.
        form.show();
    }
    // The root is set by a static call and would otherwise still point at the deleted temporary
    // directory in the next test.
    void TearDown() override { AppPaths::setRootForTests(QString()); }

    // Uploads a picture of that size into the server folder under the name.
    void store(const QString& serverName, QSize size)
    {
        const QString local = QDir(root.path()).filePath(QStringLiteral("upload.jpg"));
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // A failed assertion here returns from store() only; the calling test runs on and fails at
        // its own checks.
        ASSERT_TRUE(picture.save(local, "JPG"));
        ASSERT_EQ(client.api.UploadFile(local, serverName), 0);
        // Removed so that no upload.jpg stands in the folder when a test takes its listing.
        QFile::remove(local);
    }
    // Every file below the folder, as relative paths.
    static QStringList filesBelow(const QString& folder)
    {
        QStringList files;
        // Hidden files are included, so a leftover with a dot name is noticed too.
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(folder).relativeFilePath(it.next()));
        // QDirIterator promises no order, and the lists are compared element by element.
        files.sort();
        return files;
    }

    QTemporaryDir root;
    TestServer server;
    TestClient client;
    QWidget form;
    QLabel* image = nullptr;
    const TwipsBox box{0, 0, 3000, 3000};
};

}  // namespace

TEST_F(ShowStoredPhotoTest, AStoredPhotoIsShownAndNoLocalCopyRemains)
{
    store(QStringLiteral("kfzp\\101.jpg"), QSize(200, 100));
    const QStringList before = filesBelow(root.path());
    EXPECT_EQ(ShowStoredPhoto(client.api, image, QStringLiteral("kfzp\\"), QStringLiteral("101.jpg"), box),
              StoredPhoto::Shown);
    // The 200 by 100 picture is shown at its own size in this box.
    EXPECT_EQ(image->pixmap().size(), QSize(200, 100));
    EXPECT_TRUE(image->isVisible());
    EXPECT_EQ(server.finished(tavo::protocol::cmd::kDownload), 1);
    EXPECT_EQ(filesBelow(root.path()), before);
}

TEST_F(ShowStoredPhotoTest, ANameThatIsNotBareIsNotFetched)
{
    // A file the server would hand out one folder up.
    store(QStringLiteral("x.jpg"), QSize(10, 10));
    // Both files exist on the server, so a refusal below cannot be explained by a missing file.
    store(QStringLiteral("kfzp\\sub\\y.jpg"), QSize(10, 10));
    const QStringList before = filesBelow(root.path());
    // Either slash counts as a path, and two dots are refused even inside a plain name such as
    // a..b.jpg.
    for (const char* name : {"..\\x.jpg", "../x.jpg", "sub\\y.jpg", "sub/y.jpg", "..", "a..b.jpg"}) {
        EXPECT_EQ(ShowStoredPhoto(client.api, image, QStringLiteral("kfzp\\"), QString::fromUtf8(name), box),
                  StoredPhoto::Failed)
            << name;
    }
    // No download was finished, so the name is turned down before a file is fetched.
    EXPECT_EQ(server.finished(tavo::protocol::cmd::kDownload), 0);
    EXPECT_EQ(filesBelow(root.path()), before);
    EXPECT_FALSE(QFileInfo::exists(QDir(AppPaths::workDir()).filePath(QStringLiteral("../x.jpg"))));
}

TEST_F(ShowStoredPhotoTest, AMissingPhotoFailsAndNoPhotoClearsTheBox)
{
    store(QStringLiteral("kfzp\\101.jpg"), QSize(200, 100));
    ASSERT_EQ(ShowStoredPhoto(client.api, image, QStringLiteral("kfzp\\"), QStringLiteral("101.jpg"), box),
              StoredPhoto::Shown);
    const QStringList before = filesBelow(root.path());
    EXPECT_EQ(ShowStoredPhoto(client.api, image, QStringLiteral("kfzp\\"), QStringLiteral("102.jpg"), box),
              StoredPhoto::Failed);
    EXPECT_EQ(filesBelow(root.path()), before);
    // An empty name and the word Nul both mean that there is no photo.
    for (const QString& none : {QString(), QStringLiteral("Nul")}) {
        // The photo is shown again in each round, so the null pixmap below proves that the call
        // cleared it.
        ASSERT_EQ(ShowStoredPhoto(client.api, image, QStringLiteral("kfzp\\"), QStringLiteral("101.jpg"), box),
                  StoredPhoto::Shown);
        EXPECT_EQ(ShowStoredPhoto(client.api, image, QStringLiteral("kfzp\\"), none, box), StoredPhoto::None);
        EXPECT_TRUE(image->pixmap().isNull());
    }
}

TEST_F(ShowStoredPhotoTest, AFileOfTheSameNameInTheWorkFolderIsLeftAlone)
{
    store(QStringLiteral("kfzp\\101.jpg"), QSize(200, 100));
    const QString mine = QDir(AppPaths::workDir()).filePath(QStringLiteral("101.jpg"));
    {
        // The inner scope closes the file, which flushes its text to disk before the photo is
        // fetched.
        QFile f(mine);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    const QStringList before = filesBelow(root.path());
    EXPECT_EQ(ShowStoredPhoto(client.api, image, QStringLiteral("kfzp\\"), QStringLiteral("101.jpg"), box),
              StoredPhoto::Shown);
    EXPECT_EQ(image->pixmap().size(), QSize(200, 100));
    EXPECT_EQ(filesBelow(root.path()), before);
    QFile f(mine);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The listing compares names only; the content shows that the file was not overwritten and put
    // back.
    EXPECT_EQ(f.readAll(), QByteArray("mine"));
}
