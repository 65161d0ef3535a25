// A server core over fake channels and a store in a temporary working folder.
#pragma once

#include "tests/support/FakeChannel.h"
#include "server/core/ServerConfig.h"
#include "server/core/ServerCore.h"
#include "server/core/ServerLog.h"
#include "server/store/RecordStore.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TimeStamp.h"
#include "shared/text/WireCodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <array>
#include <memory>
#include <utility>

namespace tavo::test {

// Builds a fresh server core, record store and log for each test, with fake channels in place of
// connections and a temporary folder as the store's root. A test connects a channel, passes tagged
// request text to the core in wire encoding, and reads back what the core wrote to that channel.
// SetUp has to run before any of this, since store and core are null until then. The free
// functions build the request and reply texts that tests send and compare.
inline const QString kCrLf = QStringLiteral("\r\n");

// A request as clients write it: command line, argument lines, serial line.
inline QString Request(const QString& word, const QList<std::pair<QString, QString>>& args = {},
                       const QString& serial = QStringLiteral("CmdID:001"))
{
    QString text = QStringLiteral("<命令>") + word + QStringLiteral("</命令>\r\n");
    for (const auto& [tag, value] : args)
        text += QLatin1Char('<') + tag + QLatin1Char('>') + value + QStringLiteral("</") + tag + QStringLiteral(">\r\n");
    text += QStringLiteral("<命令流水号>") + serial + QStringLiteral("</命令流水号>\r\n");
    return text;
}

inline QString Wrapped(const QString& serial, const QString& body)
{
    return QLatin1Char('<') + serial + QLatin1Char('>') + body + QStringLiteral("</") + serial + QLatin1Char('>');
}

inline QString Success(const QString& message)
{
    return QStringLiteral("<SUCCESS>\r\n") + message + QStringLiteral("\r\n</SUCCESS>\r\n");
}

inline QString Error(const QString& message)
{
    return QStringLiteral("<ERROR>\r\n") + message + QStringLiteral("\r\n</ERROR>\r\n");
}

class CoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The clock stands still at 2024-03-05 09:05:03, so texts with a date or time can be
        // compared exactly. The source belongs to the process, not to the fixture, so TearDown
        // clears it.
        SetTimeStampSource([] { return QDateTime(QDate(2024, 3, 5), QTime(9, 5, 3)); });
        store = std::make_unique<RecordStore>(dir.path(), config);
        core = std::make_unique<ServerCore>(config, *store, log);
    }
    void TearDown() override { SetTimeStampSource({}); }

    void Connect(int ch = 0) { core->AcceptConnection(ch, &io[size_t(ch)]); }
    void ConnectAs(const QString& user, int ch = 0)
    {
        Connect(ch);
        core->channel(ch).userName = user;  // until the login command exists
    }
    void Arrive(const QString& text, int ch = 0) { core->DataArrival(ch, EncodeWireText(text)); }
    QString Take(int ch = 0) { return io[size_t(ch)].take(); }
    // Sends one request and returns the whole reply.
    QString Ask(const QString& word, const QList<std::pair<QString, QString>>& args = {}, int ch = 0)
    {
        // Output left by the connection or earlier requests would otherwise stand in front of this
        // reply. The writes counter is not reset here.
        io[size_t(ch)].written.clear();
        Arrive(Request(word, args), ch);
        return Take(ch);
    }
    QStringList ChannelLog(int ch = 0) const { return ServerLog::Texts(log.channelLines(ch)); }
    QStringList SystemLog() const { return ServerLog::Texts(log.systemLines()); }

    QString FilePath(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QByteArray FileBytes(const QString& name) const
    {
        QFile f(FilePath(name));
        // A file that cannot be opened gives an empty array, the same as an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void WriteFile(const QString& name, const QString& text) const
    {
        // WriteOnly replaces earlier contents. The file closes when f goes out of scope, so the
        // bytes are in place before the next request.
        QFile f(FilePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(EncodeWireText(text));
    }

    QTemporaryDir dir;
    ServerConfig config;
    ServerLog log;
    std::unique_ptr<RecordStore> store;
    std::unique_ptr<ServerCore> core;
    std::array<FakeChannel, ServerCore::kChannelCount> io;
};

}  // namespace tavo::test
