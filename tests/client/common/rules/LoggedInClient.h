// The end-to-end tests' start: the in-process server with its test operator
// logged in, and the client core's procedures over that connection.
#pragma once

#include "client/core/ProtocolApi.h"
#include "tests/client/core/ClientTestSupport.h"

namespace hostra::test {

class LoggedInClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
    }

    TestServer server;
    TestClient client;
    ProtocolApi& api{client.api};
};

}  // namespace hostra::test
