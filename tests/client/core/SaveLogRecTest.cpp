#include "tests/client/core/ClientTestSupport.h"

#include "client/core/LoginSession.h"
#include "client/core/SaveLogRec.h"
#include "client/core/ServerClock.h"
#include "shared/auth/LoginHash.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/text/TimeStamp.h"

using namespace hostra;
using namespace hostra::test;

namespace {

const QString kFolder = QStringLiteral("BglogRec\\");

// The in-process server reports 2031-03-01; the client's clock stands at
// 2031-02-28 09:15:30 unless a test moves it.
class SaveLogRecTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tavo::SetTimeStampSource([] { return QDateTime(QDate(2031, 3, 1), QTime(10, 0, 0)); });
        ASSERT_TRUE(server.start());
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        client.transport.fields().ProdID = tavo::kDefaultProductId.toString();
        // The digest carries the client's date: log in on the server's day.
        FixedClock loginDay(QDateTime(QDate(2031, 3, 1), QTime(10, 0, 0)));
        SetClock(&loginDay);
        const int login = Login(client.exchange, kUser, kPassword);
        SetClock(nullptr);
        ASSERT_EQ(login, 0);
    }
    void TearDown() override { tavo::SetTimeStampSource({}); }

    void save(const QString& content, const QString& remark)
    {
        SaveLogRec(client.api, session, clock, kFolder, content, remark);
    }
    QString record(const QString& database, const QString& key)
    {
        // The store frames a record's value with line breaks of its own.
        return tavo::TrimBlanks(client.api.ReadRecord(database, kLogItem, key));
    }

    TestServer server;
    TestClient client;
    LoginSession session;
    FixedClock clock{QDateTime(QDate(2031, 2, 28), QTime(9, 15, 30))};
};

}  // namespace

TEST_F(SaveLogRecTest, DateBehindTheServerIsCorrectedAndNoted)
{
    session.userName = QStringLiteral("张三");
    session.rights = QStringLiteral("前台接待");
    save(QStringLiteral("入住登记"), QStringLiteral("房间101"));

    EXPECT_TRUE(QFileInfo::exists(server.path(QStringLiteral("BglogRec/31/03/310301.rvl"))));
    // The desk takes the server's time and date of one moment (10:00:00).
    const QString value = record(QStringLiteral("BglogRec\\31\\03\\310301.rvl"), QStringLiteral("100000"));
    EXPECT_EQ(value, QStringLiteral("<操作员>张三</操作员>\r\n<日期>2031-03-01</日期>\r\n<时间>10:00:00</时间>\r\n"
                                    "<操作内容>入住登记</操作内容>\r\n"
                                    "<备注>房间101,日期强行从2031-02-28恢复到2031-03-01</备注>"));
    EXPECT_EQ(clock.today(), QDate(2031, 3, 1));
    EXPECT_EQ(clock.now().time(), QTime(10, 0, 0));
}

namespace {

// Loses the replies of one command word (the server may have answered).
class LosingWordChannel final : public CommandChannel {
public:
    LosingWordChannel(CommandChannel& inner, const QString& word) : m_inner(inner), m_word(word) {}
    QString SendCommand(const QString& request) override
    {
        if (!m_word.isEmpty() && request.contains(QStringLiteral("<命令>%1</命令>").arg(m_word)))
            return kTimeoutReply;
        return m_inner.SendCommand(request);
    }

private:
    CommandChannel& m_inner;
    QString m_word;
};

}  // namespace

// The desk's clock runs a little behind the server's, so the two stand on
// either side of midnight for a moment. A logged operation then sets the desk
// from one moment of the server's clock: never the server's date under the
// desk's own time of day, a whole day off. When no whole moment can be read,
// the desk's clock stays as it is and nothing is noted.
TEST_F(SaveLogRecTest, ADeskEitherSideOfTheServersMidnightTakesOneMomentOfTheServer)
{
    struct Case {
        const char* what;
        QDateTime server;
        QDateTime desk;
        const char* lost;  // the command word whose replies are lost
        QDateTime deskAfter;
        const char* database;
        const char* key;
        const char* remark;
    } cases[] = {
        {"the desk behind the server's midnight", QDateTime(QDate(2026, 12, 18), QTime(0, 0, 0, 200)),
         QDateTime(QDate(2026, 12, 17), QTime(23, 59, 59, 800)), "", QDateTime(QDate(2026, 12, 18), QTime(0, 0, 0)),
         "BglogRec\\26\\12\\261218.rvl", "000000", "说明,日期强行从2026-12-17恢复到2026-12-18"},
        {"the desk ahead of the server's midnight", QDateTime(QDate(2026, 12, 17), QTime(23, 59, 59, 900)),
         QDateTime(QDate(2026, 12, 18), QTime(0, 0, 0, 100)), "", QDateTime(QDate(2026, 12, 17), QTime(23, 59, 59)),
         "BglogRec\\26\\12\\261217.rvl", "235959", "说明,日期强行从2026-12-18恢复到2026-12-17"},
        {"the time not read: the desk kept, nothing noted", QDateTime(QDate(2026, 12, 18), QTime(0, 0, 0, 200)),
         QDateTime(QDate(2026, 12, 17), QTime(23, 59, 59, 800)), "读取时间",
         QDateTime(QDate(2026, 12, 17), QTime(23, 59, 59, 800)), "BglogRec\\26\\12\\261217.rvl", "235959", "说明"},
    };
    session.userName = QStringLiteral("张三");
    session.rights = QStringLiteral("前台接待");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QDateTime serverAt = c.server;
        tavo::SetTimeStampSource([serverAt] { return serverAt; });
        // The desk's clock as the program keeps it: the PC's clock and an offset.
        ServerOffsetClock desk;
        desk.setPcClock([at = c.desk] { return at; });
        LosingWordChannel losing(client.exchange, QString::fromUtf8(c.lost));
        ServApi api(losing, FastTiming());
        SaveLogRec(api, session, desk, kFolder, QStringLiteral("入住登记"), QStringLiteral("说明"));

        EXPECT_EQ(desk.now(), c.deskAfter);
        const QString value = record(QString::fromUtf8(c.database), QString::fromLatin1(c.key));
        EXPECT_EQ(tavo::GetTagValue(value, QStringLiteral("日期")), c.server.date().toString(Qt::ISODate));
        EXPECT_EQ(tavo::GetTagValue(value, QStringLiteral("备注")), QString::fromUtf8(c.remark));
    }
}

