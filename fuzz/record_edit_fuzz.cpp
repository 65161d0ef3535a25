// The store's record edit on any file text, item, key and value, applied by
// the store's splice. After a successful edit the item's other records are
// unchanged and in order, the record reads back as written, and the spliced
// bytes, text and index equal those of the file read afresh, and the text
// holds no frame mark more than before; a refused edit changes nothing.
#include "fuzz/FuzzText.h"
#include "server/store/RecordEdit.h"
#include "server/store/StoreText.h"
#include "shared/text/ElementWalker.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <cstdlib>

using namespace tavo;

namespace {

qsizetype Count(const QString& text, const QString& needle, qsizetype from, qsizetype end)
{
    qsizetype n = 0;
    for (qsizetype at = text.indexOf(needle, from); at >= 0 && at + needle.size() <= end;
         at = text.indexOf(needle, at + 1))
        ++n;
    return n;
}

struct ItemSpan {
    bool simple = false;  // the item opens once and closes once after that
    qsizetype begin = 0;  // after "<item>"
    qsizetype end = 0;    // at "</item>"
};

ItemSpan FindItem(const QString& text, const QString& item)
{
    ItemSpan span;
    const qsizetype open = text.indexOf(OpenTag(item));
    const qsizetype close = open < 0 ? -1 : text.indexOf(CloseTag(item), open);
    if (open < 0 || close < 0 || text.count(OpenTag(item)) != 1 || text.count(CloseTag(item)) != 1)
        return span;
    span = {true, open + OpenTag(item).size(), close};
    return span;
}

// The item's top-level elements other than the key's, as whole texts.
QStringList OtherRecords(const QString& text, const ItemSpan& span, const QString& key, qsizetype* keyElements)
{
    QStringList records;
    *keyElements = 0;
    ForEachElement(text, TextRange{span.begin, span.end}, [&](const Element& e) {
        if (e.name == key)
            ++*keyElements;
        else
            records.append(text.mid(e.start, e.end - e.start));
        return true;
    });
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString item = fuzz::TakeText(in, 12);
    const QString key = fuzz::TakeText(in, 12);
    const QString value = fuzz::TakeText(in, 200);
    const RecordEditMode mode = in.ConsumeBool() ? RecordEditMode::Create : RecordEditMode::Set;
    const int step = in.ConsumeIntegralInRange(0, 4);
    StoreText st(fuzz::RestBytes(in));
    const QString before = st.text();
    const QByteArray bytesBefore = st.bytes();

    const RecordEdit edit = EditRecord(st, item, key, value, mode, step);
    if (!edit.ok()) {
        FUZZ_CHECK(edit.splice.removed == 0 && edit.splice.inserted.isEmpty());
        // Refused for what it would write, or for a frame mark its joints
        // would make in the text (the edit_sequence target checks those).
        FUZZ_CHECK(edit.error == StoreError::Refused);
        return 0;
    }
    FUZZ_CHECK(edit.splice.position >= 0 && edit.splice.removed >= 0 &&
          edit.splice.position + edit.splice.removed <= before.size());
    if (!edit.changes(before))
        return 0;  // nothing would be written

    // The edit's own lookups indexed the ranges they were confined to; half
    // the time the whole text is indexed too, so the splice updates either.
    if (edit.splice.position % 2 == 0)
        st.indexAll();
    st.splice(edit.splice.position, edit.splice.removed, edit.splice.inserted);
    const QString after = st.text();

    // No frame mark more than the text held.
    FUZZ_CHECK(Count(after, QStringLiteral("<CmdID:"), 0, after.size()) +
                   Count(after, QStringLiteral("</CmdID:"), 0, after.size()) <=
               Count(before, QStringLiteral("<CmdID:"), 0, before.size()) +
                   Count(before, QStringLiteral("</CmdID:"), 0, before.size()));

    // The splice equals a fresh read of the bytes the file would hold.
    const StoreText fresh(QByteArray(st.bytes()));
    FUZZ_CHECK(fresh.text() == after);
    FUZZ_CHECK(fresh.indexedTags() == st.indexedTags());
    FUZZ_CHECK(st.bytes().left(st.byteOffset(edit.splice.position)) == bytesBefore.left(st.byteOffset(edit.splice.position)));

    // The layout promises, where the item and the key are plain: the item
    // opens and closes once, and the key's tags occur only as its top-level
    // elements.
    const QString prepared = PrepareRecordValue(value);
    if (item.isEmpty() || key.isEmpty() || prepared.isEmpty() || prepared.contains(OpenTag(item)))
        return 0;
    // A key GBK cannot hold is written with "?" in place of what GBK lacks
    // (the codec's rule for every text the server stores), so the file then
    // holds a record of another name and the key finds none: the promises
    // below are about keys the file can hold.
    if (DecodeGbk(EncodeWireText(key)) != key)
        return 0;
    const ItemSpan old = FindItem(before, item);
    if (!old.simple)
        return 0;
    qsizetype keyElements = 0;
    const QStringList othersBefore = OtherRecords(before, old, key, &keyElements);
    if (keyElements != Count(before, OpenTag(key), old.begin, old.end) ||
        keyElements != Count(before, CloseTag(key), old.begin, old.end) || keyElements > 1)
        return 0;
    const ItemSpan now = FindItem(after, item);
    FUZZ_CHECK(now.simple);
    qsizetype keyElementsAfter = 0;
    FUZZ_CHECK(OtherRecords(after, now, key, &keyElementsAfter) == othersBefore);
    FUZZ_CHECK(keyElementsAfter == 1);

    // The record reads back as written (in what GBK can hold), between its
    // own line breaks.
    const qsizetype open = after.indexOf(OpenTag(key), now.begin);
    const qsizetype close = after.indexOf(CloseTag(key), open);
    FUZZ_CHECK(open >= 0 && close >= 0 && close < now.end);
    QString stored = after.mid(open + OpenTag(key).size(), close - open - OpenTag(key).size());
    FUZZ_CHECK(stored.startsWith(QStringLiteral("\r\n")));
    stored.remove(0, 2);
    if (stored.endsWith(QStringLiteral("\r\n")) && !prepared.endsWith(QLatin1Char('\n')))
        stored.chop(2);
    FUZZ_CHECK(stored == DecodeGbk(EncodeWireText(prepared)));
    return 0;
}
