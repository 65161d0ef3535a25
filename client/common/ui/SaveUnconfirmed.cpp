/*
 * Tells the user how unconfirmed saves turned out, and settles those a window still keeps.
 * SettleWindowSaves collects the findings while it walks the kept saves, shows them in one box and
 * then reports whether some remain unknown. Message boxes and callbacks can outlive the window, so
 * it is watched throughout.
 */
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
    // These findings carry no told write, so they only name records. Saved ones are appended
    // first.
    QList<KeptFound> found;
    for (const QString& what : saved)
        found.append({what, true, std::nullopt});
    for (const QString& what : notSaved)
        found.append({what, false, std::nullopt});
    TellKeptFound(found, parent);
}

bool SettleWindowSaves(
    QObject* window, ProtocolApi& api, UnconfirmedWrites& kept, bool& unsettled,
    const std::function<std::optional<KeptSaveTold>(const UnconfirmedWrites::Entry&, const WriteSettlement&)>&
        settled)
{
    const QPointer<QObject> alive(window);
    // One by one, as the click settles them: the judge may act on each.
    QList<KeptFound> found;
    const bool stayed = kept.settleEach(api, [&](const UnconfirmedWrites::Entry& entry, const WriteSettlement& s) {
        // Tested before the judge runs, since it may use the window, and again afterwards, since
        // the judge may have closed it.
        if (!alive)
            return false;
        // No result, or one with an empty name, adds nothing to the box. A told write is passed on
        // only for a record found saved.
        if (const std::optional<KeptSaveTold> told = settled(entry, s); told && !told->what.isEmpty())
            found.append({told->what, told->saved, told->saved ? told->told : std::nullopt});
        return !alive.isNull();
    });
    if (!stayed || !alive)
        return false;
    TellKeptFound(found, window);
    // The window may go away while the box is open, so this test comes before kept and unsettled
    // are used again.
    if (!alive)
        return false;
    unsettled = !kept.isEmpty();
    if (unsettled)
        TellSaveUnconfirmed(window);
    return true;
}

}  // namespace hostra