// A time read alone (the date's reply lost), as the login reads it: put on
// the desk's date only when the two clocks stand on one side of midnight.
TEST_F(SaveLogRecTest, TheLoginsTimeAloneAcrossMidnightKeepsTheDesksClock)
{
    struct Case {
        const char* what;
        QDateTime server;
        QDateTime desk;
        QDateTime deskAfter;
    } cases[] = {
        {"the desk behind midnight", QDateTime(QDate(2026, 12, 18), QTime(0, 0, 0, 200)),
         QDateTime(QDate(2026, 12, 17), QTime(23, 59, 59, 800)), QDateTime(QDate(2026, 12, 17), QTime(23, 59, 59, 800))},
        {"the desk past midnight", QDateTime(QDate(2026, 12, 17), QTime(23, 59, 59, 900)),
         QDateTime(QDate(2026, 12, 18), QTime(0, 0, 0, 100)), QDateTime(QDate(2026, 12, 18), QTime(0, 0, 0, 100))},
        {"one side of midnight: the time taken", QDateTime(QDate(2026, 12, 17), QTime(10, 5, 0)),
         QDateTime(QDate(2026, 12, 17), QTime(10, 0, 0)), QDateTime(QDate(2026, 12, 17), QTime(10, 5, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QDateTime serverAt = c.server;
        tavo::SetTimeStampSource([serverAt] { return serverAt; });
        ServerOffsetClock desk;
        desk.setPcClock([at = c.desk] { return at; });
        LosingWordChannel losing(client.exchange, QStringLiteral("读取日期"));
        ServApi api(losing, FastTiming());
        const ServerMoment moment = TakeServerClock(api, desk);
        EXPECT_TRUE(moment.time.isValid());
        EXPECT_FALSE(moment.date.isValid());
        EXPECT_EQ(desk.now(), c.deskAfter);
    }
}

TEST_F(SaveLogRecTest, DateAdjustmentHolderKeepsThePcDateWithoutNote)
{
    session.userName = QStringLiteral("李四");
    session.rights = QStringLiteral("系统管理\r\n 日期调整");
    save(QStringLiteral("修改"), QStringLiteral("说明"));

    const QString value = record(QStringLiteral("BglogRec\\31\\03\\310228.rvl"), QStringLiteral("091530"));
    EXPECT_EQ(tavo::GetTagValue(value, QStringLiteral("日期")), QStringLiteral("2031-03-01"));
    EXPECT_EQ(tavo::GetTagValue(value, QStringLiteral("备注")), QStringLiteral("说明"));
    EXPECT_EQ(clock.today(), QDate(2031, 2, 28));
}

TEST_F(SaveLogRecTest, RecordsOfTheSameSecondAllSurvive)
{
    clock.set(QDateTime(QDate(2031, 3, 1), QTime(14, 2, 7)));
    save(QStringLiteral("第一"), QString());
    save(QStringLiteral("第二"), QString());
    save(QStringLiteral("第三"), QString());

    const QString database = QStringLiteral("BglogRec\\31\\03\\310301.rvl");
    EXPECT_EQ(tavo::GetTagValue(record(database, QStringLiteral("140207")), QStringLiteral("操作内容")),
              QStringLiteral("第三"));
    EXPECT_EQ(tavo::GetTagValue(record(database, QStringLiteral("140207-1")), QStringLiteral("操作内容")),
              QStringLiteral("第二"));
    EXPECT_EQ(tavo::GetTagValue(record(database, QStringLiteral("140207-2")), QStringLiteral("操作内容")),
              QStringLiteral("第一"));
    EXPECT_EQ(client.api.GetRecordName(database, kLogItem, 4), QString());
    // Nobody logged in: no operator, no empty remark.
    EXPECT_EQ(record(database, QStringLiteral("140207-2")),
              QStringLiteral("<日期>2031-03-01</日期>\r\n<时间>14:02:07</时间>\r\n<操作内容>第一</操作内容>"));
}

TEST_F(SaveLogRecTest, TypedTextInAnyElementIsKeptAsText)
{
    // A typed file name that would close the remark early must still leave
    // its record, shown as it was typed.
    session.userName = QStringLiteral("张<三>");
    session.rights = QStringLiteral("日期调整");
    clock.set(QDateTime(QDate(2031, 3, 1), QTime(11, 0, 0)));
    save(QStringLiteral("导出<x>"), QStringLiteral("文件：/tmp/a</备注><x>.txt"));

    const QString value = record(QStringLiteral("BglogRec\\31\\03\\310301.rvl"), QStringLiteral("110000"));
    EXPECT_EQ(tavo::GetTagValue(value, QStringLiteral("操作员")), QStringLiteral("张＜三＞"));
    EXPECT_EQ(tavo::GetTagValue(value, QStringLiteral("操作内容")), QStringLiteral("导出＜x＞"));
    EXPECT_EQ(tavo::GetTagValue(value, QStringLiteral("备注")), QStringLiteral("文件：/tmp/a＜/备注＞＜x＞.txt"));
}

namespace {

// A server that cannot be reached: every request fails; the requests are kept.
class DeadChannel : public CommandChannel {
public:
    QStringList requests;
    QString SendCommand(const QString& request) override
    {
        requests.append(request);
        return kNoConnectionReply;
    }
};

}  // namespace

TEST(SaveLogRec, WithoutTheServerDateThePcDateIsUsedAndNothingIsNoted)
{
    DeadChannel channel;
    ServApi api(channel);
    LoginSession session;
    FixedClock clock(QDateTime(QDate(2031, 2, 28), QTime(9, 15, 30)));
    SaveLogRec(api, session, clock, kFolder, QStringLiteral("退出系统"), QStringLiteral("备注"));

    EXPECT_EQ(clock.today(), QDate(2031, 2, 28));
    // The write (a compare-and-set, sent again while nothing can be read),
    // and the reads that try to settle it.
    const QStringList writes = channel.requests.filter(QStringLiteral("<命令>替换记录</命令>"));
    ASSERT_FALSE(writes.isEmpty());
    const QString write = writes.first();
    EXPECT_TRUE(write.contains(QStringLiteral("BglogRec\\31\\02\\310228.rvl"))) << write.toStdString();
    EXPECT_TRUE(write.contains(QStringLiteral("<备注>备注</备注>"))) << write.toStdString();
}

// A record of the same second is never lost with an answer: each step's
// answer lost (after the server took it, or before) is settled by reading its
// key, and the records end as undisturbed ones do.
TEST_F(SaveLogRecTest, ALostAnswerCostsNoRecordOfTheSameSecond)
{
    class LosingChannel final : public CommandChannel {
    public:
        explicit LosingChannel(CommandChannel& inner) : m_inner(inner) {}
        int loseAt = 0;  // the index of the 替换记录 whose answer is lost
        bool served = true;
        QString SendCommand(const QString& request) override
        {
            if (request.contains(QStringLiteral("<命令>替换记录</命令>")) && ++m_replaces == loseAt) {
                if (served)
                    m_inner.SendCommand(request);
                return kTimeoutReply;
            }
            return m_inner.SendCommand(request);
        }

    private:
        CommandChannel& m_inner;
        int m_replaces = 0;
    };
    clock.set(QDateTime(QDate(2031, 3, 1), QTime(14, 2, 7)));
    // The third record takes 140207 over a compare, then moves 第二 on to
    // 140207-1 and 第一 on to 140207-2: every step's answer lost in turn.
    for (const bool served : {true, false}) {
        for (int loseAt = 1; loseAt <= 4; ++loseAt) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(loseAt).arg(served).toStdString());
            const QString folder = QStringLiteral("BglogRec%1%2\\").arg(loseAt).arg(served);
            const QString db = LogDatabaseName(folder, QStringLiteral("2031-03-01"), QStringLiteral("310301"));
            SaveLogRec(client.api, session, clock, folder, QStringLiteral("第一"), QString());
            SaveLogRec(client.api, session, clock, folder, QStringLiteral("第二"), QString());
            LosingChannel channel(client.exchange);
            channel.loseAt = loseAt;
            channel.served = served;
            ServApi losing(channel, FastTiming());
            SaveLogRec(losing, session, clock, folder, QStringLiteral("第三"), QString());
            QStringList contents;
            for (const QString& key : {QStringLiteral("140207"), QStringLiteral("140207-1"), QStringLiteral("140207-2")})
                contents << tavo::GetTagValue(record(db, key), QStringLiteral("操作内容"));
            EXPECT_EQ(contents, QStringList({"第三", "第二", "第一"}));
            EXPECT_EQ(client.api.GetRecordName(db, kLogItem, 4), QString());
        }
    }
}
