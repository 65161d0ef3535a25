// The boxes an operation under folio claims tells, held until it knows
// whether its claims still stood. A write refused because another desk took
// the folios over (and finished the work) is no failure of this save: the
// clerk hears only that the folio was handled elsewhere, never a failure
// first. While a holder lives it is the program's sink; plain boxes wait,
// and are told in order when it ends; a question, an input box, a file or
// printer dialog or a pop-up is never held (what was held goes first).
#pragma once

#include "shared/ui/MessageSink.h"

#include <QList>
#include <QString>

namespace hostra {

class HeldMessages final : public tavo::ui::MessageSink {
public:
    HeldMessages();
    ~HeldMessages() override;
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;

    // The boxes held so far that tell a save failed or left unconfirmed
    // (IsFailureTitle) are not told.
    void dropFailures();
    // The titles of boxes that tell a failed, unexpected or unconfirmed save.
    static bool IsFailureTitle(const QString& title);

    tavo::ui::MsgAnswer showMessage(const QString& text, const QString& title, tavo::ui::MsgButtons buttons,
                                    tavo::ui::MsgIcon icon, QObject* parent) override;
    tavo::ui::MsgAnswer askYesNoOrClose(const QString& text, const QString& title, tavo::ui::MsgIcon icon,
                                        QObject* parent) override;
    tavo::ui::MsgAnswer askNoByDefault(const QString& text, const QString& title, tavo::ui::MsgIcon icon,
                                       QObject* parent) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText,
                                    QObject* parent) override;
    QString openFileName(const QString& caption, const QString& dir, const QString& filter, QObject* parent) override;
    QString saveFileName(const QString& caption, const QString& proposed, const QString& filter,
                         QObject* parent) override;
    void popup(const QString& title, const QString& text, int durationMs, QObject* owner) override;
    bool printerSetup(QPrinter& printer, QObject* parent) override;

private:
    struct Held {
        QString text, title;
        tavo::ui::MsgIcon icon;
    };
    void flush();

    tavo::ui::MessageSink* m_before;
    tavo::ui::MessageSink& m_outer;
    QList<Held> m_held;
};

}  // namespace hostra
