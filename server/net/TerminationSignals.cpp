/*
 * Turns a termination signal into a callback on the event loop: the handler writes one byte to a
 * pipe, the notifier wakes received(), and that drains the pipe and runs the callback. The pipe is
 * process-wide because a signal handler gets no object pointer; its descriptors also show whether
 * an instance is active.
 */
#include "server/net/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tavo {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The pipe the handler writes to: a handler may do no more than that.
int g_pipe[2] = {-1, -1};

void RestoreDefaults()
{
    for (const int s : kSignals)
        std::signal(s, SIG_DFL);
}

extern "C" void OnTerminationSignal(int)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), m_onSignal(std::move(onSignal))
{
    // On either failure m_notifier stays null and the signals keep their current handling.
    // Non-blocking ends keep the handler from stalling on a full pipe and let the drain loop in
    // received() end.
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::received);
    struct sigaction action {};
    action.sa_handler = &OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int s : kSignals)
        ::sigaction(s, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    // The handler goes before the pipe closes, or a late signal would write to a closed or reused
    // descriptor.
    RestoreDefaults();
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TerminationSignals::received()
{
    char bytes[16];
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    RestoreDefaults();
    if (m_onSignal)
        m_onSignal();
}

}  // namespace tavo
