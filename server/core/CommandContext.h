// What a command handler works with: its channel, the request text, and the
// server's store, configuration and log.
#pragma once

#include "server/core/ServerChannel.h"
#include "server/core/ServerCore.h"
#include "shared/text/TaggedText.h"

#include <QString>

namespace tavo {

// Handlers answer with tavo::SuccessBlock / tavo::ErrorBlock (shared/text).

class CommandContext {
public:
    CommandContext(ServerCore& server, int number, QString& request, const QString& word,
                   const QString& serial)
        : server(server), channel(server.channel(number)), request(request), word(word), serial(serial)
    {
    }

    ServerCore& server;
    ServerChannel& channel;
    QString& request;  // from "<命令>" to the end of the request, blanks trimmed
    const QString& word;
    const QString& serial;

    RecordStore& store() const { return server.store(); }
    ServerConfig& config() const { return server.config(); }
    ServerLog& log() const { return server.log(); }
    const QString& user() const { return channel.userName; }

    // An argument of the request; "" when its tag is missing.
    QString arg(const QString& tag) const { return GetTagValue(request, tag); }

    void send(const QString& text) const { server.SendToChannel(channel.number, text); }
    void sendHex(const QString& block) const { server.SendHexBlock(channel.number, block); }
    void stat_log(const QString& text) const;

    // Makes sure the request holds the closing tag of a long argument, taking
    // buffered text of the channel while there is some. Requests are taken
    // whole, so this ends at once; false when the tag is still missing.
    bool WaitForTag(const QString& closingTag);
};

}  // namespace tavo
