// A rule that may refuse a command before its handler runs (for example to
// keep the user database away from operators without the right to it).
#pragma once

namespace tavo {

class CommandContext;
struct CommandSpec;

class AccessPolicy {
public:
    virtual ~AccessPolicy() = default;
    // Called before the handler of the command's row runs (not for the
    // refusal before login). Returning false skips the handler; the policy
    // then sends the command's own refusal and log line.
    virtual bool permit(CommandContext& context, const CommandSpec& spec) = 0;
};

}  // namespace tavo
