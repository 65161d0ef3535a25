// The operation-log query against the real server, over log records written
// by SaveLogRec.
#include "tests/client/core/ClientTestSupport.h"

#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/core/ProtocolApi.h"
#include "client/widgets/FlexGrid.h"
#include "client/core/LoginSession.h"
#include "client/core/SaveLogRec.h"
#include "client/shell/OperationLogQuery.h"
#include "shared/text/TimeStamp.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/RecordingMessageSink.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QTimer>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::RecordingMessageSink;

namespace {

// The client's procedures, noting which databases the searches look at.
class NotingApi final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    // One entry for each CheckDatabase call, in call order and with repeats kept, so a test can
    // compare both which days were searched and in what sequence.
    QStringList checked;

    QString CheckDatabase(const QString& d, int code) override
    {
        // Noted before the call is forwarded, so a day whose database does not exist is listed
        // too, as 301231.rvl is in the first test.
        checked.append(d);
        return ForwardingProtocolApi::CheckDatabase(d, code);
    }
};

class OperationLogQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The source reads serverNow through this at every call, so logAt can move the time later.
        // It must not outlive the fixture, which is why TearDown installs an empty source.
        tavo::SetTimeStampSource([this] { return serverNow; });
        ASSERT_TRUE(server.start());
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        // The fixed clock is installed for the login alone and taken out before the result is
        // asserted, so a failed login does not leave it installed.
        SetClock(&clock);
        const int login = Login(client.exchange, kUser, kPassword);
        SetClock(nullptr);
        ASSERT_EQ(login, 0);
        session.userName = QStringLiteral("管理员");
        SetProtocol(&api);
        SetParaTexts(&paras);
        tavo::ui::SetMessages(&sink);
    }
    void TearDown() override
    {
        // googletest runs TearDown even after a fatal failure in SetUp. The shared grid and query
        // are unloaded first, while the protocol and the message sink are still in place.
        CmnGrd::Unload();
        CmnQuery::Unload();
        SetProtocol(nullptr);
        SetParaTexts(nullptr);
        tavo::ui::SetMessages(nullptr);
        tavo::SetTimeStampSource({});
    }

    // Moves the server's time and the client's clock to the same instant before writing, so both
    // sides agree on the record's day and time. Calling it twice with one instant is allowed: the
    // second record gets a key of its own, such as 093000-1.
    void logAt(const QDateTime& at, const QString& content)
    {
        serverNow = at;
        clock.set(at);
        SaveLogRec(client.api, session, clock, QStringLiteral("BglogRec\\"), content, QStringLiteral("备注"));
    }

    // Runs the query with the range and condition (an empty condition
    // cancels); returns the listed rows, or none when no grid was shown.
    QList<QStringList> run(QDate first, QDate last, const QString& contentHas)
    {
        // Queued before the click, because Czjl_cmd_Click does not return until the dialogs are
        // done. The lambda runs from the event loop once the query is waiting for input.
        QTimer::singleShot(0, [=, this] {
            CmnQuery& query = CmnQuery::Instance();
            fields.clear();
            for (int i = 0; i < query.Fld()->count(); ++i)
                fields.append(query.Fld()->itemText(i));
            query.StDay()->setDate(first);
            query.EndDay()->setDate(last);
            int n = 0;
            // An empty tag is what a cancelled query leaves behind; otherwise the tag carries one
            // condition, that the content contains the given text.
            query.SetTag(contentHas.isEmpty() ? QString()
                                              : "<记录查询条件>" +
                                                    CmnQuery::AddSQL(QString(), n, "并且", "操作内容", "包含", contentHas) +
                                                    "</记录查询条件>");
            query.hide();
        });
        QList<QStringList> rows;
        QTimer poll;
        // The grid appears only after the search, at a moment not known beforehand, so it is
        // polled for. If no grid ever comes up, rows stays empty and the click returns by itself.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* shown = qobject_cast<CmnGrd*>(QApplication::activeModalWidget());
            if (!shown)
                return;
            // Row 0 holds the captions and is copied as well, so three hits give four rows.
            for (int row = 0; row < shown->Grd()->Rows(); ++row) {
                QStringList cells;
                for (int col = 0; col < shown->Grd()->Cols(); ++col)
                    cells.append(shown->Grd()->TextMatrix(row, col));
                rows.append(cells);
            }
            // The cells are read before this, since closing the grid is what lets the click
            // return.
            shown->close();
        });
        poll.start(5);
        Czjl_cmd_Click();
        return rows;
    }

    // Declared ahead of the clock, which is initialised from it; in the same way client must stay
    // ahead of api, which wraps client.api.
    QDateTime serverNow{QDate(2031, 1, 2), QTime(10, 0, 0)};
    FixedClock clock{serverNow};
    TestServer server;
    TestClient client;
    NotingApi api{client.api};
    ParameterTextMap paras;
    LoginSession session;
    RecordingMessageSink sink;
    QStringList fields;
};

}  // namespace

