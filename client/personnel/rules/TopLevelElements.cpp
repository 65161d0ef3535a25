/*
 * Gathers the closed, named elements of a text in one pass of the shared walker and answers a
 * single lookup by scanning that list, so both keep the same rules on length and unclosed tags.
 */
#include "client/personnel/rules/TopLevelElements.h"

#include "shared/text/ElementWalker.h"
#include "shared/text/TaggedText.h"

namespace hostra {

QList<TaggedElement> TopLevelElements(const QString& text)
{
    QList<TaggedElement> elements;
    if (text.size() >= tavo::kMaxLookupLength)
        return elements;
    tavo::ElementWalk walk;
    walk.passUnclosed = true;
    tavo::ForEachElement(
        QStringView(text), tavo::TextRange{},
        [&](const tavo::Element& e) {
            if (e.closed() && !e.name.isEmpty())
                elements.append({e.name.toString(), text.mid(e.valueStart, e.valueEnd - e.valueStart)});
            return true;
        },
        walk);
    return elements;
}

// An element that stands there empty reads the same as a missing one; TopLevelElements tells them
// apart.
QString TopLevelValue(const QString& text, const QString& name)
{
    for (const TaggedElement& e : TopLevelElements(text)) {
        if (e.name == name)
            return e.value;
    }
    return QString();
}

}  // namespace hostra
