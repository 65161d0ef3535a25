// The client's clock taken from the server: its time and date of one moment.
//
// Every reader of the server's date and time reads them here: the login,
// the clock-in terminal's sync, a clock event's punch, a front-hall
// snapshot's stamp, the snapshot browser's live list and the operation log
// (when the server's date differs from the client's). Each asks for the
// server's time, then its date. Near midnight the two replies may fall either side of it:
// a time of 23:59:59 with the next day's date would put the client a whole
// day ahead. When the time was near midnight, the time is read once more
// after the date; when it went past midnight meanwhile, time and date are
// read again, so that both belong to one day.
#pragma once

#include "client/core/ClockService.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <functional>

namespace hostra {

class ProtocolApi;

// A time this close to midnight is read again after the date (a reply may
// take up to the client's reply time-out).
inline constexpr int kNearMidnightSeconds = 600;

struct ServerMoment {
    QTime time;  // invalid when not answered
    QDate date;  // invalid when not answered, or when it could not be tied to the time
};

// What a reader does with an answer it cannot use (none came, or it is not
// a valid "HH:mm:ss" / "yyyy-MM-dd"): takes it as not answered, or asks
// once more first and keeps the second answer.
enum class UnusableAnswer { NotAskedAgain, AskedAgain };

// Reads the moment through the two readers (each answers "HH:mm:ss" or
// "yyyy-MM-dd", "" when not answered). `goOn` is asked after each read (a
// window gone during the wait stops it): false returns what was read so far,
// the date left out. Only a valid text of exactly that form is taken.
ServerMoment ReadServerMoment(const std::function<QString()>& readTime, const std::function<QString()>& readDate,
                              const std::function<bool()>& goOn = {});
ServerMoment ReadServerMoment(ProtocolApi& api, const std::function<bool()>& goOn = {},
                              UnusableAnswer unusable = UnusableAnswer::NotAskedAgain);

// A time read alone farther than this from the desk's time of day stands on
// the other side of midnight: put on the desk's date it would move the clock
// a whole day.
inline constexpr int kTimeAloneWithinSeconds = 12 * 3600;

// Sets the clock from a moment read: its time and date together when both
// were read. A time read alone (its date lost) goes on the desk's own date
// only when within kTimeAloneWithinSeconds of the desk's time of day; farther,
// the clock is kept as it was. Returns whether the clock was set.
bool SetClockFromMoment(ClockService& clock, const ServerMoment& moment);

// Reads the moment and sets the clock from it (SetClockFromMoment). Returns
// the moment.
ServerMoment TakeServerClock(ProtocolApi& api, ClockService& clock, const std::function<bool()>& goOn = {});

}  // namespace hostra
