// The headless program's standard output on a terminal, and its end on a
// signal: status lines are written in batches, and none is lost at the end.
#include "server/net/ConsoleServer.h"
#include "server/net/TerminationSignals.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include "tests/support/TestWait.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

namespace tavo {
namespace {

// A pseudo-terminal: what is written to `terminal` is read from `master`.
struct Terminal {
    int master = -1;
    int terminal = -1;
    Terminal() { EXPECT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0); }
    ~Terminal()
    {
        if (master >= 0)
            ::close(master);
        if (terminal >= 0)
            ::close(terminal);
    }
    // What arrives up to and with the byte `last`.
    QByteArray readThrough(char last) const
    {
        QByteArray got;
        while (!got.endsWith(last)) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 10000) != 1)
                break;
            char buf[256];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, n);
        }
        return got;
    }
};

TEST(ConsoleOutput, ATerminalIsWrittenOnlyWhenFlushed)
{
    Terminal tty;
    FILE* out = ::fdopen(::dup(tty.terminal), "w");
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(::isatty(::fileno(out)));
    ConsoleServer::BufferFully(out);

    // A line of the program, then a mark written past its buffer: the line
    // has not reached the terminal before the mark.
    std::fputs("12:00:00.00 status\n", out);
    ASSERT_EQ(::write(tty.terminal, "#", 1), 1);
    EXPECT_EQ(tty.readThrough('#'), QByteArray("#"));

    std::fflush(out);
    ASSERT_EQ(::write(tty.terminal, "#", 1), 1);
    EXPECT_EQ(tty.readThrough('#'), QByteArray("12:00:00.00 status\r\n#"));
    std::fclose(out);
}

TEST(TerminationSignals, EachSignalEndsTheLoopOnceThenTakesItsDefaultActionAgain)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        int ended = 0;
        {
            TerminationSignals stop([&] { ++ended; });
            ASSERT_EQ(::raise(signal), 0);
            ASSERT_TRUE(WaitFor([&] { return ended > 0; }));
            struct sigaction now {};
            ::sigaction(signal, nullptr, &now);
            EXPECT_EQ(now.sa_handler, SIG_DFL);
        }
        EXPECT_EQ(ended, 1);
    }
}

}  // namespace
}  // namespace tavo
