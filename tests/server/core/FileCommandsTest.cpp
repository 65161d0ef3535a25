// The file commands, request to reply, over a fake channel and a store in a
// temporary working folder.
#include "tests/server/core/CoreFixture.h"

#include "server/core/FileCommands.h"

#include <QFileInfo>
#include <QTemporaryFile>

namespace tavo::test {
namespace {

// Sends the file commands as requests over a fake channel and checks three things: the reply, the
// last line of the channel log, and what then lies in the temporary working folder. The fixture
// rebuilds the store on a file system whose renames can be made to fail, and puts a new core on
// top of it. Download, Upload, Rename and Copy each make one round trip through Ask, while
// WriteBytes, FileBytes and Entries go to the disk directly. The expected replies are put together
// by Body and DownloadBody.
const QString kName = QStringLiteral("文件名");
const QString kContent = QStringLiteral("文件内容");
const QString kLength = QStringLiteral("文件长度");
const QString kSum = QStringLiteral("文件校验和");
const QString kSource = QStringLiteral("源文件名");
const QString kTarget = QStringLiteral("目标文件名");
// Has to be the serial that Ask puts into its requests, because Body wraps the expected replies in
// it.
const QString kSerial = QStringLiteral("CmdID:001");

QString Body(const QString& body)
{
    return Wrapped(kSerial, body);
}

// The length is decimal, while the checksum is the sum of the bytes in upper-case hexadecimal: 0A
// and FF give length 2 and checksum 109. Empty digits still give an empty 文件内容 element.
QString DownloadBody(const QString& hex, const QString& length, const QString& sum)
{
    return QStringLiteral("<文件内容>") + hex + QStringLiteral("</文件内容>\r\n<文件长度>") + length +
           QStringLiteral("</文件长度>\r\n<文件校验和>") + sum + QStringLiteral("</文件校验和>\r\n");
}

// Keeps every write apart, so the download's blocks can be counted.
class PieceChannel : public FakeChannel {
public:
    QList<QByteArray> pieces;
    void write(const QByteArray& bytes) override
    {
        // The base still collects the whole stream, so a test can check both the joined reply and
        // its pieces.
        FakeChannel::write(bytes);
        pieces.append(bytes);
    }
};

// The real file system, with renames that can be made to fail.
class FailingFileSystem : public PosixFileSystem {
public:
    bool failRename = false;
    bool renameFile(const QString& from, const QString& to) override
    {
        // While failRename is set the real rename is not called at all, so the files stay exactly
        // as they were.
        return !failRename && PosixFileSystem::renameFile(from, to);
    }
};

// The core holds a reference to the store, and the store a pointer to `fs`. They are therefore
// built from the bottom up and released from the top down.
class FileCommands : public CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        // The base's core still uses the base's store, so it has to go before that store is
        // replaced.
        core.reset();
        store = std::make_unique<RecordStore>(dir.path(), config, &fs);
        core = std::make_unique<ServerCore>(config, *store, log);
        // The file commands need a login; without one each request would get the refusal instead.
        ConnectAs(QStringLiteral("USER"));
    }
    // `fs` belongs to this class and is destroyed before the members of the base. The store must
    // therefore be released here, or it would outlive the file system it points to.
    void TearDown() override
    {
        core.reset();
        store.reset();
        CoreFixture::TearDown();
    }

