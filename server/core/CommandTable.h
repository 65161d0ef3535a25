// The command words and their handlers proc_cmd0 .. proc_cmd28. Each handler
// is installed at its number; a word whose handler is not installed gets only
// the reply wrappers, as an unknown word does.
#pragma once

#include <QString>
#include <array>
#include <functional>

namespace tavo {

class CommandContext;
using CommandHandler = std::function<void(CommandContext&)>;

class CommandTable {
public:
    static constexpr int kCommandCount = 28;  // proc_cmd1 .. proc_cmd28
    static constexpr int kNoHandler = -1;

    // 1 .. 28 for a word of the table (compared exactly), kNoHandler otherwise.
    static int NumberOf(const QString& word);
    // The word served by proc_cmd<number>, or "" for 0 and numbers outside the table.
    static QString WordOf(int number);

    // Installs proc_cmd<number> (0 = the refusal sent before login).
    void setHandler(int number, CommandHandler handler);
    // The installed handler, or an empty function.
    const CommandHandler& handler(int number) const;

private:
    std::array<CommandHandler, kCommandCount + 1> m_handlers;
};

}  // namespace tavo
