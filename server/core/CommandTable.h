// The command table: one CommandSpec row per command word of the protocol,
// with its handler. The dispatcher finds a request's row by its word; the
// access policy and the logs read the same row.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace tavo {

class CommandContext;
using CommandHandler = std::function<void(CommandContext&)>;

// How a command takes the names it is sent (databases, files, folders, items
// and record keys): as sent, or without the spaces around them. The command's
// context applies it once; the policy and the store receive the same name.
enum class NameForm {
    AsSent,
    Trimmed,
};

// What a command may do with the user database (the file 用户库 names).
enum class UserDatabaseRule {
    Closed,            // refused to everyone
    Admin,             // only operators whose 岗位码 holds 用户管理
    OwnRecordRead,     // administrators; anyone else only their own record
    OwnRecordStretch,  // the same, and the buffered read answers that record alone
    OwnPasswordWrite,  // administrators; anyone else only their own record's 密码
};

// One command: everything the dispatcher, the access policy and the logs
// need to know besides its handler's own work.
struct CommandSpec {
    QString word;
    CommandHandler handler;          // empty: the command gets only the reply wrappers
    bool openBeforeLogin = false;    // served to a channel nobody has logged in on
    NameForm names = NameForm::AsSent;
    // The arguments that name databases, files or folders, and whether the
    // command removes, moves or replaces what they name (then a folder that
    // holds a protected file is refused as well).
    QStringList fileArguments;
    bool movesFiles = false;
    UserDatabaseRule userDatabase = UserDatabaseRule::Closed;
    // The policy's refusal: the error block's message and the log line after
    // "user:"; "%1", "%2" stand for the file arguments as sent.
    QString refusal;
    QString refusalLog;
    // The request carries a whole file: its arguments are read without the
    // lookup's length limit.
    bool largeRequest = false;
};

class CommandTable {
public:
    // Every command of the protocol with its handler.
    CommandTable();

    // The row of a word (compared exactly), or nullptr.
    const CommandSpec* find(const QString& word) const;
    const QList<CommandSpec>& rows() const { return m_rows; }

    // Replaces a command's handler (an empty one leaves only the wrappers).
    void setHandler(const QString& word, CommandHandler handler);

private:
    QList<CommandSpec> m_rows;
    QHash<QString, qsizetype> m_index;
};

}  // namespace tavo
