#include "client/shell/ProgramMessageSink.h"

#include "client/common/ui/PromptWindowApi.h"
#include "client/shell/WindowRegistry.h"

#include <QWidget>

namespace hostra {

void ProgramMessageSink::popup(const QString& title, const QString& text, int durationMs, QObject* owner)
{
    // A plain alert: the warning style (103) is for the callers that ask for it.
    PromptWindowApi::PopupMsg(tavo::ui::OwnerWidget(owner), QStringLiteral("0"), text,
                              QString::number(durationMs / 1000.0), title);
}

bool ProgramMessageSink::keyboardKept(const QWidget* owner) const
{
    // The terminal's own question takes the keyboard as any other.
    return KeyboardAtUnattendedWindow() && !(owner && WorksWithoutOperator(owner->window()));
}

}  // namespace hostra
