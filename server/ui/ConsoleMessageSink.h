// The message seam of a server without a screen: messages go to the error
// output, no question blocks, and nothing is ended by an unattended answer.
#pragma once

#include "shared/ui/MessageSink.h"

#include <functional>

namespace tavo {

class ConsoleMessageSink : public ui::MessageSink {
public:
    using Writer = std::function<void(const QString& line)>;
    // writer: where each message line goes (default: standard error).
    explicit ConsoleMessageSink(Writer writer = {});

    // Answers Ok to a plain box, No to a yes/no question, Cancel otherwise.
    ui::MsgAnswer showMessage(const QString& text, const QString& title, ui::MsgButtons buttons, ui::MsgIcon icon,
                              QObject* parent) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText,
                                    QObject* parent) override;
    QString openFileName(const QString& caption, const QString& dir, const QString& filter,
                         QObject* parent) override;
    QString saveFileName(const QString& caption, const QString& proposed, const QString& filter,
                         QObject* parent) override;
    void popup(const QString& title, const QString& text, int durationMs, QObject* owner) override;

private:
    Writer m_writer;
};

}  // namespace tavo
