// The night-audit window over the in-memory store, offscreen: the audit runs
// by its timer, the window stays open until the last step, and the log is
// printed in pages of the stored format and saved as a GBK text file.
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "client/core/LoginSession.h"
#include "client/core/ParameterSet.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/ui/YstjFrm.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/print/PrtEngine.h"
#include "client/print/PrtPageSink.h"
#include "client/print/PrtPrev.h"
#include "client/print/PrtSet.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/text/WireCodec.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestWait.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace hostra;
using namespace hostra::folios;

namespace {

// Every guest stored by billableRooms is on this one folio, so a single register item lists all
// the rooms of a test.
const QString kFolio = QStringLiteral("270518140000");

// SetUp points process-wide settings (parameter texts, clock, login) at members of the fixture, so
// TearDown has to clear each of them before the members go.
class YstjFrmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        AppPaths::setRootForTests(root.path());
        SetParaTexts(&paras);
        SetClock(&clock);
        SetCurrentLogin(&login);
        CurrentSession().userName = QStringLiteral("夜审员");
        CurrentSession().dept = QStringLiteral("前台");
        // The engine state is shared by the whole process; without a fresh one a test would start
        // with what the last print left behind.
        PrtEngine() = PrtEngineState{};
        // The answer is fixed so that the tests run alike on machines with and without a printer;
        // TearDown hands the question back with nullopt.
        SetPrtPrinterInstalledForTests(false);
        // These are the statuses the audit bills. The rooms of billableRooms are 住房, the second
        // entry, so they are billed as long as this list can be read.
        store.putItem(categories(), QStringLiteral("结算房态"),
                      {{QStringLiteral("记录01"), QStringLiteral("<内容>长包房</内容>")},
                       {QStringLiteral("记录02"), QStringLiteral("<内容>住房</内容>")}});
    }
    void TearDown() override
    {
        // The window goes first, while the clock, the login and the parameter texts it may still
        // ask for are set.
        window.reset();
        PrtPrev::unload();
        PrtSet::unload();
        // Objects given to deleteLater wait for an event loop, and none runs after the test.
        // Sending their events here deletes them before the globals below are cleared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetPrtPrinterInstalledForTests(std::nullopt);
        // The backlog belongs to the process, not to the fixture, so entries left in it would show
        // up in the next test.
        while (!ProgramJournalBacklog().isEmpty())
            ProgramJournalBacklog().removeFirst();
        CurrentSession() = LoginSession{};
        SetCurrentLogin(nullptr);
        SetClock(nullptr);
        SetParaTexts(nullptr);
        AppPaths::setRootForTests(QString());
    }

    static QString YsjlDb()
    {
        // The path is put together from the parameter texts, so this works only after SetUp has
        // called SetParaTexts. Seeding under the same texts keeps store and window on one
        // database.
        return ParaTexts().Text(QStringLiteral("DygsLj")) + ParaTexts().Text(QStringLiteral("YsjlFmt"));
    }
    static QString categories()
    {
        return ParaTexts().Text(QStringLiteral("XtsjLj")) + ParaTexts().Text(QStringLiteral("Flmcxx"));
    }

    // Rooms 301.. each with one guest settled to the day before yesterday.
    void billableRooms(int count)
    {
        QList<QPair<QString, QString>> rooms;
        QString folio;
        // With a count of 2 this makes rooms 301 and 302, with guests 客301 and 客302, each in 客人01
        // of the room's own stay database.
        for (int n = 0; n < count; ++n) {
            const QString room = QString::number(301 + n);
            rooms.append({room, QStringLiteral("<房态>住房</房态>")});
            // The stay is settled to 2027-05-19 and the clock stands at 2027-05-20, so one run
            // bills exactly one night, logged as 2027-05-19, and moves the date on to 2027-05-20.
            store.putItem(RoomStayDatabase(room), hostra::kRoomStayItem,
                          {{QStringLiteral("客人01"),
                            QStringLiteral("<客人姓名>客%1</客人姓名><结账号>%2</结账号><房态>住房</房态>"
                                           "<确认房价>100</确认房价><结算日期>2027-05-19</结算日期>")
                                .arg(room, kFolio)}});
            // The folio lists the guest where his stay holds him.
            folio += QStringLiteral("<%1><床位01><客人姓名>客%1</客人姓名></床位01></%1>").arg(room);
        }
        // The room list and the folio are stored once, after the loop, because each is one item
        // that covers all the rooms.
        store.putItem(RoomDatabase(), kRoomItem, rooms);
        store.putItem(FolioRegisterDb(), kRegisterItem, {{kFolio, folio}});
    }

    // Fill the store before calling this. A test that steps the audit itself must stop Timer1
    // right afterwards, before an event loop gives the timer a chance to fire.
    void open()
    {
        window = std::make_unique<YstjFrm>(store, login);
        window->show();
    }
    // Runs the audit tick by tick; false when the window closed before the end.
    bool runByHand()
    {
        // A close is tried before each tick, so the refusal is checked between all the steps and
        // not just at the start. An audit that has already finished gives true without a tick.
        while (!window->Audit().Finished()) {
            if (window->close())
                return false;
            window->Timer1_Timer();
        }
        return true;
    }

    // The #txt texts of each page of the print buffer.
    static QList<QStringList> PageTexts()
    {
        QFile f(PrtBufferPath());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> raw = f.readAll().split('\n');
        QList<QStringList> pages;
        for (int i = 0; i < raw.size(); ++i) {
            // The file is split at LF, so a CR may still hang on the line; it has to go before the
            // line is compared with the markers.
            const QString line = tavo::DecodeGbk(raw[i].endsWith('\r') ? raw[i].chopped(1) : raw[i]);
            // #startpage opens a page, and #txt says that the next line is a text, taken without
            // its last byte, the CR. A #txt before the first page or at the very end of the file
            // is passed over.
            if (line == QStringLiteral("#startpage"))
                pages.append(QStringList());
            else if (line == QStringLiteral("#txt") && i + 1 < raw.size() && !pages.isEmpty())
                pages.last().append(tavo::DecodeGbk(raw[i + 1].chopped(1)));
        }
        return pages;
    }

    QTemporaryDir root;
    ParameterTextMap paras;
    FakeRvlStore store;
    MemoryLoginState login;
    // The clock stands still, so the start and end lines of the log carry the same time, 22:30:00,
    // and the proposed file name carries 270520.
    FixedClock clock{QDateTime(QDate(2027, 5, 20), QTime(22, 30))};
    tavo::ui::RecordingMessageSink sink;
    // Declared last, so it would be destroyed before the store and the login it was built with
    // even without the reset in TearDown.
    std::unique_ptr<YstjFrm> window;
};

}  // namespace