    QString Download(const QString& name) { return Ask(QStringLiteral("下载文件"), {{kName, name}}); }
    // Length and checksum are sent as given and not worked out from the digits, so a test can make
    // them disagree with the content.
    QString Upload(const QString& name, const QString& hex, const QString& length, const QString& sum)
    {
        return Ask(QStringLiteral("上传文件"), {{kName, name}, {kContent, hex}, {kLength, length}, {kSum, sum}});
    }
    QString Rename(const QString& source, const QString& target)
    {
        return Ask(QStringLiteral("文件换名"), {{kSource, source}, {kTarget, target}});
    }
    QString Copy(const QString& source, const QString& target)
    {
        return Ask(QStringLiteral("文件复制"), {{kSource, source}, {kTarget, target}});
    }
    // Writes past the server. A failed ASSERT leaves only this helper, not the calling test, and
    // closing the QFile at the end of the scope brings the bytes to disk.
    void WriteBytes(const QString& name, const QByteArray& bytes) const
    {
        QFile f(FilePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QStringList Entries(const QString& folder = {}) const
    {
        // Hidden entries are listed too, so a leftover temporary file with a leading dot would
        // show. Sorting by name makes the lists comparable.
        return QDir(FilePath(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    FailingFileSystem fs;
};

TEST_F(FileCommands, DownloadSendsDigitsLengthAndChecksum)
{
    WriteBytes(QStringLiteral("empty.jpg"), {});
    // Stored as Photo.JPG but asked for as photo.jpg below: names are matched without regard to
    // case.
    WriteBytes(QStringLiteral("Photo.JPG"), QByteArray("\x0a\xff", 2));
    EXPECT_EQ(Download(QStringLiteral("empty.jpg")), Body(DownloadBody({}, QStringLiteral("0"), QStringLiteral("0"))));
    EXPECT_EQ(Download(QStringLiteral("photo.jpg")),
              Body(DownloadBody(QStringLiteral("0AFF"), QStringLiteral("2"), QStringLiteral("109"))));
    // The log repeats the name as the client wrote it, not as it is spelled on disk.
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:下载文件photo.jpg"));
}

TEST_F(FileCommands, DownloadSendsBlocksOf8192Bytes)
{
    PieceChannel pieces;
    // The fixture's own fake does not keep its writes apart, so this channel is accepted by hand
    // and logged in by setting userName.
    core->AcceptConnection(1, &pieces);
    core->channel(1).userName = QStringLiteral("USER");
    // One byte more than a block. Its value differs from the rest, so a lost or repeated last byte
    // changes both the digits and the sum.
    QByteArray bytes(8193, '\x01');
    bytes[8192] = '\xAB';
    WriteBytes(QStringLiteral("b.bin"), bytes);
    Arrive(Request(QStringLiteral("下载文件"), {{kName, QStringLiteral("b.bin")}}), 1);

    QList<qsizetype> hexBlocks;
    for (const QByteArray& piece : std::as_const(pieces.pieces)) {
        // Tags start with '<' and hex digits cannot, so this leaves just the content blocks. 8192
        // bytes make 16384 digits, and the one byte left over makes 2.
        if (!piece.isEmpty() && piece.front() != '<')
            hexBlocks.append(piece.size());
    }
    EXPECT_EQ(hexBlocks, (QList<qsizetype>{16384, 2}));
    // The sum is 8192 times 01 plus AB, that is 2000 + AB = 20AB in hexadecimal.
    EXPECT_EQ(DecodeGbk(pieces.written),
              Body(DownloadBody(QStringLiteral("01").repeated(8192) + QStringLiteral("AB"),
                                QStringLiteral("8193"), QString::number(8192 + 0xAB, 16).toUpper())));
}

TEST_F(FileCommands, DownloadRefusesBadNamesAndAnythingButASmallEnoughFile)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    // The file really exists under this name, so its refusal must come from the colon and not from
    // a missing file.
    WriteBytes(QStringLiteral("a:b.jpg"), "x");
    // One byte over the transfer limit, the smallest size that has to be refused.
    WriteBytes(QStringLiteral("big.bin"), QByteArray(kMaxTransferBytes + 1, 'x'));
    // A real file outside the working folder: if one of the climbing names were accepted, there
    // would be content to send and the test would fail.
    QTemporaryFile outside(QDir::tempPath() + QStringLiteral("/outside-XXXXXX.jpg"));
    ASSERT_TRUE(outside.open());
    outside.write("secret");
    outside.flush();
    const QString outsideName = QFileInfo(outside.fileName()).fileName();

    for (const QString& name : {QStringLiteral("\\boot.ini"), QStringLiteral("..\\") + outsideName,
                                QStringLiteral("a\\..\\..\\") + outsideName, outside.fileName(),
                                QStringLiteral("c:\\x.jpg"), QStringLiteral("a:b.jpg"), QStringLiteral("none.jpg"),
                                QStringLiteral("folder"), QStringLiteral("big.bin"), QString()}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(Download(name), Body(Error(QStringLiteral("访问错误"))));
        EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:不能下载文件！"));
    }
}

TEST_F(FileCommands, UploadedFileComesBackByteEqual)
{
    // Neither photo nor photo\2024 exists yet, so the upload has to make both. The checksum is 00
    // + 0A + FF = 109.
    EXPECT_EQ(Upload(QStringLiteral("photo\\2024\\x.jpg"), QStringLiteral("000AFF"), QStringLiteral("3"),
                     QStringLiteral("109")),
              Body(Success(QStringLiteral("上传成功"))));
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:成功上传文件photo\\2024\\x.jpg"));
    EXPECT_EQ(FileBytes(QStringLiteral("photo/2024/x.jpg")), QByteArray("\x00\x0a\xff", 3));
    EXPECT_EQ(Download(QStringLiteral("PHOTO\\2024\\X.JPG")),
              Body(DownloadBody(QStringLiteral("000AFF"), QStringLiteral("3"), QStringLiteral("109"))));
    // Nothing but the file is left in its folder.
    EXPECT_EQ(Entries(QStringLiteral("photo/2024")), QStringList{QStringLiteral("x.jpg")});
}

TEST_F(FileCommands, UploadChecksTheDataBeforeWritingAnything)
{
    struct Case {
        const char* what;
        QString hex, length, sum, reply;
    };
    const QString bad = Error(QStringLiteral("上传错误"));
    // Each row breaks one thing. The checksum is compared as text, so a is not accepted for A.
    // Digits that are not hexadecimal get a different error from a wrong length or sum.
    const QList<Case> cases = {
        {"length one too large", QStringLiteral("000AFF"), QStringLiteral("4"), QStringLiteral("109"), bad},
        {"length missing", QStringLiteral("000AFF"), QString(), QStringLiteral("109"), bad},
        {"checksum wrong", QStringLiteral("000AFF"), QStringLiteral("3"), QStringLiteral("10A"), bad},
        {"checksum in lower case", QStringLiteral("0A"), QStringLiteral("1"), QStringLiteral("a"), bad},
        {"empty content of one byte", QString(), QStringLiteral("1"), QStringLiteral("0"), bad},
        {"not hexadecimal", QStringLiteral("0G"), QStringLiteral("1"), QStringLiteral("10"),
         Error(QStringLiteral("访问错误"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder d does not exist. The empty listing at the end shows that a refused upload
        // does not even make the folder.
        EXPECT_EQ(Upload(QStringLiteral("d\\x.jpg"), c.hex, c.length, c.sum), Body(c.reply));
        EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:文件上传失败！"));
    }
    // No 文件内容 element at all.
    EXPECT_EQ(Ask(QStringLiteral("上传文件"), {{kName, QStringLiteral("x.jpg")}, {kLength, QStringLiteral("0")},
                                          {kSum, QStringLiteral("0")}}),
              Body(bad));
    EXPECT_EQ(Entries(), QStringList());
}

TEST_F(FileCommands, UploadTakesLowerCaseDigitsAnEmptyFileAndReplacesWhole)
{
    WriteBytes(QStringLiteral("x.jpg"), QByteArray(100, 'o'));
    // Access for the owner alone, so that a replacement created with default permissions would be
    // noticed.
    ASSERT_TRUE(QFile::setPermissions(FilePath(QStringLiteral("x.jpg")), QFile::ReadOwner | QFile::WriteOwner));
    // Lower-case digits are fine in the content, though not in the checksum. X.jpg finds the
    // existing x.jpg and replaces it under its old spelling.
    EXPECT_EQ(Upload(QStringLiteral("X.jpg"), QStringLiteral("0aff"), QStringLiteral("2"), QStringLiteral("109")),
              Body(Success(QStringLiteral("上传成功"))));
    // 100 bytes are replaced by 2, so no tail of the old content may be left.
    EXPECT_EQ(FileBytes(QStringLiteral("x.jpg")), QByteArray("\x0a\xff", 2));
    // The replaced file stays private.
    EXPECT_EQ(QFile::permissions(FilePath(QStringLiteral("x.jpg")))
                  & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFileDevice::Permissions());

    // An empty 文件内容 with length 0 and checksum 0 is a valid upload; only a missing element is
    // refused.
    EXPECT_EQ(Upload(QStringLiteral("x.jpg"), QString(), QStringLiteral("0"), QStringLiteral("0")),
              Body(Success(QStringLiteral("上传成功"))));
    EXPECT_TRUE(QFileInfo(FilePath(QStringLiteral("x.jpg"))).isFile());
    EXPECT_EQ(QFileInfo(FilePath(QStringLiteral("x.jpg"))).size(), 0);
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("x.jpg")});
}

TEST_F(FileCommands, UploadRefusesNamesOutsideTheWorkingFolder)
{
    const QString parent = QDir(dir.path()).filePath(QStringLiteral(".."));
    // Each name is tried twice: with matching data it gets the name error, and with length 2 for
    // one byte the data error, which fixes the order of the two checks.
    for (const QString& name : {QStringLiteral("x:y.jpg"), QStringLiteral("a\\b:c"), QStringLiteral("..\\up.jpg"),
                                QStringLiteral("\\up.jpg"), QStringLiteral("a\\..\\..\\up.jpg"), QStringLiteral("/tmp/up.jpg"),
                                QString()}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(Upload(name, QStringLiteral("41"), QStringLiteral("1"), QStringLiteral("41")),
                  Body(Error(QStringLiteral("文件名错误"))));
        EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:文件上传失败！"));
        // Bad data is found first.
        EXPECT_EQ(Upload(name, QStringLiteral("41"), QStringLiteral("2"), QStringLiteral("41")),
                  Body(Error(QStringLiteral("上传错误"))));
    }
    EXPECT_FALSE(QFile::exists(parent + QStringLiteral("/up.jpg")));
    EXPECT_EQ(Entries(), QStringList());
}

TEST_F(FileCommands, AFailedUploadLeavesThePreviousFile)
{
    WriteBytes(QStringLiteral("x.jpg"), "previous");
    // The new content only takes the old file's place through a rename, so failing that step is
    // the latest point at which an upload can go wrong.
    fs.failRename = true;
    EXPECT_EQ(Upload(QStringLiteral("x.jpg"), QStringLiteral("41"), QStringLiteral("1"), QStringLiteral("41")),
              Body(Error(QStringLiteral("访问错误"))));
    EXPECT_EQ(FileBytes(QStringLiteral("x.jpg")), QByteArray("previous"));
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("x.jpg")});  // no temporary file left
}

TEST_F(FileCommands, UploadRefusesMoreThanTheTransferLimit)
{
    const qsizetype n = kMaxTransferBytes + 1;
    // Zero bytes add up to checksum 0 and the length is true, so the size is the only reason left
    // to refuse.
    const QString hex = QString(n * 2, QLatin1Char('0'));
    EXPECT_EQ(Upload(QStringLiteral("big.bin"), hex, QString::number(n), QStringLiteral("0")),
              Body(Error(QStringLiteral("上传错误"))));
    EXPECT_FALSE(QFile::exists(FilePath(QStringLiteral("big.bin"))));
}

TEST_F(FileCommands, RenameNeverReplacesAnExistingFile)
{
    WriteBytes(QStringLiteral("a.jpg"), "a");
    WriteBytes(QStringLiteral("b.jpg"), "b");
    // B.JPG names the same file as b.jpg, so a different spelling must not get round the check for
    // an existing target.
    for (const QString& target : {QStringLiteral("b.jpg"), QStringLiteral("B.JPG")}) {
        EXPECT_EQ(Rename(QStringLiteral("a.jpg"), target), Body(Error(QStringLiteral("换名失败！"))));
        EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:文件更名失败：a.jpg->") + target);
    }
    EXPECT_EQ(FileBytes(QStringLiteral("a.jpg")), QByteArray("a"));
    EXPECT_EQ(FileBytes(QStringLiteral("b.jpg")), QByteArray("b"));

    // Rename does not create folders, so d has to exist before a file can be moved into it.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("d")));
    // The source is found in spite of its upper case, and moving into another folder counts as a
    // rename.
    EXPECT_EQ(Rename(QStringLiteral("A.JPG"), QStringLiteral("d\\c.jpg")), Body(Success(QStringLiteral("换名成功"))));
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:文件更名成功：A.JPG->d\\c.jpg"));
    EXPECT_EQ(FileBytes(QStringLiteral("d/c.jpg")), QByteArray("a"));
    EXPECT_FALSE(QFile::exists(FilePath(QStringLiteral("a.jpg"))));

    // The target's folder is not made; a folder is no file to rename.
    EXPECT_EQ(Rename(QStringLiteral("b.jpg"), QStringLiteral("new\\b.jpg")), Body(Error(QStringLiteral("换名失败！"))));
    EXPECT_EQ(Rename(QStringLiteral("d"), QStringLiteral("e")), Body(Error(QStringLiteral("换名失败！"))));
    EXPECT_EQ(Rename(QStringLiteral("none.jpg"), QStringLiteral("f.jpg")), Body(Error(QStringLiteral("换名失败！"))));
    // Also shows that the failed renames left no folder named new and no e or f.jpg.
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("b.jpg"), QStringLiteral("d")}));
}

