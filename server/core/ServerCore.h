// The socket-free heart of the server: the 20 channels, their request framing
// and the command dispatcher. The network layer (or a test) reports accepts,
// arrivals, errors and the one-second tick; everything the server answers
// goes out through each channel's ChannelIO.
//
// One thread, no nested dispatch: a request is taken only once complete and
// its handler runs to completion without pumping events.
#pragma once

#include "server/core/CommandTable.h"
#include "server/core/ServerAccessPolicy.h"
#include "server/core/ServerChannel.h"

#include <QString>
#include <algorithm>
#include <array>
#include <functional>

namespace tavo {

class RecordStore;
class ServerConfig;
class ServerLog;
class TagLookup;

class ServerCore {
public:
    static constexpr int kChannelCount = 20;
    // Text a channel may hold unprocessed: little before login, enough for
    // the largest upload after it. Beyond it the channel is broken.
    static constexpr qsizetype kBufferLimitBeforeLogin = 64 * 1024;
    static constexpr qsizetype kBufferLimitAfterLogin = 32 * 1024 * 1024;
    // Replies a client has not taken yet: a request whose reply would be
    // queued behind more than this breaks the channel.
    static constexpr qint64 kDefaultSendLimit = 32 * 1024 * 1024;
    // Command words and serials in status lines are cut to this many characters.
    static constexpr qsizetype kLoggedWordLength = 200;

    ServerCore(ServerConfig& config, RecordStore& store, ServerLog& log);

    ServerConfig& config() const { return m_config; }
    RecordStore& store() const { return m_store; }
    ServerLog& log() const { return m_log; }

    ServerChannel& channel(int number) { return m_channels[size_t(number)]; }
    const ServerChannel& channel(int number) const { return m_channels[size_t(number)]; }

    // The command table; tests replace handlers through it.
    CommandTable& commands() { return m_commands; }
    // Starts as the core's own ServerAccessPolicy; nullptr = every command reaches its handler.
    void setAccessPolicy(AccessPolicy* policy) { m_policy = policy; }

    // Channels open to connections: 0 .. count - 1. The window holds it at 0
    // until its start-up completes; the headless runtime keeps all 20.
    int channelCount() const { return m_channelCount; }
    void setChannelCount(int count) { m_channelCount = std::clamp(count, 0, kChannelCount); }

    // Bytes of earlier replies a channel may leave unsent (kDefaultSendLimit).
    qint64 sendLimit() const { return m_sendLimit; }
    void setSendLimit(qint64 bytes) { m_sendLimit = bytes; }

    // Connection events.
    int FindFreeChannel() const;  // the first free channel below the channel count, or -1
    void AcceptConnection(int number, ChannelIO* io);
    void RefuseConnection();      // logs the refusal of a connection when all channels are busy
    void DataArrival(int number, const QByteArray& bytes);
    void SocketError(int number, const QString& description);
    void SendProgress(int number, qint64 bytesRemaining);
    void onIdleTick();            // the one-second idle tick
    void breakChannel(int number);  // ends the channel's connection

    // Takes complete requests from the channel's buffer and runs them in order.
    void DispatchCommands(int number);

    // Turns among the desks at work. The server runs one request at a time,
    // so a desk whose requests each wait behind another desk's long one
    // (a list's search, an item read whole) gets one request in per request
    // of that desk: a board of a thousand rooms would wait out a whole list.
    // So a request that took kLongRequestMs or more lets the other desks go
    // first: the channel's next request waits while another channel is at
    // work (a request of it ended within kAtWorkMs), for as long as that
    // request took, at most kMostYieldMs; the others get about half the
    // server meanwhile, and a desk alone is never held. The wait needs a way
    // to come back to the channel later (the runtime's timer: retryLater,
    // then RetryDispatch); without one every request runs once complete.
    static constexpr qint64 kLongRequestMs = 50;
    static constexpr qint64 kAtWorkMs = 20;
    static constexpr qint64 kMostYieldMs = 1000;
    using RetryLater = std::function<void(int number, int delayMs)>;
    void setRetryLater(RetryLater retry) { m_retryLater = std::move(retry); }
    // The steady clock the turns are judged by, in milliseconds; tests set their own.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    // The later look at a channel that waited its turn.
    void RetryDispatch(int number);
    // Buffered text before the next request marker (all but the last
    // character when there is none); never pumps events.
    QString TakeChannelText(int number);

    // Protocol text in the wire encoding; nothing when the channel is not connected.
    void SendToChannel(int number, const QString& text);
    // One block of hexadecimal digits of a download, sent unchanged.
    void SendHexBlock(int number, const QString& block);

    void SetTraceAll(bool on);

    // A command word or serial as status lines show it: cut to
    // kLoggedWordLength characters, with "…" after a cut. The reply still
    // carries the whole serial.
    static QString LoggedWord(const QString& text);

private:
    void RunCommand(int number, const CommandSpec& spec, bool checked, QString& request, const TagLookup& tags);
    bool SendQueueFull(int number);
    // Whether the channel's next request waits for the other desks at work
    // (a later look asked for then).
    bool waitsItsTurn(int number);

    ServerConfig& m_config;
    RecordStore& m_store;
    ServerLog& m_log;
    ServerAccessPolicy m_standardPolicy;
    AccessPolicy* m_policy = nullptr;
    int m_channelCount = kChannelCount;
    qint64 m_sendLimit = kDefaultSendLimit;
    CommandTable m_commands;
    std::array<ServerChannel, kChannelCount> m_channels;
    RetryLater m_retryLater;
    std::function<qint64()> m_clock;
};

}  // namespace tavo