TEST_F(YstjFrmTest, TheTimerRunsTheAuditToItsEndAndOnlyThenTheWindowCloses)
{
    billableRooms(1);
    open();
    EXPECT_EQ(window->windowTitle(), "夜审统计功能");
    // The window shows the day after the clock's 2027-05-20, while the night billed further down
    // is 2027-05-19.
    EXPECT_EQ(window->Jsrq()->text(), "2027-05-21");
    EXPECT_EQ(window->Jsr()->text(), "夜审员");
    EXPECT_EQ(window->Jbdw()->text(), "前台");
    // The list is filled from the two 结算房态 entries of SetUp in their stored order, so 记录02 is at
    // index 1.
    ASSERT_EQ(window->Jsft()->count(), 2);
    EXPECT_EQ(window->Jsft()->itemText(1), "住房");
    // No event loop has run since open(), so the audit is still at its beginning here and the
    // close must be refused.
    EXPECT_TRUE(window->Busy());
    EXPECT_FALSE(window->close());

    // Nothing in this test calls Timer1_Timer, so the audit can finish only if the window's own
    // timer drives it while WaitFor waits.
    ASSERT_TRUE(WaitFor([&] { return window->Audit().Finished(); }));
    const QStringList lines = window->LogLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), "05-20-2027 22:30:00夜审开始：");
    EXPECT_TRUE(lines.contains("    结算301房间的客人01的2027-05-19房费成功"));
    // The end line keeps its line break in the log; the list shows it without
    // one, so the row is not elided.
    const qsizetype end = lines.indexOf(QRegularExpression(QStringLiteral(".*夜审结束！.*"), QRegularExpression::DotMatchesEverythingOption));
    // Searching a list with a regular expression needs a match of the whole entry, so the dot must
    // also cover the closing CR LF. The check is fatal because end is used as an index next.
    ASSERT_GE(end, 0);
    EXPECT_TRUE(lines[end].endsWith("夜审结束！\r\n"));
    EXPECT_TRUE(window->YsStat()->item(int(end))->text().endsWith("夜审结束！"));
    // The list keeps its newest row current, so the operator sees the last step without scrolling.
    EXPECT_EQ(window->YsStat()->currentRow(), window->YsStat()->count() - 1);
    EXPECT_EQ(window->Percent()->text(), "100%");
    EXPECT_EQ(window->PercentBar()->value(), 100);
    EXPECT_FALSE(window->Busy());
    EXPECT_TRUE(window->close());
}

