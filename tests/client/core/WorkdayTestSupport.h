// The workday calendar's tests: the in-process server with an operator
// logged in, the client's clock standing at 2031-04-01 09:00 (the server's
// day), and procedures over a channel that counts the commands sent and can
// refuse some of them.
#pragma once

#include "tests/client/core/ClientTestSupport.h"

#include "client/core/LoginSession.h"
#include "client/core/ParameterSet.h"
#include "client/core/SaveLogRec.h"
#include "client/core/WorkdayCalendar.h"
#include "shared/auth/LoginHash.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TimeStamp.h"

#include <optional>

namespace hostra::test {

inline const QString kMonday = QStringLiteral("星期一");
inline const QString kSunday = QStringLiteral("星期天");

// A date in the calendar's form ("yyyy-MM-dd").
inline QDate D(const char* text)
{
    return QDate::fromString(QString::fromLatin1(text), WorkdayCalendar::kDateFormat);
}

// Passes every request on, except those the test refuses.
class CountingChannel : public CommandChannel {
public:
    explicit CountingChannel(CommandChannel& inner) : m_inner(inner) {}

    // A refusal reply for the request, or nothing to let it through.
    std::function<std::optional<QString>(const QString& word, const QString& request)> refuse;
    QStringList words;
    QStringList requests;

    QString SendCommand(const QString& request) override
    {
        const QString word = tavo::GetTagValue(request, QStringLiteral("命令"));
        words.append(word);
        requests.append(request);
        if (refuse) {
            if (const std::optional<QString> reply = refuse(word, request))
                return *reply;
        }
        return m_inner.SendCommand(request);
    }
    int count(const QString& word) const { return int(words.count(word)); }
    void clear()
    {
        words.clear();
        requests.clear();
    }

private:
    CommandChannel& m_inner;
};

inline const QString kCalendarDb = QStringLiteral("Tavo\\gzrdy.rvl");
inline const QString kCalendarFile = QStringLiteral("Tavo/gzrdy.rvl");
inline const QString kLogDb = QStringLiteral("BglogRec\\31\\04\\310401.rvl");

inline QString CalendarRecord(const QString& key, const QString& note, const QString& date, const QString& weekday)
{
    return QStringLiteral("<%1>\r\n<说明>%2</说明>\r\n<日期>%3</日期>\r\n<换算星期>%4</换算星期>\r\n</%1>\r\n")
        .arg(key, note, date, weekday);
}

class WorkdayFixture : public ::testing::Test {
protected:
    static QDateTime Now() { return QDateTime(QDate(2031, 4, 1), QTime(9, 0, 0)); }

    void SetUp() override
    {
        tavo::SetTimeStampSource([] { return Now(); });
        ASSERT_TRUE(server.start());
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        client.transport.fields().ProdID = tavo::kDefaultProductId.toString();
    }
    void TearDown() override
    {
        SetClock(nullptr);
        tavo::SetTimeStampSource({});
    }

    void login()
    {
        SetClock(&clock);
        const int code = Login(client.exchange, kUser, kPassword);
        SetClock(nullptr);
        ASSERT_EQ(code, 0);
        session.loginName = kUser;
        session.userName = QStringLiteral("管理员");
    }

    // The calendar database holding these records (item text as given).
    void store(const QString& records)
    {
        WriteGbkFile(server.path(kCalendarFile), QStringLiteral("<库说明>\r\n</库说明>\r\n<工作日定义>\r\n") + records +
                                                     QStringLiteral("</工作日定义>\r\n"));
    }
    QStringList storedKeys()
    {
        QStringList keys;
        for (int n = 1;; ++n) {
            const QString key = client.api.GetRecordName(kCalendarDb, kWorkdayItem, n);
            if (key.isEmpty())
                return keys;
            keys.append(key);
        }
    }
    QString stored(const QString& key, const QString& field)
    {
        return tavo::GetTagValue(client.api.ReadRecord(kCalendarDb, kWorkdayItem, key), field);
    }
    // Operation-log records of the day with that content.
    int logRecords(const QString& content)
    {
        int n = 0;
        for (int i = 1;; ++i) {
            const QString key = client.api.GetRecordName(kLogDb, kLogItem, i);
            if (key.isEmpty())
                return n;
            if (tavo::GetTagValue(client.api.ReadRecord(kLogDb, kLogItem, key), QStringLiteral("操作内容")) == content)
                ++n;
        }
    }

    TestServer server;
    TestClient client;
    CountingChannel channel{client.exchange};
    ServApi api{channel, FastTiming()};
    FixedClock clock{Now()};
    LoginSession session;
    ParameterSet parameters;
};

}  // namespace hostra::test
