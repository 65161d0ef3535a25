// What the partners' end-to-end tests share: the in-process server with two
// logged-in connections, the program's seams bound to the first through an
// api whose reads of one kind are counted and, when asked, disturbed, and a
// hook that runs once just before the next replace (to let the other
// connection act in between).
#pragma once

#include "client/core/AppPaths.h"
#include "tests/client/core/ClientTestSupport.h"
#include "tests/client/partners/ui/PartnersTestSupport.h"
#include "tests/support/ForwardingProtocolApi.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

namespace hostra::test {

inline const QString kReadTimeout = QStringLiteral("<ERROR>命令响应超时</ERROR>");

class WatchedApi : public ForwardingProtocolApi {
public:
    // Which reads are watched, and the record a watched read gives while
    // every key is in use.
    using Watch = std::function<bool(const QString& database, const QString& item)>;
    using InUse = std::function<QString(const QString& key)>;

    explicit WatchedApi(ProtocolApi& inner, Watch watch = {}, InUse inUse = {})
        : ForwardingProtocolApi(inner), m_watch(std::move(watch)), m_inUse(std::move(inUse))
    {
    }
    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        if (m_watch && m_watch(d, i)) {
            ++reads;
            if (failRead == reads)
                return Unanswered(kReadTimeout);
            if (allInUse && m_inUse)
                return AsServerReply(m_inUse(k), k);
        }
        return ForwardingProtocolApi::ReadRecord(d, i, k);
    }
    ReplaceOutcome ReplaceRecord(const QString& d, const QString& i, const QString& k, const QString& v) override
    {
        if (beforeReplace)
            std::exchange(beforeReplace, nullptr)();
        return ForwardingProtocolApi::ReplaceRecord(d, i, k, v);
    }
    // A create-only write is a conditional replace.
    CompareWrite ReplaceRecordIf(const QString& d, const QString& i, const QString& k, const QString& v,
                                 const QString& e) override
    {
        if (beforeReplace)
            std::exchange(beforeReplace, nullptr)();
        return ForwardingProtocolApi::ReplaceRecordIf(d, i, k, v, e);
    }

    int reads = 0;     // watched reads so far
    int failRead = 0;  // the n-th watched read times out
    bool allInUse = false;
    std::function<void()> beforeReplace;

private:
    Watch m_watch;
    InUse m_inUse;
};

class PartnersServerTest : public ::testing::Test {
protected:
    explicit PartnersServerTest(QDateTime now, WatchedApi::Watch watch = {}, WatchedApi::InUse inUse = {})
        : api(client.api, std::move(watch), std::move(inUse)), m_now(std::move(now))
    {
    }
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        AppPaths::setRootForTests(QDir(root.path()).filePath(QStringLiteral("client")));
        ASSERT_TRUE(server.start());
        for (TestClient* c : {&client, &other}) {
            ASSERT_EQ(c->exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
            ASSERT_EQ(Login(c->exchange, kUser, kPassword), 0);
        }
        // The client's clock is bound once logged in: the login digest
        // needs the server's day.
        m_seams = std::make_unique<PartnersSeams>(api, m_now);
    }
    void TearDown() override
    {
        m_seams.reset();
        AppPaths::setRootForTests(QString());
    }
    PartnersSeams& seams() { return *m_seams; }

    QTemporaryDir root;
    TestServer server;
    TestClient client, other;
    WatchedApi api;

private:
    QDateTime m_now;
    std::unique_ptr<PartnersSeams> m_seams;
};

}  // namespace hostra::test