TEST_F(YstjFrmTest, ClosingIsRefusedUntilTheLastStep)
{
    // No rooms are stored, so this also shows that an audit with nothing to bill reaches 100% and
    // lets the window close.
    open();
    window->Timer1()->stop();
    EXPECT_TRUE(runByHand());
    EXPECT_EQ(window->Percent()->text(), "100%");
    EXPECT_TRUE(window->close());
}

TEST_F(YstjFrmTest, TheLogPrintsInPagesOfTheFormatWithTheirFoot)
{
    // Twelve lines a page: (29.7 - 1 - 1 - 2 x 0.35) / 2.25.
    store.putItem(YsjlDb(), QStringLiteral("纸张"),
                  {{QStringLiteral("纸宽"), QStringLiteral("21")}, {QStringLiteral("纸高"), QStringLiteral("29.7")}});
    store.putItem(YsjlDb(), QStringLiteral("夜审记录清单"),
                  {{QStringLiteral("正文"), QStringLiteral("<左边界>0.5</左边界><上边界>0.35</上边界><粗体>0</粗体>"
                                                           "<字号>10</字号><行距>2.25</行距><字体>宋体</字体>")}});
    // Eight rooms make a log of 31 lines. At twelve a page that is 12 + 12 + 7, so the third page
    // is only partly filled.
    billableRooms(8);
    open();
    window->Timer1()->stop();
    ASSERT_TRUE(runByHand());
    const QStringList lines = window->LogLines();
    ASSERT_EQ(lines.size(), 31);

    // The preview runs inside CmdPrint_Click, so whatever closes it has to be set going before the
    // click. The zero timer fires on each pass of the event loop, and the flag makes sure the
    // close is sent just once.
    bool previewed = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        PrtPrev* prev = PrtPrev::loaded();
        if (!previewed && prev && prev->isVisible()) {
            previewed = true;
            prev->Cmd_Click(10);  // close
        }
    });
    closer.start(0);
    window->CmdPrint_Click();
    closer.stop();
    EXPECT_TRUE(previewed);

    // The print buffer is a file and can still be read after the preview has closed.
    const QList<QStringList> pages = PageTexts();
    ASSERT_EQ(pages.size(), 3);
    QStringList body;
    for (int p = 0; p < 3; ++p) {
        const QStringList& texts = pages[p];
        // Head, twelve lines, foot; the right-hand texts go character by
        // character.
        ASSERT_EQ(texts.size(), 31) << p << texts.join('|').toStdString();
        // The 31 texts of a page are the heading (0), ten characters of the date (1 to 10), twelve
        // log lines (11 to 22), the maker (23) and the seven characters of 共3页，第1页 (24 to 30).
        // That the log has 31 lines too is chance.
        EXPECT_EQ(texts[0], "夜审记录清单");
        EXPECT_EQ(texts.mid(1, 10).join(QString()), "05-20-2027");
        EXPECT_EQ(texts[23], "制表人：夜审员");
        EXPECT_EQ(texts.mid(24).join(QString()), QStringLiteral("共3页，第%1页").arg(p + 1));
        body += texts.mid(11, 12);
    }
    // The last page: seven lines of the log, then empty ones.
    QStringList expected;
    // The end line of the log carries a CR LF, but the buffer holds one text per line, so both
    // sides are compared in the form PrtOneLine gives.
    for (const QString& line : lines)
        expected.append(PrtOneLine(line));
    // Three pages of twelve make 36 places. The log fills 31 of them, and the last five must be
    // printed as empty texts rather than left out, or the foot would move up in the list.
    while (expected.size() < 36)
        expected.append(QString());
    EXPECT_EQ(body, expected);
}

