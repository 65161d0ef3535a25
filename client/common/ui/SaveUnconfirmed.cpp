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

void TellKeptRetryFound(const QString& record, QObject* parent)
{
    tavo::ui::Messages().showMessage(KeptRetryFoundText(record), QStringLiteral("提示"), tavo::ui::MsgButtons::Ok,
                                     tavo::ui::MsgIcon::Information, parent);
}

void TellKeptSavesSettled(const QStringList& saved, const QStringList& notSaved, QObject* parent)
{
    const QPointer<QObject> alive(parent);
    if (!saved.isEmpty())
        TellKeptSaveSettled(saved.join(QStringLiteral("、")), true, parent);
    if (parent && !alive)
        return;
    if (!notSaved.isEmpty())
        TellKeptSaveSettled(notSaved.join(QStringLiteral("、")), false, parent);
}

bool SettleWindowSaves(
    QObject* window, ProtocolApi& api, UnconfirmedWrites& kept, bool& unsettled,
    const std::function<std::optional<KeptSaveTold>(const UnconfirmedWrites::Entry&, const WriteSettlement&)>&
        settled)
{
    const QPointer<QObject> alive(window);
    QStringList saved;
    QStringList notSaved;
    const bool stayed = kept.settleEach(api, [&](const UnconfirmedWrites::Entry& entry, const WriteSettlement& s) {
        if (!alive)
            return false;
        if (const std::optional<KeptSaveTold> told = settled(entry, s); told && !told->what.isEmpty())
            (told->saved ? saved : notSaved).append(told->what);
        return !alive.isNull();
    });
    if (!stayed || !alive)
        return false;
    saved.removeDuplicates();
    notSaved.removeDuplicates();
    TellKeptSavesSettled(saved, notSaved, window);
    if (!alive)
        return false;
    unsettled = !kept.isEmpty();
    if (unsettled)
        TellSaveUnconfirmed(window);
    return true;
}

}  // namespace hostra