TEST_F(OperationLogQueryTest, SearchesEachDayOfTheRangeAndListsTheHitsWithTheirKeys)
{
    logAt(QDateTime(QDate(2030, 12, 30), QTime(8, 0, 1)), "入住登记");
    logAt(QDateTime(QDate(2031, 1, 1), QTime(9, 30, 0)), "入住登记");
    logAt(QDateTime(QDate(2031, 1, 1), QTime(9, 30, 0)), "入住登记二");
    logAt(QDateTime(QDate(2031, 1, 2), QTime(11, 0, 0)), "退房");

    // The range covers four days. Three of the four records contain the text, the last one does
    // not, and 31 December has no log at all.
    const QList<QStringList> rows = run(QDate(2030, 12, 30), QDate(2031, 1, 2), "入住");
    EXPECT_EQ(api.checked, QStringList({"BglogRec\\30\\12\\301230.rvl", "BglogRec\\30\\12\\301231.rvl",
                                        "BglogRec\\31\\01\\310101.rvl", "BglogRec\\31\\01\\310102.rvl"}));
    EXPECT_EQ(fields, QStringList({"记录名", "操作员", "日期", "时间", "操作内容", "备注"}));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], QStringList({"记录名", "操作员", "日期", "时间", "操作内容", "备注"}));
    EXPECT_EQ(rows[1][0], "080001");
    EXPECT_EQ(rows[1][1], "管理员");
    EXPECT_EQ(rows[1][4], "入住登记");
    // Both records carry the same second, so their order in the grid is left open and the keys are
    // sorted before comparing.
    QStringList keys = {rows[2][0], rows[3][0]};
    keys.sort();
    EXPECT_EQ(keys, QStringList({"093000", "093000-1"}));
    EXPECT_TRUE(sink.calls.isEmpty());  // the missing day passes without a word
    EXPECT_FALSE(CmnGrd::Loaded());
}

TEST_F(OperationLogQueryTest, NothingFoundAndAReversedRangeTellTheOperator)
{
    logAt(QDateTime(QDate(2031, 1, 2), QTime(11, 0, 0)), "退房");
    struct Case {
        QDate first, last;
        int searched;
    };
    // The reversed range searches no day. The other searches two: the first has no log, the second
    // only a record that does not match. Both must end in the same message.
    const Case cases[] = {{QDate(2031, 1, 2), QDate(2031, 1, 1), 0}, {QDate(2031, 1, 1), QDate(2031, 1, 2), 2}};
    for (const Case& c : cases) {
        api.checked.clear();
        sink.calls.clear();
        EXPECT_TRUE(run(c.first, c.last, "入住").isEmpty());
        EXPECT_EQ(api.checked.size(), c.searched);
        ASSERT_EQ(sink.calls.size(), 1);
        EXPECT_EQ(sink.calls[0].text, "没有找到满足条件的信息！");
        EXPECT_EQ(sink.calls[0].title, "重新查询");
    }
}

TEST_F(OperationLogQueryTest, ACancelledQueryShowsNothing)
{
    logAt(QDateTime(QDate(2031, 1, 2), QTime(11, 0, 0)), "退房");
    EXPECT_TRUE(run(QDate(2031, 1, 1), QDate(2031, 1, 2), QString()).isEmpty());
    EXPECT_TRUE(api.checked.isEmpty());
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_FALSE(CmnGrd::Loaded());
}

TEST_F(OperationLogQueryTest, PastTheRowLimitTheRemainingDaysAreNotSearched)
{
    // A day with more hits than the result grid takes.
    QString records;
    // Keys run from 100000 to 105000, all distinct and six digits long like the time keys. A
    // single arg call fills both places of %1.
    for (int i = 0; i < 5001; ++i)
        records += QStringLiteral("<%1>\r\n<操作员>管理员</操作员>\r\n<操作内容>入住登记</操作内容>\r\n</%1>\r\n")
                       .arg(100000 + i);
    WriteGbkFile(server.path("BglogRec/31/01/310101.rvl"),
                 "<库说明>\r\n</库说明>\r\n<操作记录信息>\r\n" + records + "</操作记录信息>\r\n");
    // The second day does hold a match, so its absence from the checked list shows that the search
    // stopped early.
    logAt(QDateTime(QDate(2031, 1, 2), QTime(11, 0, 0)), "入住登记");

    const QList<QStringList> rows = run(QDate(2031, 1, 1), QDate(2031, 1, 2), "入住");
    EXPECT_EQ(api.checked, QStringList({"BglogRec\\31\\01\\310101.rvl"}));
    EXPECT_GT(rows.size(), 5000);  // what was gathered is listed
    ASSERT_EQ(sink.calls.size(), 1);  // the search's own notice only
    EXPECT_NE(sink.calls[0].text, "没有找到满足条件的信息！");
}

TEST(LogDatabasesOfRange, CrossesTheYearAndIsEmptyWhenReversed)
{
    // The path is built from two-digit parts: 2004-12-31 gives folder 04, folder 12 and the file
    // 041231.rvl.
    EXPECT_EQ(LogDatabasesOfRange("Log\\", QDate(2004, 12, 31), QDate(2005, 1, 1)),
              QStringList({"Log\\04\\12\\041231.rvl", "Log\\05\\01\\050101.rvl"}));
    EXPECT_TRUE(LogDatabasesOfRange("Log\\", QDate(2005, 1, 2), QDate(2005, 1, 1)).isEmpty());
}