// A part of the format that could not be read (refused, or its reply lost)
// prints nothing rather than a log laid out on a paper and body guessed for
// it: told, and the next click prints as the format says.
TEST_F(YstjFrmTest, AFormatThatGotNoAnswerPrintsNothingAndIsTold)
{
    store.putItem(YsjlDb(), QStringLiteral("纸张"),
                  {{QStringLiteral("纸宽"), QStringLiteral("21")}, {QStringLiteral("纸高"), QStringLiteral("29.7")}});
    store.putItem(YsjlDb(), QStringLiteral("夜审记录清单"),
                  {{QStringLiteral("正文"), QStringLiteral("<左边界>0.5</左边界><上边界>0.35</上边界><粗体>0</粗体>"
                                                           "<字号>10</字号><行距>2.25</行距><字体>宋体</字体>")}});
    billableRooms(1);
    open();
    window->Timer1()->stop();
    ASSERT_TRUE(runByHand());
    bool previewed = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (PrtPrev* prev = PrtPrev::loaded(); prev && prev->isVisible()) {
            previewed = true;
            prev->Cmd_Click(10);
        }
    });
    const QString failures[] = {QStringLiteral("<ERROR>无法连接服务器</ERROR>"), QStringLiteral("<ERROR>命令响应超时</ERROR>")};
    for (const QString& part : {QStringLiteral("纸张"), QStringLiteral("正文")}) {
        for (const QString& reply : failures) {
            // Four combinations run through the same checks, so the trace names the part and the
            // reply that failed.
            SCOPED_TRACE((part + reply).toStdString());
            // Just the read of the one part gets the failure; all other requests fall through to
            // the store. The other part of the format is therefore readable, and one missing part
            // alone must stop the print.
            store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
                if (r.command == tavo::protocol::cmd::kReadRecord && r.arg(tavo::protocol::arg::kKey) == part)
                    return reply;
                return std::nullopt;
            };
            // Both are reset in each round, so that a message or a preview of the round before
            // cannot pass for this one's.
            sink.calls.clear();
            previewed = false;
            // The closer runs although no preview is expected: if one did open, it would be closed
            // and the test would fail instead of hanging.
            closer.start(0);
            window->CmdPrint_Click();
            closer.stop();
            EXPECT_FALSE(previewed);
            ASSERT_EQ(sink.messageTexts(), QStringList{"夜审记录打印格式读取失败，没有打印，请重试！"});
            EXPECT_EQ(sink.calls.at(0).title, "错误");
        }
    }
    // The interceptor refers to the loop's variables, which no longer exist here, so it must go
    // before the next click reads the store.
    store.interceptor = nullptr;
    sink.calls.clear();
    // The same window prints its log now, which shows that a failed read is not remembered and the
    // audit need not run again.
    closer.start(0);
    window->CmdPrint_Click();
    closer.stop();
    EXPECT_TRUE(previewed);
    EXPECT_TRUE(sink.calls.isEmpty());
    ASSERT_FALSE(PageTexts().isEmpty());
    EXPECT_EQ(PageTexts().at(0).value(0), "夜审记录清单");
}

TEST_F(YstjFrmTest, TheDemoFormatPutsTwentyLinesOfTheLogOnOnePage)
{
    // The format database as the demo tool writes it, item by item.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess tool;
    // The tool from the build tree writes its files into a temporary folder, so the test follows
    // the format that the tool really produces.
    tool.start(QStringLiteral(TAVO_BINARY_DIR "/server/tavo_make_demo"), {home.path()});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0);
    QFile file(QDir(home.path()).filePath(QStringLiteral("server/dygs/ysjlqd.Rvl")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = tavo::DecodeGbk(file.readAll());
    for (const QString& item : {QStringLiteral("纸张"), QStringLiteral("夜审记录清单")}) {
        const QString body = tavo::GetTagValue(text, item);
        QList<QPair<QString, QString>> records;
        // Tag names are fetched by position, counting from 1, until an empty name marks the end.
        // Each name becomes a record key, and the blanks around its value are trimmed.
        for (int n = 1; !tavo::ClientTag::GetTagNameAt(body, n).isEmpty(); ++n) {
            const QString key = tavo::ClientTag::GetTagNameAt(body, n);
            records.append({key, tavo::TrimBlanks(tavo::GetTagValue(body, key))});
        }
        // Without this check an item missing from the file would go unnoticed, and the test would
        // no longer be about the demo format.
        ASSERT_FALSE(records.isEmpty()) << item.toStdString();
        store.putItem(YsjlDb(), item, records);
    }
    billableRooms(5);
    open();
    window->Timer1()->stop();
    ASSERT_TRUE(runByHand());
    const QStringList lines = window->LogLines();
    ASSERT_GE(lines.size(), 20);

    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (PrtPrev* prev = PrtPrev::loaded(); prev && prev->isVisible())
            prev->Cmd_Click(10);
    });
    closer.start(0);
    window->CmdPrint_Click();
    closer.stop();

    const QList<QStringList> pages = PageTexts();
    ASSERT_EQ(pages.size(), 1);
    QStringList expected;
    for (const QString& line : lines)
        expected.append(PrtOneLine(line));
    // This looks only for the presence of each line, since the page also holds the heading and the
    // foot. The order of the lines is checked in the test of the paged print.
    for (const QString& line : expected)
        EXPECT_TRUE(pages[0].contains(line)) << line.toStdString();
}

