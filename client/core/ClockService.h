// Every "now" of the client comes from here. The client never sets the
// operating system's clock: it keeps the offset to the server's time, taken at
// login (and by the clock-in terminal), and adds it to the local clock.
#pragma once

#include <QDateTime>
#include <functional>

namespace hostra {

class ClockService {
public:
    virtual ~ClockService() = default;
    virtual QDateTime now() const = 0;
    // Moves the clock to that time of day, keeping its date (the server's time
    // at login). A clock that cannot be moved ignores it.
    virtual void setTime(const QTime& time) { Q_UNUSED(time); }
    // Moves the clock to that date, keeping its time of day.
    virtual void setDate(const QDate& date) { Q_UNUSED(date); }

    QDate today() const { return now().date(); }
    // Seconds since midnight, with the fraction.
    double secondsSinceMidnight() const { return now().time().msecsSinceStartOfDay() / 1000.0; }
};

// The PC's clock shifted by the last known difference to the server's clock.
class ServerOffsetClock : public ClockService {
public:
    using PcClock = std::function<QDateTime()>;

    QDateTime now() const override { return pcNow().addMSecs(m_offsetMs); }
    void setTime(const QTime& time) override { setServerTime(QDateTime(today(), time)); }
    void setDate(const QDate& date) override { setServerTime(QDateTime(date, now().time())); }

    // Takes the server's current date and time as the client's "now" from here on.
    void setServerTime(const QDateTime& serverNow) { m_offsetMs = pcNow().msecsTo(serverNow); }
    qint64 offsetMs() const { return m_offsetMs; }
    void resetOffset() { m_offsetMs = 0; }

    // Replaces the PC's clock (tests); an empty function restores the system clock.
    void setPcClock(PcClock pc) { m_pc = std::move(pc); }
    QDateTime pcNow() const { return m_pc ? m_pc() : QDateTime::currentDateTime(); }

private:
    PcClock m_pc;
    qint64 m_offsetMs = 0;
};

// A clock that stands still until moved; for tests.
class FixedClock : public ClockService {
public:
    explicit FixedClock(QDateTime at) : m_at(std::move(at)) {}
    QDateTime now() const override { return m_at; }
    void setTime(const QTime& time) override { m_at = QDateTime(m_at.date(), time); }
    void setDate(const QDate& date) override { m_at = QDateTime(date, m_at.time()); }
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
