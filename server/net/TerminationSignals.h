// SIGINT, SIGTERM and SIGHUP end a headless server the way its event loop
// ends otherwise: the handler only tells the loop, which then calls back, so
// the program's objects are destroyed in order and the status lines it holds
// in its output buffer are written. A second signal of these takes its
// default action at once (a server stuck while ending can still be stopped).
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace tavo {

class TerminationSignals : public QObject {
public:
    // One object per process at a time. onSignal runs in the event loop.
    explicit TerminationSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    // Gives the three signals back their default actions.
    ~TerminationSignals() override;

private:
    void received();

    std::function<void()> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace tavo