TEST_F(YstjFrmTest, ANonsenseFormatStillPrintsOneLineAPage)
{
    struct Case {
        float height, top, bottom, first, spacing;
        int lines;
    };
    // The count is (height - top - bottom - 2 x first) / spacing, rounded to the nearest whole
    // number and at least one. The sixth case gives (5 - 1 - 1 - 4) / 1 = -1 and still one line; a
    // spacing of zero gives one as well. 10 / 4 = 2.5 gives 2 and 13 / 2 = 6.5 gives 6, where
    // rounding halves up would give 3 and 7.
    const Case cases[] = {
        {29.7f, 1, 1, 0.35f, 2.25f, 12},
        {27.9f, 1, 1, 0, 5.0f, 5},  // 25.9 / 5 = 5.18
        {12.0f, 1, 1, 0, 4.0f, 2},  // 2.5: halves go to the even number
        {14.0f, 1, 1, 0, 4.0f, 3},  // 3.0
        {15.0f, 1, 1, 0, 2.0f, 6},  // 6.5
        {5.0f, 1, 1, 2.0f, 1.0f, 1},  // no whole line: still one
        {29.7f, 1, 1, 0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NightAuditLinesPerPage(c.height, c.top, c.bottom, c.first, c.spacing), c.lines) << c.height;
}

TEST_F(YstjFrmTest, TheLogIsSavedAsGbkWithCrLfRightAfterTheAudit)
{
    open();
    window->Timer1()->stop();
    ASSERT_TRUE(runByHand());
    // The sink answers the window's question from this queue, and nullopt stands for a cancelled
    // dialog.
    sink.inputs.append(std::nullopt);  // cancelled first
    window->CmdFile_Click();
    ASSERT_EQ(sink.of(tavo::ui::RecordingMessageSink::Kind::Input).size(), 1);
    const auto ask = sink.of(tavo::ui::RecordingMessageSink::Kind::Input).first();
    EXPECT_EQ(ask.text, "本次夜审记录的存放文件名：");
    EXPECT_EQ(ask.title, "保存文件提示");
    // The name ends in the clock's date as yymmdd, here 270520, below the Txt folder of the export
    // directory.
    const QString proposed = QDir(AppPaths::exportDir()).filePath(QStringLiteral("Txt/夜审纪录270520.txt"));
    EXPECT_EQ(ask.extra, proposed);
    EXPECT_FALSE(QFile::exists(proposed));  // cancelled: nothing written

    sink.inputs.append(proposed);
    window->CmdFile_Click();
    QFile file(proposed);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith(tavo::EncodeWireText(QStringLiteral("05-20-2027 22:30:00夜审开始：\r\n\r\n  1:"))));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // Visits each LF in the file and wants a CR right before it; a bare LF is reported with its
    // offset.
    for (qsizetype i = bytes.indexOf('\n'); i >= 0; i = bytes.indexOf('\n', i + 1))
        EXPECT_EQ(bytes.at(i - 1), '\r') << i;
    EXPECT_TRUE(tavo::DecodeGbk(bytes).contains(QStringLiteral("夜审结束！")));
    // A successful save is silent, and so was the cancelled one before it.
    EXPECT_TRUE(sink.messageTexts().isEmpty());

    // A target that cannot be written is told.
    sink.inputs.append(QDir(root.path()).filePath(QStringLiteral("missing/folder/log.txt")));
    window->CmdFile_Click();
    ASSERT_EQ(sink.messageTexts(), QStringList{"文件无法生成!"});
    EXPECT_EQ(sink.calls.last().title, "错误");
}

