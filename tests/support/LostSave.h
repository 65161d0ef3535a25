// A save whose outcome cannot be told, on a fault plan's run: the reply of
// the next request of a command word is lost after the server served it (or
// the request refused before it reached the server), and the requests right
// after it (the reads that would settle it) are refused, as a network cut of
// a second or two does. The clerk is then told "保存未确认" and the save is
// kept for its retry.
#pragma once

#include "tests/support/FaultPlan.h"

#include <QString>

#include <memory>

namespace hostra::test::faults {

// Arms the run's channel: the next request whose command word is `word`
// (after `skip` such requests passed undisturbed) meets `first` (its reply
// lost after the server served it, or refused before it reached the
// server), and the `refused` requests after it are refused. Requests before
// it pass undisturbed. Returns a flag that turns true once it fired.
inline std::shared_ptr<bool> DisturbNext(FaultChannel& channel, const QString& word, Fault first, int refused,
                                         int skip = 0)
{
    auto fired = std::make_shared<bool>(false);
    auto left = std::make_shared<int>(skip);
    channel.disarm();
    channel.beforeRequest = [&channel, word, first, refused, fired, left](int) {
        if (*fired || channel.words().value(channel.words().size() - 1) != word)
            return;
        if ((*left)-- > 0)
            return;
        *fired = true;
        // Counted afresh from this request, the request itself is number 0.
        channel.arm(0, first);
        for (int i = 1; i <= refused; ++i)
            channel.armAlso(i, Fault::Refused);
    };
    return fired;
}

// The reply of the next request of that word lost, the reads after it refused.
inline std::shared_ptr<bool> LoseNextAndRefuse(FaultChannel& channel, const QString& word, int refused,
                                               int skip = 0)
{
    return DisturbNext(channel, word, Fault::Lost, refused, skip);
}

// Every later request passes undisturbed again.
inline void StopLosing(FaultChannel& channel)
{
    channel.beforeRequest = nullptr;
    channel.disarm();
}

}  // namespace hostra::test::faults
