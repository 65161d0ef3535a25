// Every "now" of the client comes from here. The client never sets the
// operating system's clock: it keeps the offset to the server's time, taken at
// login (and by the clock-in terminal), and adds it to the local clock.
#pragma once

#include <QDateTime>

namespace hostra {

class ClockService {
public:
    virtual ~ClockService() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
};

// The local clock shifted by the last known difference to the server's clock.
class ServerOffsetClock : public ClockService {
public:
    QDateTime now() const override { return QDateTime::currentDateTime().addMSecs(m_offsetMs); }
    // Takes the server's current date and time as the client's "now" from here on.
    void setServerTime(const QDateTime& serverNow)
    {
        m_offsetMs = QDateTime::currentDateTime().msecsTo(serverNow);
    }
    qint64 offsetMs() const { return m_offsetMs; }

private:
    qint64 m_offsetMs = 0;
};

// A clock that stands still until moved; for tests.
class FixedClock : public ClockService {
public:
    explicit FixedClock(QDateTime at) : m_at(std::move(at)) {}
    QDateTime now() const override { return m_at; }
    void set(const QDateTime& at) { m_at = at; }
    void advanceMs(qint64 ms) { m_at = m_at.addMSecs(ms); }

private:
    QDateTime m_at;
};

// The program's clock (a ServerOffsetClock unless one was installed).
ClockService& Clock();
ServerOffsetClock& ProgramClock();
// Installs a clock (not owned); nullptr restores the program's clock.
void SetClock(ClockService* clock);

}  // namespace hostra
