#include "client/common/ui/SaveUnconfirmed.h"

#include "shared/ui/MessageSink.h"

#include <QPointer>

namespace hostra {

void TellSaveUnconfirmed(QObject* parent)
{
    tavo::ui::Messages().showMessage(SaveUnconfirmedText(), kSaveUnconfirmedTitle, tavo::ui::MsgButtons::Ok,
                                     tavo::ui::MsgIcon::Warning, parent);
}

void TellKeptSaveSettled(const QString& record, bool written, QObject* parent)
{
    tavo::ui::Messages().showMessage(written ? KeptSaveFoundText(record) : KeptSaveNotFoundText(record),
                                     QStringLiteral("提示"), tavo::ui::MsgButtons::Ok,
                                     written ? tavo::ui::MsgIcon::Information : tavo::ui::MsgIcon::Warning, parent);
}

bool SettleWindowSaves(QObject* window, ProtocolApi& api, UnconfirmedWrites& kept, bool& unsettled,
                       const std::function<void(const UnconfirmedWrites::Entry&, const WriteSettlement&)>& settled)
{
    const QPointer<QObject> alive(window);
    const bool stayed = kept.settleEach(api, [&](const UnconfirmedWrites::Entry& entry, const WriteSettlement& s) {
        if (!alive)
            return false;
        settled(entry, s);
        return !alive.isNull();
    });
    if (!stayed || !alive)
        return false;
    unsettled = !kept.isEmpty();
    if (unsettled)
        TellSaveUnconfirmed(window);
    return true;
}

}  // namespace hostra
