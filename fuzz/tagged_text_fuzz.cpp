// The tagged-text helpers on any text and name: no crash, no hang, and the
// simple promises hold (a value set is the value read back when the name
// and value are well-formed; the element walk stays inside its range; one
// scan of a text answers every lookup as the plain search does).
#include "fuzz/FuzzText.h"
#include "shared/text/ElementWalker.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QStringList>

#include <algorithm>
#include <cstdlib>

using namespace tavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString name = fuzz::TakeText(in, 16);
    const QString value = fuzz::TakeText(in, 64);
    const int n = in.ConsumeIntegralInRange<int>(-2, 40);
    const QString text = fuzz::RestText(in);

    // The fuzzed name and the names of tags spread over the text (those past
    // the scan's notes included), each looked up with and without the limit.
    QStringList names{name};
    QStringList inText;
    for (qsizetype lt = text.indexOf(QLatin1Char('<')); lt >= 0; lt = text.indexOf(QLatin1Char('<'), lt + 1)) {
        const qsizetype gt = text.indexOf(QLatin1Char('>'), lt + 1);
        if (gt < 0)
            break;
        const QString inner = text.mid(lt + 1, gt - lt - 1);
        inText.append(inner.startsWith(QLatin1Char('/')) ? inner.mid(1) : inner);
    }
    const qsizetype stride = std::max<qsizetype>(1, inText.size() / 16);
    for (qsizetype i = 0; i < inText.size(); i += stride)
        names.append(inText.at(i));
    const TagLookup lookup(text);
    for (const QString& n : names) {
        FUZZ_CHECK(lookup.value(n) == GetTagValue(text, n));
        FUZZ_CHECK(lookup.value(n, false) == GetTagValueUnlimited(text, n));
    }
    (void)IsWellFormedTaggedText(text);
    (void)ClientTag::GetTagNameAt(text, n);
    (void)ClientTag::GetLine(text, n);

    // Sequential scans with one cursor, as the callers walk occurrences.
    TagCursor serverCursor;
    TagCursor clientCursor;
    for (int i = 1; i <= n; ++i) {
        (void)ServerTag::GetNthTagValue(text, name, i, serverCursor);
        (void)ClientTag::GetNthTagValue(text, name, i, clientCursor);
    }
    if (ServerTag::GetNthTagValue(text, name, 1) != ServerTag::GetNthTagValue(text, name, 1, serverCursor))
        std::abort();

    const QString setByServer = ServerTag::SetTagValue(text, name, value);
    const QString setByClient = ClientTag::SetTagValue(text, name, value);
    // A well-formed name and value in a text without that tag read back as set.
    if (IsValidTagName(name) && IsWellFormedTaggedText(value) && !text.contains(QLatin1Char('<'))
        && !value.contains(OpenTag(name)) && text.size() < 100000) {
        if (GetTagValue(setByServer, name) != value || GetTagValue(setByClient, name) != value)
            std::abort();
    }

    // The walk reports elements in order, each inside the text.
    for (const bool trim : {false, true}) {
        qsizetype last = -1;
        ForEachElement(
            text, TextRange{}, [&](const Element& e) {
                if (e.start <= last || e.start < 0 || e.end > text.size() || e.valueStart > e.end
                    || (e.closed() && (e.valueEnd < e.valueStart || e.valueEnd > e.end)))
                    std::abort();
                last = e.start;
                return true;
            },
            ElementWalk{trim, trim});
    }
    return 0;
}
