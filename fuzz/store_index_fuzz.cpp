// The store's tag index: after any number of spliced record edits, every
// lookup equals QString::indexOf on the text, and the index equals one built
// afresh from the bytes.
#include "fuzz/FuzzText.h"
#include "server/store/RecordEdit.h"
#include "server/store/StoreText.h"

#include <cstdlib>

using namespace tavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    StoreText st(fuzz::TakeBytes(in, 8192));
    const int edits = in.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i <= edits && in.remaining_bytes() > 0; ++i) {
        // A needle: mostly a tag of the text's own vocabulary, sometimes anything.
        QString needle = fuzz::TakeText(in, 16);
        if (in.ConsumeBool())
            needle = (in.ConsumeBool() ? QStringLiteral("</") : QStringLiteral("<")) + needle + QLatin1Char('>');
        const qsizetype from = in.ConsumeIntegralInRange<qsizetype>(-2, st.size() + 2);
        const qsizetype end = in.ConsumeIntegralInRange<qsizetype>(-1, st.size() + 2);
        const QString& text = st.text();
        if (from >= 0)
            FUZZ_CHECK(st.indexOf(needle, from) == text.indexOf(needle, from));
        if (from >= 0 && end >= 0) {
            const qsizetype plain = text.left(end).indexOf(needle, from);
            FUZZ_CHECK(st.indexOf(needle, from, end) == plain);
            FUZZ_CHECK(st.find(needle, from, end) == plain);
        }
        if (i == edits)
            break;
        const QString item = fuzz::TakeText(in, 8);
        const QString key = fuzz::TakeText(in, 8);
        const QString value = fuzz::TakeText(in, 64);
        const RecordEdit edit =
            EditRecord(st, item, key, value, in.ConsumeBool() ? RecordEditMode::Create : RecordEditMode::Set, 2);
        if (edit.ok() && edit.changes(st.text()))
            st.splice(edit.splice.position, edit.splice.removed, edit.splice.inserted);
    }
    const StoreText fresh{QByteArray(st.bytes())};
    FUZZ_CHECK(fresh.text() == st.text());
    FUZZ_CHECK(fresh.indexedTags() == st.indexedTags());
    // Byte positions kept through the splices equal those of the fresh read.
    for (qsizetype pos = 0; pos <= st.size(); pos += 1 + pos / 3)
        FUZZ_CHECK(st.byteOffset(pos) == fresh.byteOffset(pos));
    FUZZ_CHECK(st.byteOffset(st.size()) == fresh.byteOffset(fresh.size()));
    return 0;
}
