// A rule that may refuse a command before its handler runs (for example to
// keep the user database away from operators without the right to it).
#pragma once

namespace tavo {

class CommandContext;

class AccessPolicy {
public:
    virtual ~AccessPolicy() = default;
    // Called before proc_cmd<number> (1 .. 28) runs. Returning false skips the
    // handler; the policy then sends the command's own refusal and log line.
    virtual bool permit(CommandContext& context, int number) = 0;
};

}  // namespace tavo