namespace {

// How the read of the billable statuses goes, and what the audit does then.
struct StatusesCase {
    const char* name;
    bool emptyCategory;  // the category stored without entries
    QString reply;       // what answers its read ("" the store)
    bool billed;
    // Kept apart from billed because an empty list also bills nothing, yet its read succeeded and
    // the run counts as complete.
    bool readFailed;
};

class YstjFrmStatusesTest : public YstjFrmTest, public ::testing::WithParamInterface<StatusesCase> {};

// A refused read and a lost reply must lead to the same end: nothing billed, and the run marked as
// failed.
const StatusesCase kStatusesCases[] = {
    {"listed", false, {}, true, false},
    // An empty category read fine bills no room, and the run ends as ever.
    {"empty", true, {}, false, false},
    {"refused", false, QStringLiteral("<ERROR>无法连接服务器</ERROR>"), false, true},
    {"replyLost", false, QStringLiteral("<ERROR>命令响应超时</ERROR>"), false, true},
};

}  // namespace

TEST_P(YstjFrmStatusesTest, AStatusListThatCouldNotBeReadBillsNothingAndTheRunDoesNotEndAsNormal)
{
    const StatusesCase& c = GetParam();
    if (c.emptyCategory) {
        // SetUp has already stored two statuses in this database, so it is set anew before the
        // item is put in without entries.
        store.setDatabase(categories());
        store.putItem(categories(), QStringLiteral("结算房态"), {});
    }
    billableRooms(1);
    const QString reply = c.reply;
    // The reply is captured by value because the interceptor stays in the store after the test
    // body has ended. An empty reply lets all requests through, which is what the first two cases
    // use.
    store.interceptor = [reply](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (!reply.isEmpty() && r.command == tavo::protocol::cmd::kReadRecord &&
            r.arg(tavo::protocol::arg::kKey) == QStringLiteral("结算房态"))
            return reply;
        return std::nullopt;
    };
    open();
    window->Timer1()->stop();
    ASSERT_TRUE(runByHand());
    const QStringList lines = window->LogLines();
    // A missing record gives an empty date, which matches neither expected value, so a lost stay
    // fails the test too.
    const QString settledTo = tavo::GetTagValue(
        store.record(RoomStayDatabase(QStringLiteral("301")), hostra::kRoomStayItem, QStringLiteral("客人01"))
            .value_or(QString()),
        QStringLiteral("结算日期"));

    EXPECT_EQ(lines.contains("    结算301房间的客人01的2027-05-19房费成功"), c.billed);
    EXPECT_EQ(settledTo, c.billed ? "2027-05-20" : "2027-05-19");
    EXPECT_EQ(lines.contains("  结算房态读取失败，夜审没有计费"), c.readFailed);
    // In the case of the empty list no room is billed either, but this stays false: it tells of
    // the failed read, not of the number of rooms billed.
    EXPECT_EQ(window->Audit().BilledNoRoom(), c.readFailed);
    // The end line: a run that billed nothing for want of the list says so.
    const QString end = c.readFailed ? "05-20-2027 22:30:00夜审未完成，房费没有结算！\r\n"
                                     : "05-20-2027 22:30:00夜审结束！\r\n";
    EXPECT_TRUE(lines.contains(end)) << lines.join('|').toStdString();
    // The usual end line must be absent exactly when the read failed, so a log cannot carry both
    // endings.
    EXPECT_EQ(lines.filter(QStringLiteral("夜审结束！")).isEmpty(), c.readFailed);
    // The other steps ran: the folio check and the window's end.
    EXPECT_TRUE(lines.contains("  2:检查结账号"));
    EXPECT_EQ(window->Percent()->text(), "100%");
    EXPECT_TRUE(window->close());
}

// The name of the case becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Reads, YstjFrmStatusesTest, ::testing::ValuesIn(kStatusesCases),
                         [](const ::testing::TestParamInfo<StatusesCase>& info) { return std::string(info.param.name); });
