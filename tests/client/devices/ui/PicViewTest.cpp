// The snapshot browser over the fake store: real-time mode, the server's
// midnight, failed fetches and listed names that are not bare file names.
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "client/core/ParameterSet.h"
#include "client/devices/ui/PicView.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/TestPictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hostra;
using hostra::test::JpegBytes;
namespace cmd = tavo::protocol::cmd;
namespace arg = tavo::protocol::arg;

namespace {


// Runs the PicView browser against a fake store that records each request, so tests can check both
// what is shown and what was asked of the server. On opening, the view takes its date and hour
// from the local clock; with RealView ticked, each tick follows the server's clock instead, lists
// the current minute and fetches the greatest name. The two clocks are set apart on purpose to
// tell these paths apart. The shared clock and parameters must be installed before open() and
// outlive the view.
class PicViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        AppPaths::setRootForTests(root.path());
        SetClock(&clock);
        SetParaTexts(&params);
        store.serverNow = QDateTime(QDate(2026, 12, 14), QTime(15, 30, 20));
    }
    void TearDown() override
    {
        // The view goes before the shared pointers are cleared, so it never runs without a clock
        // or parameters.
        view.reset();
        SetParaTexts(nullptr);
        SetClock(nullptr);
        AppPaths::setRootForTests(QString());
    }
    void open()
    {
        view = std::make_unique<PicView>(store);
        view->setAttribute(Qt::WA_DeleteOnClose, false);
        // An hour between ticks keeps the real timer from adding requests to those a test counts.
        view->Timer1->setInterval(3600 * 1000);
        // Opening already lists the current hour. Dropping those requests lets each test count
        // from zero.
        store.clearRequests();
    }
    void put(const QString& name, QSize size = QSize(80, 60))
    {
        // Hour folder 15 of that day suits both clocks, since the local one says 15:05 and the
        // server 15:30.
        store.putFile(QStringLiteral("qtzp\\26\\12\\14\\15\\") + name, JpegBytes(size));
    }
    // The requests of that word since the last call, by one argument.
    QStringList sent(const QString& word, const QString& tag)
    {
        // The request log is only read here, not emptied. A test that wants a fresh span calls
        // clearRequests() itself.
        QStringList args;
        for (const FakeRvlStore::Request& r : store.requests())
            if (r.command == word)
                args.append(r.arg(tag));
        return args;
    }

    QTemporaryDir root;
    FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(15, 5, 0))};
    ParameterTextMap params;
    FakeRvlStore store;
    std::unique_ptr<PicView> view;
};

}  // namespace

TEST_F(PicViewTest, RealTimeModeShowsTheGreatestNameOfTheMinuteOnce)
{
    put(QStringLiteral("153005.JPG"));
    open();
    view->RealView->setChecked(true);
    // The server lists in its own order: the greatest name is not the last.
    store.scriptReply(cmd::kListDatabases,
                      tavo::OpenTag(tavo::protocol::reply::kFileList) + QStringLiteral("\r\n153010.JPG\r\n153005.JPG\r\n") +
                          tavo::CloseTag(tavo::protocol::reply::kFileList));
    put(QStringLiteral("153010.JPG"), QSize(90, 30));
    view->Timer1_Timer();
    // The pattern is the server's hour and minute, so 15:30:20 gives 1530*.JPG. The local clock
    // would have given 1505.
    EXPECT_EQ(sent(cmd::kListDatabases, arg::kFilePattern), QStringList{QStringLiteral("1530*.JPG")});
    EXPECT_EQ(sent(cmd::kDownload, arg::kFileName), QStringList{QStringLiteral("qtzp\\26\\12\\14\\15\\153010.JPG")});
    EXPECT_EQ(view->lastRealTimeName(), QStringLiteral("153010.JPG"));
    EXPECT_EQ(view->PicList->currentItem()->text(), QStringLiteral("153010.JPG"));
    EXPECT_EQ(view->StatusPanel1->text(), QStringLiteral("2026-12-14 153010.JPG"));
    // With automatic format detection a label could render a listed name as rich text.
    EXPECT_EQ(view->StatusPanel1->textFormat(), Qt::PlainText);  // a name the server listed
    EXPECT_FALSE(view->ImgZp->pixmap().isNull());
    EXPECT_FALSE(QFileInfo::exists(QDir(AppPaths::workDir()).filePath(QStringLiteral("temp.pic"))));

    // The same greatest name again: not fetched again.
    store.clearRequests();
    // The scripted listing is used up, so this tick gets the store's own list. Its greatest name
    // is still 153010.JPG, which equals the remembered one and is skipped.
    view->Timer1_Timer();
    EXPECT_EQ(store.requestCount(cmd::kDownload), 0);
    // A new one is.
    put(QStringLiteral("153015.JPG"));
    view->Timer1_Timer();
    EXPECT_EQ(sent(cmd::kDownload, arg::kFileName), QStringList{QStringLiteral("qtzp\\26\\12\\14\\15\\153015.JPG")});
    // A minute without pictures empties the list and keeps the picture.
    store.serverNow = store.serverNow.addSecs(60);
    view->Timer1_Timer();
    EXPECT_EQ(view->PicList->count(), 0);
    EXPECT_FALSE(view->ImgZp->pixmap().isNull());
    EXPECT_TRUE(view->Timer1->isActive());
}

