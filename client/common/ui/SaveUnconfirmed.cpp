#include "client/common/ui/SaveUnconfirmed.h"

#include "shared/ui/MessageSink.h"

namespace hostra {

void TellSaveUnconfirmed(QObject* parent)
{
    tavo::ui::Messages().showMessage(kSaveUnconfirmed, kSaveUnconfirmedTitle, tavo::ui::MsgButtons::Ok,
                                     tavo::ui::MsgIcon::Warning, parent);
}

}  // namespace hostra
