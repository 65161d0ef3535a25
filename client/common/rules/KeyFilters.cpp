#include "client/common/rules/KeyFilters.h"

namespace hostra {

namespace {

KeyVerdict FilterKeys(const QString& typed, bool point)
{
    bool escape = false;
    for (const QChar c : typed) {
        // Tab leaves the box: the window moves the focus, as it does from
        // every box.
        if ((c >= u'0' && c <= u'9') || c == u'\b' || c == u'\r' || c == u'\n' || c == u'\t' ||
            (point && c == u'.'))
            continue;
        if (c == u'\x1b') {
            escape = true;
            continue;
        }
        return KeyVerdict::Swallow;
    }
    return escape ? KeyVerdict::ClearBox : KeyVerdict::Pass;
}

}  // namespace

KeyVerdict KeyDigitsOnly(const QString& typed)
{
    return FilterKeys(typed, false);
}

KeyVerdict KeyNumberOnly(const QString& typed)
{
    return FilterKeys(typed, true);
}

}  // namespace hostra