TEST_F(PicViewTest, UntickedTheTickAsksNothing)
{
    open();
    view->Timer1_Timer();
    EXPECT_TRUE(store.requests().isEmpty());
    EXPECT_TRUE(view->Timer1->isActive());
}

TEST_F(PicViewTest, AtTheServersMidnightTheFirstTickOnlyMovesTheDate)
{
    clock.set(QDateTime(QDate(2026, 12, 14), QTime(23, 59, 50)));
    open();
    // The hour box follows the local clock at opening, although the server still says 15:30.
    EXPECT_EQ(view->Hr->currentText(), QStringLiteral("23"));
    view->RealView->setChecked(true);
    store.serverNow = QDateTime(QDate(2026, 12, 15), QTime(0, 0, 2));
    view->Timer1_Timer();
    EXPECT_EQ(view->PicPath->date(), QDate(2026, 12, 15));
    // Changing the date loads the ordinary list for the hour in the box, hence folder 23 of the
    // new day. The real-time step waits for a tick on which date and server agree, so nothing is
    // downloaded yet.
    EXPECT_EQ(sent(cmd::kListDatabases, arg::kFolder), QStringList{QStringLiteral("qtzp\\26\\12\\15\\23\\")});
    EXPECT_EQ(store.requestCount(cmd::kDownload), 0);

    store.clearRequests();
    store.putFile(QStringLiteral("qtzp\\26\\12\\15\\00\\000001.JPG"), JpegBytes(QSize(10, 10)));
    view->Timer1_Timer();
    // The date now matches, and the live list uses the server's hour 00 and not the 23 in the box.
    EXPECT_EQ(sent(cmd::kListDatabases, arg::kFolder), QStringList{QStringLiteral("qtzp\\26\\12\\15\\00\\")});
    EXPECT_EQ(sent(cmd::kDownload, arg::kFileName), QStringList{QStringLiteral("qtzp\\26\\12\\15\\00\\000001.JPG")});
    // The hour chosen by the user stays.
    EXPECT_EQ(view->Hr->currentText(), QStringLiteral("23"));
}

// The server's clock runs on 200 ms with each request, its time reply just
// before midnight and its date reply just after: the live list never takes
// the new day's first minute for the old day's (its 00 hour folder, 24 h
// early); the tick moves the date, and the next one lists the new day's
// first minute.
TEST_F(PicViewTest, AtTheServersMidnightTheLiveListReadsOneMoment)
{
    clock.set(QDateTime(QDate(2026, 12, 14), QTime(23, 59, 50)));
    open();
    view->RealView->setChecked(true);
    store.serverNow = QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59, 900));
    store.serverStepMs = 200;
    // A decoy: joining the new time 00:00 to the old date would find this picture, taken almost a
    // day earlier.
    store.putFile(QStringLiteral("qtzp\\26\\12\\14\\00\\000000.JPG"), JpegBytes(QSize(10, 10)));
    store.putFile(QStringLiteral("qtzp\\26\\12\\15\\00\\000000.JPG"), JpegBytes(QSize(12, 12)));
    view->Timer1_Timer();
    EXPECT_EQ(view->PicPath->date(), QDate(2026, 12, 15));
    EXPECT_FALSE(sent(cmd::kListDatabases, arg::kFolder).contains(QStringLiteral("qtzp\\26\\12\\14\\00\\")));
    EXPECT_EQ(store.requestCount(cmd::kDownload), 0);

    store.clearRequests();
    view->Timer1_Timer();
    EXPECT_EQ(sent(cmd::kListDatabases, arg::kFolder), QStringList{QStringLiteral("qtzp\\26\\12\\15\\00\\")});
    EXPECT_EQ(sent(cmd::kListDatabases, arg::kFilePattern), QStringList{QStringLiteral("0000*.JPG")});
    EXPECT_EQ(sent(cmd::kDownload, arg::kFileName), QStringList{QStringLiteral("qtzp\\26\\12\\15\\00\\000000.JPG")});
}

TEST_F(PicViewTest, AnUnreadableServerDateOrTimeChangesNothing)
{
    open();
    view->RealView->setChecked(true);
    // Date and time fail on separate ticks, because each scripted error serves one request. Either
    // failure alone must stop the tick before it lists anything or moves the date.
    store.scriptReply(cmd::kReadDate, tavo::protocol::kErrorMark + QStringLiteral("无法连接服务器</ERROR>"));
    view->Timer1_Timer();
    store.scriptReply(cmd::kReadTime, tavo::protocol::kErrorMark + QStringLiteral("无法连接服务器</ERROR>"));
    view->Timer1_Timer();
    EXPECT_EQ(store.requestCount(cmd::kListDatabases), 0);
    EXPECT_EQ(view->PicPath->date(), QDate(2026, 12, 14));
}

