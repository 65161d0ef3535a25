// The front desk's end-to-end fixture: the client's work folder and
// parameters in a temporary folder, the in-process server, and a client
// connected and logged in. Each window's fixture adds its own data.
#pragma once

#include "tests/client/core/ClientTestSupport.h"

#include "client/common/rules/CategoryRules.h"
#include "client/core/AppPaths.h"

#include <QDir>
#include <QTemporaryDir>

namespace hostra::test {

class FrontdeskServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        AppPaths::setRootForTests(QDir(root.path()).filePath(QStringLiteral("client")));
        SetParaTexts(&paras);
        ASSERT_TRUE(server.start());
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
    }
    void TearDown() override
    {
        SetParaTexts(nullptr);
        AppPaths::setRootForTests(QString());
    }

    // The category's entries, 记录01, 记录02, … in the category database.
    void entries(const QString& category, const QStringList& values)
    {
        const QString db = CategoryDatabase();
        client.api.CreateDatabase(db);
        client.api.CreateItem(db, category, QString());
        for (int n = 0; n < values.size(); ++n)
            ASSERT_EQ(client.api.WriteRecord(db, category, QStringLiteral("记录%1").arg(n + 1, 2, 10, QLatin1Char('0')),
                                             values[n]),
                      0);
    }

    QTemporaryDir root;
    ParameterTextMap paras;
    TestServer server;
    TestClient client;
};

}  // namespace hostra::test
