// Every duration of the client's connection in one place, so tests can run
// the same rules in milliseconds.
#pragma once

namespace hostra {

struct Timing {
    int connectTickMs = 100;        // Timer1: one tick starts an attempt, the next abandons it
    int connectServerWaitMs = 3000; // ConnectServer's wait for the ready state
    int waitConnectedTicks = 100;   // a reconnection's wait, in connection ticks
    int replyTimeoutMs = 30000;     // SendCommand's wait for its reply
    int keepAliveTickMs = 1000;     // Timer2: one idle "second" of the keep-alive
    int bufferedReadMs = 2000;      // how long ReadRecordBuffered's buffer stays valid after its last use
    int yieldIntervalMs = 200;      // YieldEvents pumps at most this often (program-wide)
};

}  // namespace hostra