TEST_F(PicViewTest, AListedNameThatIsNotABareFileNameIsNeverFetched)
{
    // This is where ..\x.JPG would lead from hour folder 15, so a view that followed the name
    // would find a real picture.
    store.putFile(QStringLiteral("qtzp\\26\\12\\14\\x.JPG"), JpegBytes(QSize(10, 10)));
    open();
    view->RealView->setChecked(true);
    store.scriptReply(cmd::kListDatabases,
                      tavo::OpenTag(tavo::protocol::reply::kFileList) + QStringLiteral("\r\n..\\x.JPG\r\n") +
                          tavo::CloseTag(tavo::protocol::reply::kFileList),
                      2);
    // The scripted listing serves two requests, one for this tick and one for Hr_Click() below, so
    // the live path and the manual path both meet the name. It is listed in both cases but fetched
    // in neither.
    view->Timer1_Timer();
    EXPECT_EQ(view->PicList->count(), 1);
    view->Hr_Click();
    ASSERT_EQ(view->PicList->count(), 1);
    view->PicList->setCurrentRow(0);
    view->PicList_Click();
    EXPECT_EQ(store.requestCount(cmd::kDownload), 0);
    EXPECT_TRUE(view->ImgZp->pixmap().isNull());
    EXPECT_TRUE(QDir(AppPaths::workDir()).entryList(QDir::Files).isEmpty());
}

TEST_F(PicViewTest, APictureThatCannotBeFetchedIsTriedTwiceAndLeavesTheBoxEmpty)
{
    put(QStringLiteral("150101.JPG"));
    put(QStringLiteral("150202.JPG"));
    open();
    ASSERT_EQ(view->PicList->count(), 2);
    view->PicList->setCurrentRow(0);
    ASSERT_FALSE(view->ImgZp->pixmap().isNull());
    const QString before = view->StatusPanel1->text();
    // Two errors for two tries. A third try would succeed, so the request count and the empty box
    // together show that the view stops after the second.
    store.scriptReply(cmd::kDownload, tavo::protocol::kErrorMark + QStringLiteral("文件不存在</ERROR>"), 2);
    store.clearRequests();
    view->PicList->setCurrentRow(1);
    EXPECT_EQ(store.requestCount(cmd::kDownload), 2);
    EXPECT_TRUE(view->ImgZp->pixmap().isNull());
    // The box is emptied so that the old picture is not taken for the newly chosen one, but the
    // status text changes only after a successful fetch.
    EXPECT_EQ(view->StatusPanel1->text(), before);
    EXPECT_TRUE(view->Timer1->isActive());
}

TEST_F(PicViewTest, AWorkFolderFileNamedTempPicIsNeverOverwrittenOrDeleted)
{
    const QString kept = QDir(AppPaths::workDir()).filePath(QStringLiteral("temp.pic"));
    {
        // The inner scope closes the file, so its content is on disk before the view starts
        // working in the folder.
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not ours");
    }
    put(QStringLiteral("150101.JPG"), QSize(40, 30));
    open();
    view->PicList->setCurrentRow(0);
    EXPECT_EQ(view->ImgZp->pixmap().isNull(), false);
    EXPECT_EQ(view->StatusPanel1->text(), QStringLiteral("2026-12-14 150101.JPG"));
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("not ours"));
    // The exact listing also shows that no temporary file under another name is left behind.
    EXPECT_EQ(QDir(AppPaths::workDir()).entryList(QDir::Files), QStringList{QStringLiteral("temp.pic")});
}

TEST_F(PicViewTest, AServerTimeThatIsNoTimeListsNothing)
{
    open();
    view->RealView->setChecked(true);
    // Both strings are eight characters long like hh:mm:ss, so a length check would let them
    // through. Cut by position, the first would give ".." as the hour folder, and the second would
    // put wildcards into the file pattern.
    for (const char* time : {"..x/vx12", "1*:**:00"}) {
        store.scriptReply(cmd::kReadTime,
                          tavo::OpenTag(tavo::protocol::reply::kCurrentTime) + QString::fromLatin1(time) +
                              tavo::CloseTag(tavo::protocol::reply::kCurrentTime));
        view->Timer1_Timer();
    }
    EXPECT_EQ(store.requestCount(cmd::kListDatabases), 0);
}

TEST_F(PicViewTest, ChoosingADateLoadsItsList)
{
    open();
    view->Hr->setCurrentIndex(9);
    view->PicPath->setDate(QDate(2027, 1, 5));
    // One request in all: setting the hour index from code lists nothing, and only the date change
    // does. Index 9 becomes folder 09, and month and day are padded to two digits as well.
    EXPECT_EQ(sent(cmd::kListDatabases, arg::kFolder), QStringList{QStringLiteral("qtzp\\27\\01\\05\\09\\")});
    EXPECT_EQ(sent(cmd::kListDatabases, arg::kFilePattern), QStringList{QStringLiteral("*.JPG")});
}
