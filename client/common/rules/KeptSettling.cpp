/*
 * Reports the outcome of kept writes that were settled, in one message box however many there are.
 * A window passes a judge that turns each settled write into a KeptFound, while the login gathers
 * the same from settlers registered by owner. Both end in TellKeptFound, which has the keeper
 * remember the told writes before the box is shown. The settlers sit in one list for the whole
 * program, so an owner must register before the login runs to be included.
 */
#include "client/common/rules/KeptSettling.h"

#include "shared/ui/MessageSink.h"

#include <QPointer>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace hostra {

namespace {

struct NamedSettler {
    QString owner;
    KeptLoginSettler settler;
};

QList<NamedSettler>& LoginSettlers()
{
    // Built on the first call, so an owner may register from a static initialiser without
    // depending on initialisation order.
    static QList<NamedSettler> settlers;
    return settlers;
}

// Keeps the order of first appearance: saved entries named A, B and A again give A, B. Entries
// with an empty name are left out.
QStringList Named(const QList<KeptFound>& found, bool saved)
{
    QStringList names;
    for (const KeptFound& f : found)
        if (f.saved == saved && !f.what.isEmpty() && !names.contains(f.what))
            names.append(f.what);
    return names;
}

}  // namespace

KeptFound KeptFoundOf(const KeptWrite& kept, const QString& what, const WriteScope& toldScope, const QString& equal,
                      const QString& naming)
{
    KeptFound found{what, true, std::nullopt};
    if (!equal.isEmpty()) {
        found.told = ToldWrite{toldScope, equal, kept.operatorName, naming, QDate(), kept.database, kept.item, kept.key};
        // Found standing: the record holds what the write sent, judged as
        // the write was (its elements, or whole).
        if (kept.sent != kDigestAbsent) {
            found.told->held = kept.sent;
            found.told->elements = kept.elements;
        }
    }
    return found;
}

QString KeptFoundText(const QList<KeptFound>& found)
{
    QStringList lines;
    if (const QStringList saved = Named(found, true); !saved.isEmpty())
        lines.append(KeptSaveFoundText(saved.join(QStringLiteral("、"))));
    if (const QStringList notSaved = Named(found, false); !notSaved.isEmpty())
        lines.append(KeptSaveNotFoundText(notSaved.join(QStringLiteral("、"))));
    return lines.join(QLatin1Char('\n'));
}

void TellKeptFound(const QList<KeptFound>& found, QObject* parent)
{
    QList<ToldWrite> told;
    for (const KeptFound& f : found)
        if (f.saved && f.told)
            told.append(*f.told);
    // Remembered before the clerk reads it: a click after the box asks.
    if (!told.isEmpty())
        ProgramWriteKeeper().noteTold(told);
    const QString text = KeptFoundText(found);
    if (text.isEmpty())
        return;
    // Counts only names that reach the text, so an unsaved entry with an empty name leaves the
    // Information icon.
    const bool allSaved = Named(found, false).isEmpty();
    tavo::ui::Messages().showMessage(text, kKeptFoundTitle, tavo::ui::MsgButtons::Ok,
                                     allSaved ? tavo::ui::MsgIcon::Information : tavo::ui::MsgIcon::Warning, parent);
}

KeptSettling SettleKeptWhereSeen(ProtocolApi& api, UnconfirmedWrites& kept, const KeptJudge& judge, QObject* window,
                                 const std::function<bool(const KeptWrite&)>& which)
{
    KeptSettling settling;
    // Turns null when the window is destroyed, which can happen while a box below is open. Testing
    // window as well keeps a caller that passed none from being taken for one whose window went
    // away.
    const QPointer<QObject> alive(window);
    for (const UnconfirmedWrites::Settled& s : kept.settleMany(api, which))
        if (std::optional<KeptFound> found = judge(s.entry, s.settlement))
            settling.found.append(*found);
    if (window && !alive) {
        settling.windowGone = true;
        return settling;
    }
    TellKeptFound(settling.found, window);
    if (window && !alive) {
        settling.windowGone = true;
        return settling;
    }
    // Read after settling, so what remains is still unknown; entries that which does not pick are
    // not counted.
    const QList<KeptWrite> left = kept.entries();
    settling.unsettled =
        std::any_of(left.cbegin(), left.cend(), [&](const KeptWrite& e) { return !which || which(e); });
    if (settling.unsettled)
        tavo::ui::Messages().showMessage(SaveUnconfirmedText(), kSaveUnconfirmedTitle, tavo::ui::MsgButtons::Ok,
                                         tavo::ui::MsgIcon::Warning, window);
    settling.windowGone = window && !alive;
    return settling;
}

void SetKeptLoginSettler(const QString& owner, KeptLoginSettler settler)
{
    QList<NamedSettler>& settlers = LoginSettlers();
    for (NamedSettler& named : settlers) {
        if (named.owner == owner) {
            // Replacing in place keeps the owner's turn in the order the login runs the settlers.
            named.settler = std::move(settler);
            return;
        }
    }
    settlers.append({owner, std::move(settler)});
}

QList<KeptFound> SettleKeptWritesAtLogin(ProtocolApi& api, LoginState& login, ClockService& clock, QObject* parent)
{
    QList<KeptFound> found;
    // A copy: a settler may set another meanwhile.
    const QList<NamedSettler> settlers = LoginSettlers();
    for (const NamedSettler& named : settlers)
        if (named.settler)
            found += named.settler(api, login, clock);
    TellKeptFound(found, parent);
    return found;
}

}  // namespace hostra