TEST_F(FileCommands, CopyReplacesAnExistingFile)
{
    WriteBytes(QStringLiteral("a.jpg"), "new content");
    WriteBytes(QStringLiteral("b.jpg"), "old");
    // The copy goes into the existing b.jpg, and no second file spelled B.jpg appears in the
    // listing at the end.
    EXPECT_EQ(Copy(QStringLiteral("a.jpg"), QStringLiteral("B.jpg")), Body(Success(QStringLiteral("复制成功"))));
    EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:文件复制成功：a.jpg->B.jpg"));
    EXPECT_EQ(FileBytes(QStringLiteral("b.jpg")), QByteArray("new content"));
    EXPECT_EQ(FileBytes(QStringLiteral("a.jpg")), QByteArray("new content"));

    EXPECT_EQ(Copy(QStringLiteral("a.jpg"), QStringLiteral("c.jpg")), Body(Success(QStringLiteral("复制成功"))));
    EXPECT_EQ(FileBytes(QStringLiteral("c.jpg")), QByteArray("new content"));

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("d")));
    // In turn: no source, no folder for the target, a folder as target, and a folder as source.
    for (const auto& [source, target] : QList<std::pair<QString, QString>>{
             {QStringLiteral("none.jpg"), QStringLiteral("x.jpg")},
             {QStringLiteral("a.jpg"), QStringLiteral("new\\x.jpg")},
             {QStringLiteral("a.jpg"), QStringLiteral("d")},
             {QStringLiteral("d"), QStringLiteral("x.jpg")}}) {
        EXPECT_EQ(Copy(source, target), Body(Error(QStringLiteral("复制失败！"))));
        EXPECT_EQ(ChannelLog().last(), QStringLiteral("USER:文件复制失败：") + source + QStringLiteral("->") + target);
    }
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg"),
                                      QStringLiteral("d")}));
}

