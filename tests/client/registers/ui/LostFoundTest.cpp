// The lost-and-found register over the in-memory store and the fake camera:
// its photos wait in the work folder until their record is saved and are
// uploaded byte for byte, a failed upload keeps the photo for the next save,
// the processing stores today and the operator, a photo cell shows its
// picture through the pop-up, and no camera leaves every other function.
#include "client/devices/ui/AutoCam.h"
#include "client/devices/ui/PicForm.h"
#include "tests/client/registers/ui/RegisterTestSupport.h"
#include "tests/support/FakeCaptureBackend.h"
#include "tests/support/TestPictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::MsgIcon;
namespace cmd = tavo::protocol::cmd;

namespace {

// A file that cannot be opened and an empty one both give an empty array. Tests that compare a
// picture's bytes therefore assert first that there are some.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}


// Adds a picture pop-up and an optional fake camera to the register window's fixture. Both are
// handed to the program as plain pointers while the fixture keeps them alive. A test calls
// camera() before open(), then works the window through its buttons and checks the result in the
// store.
class LostFoundTest : public RegisterWindowTest {
protected:
    void SetUp() override
    {
        RegisterWindowTest::SetUp();
        SetPicPopup(&popup);
        // Records each new name the pop-up receives. Emptying the box also signals a change, and
        // that one is skipped so the list holds just the pictures shown.
        QObject::connect(popup.PicName, &QLineEdit::textChanged, [this](const QString& name) {
            if (!name.isEmpty())
                shown << name;
        });
    }
    void TearDown() override
    {
        RegisterWindowTest::TearDown();
        // The pointers are withdrawn here because cam and popup are destroyed with the fixture,
        // after TearDown has run.
        SetCam(nullptr);
        SetPicPopup(nullptr);
    }
    void camera(int drivers)
    {
        // With 0 drivers the program finds no usable camera.
        auto backend = std::make_unique<FakeCaptureBackend>(drivers);
        cam = std::make_unique<AutoCam>(std::move(backend));
        SetCam(cam.get());
    }
    void prepareItem()
    {
        // The first press of Add opens a new entry and a later one saves it. The two fields filled
        // in here are the ones the register requires, so that next press succeeds.
        press(ButtonRole::Add);
        line("Swms")->setText(QStringLiteral("黑色钱包"));
        combo("Sddd")->setEditText(QStringLiteral("大堂"));
    }
    // Reads the saved record, not the window's boxes. The key is fixed because the tests' clock
    // stands at 09:30:00 on 30 January 2027 when the entry is made.
    QString field(const QString& tag) const { return stored(kLostDb, kLostItem, "270130093000", tag); }

