#include "client/shell/ProgramMessageSink.h"

#include "client/common/ui/PromptWindowApi.h"

namespace hostra {

void ProgramMessageSink::popup(const QString& title, const QString& text, int durationMs, QObject* owner)
{
    // A plain alert: the warning style (103) is for the callers that ask for it.
    PromptWindowApi::PopupMsg(tavo::ui::OwnerWidget(owner), QStringLiteral("0"), text,
                              QString::number(durationMs / 1000.0), title);
}

}  // namespace hostra
