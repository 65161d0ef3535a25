// The state of one of the server's 20 channels.
#pragma once

#include "server/core/ChannelIO.h"
#include "shared/text/WireCodec.h"

#include <QString>

namespace tavo {

struct ServerChannel {
    int number = 0;
    ChannelIO* io = nullptr;  // the current connection; null = never connected
    QString remoteAddress;    // the peer's address, set on accept, cleared by a break
    QString remotePort;       // the peer's port in decimal
    QString userName;         // empty = not logged in
    int idleSeconds = 0;      // seconds without arrivals while logged in
    QString inputBuffer;      // decoded text not yet taken as a request
    WireDecoder decoder;      // keeps the pending lead byte across arrivals
    int guardCounter = 0;     // > 0 while one of this channel's requests runs
    bool traceOn = false;     // trace switch: log traffic and the dispatcher's steps
    // Where the searches for the first request marker and for the end of an
    // incomplete request go on, so text arriving in many pieces is not
    // searched from its start each time. Reset whenever the buffer is cut.
    qsizetype markerFrom = 0;
    qsizetype scanFrom = 0;
    // Its turn among the desks at work (ServerCore): when its last request
    // ended (-1: none yet), until when its next one lets the others go
    // first, and whether a later look at its buffer is asked for already.
    qint64 lastDoneMs = -1;
    qint64 yieldUntilMs = 0;
    bool retryAsked = false;

    ChannelState state() const { return io ? io->state() : ChannelState::Closed; }
    bool isConnected() const { return state() == ChannelState::Connected; }

    // A new connection must not see what an earlier one left behind.
    void resetInput()
    {
        inputBuffer.clear();
        decoder.reset();
        guardCounter = 0;
        markerFrom = 0;
        scanFrom = 0;
        lastDoneMs = -1;
        yieldUntilMs = 0;
    }
};

}  // namespace tavo