    PicForm popup;
    std::unique_ptr<AutoCam> cam;
    QStringList shown;  // what the pop-up was given
};

TEST_F(LostFoundTest, TheWindowHasTwoTabsAndReadOnlyOperatorAndPhotoFields)
{
    camera(1);
    open(LostFoundMember());
    ASSERT_NE(window->Tabs(), nullptr);
    EXPECT_EQ(window->Tabs()->objectName(), "SwxxTab");
    EXPECT_EQ(window->Tabs()->tabText(0), "失物信息");
    EXPECT_EQ(window->Tabs()->tabText(1), "失物处理");
    // The same seventeen columns that the register's rules expect in a row.
    EXPECT_EQ(window->Grid()->Cols(), 17);
    // Operator and photo names are filled in by the program, so the clerk must not type over them.
    for (const char* name : {"Jsr", "Jbr", "Swzp", "Rlzp"})
        EXPECT_TRUE(line(name)->isReadOnly()) << name;
    EXPECT_EQ(line("Jsr")->text(), "张三");
    EXPECT_EQ(line("Jbr")->text(), "张三");
    EXPECT_EQ(combo("Cljg")->count(), 2);
}

TEST_F(LostFoundTest, TheSavedPhotoReachesThePhotoFolderByteForByteAndTheLocalCopyGoes)
{
    camera(1);
    open(LostFoundMember());
    prepareItem();
    // The time found is filled in from the clock when the entry is opened.
    EXPECT_EQ(line("Sdsj")->text(), "09:30:00");
    press(ButtonRole::ItemPhoto);
    const QString name = line("Swzp")->text();
    // The picture is named after the entry's stamp, which ties the file to the record before that
    // record exists.
    ASSERT_EQ(name, "270130093000.JPG");
    const QString local = AppPaths::localFileFor(name);
    // The picture waits in the work folder, not in the run's picture folder.
    EXPECT_EQ(QFileInfo(local).absolutePath(), QFileInfo(AppPaths::workDir() + "/x").absolutePath());
    // The bytes have to be read now, because a successful save deletes the local file.
    const QByteArray bytes = ReadAll(local);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(shown, QStringList({local}));
    // Taking the picture sends nothing; the upload belongs to the save.
    EXPECT_EQ(store.requestCount(cmd::kUpload), 0);

    press(ButtonRole::Add);
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_EQ(field("失物照片"), name);
    EXPECT_EQ(field("经手人"), "张三");
    EXPECT_EQ(field("拾到时间"), "09:30:00");
    EXPECT_EQ(field("拾到地点"), "大堂");
    // Comparing with an optional makes a missing file fail the check instead of being read.
    EXPECT_EQ(store.file("swzp\\" + name), std::optional<QByteArray>(bytes));
    EXPECT_FALSE(QFileInfo::exists(local));
}

TEST_F(LostFoundTest, AFailedUploadKeepsThePhotoUntilTheNextSave)
{
    camera(1);
    open(LostFoundMember());
    prepareItem();
    press(ButtonRole::ItemPhoto);
    const QString name = line("Swzp")->text();
    const QString local = AppPaths::localFileFor(name);
    const QByteArray bytes = ReadAll(local);
    // The error is scripted for two replies and one save uses up both, since a failed upload is
    // tried a second time. The uploads after that succeed.
    store.scriptReply(cmd::kUpload, QStringLiteral("<ERROR>\r\n文件保存失败\r\n</ERROR>\r\n"), 2);
    press(ButtonRole::Add);
    // Two failed tries give one message.
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "照片上传失败");
    EXPECT_EQ(sink.calls[0].title, "提示");
    EXPECT_EQ(store.requestCount(cmd::kUpload), 2);
    EXPECT_TRUE(QFileInfo::exists(local));
    EXPECT_FALSE(store.file("swzp\\" + name).has_value());
    // The record is saved despite the failed upload and already names the photo. That is why the
    // local file must stay: it is the only copy left.
    EXPECT_EQ(field("失物照片"), name);

    // The processing saves the record again: both photos go up now.
    clock.set(QDateTime(QDate(2027, 2, 2), QTime(15, 0, 1)));
    sink.calls.clear();
    combo("Cljg")->setEditText(QStringLiteral("已认领"));
    line("Szxm")->setText(QStringLiteral("王五"));
    // A date other than today is put in on purpose. Settling has to overwrite it with the clock's
    // 2 February, in the record as well as in the box.
    date("Rlrq")->setDate(QDate(2027, 1, 1));
    press(ButtonRole::ClaimPhoto);
    const QString claim = line("Rlzp")->text();
    // The claim photo takes its stamp from the moment it is shot, 15:00:01 on 2 February, and not
    // from the record's key.
    ASSERT_EQ(claim, "270202150001.JPG");
    press(ButtonRole::Settle);
    EXPECT_TRUE(sink.calls.isEmpty());
    // The picture left over from the failed save goes up together with the new one, with its bytes
    // unchanged.
    EXPECT_EQ(store.file("swzp\\" + name), std::optional<QByteArray>(bytes));
    EXPECT_TRUE(store.file("swzp\\" + claim).has_value());
    EXPECT_FALSE(QFileInfo::exists(local));
    EXPECT_FALSE(QFileInfo::exists(AppPaths::localFileFor(claim)));
    EXPECT_EQ(field("处理结果"), "已认领");
    EXPECT_EQ(field("失主姓名"), "王五");
    EXPECT_EQ(field("认领日期"), "2027-02-02");
    EXPECT_EQ(field("认领照片"), claim);
    EXPECT_EQ(field("经办人"), "张三");
    EXPECT_EQ(date("Rlrq")->date(), QDate(2027, 2, 2));
}