TEST_F(FileCommands, RenameAndCopyTouchNothingOutsideTheWorkingFolder)
{
    QTemporaryFile outside(QDir::tempPath() + QStringLiteral("/outside-XXXXXX.jpg"));
    ASSERT_TRUE(outside.open());
    outside.write("secret");
    outside.flush();
    // The outside file by way of the parent folder. It serves as a source, to be read or moved in,
    // and as a target, to be overwritten.
    const QString up = QStringLiteral("..\\") + QFileInfo(outside.fileName()).fileName();
    WriteBytes(QStringLiteral("in.jpg"), "in");
    // Built from the temporary file's random name, so the check that it does not exist cannot trip
    // over a file from another run.
    const QString absolute = QDir::tempPath() + QStringLiteral("/tavo-moved-") + QFileInfo(outside.fileName()).fileName();

    const QList<std::pair<QString, QString>> cases = {
        {up, QStringLiteral("got.jpg")},          {outside.fileName(), QStringLiteral("got.jpg")},
        {QStringLiteral("in.jpg"), up},           {QStringLiteral("in.jpg"), QStringLiteral("..\\tavo-moved.jpg")},
        {QStringLiteral("in.jpg"), absolute},     {QStringLiteral("in.jpg"), QStringLiteral("c:\\in.jpg")},
        {QStringLiteral("a\\..\\..\\x"), QStringLiteral("got.jpg")},
    };
    // Both commands run on the same pair. The copy still has its source in.jpg only because the
    // rename before it must have failed.
    for (const auto& [source, target] : cases) {
        SCOPED_TRACE((source + QStringLiteral("->") + target).toStdString());
        EXPECT_EQ(Rename(source, target), Body(Error(QStringLiteral("换名失败！"))));
        EXPECT_EQ(Copy(source, target), Body(Error(QStringLiteral("复制失败！"))));
    }
    // Opened afresh by name, so this sees the file now at that path, even if the original had been
    // replaced.
    QFile check(outside.fileName());
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("secret"));
    EXPECT_FALSE(QFile::exists(absolute));
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("../tavo-moved.jpg"))));
    // No got.jpg may appear, and in.jpg must still be there after all attempts to move it out.
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("in.jpg")});
    EXPECT_EQ(FileBytes(QStringLiteral("in.jpg")), QByteArray("in"));
}

}  // namespace
}  // namespace tavo::test
