/*
 * Parses three comma-separated word lists and tests a text against them by substring search. The
 * tests run in the order required, optional, excluded, and the first one that fails settles the
 * answer.
 */
#include "shared/query/KeySets.h"

namespace tavo {

namespace {

// The empty element occurs in every text.
bool Holds(QStringView text, const QString& element)
{
    return element.isEmpty() || text.contains(element);
}

}  // namespace

QStringList ReadKeySet(const QString& text)
{
    QStringList set;
    QStringView rest(text);
    // "a,,b," gives "a", "" and "b". Elements past the limit are ignored, not reported.
    while (set.size() < kMaxKeySetElements) {
        const qsizetype comma = rest.indexOf(QLatin1Char(','));
        if (comma < 0) {
            if (!rest.isEmpty())
                set.append(rest.toString());
            break;
        }
        set.append(rest.left(comma).toString());
        rest = rest.mid(comma + 1);
    }
    return set;
}

KeySets KeySets::read(const QString& required, const QString& optional, const QString& excluded)
{
    return {ReadKeySet(required), ReadKeySet(optional), ReadKeySet(excluded)};
}

bool KeySets::holds(QStringView text) const
{
    for (const QString& e : required) {
        if (!Holds(text, e))
            return false;
    }
    // An empty optional set sets no condition; without this check it would reject every text.
    if (!optional.isEmpty()) {
        bool any = false;
        for (const QString& e : optional) {
            if (Holds(text, e)) {
                any = true;
                break;
            }
        }
        if (!any)
            return false;
    }
    // An empty excluded element, as in ",x", occurs in every text and so rejects every record.
    for (const QString& e : excluded) {
        if (Holds(text, e))
            return false;
    }
    return true;
}

}  // namespace tavo