TEST_F(LostFoundTest, WithoutACameraThePhotoButtonsSaySoAndAddingStillWorks)
{
    camera(0);
    open(LostFoundMember());
    prepareItem();
    press(ButtonRole::ItemPhoto);
    press(ButtonRole::ClaimPhoto);
    // Each of the two photo buttons gives its own message, and the photo field stays empty.
    EXPECT_EQ(sink.messageTexts(), QStringList({"没有可用的摄像头", "没有可用的摄像头"}));
    EXPECT_TRUE(line("Swzp")->text().isEmpty());
    sink.calls.clear();
    // The record is saved without a photo, and with no photo there is nothing to upload.
    press(ButtonRole::Add);
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_EQ(field("失物描述"), "黑色钱包");
    EXPECT_EQ(store.requestCount(cmd::kUpload), 0);
}

TEST_F(LostFoundTest, TheAddLeavesTheClaimColumnsEmptyAndProcessingNeedsAResult)
{
    camera(0);
    open(LostFoundMember());
    press(ButtonRole::Add);
    // Both required fields are still empty here, and on the next press just the description is.
    // The same message both times shows that the description is asked for before the place.
    press(ButtonRole::Add);
    combo("Sddd")->setEditText(QStringLiteral("大堂"));
    press(ButtonRole::Add);
    line("Swms")->setText(QStringLiteral("伞"));
    // A result chosen before the entry is saved belongs to the processing step, so the add must
    // not store it.
    combo("Cljg")->setEditText(QStringLiteral("已认领"));
    press(ButtonRole::Add);
    EXPECT_EQ(sink.messageTexts(), QStringList({"失物描述必须说明!", "失物描述必须说明!"}));
    EXPECT_EQ(field("失物描述"), "伞");
    EXPECT_EQ(field("处理结果"), "");
    EXPECT_EQ(field("经办人"), "");

    sink.calls.clear();
    // Settling with an empty result is refused with one message.
    combo("Cljg")->setEditText(QString());
    press(ButtonRole::Settle);
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "失物处理结果没有确定,不能完成失物处理过程!");
    EXPECT_EQ(sink.calls[0].title, "操作错误");
}

// Starts from a record that already names a photo, so that clicks on the photo cell and on the
// rest of the row can be told apart.
class PhotoCellTest : public LostFoundTest {
protected:
    void openWithPhoto(const QString& photo)
    {
        // The record has to be in the store before the window opens and loads its rows.
        store.putItem(kLostDb, kLostItem,
                      {{"270130093000", "<失物描述>伞</失物描述><失物照片>" + photo +
                                            "</失物照片><拾到地点>大堂</拾到地点><经手人>张三</经手人>"}});
        camera(0);
        open(LostFoundMember());
        // Opening the window makes requests of its own. Dropping them lets the tests count from
        // zero.
        store.clearRequests();
    }
    void clickCell(int row, int col)
    {
        // The click handler works from the grid's current cell, so row and column are set before
        // it is called. Row 1 is the stored record and column 5 its photo.
        window->Grid()->SetRow(row);
        window->Grid()->SetCol(col);
        window->Grid_Click();
    }
};

TEST_F(PhotoCellTest, APhotoCellShowsThePictureAndLeavesNoCopy)
{
    const QByteArray bytes = JpegBytes();
    store.putFile("swzp\\270130093000.JPG", bytes);
    openWithPhoto("270130093000.JPG");
    // A photo of the same name still waiting for its upload is not touched.
    const QString waiting = AppPaths::localFileFor("270130093000.JPG");
    // The waiting file has the same name as the server's photo but other content, so an
    // overwritten or deleted file would show.
    QFile file(waiting);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("waiting");
    file.close();

    clickCell(1, 5);
    EXPECT_TRUE(sink.calls.isEmpty());
    ASSERT_EQ(shown.size(), 1);
    // The picture was fetched under a name of its own and removed after it was shown; the waiting
    // file is the one thing left in the folder.
    EXPECT_FALSE(QFileInfo::exists(shown.first()));
    EXPECT_EQ(ReadAll(waiting), QByteArray("waiting"));
    EXPECT_EQ(QDir(AppPaths::workDir()).entryList(QDir::Files), QStringList({"270130093000.JPG"}));
    // A click on the photo cell also loads the row into the boxes.
    EXPECT_EQ(line("Swms")->text(), "伞");
}

TEST_F(PhotoCellTest, SettlingARowUploadsAndDeletesOnlyPicturesThisWindowTookForIt)
{
    // The stored row names 270130093000.JPG; a file of that name waits in
    // the work folder, put there by someone else.
    openWithPhoto("270130093000.JPG");
    const QString waiting = AppPaths::localFileFor("270130093000.JPG");
    {
        // The inner block closes the file, so its content is on disk before the window works with
        // the folder.
        QFile file(waiting);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("waiting");
    }
    // Column 0 selects the row without fetching its photo.
    clickCell(1, 0);
    combo("Cljg")->setEditText(QStringLiteral("已认领"));
    press(ButtonRole::Settle);
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_EQ(field("处理结果"), "已认领");
    // A matching name is not enough for an upload: the window has to have taken the picture
    // itself, for this row.
    EXPECT_EQ(store.requestCount(cmd::kUpload), 0);
    EXPECT_EQ(ReadAll(waiting), QByteArray("waiting"));

    // The window's own picture for a new entry has the same name (the same
    // second): settling the stored row does not take it either.
    QFile::remove(waiting);
    camera(1);
    press(ButtonRole::ItemPhoto);
    // The clock has not moved, so the new picture gets the very name that the stored row carries.
    ASSERT_EQ(line("Swzp")->text(), "270130093000.JPG");
    const QByteArray taken = ReadAll(waiting);
    ASSERT_FALSE(taken.isEmpty());
    // Selecting the stored row again leaves the new entry. The picture just taken belongs to that
    // entry, so settling the row must neither send nor delete it.
    clickCell(1, 0);
    press(ButtonRole::Settle);
    EXPECT_EQ(store.requestCount(cmd::kUpload), 0);
    EXPECT_EQ(ReadAll(waiting), taken);
}

TEST_F(PhotoCellTest, ANameThatIsNotBareIsRefusedAndNothingIsFetched)
{
    // The names try a parent folder with either separator, a drive prefix and a wrong extension.
    for (const char* photo : {"..\\x.jpg", "../x.jpg", "c:x.jpg", "x.exe"}) {
        openWithPhoto(QString::fromLatin1(photo));
        sink.calls.clear();
        clickCell(1, 5);
        ASSERT_EQ(sink.calls.size(), 1) << photo;
        EXPECT_EQ(sink.calls[0].text, "照片文件读取失败，若需要查看，请再次点击本行！");
        EXPECT_EQ(sink.calls[0].title, "提示");
        EXPECT_EQ(sink.calls[0].icon, MsgIcon::Warning);
        // The name is checked before anything is asked of the server, so there is no download
        // request at all.
        EXPECT_EQ(store.requestCount(cmd::kDownload), 0);
        EXPECT_EQ(line("Swms")->text(), "伞");
        // Removes this turn's record so that the next turn starts with its own row alone.
        store.removeDatabase(kLostDb);
    }
    // Looks one level above the work folder, where a name with a parent step would have put the
    // file.
    EXPECT_FALSE(QFileInfo::exists(QDir(AppPaths::workDir()).filePath("../x.jpg")));
    EXPECT_TRUE(QDir(AppPaths::workDir()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(PhotoCellTest, AMissingPhotoGivesTheMessageAndTheRowStillShows)
{
    // The name is valid but the store holds no such file. The message is the same as for a refused
    // name; the single download request is what tells the two cases apart.
    openWithPhoto("270130093000.JPG");
    clickCell(1, 5);
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "照片文件读取失败，若需要查看，请再次点击本行！");
    EXPECT_EQ(store.requestCount(cmd::kDownload), 1);
    EXPECT_EQ(window->NumberBox()->text(), "270130093000");
    // The failed download must not leave an empty or partial file behind.
    EXPECT_TRUE(QDir(AppPaths::workDir()).entryList(QDir::Files).isEmpty());
}

}  // namespace
