#include "server/store/RecordEdit.h"

#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/text/WireCodec.h"

#include <algorithm>

namespace tavo {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool CrLfAt(const QString& text, qsizetype pos)
{
    return pos + 1 < text.size() && text.at(pos) == QLatin1Char('\r') && text.at(pos + 1) == QLatin1Char('\n');
}

// What the file gives back for a text: a character GBK lacks is stored as "?".
QString AsStored(const QString& text) { return DecodeGbk(EncodeWireText(text)); }

StoreError CheckPrepared(const QString& item, const QString& key, const QString& value, RecordEditMode mode)
{
    const bool bareValue = mode == RecordEditMode::Create && key.isEmpty();
    if (!IsWritableRecord(item, key, value, bareValue))
        return StoreError::Refused;
    // The same checks on the text as the file will hold it: a "?" stored in
    // place of a character GBK lacks can complete the record's or the item's
    // closing tag (in the value or in the names), which would cut the record
    // short or end the item before its other records.
    const QString storedItem = AsStored(item), storedKey = AsStored(key), storedValue = AsStored(value);
    if ((storedItem != item || storedKey != key || storedValue != value) &&
        !IsWritableRecord(storedItem, storedKey, storedValue, bareValue))
        return StoreError::Refused;
    return StoreError::None;
}

void AppendRecord(QString& text, int& depth, const QString& key, const QString& value, int step)
{
    AppendLine(text, IndentTagLine(depth, OpenTag(key), step));
    AppendLine(text, value);
    AppendLine(text, IndentTagLine(depth, CloseTag(key), step));
}

}  // namespace

bool RecordEdit::changes(const QString& text) const
{
    return splice.inserted != QStringView(text).mid(splice.position, splice.removed);
}

StoreError CheckRecordEdit(const QString& item, const QString& key, const QString& value, RecordEditMode mode)
{
    return CheckPrepared(item, key, PrepareRecordValue(value), mode);
}

RecordEdit EditRecord(const StoreText& st, const QString& item, const QString& key, const QString& valueIn,
                      RecordEditMode mode, int step)
{
    RecordEdit edit;
    const QString value = PrepareRecordValue(valueIn);
    edit.error = CheckPrepared(item, key, value, mode);
    if (!edit.ok())
        return edit;

    const bool create = mode == RecordEditMode::Create;
    const bool bareValue = create && key.isEmpty();  // inserted without tags
    const QString& old = st.text();
    const qsizetype size = old.size();
    const QString itemOpen = OpenTag(item), itemClose = CloseTag(item);
    const QString keyOpen = OpenTag(key), keyClose = CloseTag(key);

    QString& inserted = edit.splice.inserted;
    qsizetype at = 0;   // where the splice begins
    qsizetype pos = 0;  // where the rest of the old text is taken from
    qsizetype from = 0, end = size;  // where the record is looked for
    bool itemCreated = false;
    int depth = 0;
    if (!item.isEmpty()) {
        const qsizetype io = st.indexOf(itemOpen, 0);
        if (io >= 0) {
            pos = io + itemOpen.size();
            if (CrLfAt(old, pos))
                pos += 2;
            at = pos;
            const qsizetype ic = st.indexOf(itemClose, io);
            from = pos;
            end = ic >= 0 ? ic : size;
        } else {
            at = pos = size;
            if (size > 0 && !old.endsWith(QLatin1Char('\n')))
                inserted += kCrLf;  // the item's tag must start a line of its own
            AppendLine(inserted, IndentTagLine(depth, itemOpen, step));
            itemCreated = true;
        }
    }

    if (bareValue) {
        if (item.isEmpty())
            at = pos = size;
        AppendLine(inserted, value);
    } else if (itemCreated) {
        if (!value.isEmpty()) {
            AppendRecord(inserted, depth, key, value, step);
            edit.outcome = RecordOutcome::Created;
        }
    } else {
        const qsizetype ko = st.indexOf(keyOpen, from, end);
        if (ko < 0) {
            if (!value.isEmpty()) {
                AppendRecord(inserted, depth, key, value, step);
                edit.outcome = RecordOutcome::Created;
            }
        } else {
            at = ko;
            const qsizetype valueAt = ko + keyOpen.size();
            const qsizetype kc = st.indexOf(keyClose, valueAt, end);
            if (kc >= 0) {
                edit.previous = old.mid(valueAt, kc - valueAt);
                pos = kc + keyClose.size();
                if (CrLfAt(old, pos))
                    pos += 2;
            } else {
                pos = valueAt;  // the dangling opening tag is dropped
            }
            if (value.isEmpty()) {
                edit.outcome = RecordOutcome::Deleted;
            } else {
                AppendRecord(inserted, depth, key, value, step);
                const bool filled = create ? kc >= 0 : !edit.previous.isEmpty();
                edit.outcome = filled ? RecordOutcome::Replaced : RecordOutcome::Created;
            }
        }
    }

    if (CrLfAt(old, pos))
        pos += 2;
    if (!item.isEmpty() && st.indexOf(itemClose, pos) < 0) {
        // The item ends nowhere after the record: its closing tag follows the text.
        inserted += QStringView(old).mid(pos);
        AppendLine(inserted, IndentTagLine(depth, itemClose, step));
        pos = size;
        edit.outcome = RecordOutcome::ItemCreated;
    }
    // The text left must hold no reply frame mark it did not hold: the
    // joints of the splice may complete one (a record deleted from another
    // record's value, where the store finds it first, joins what stood
    // around it). Checked on the text as the file will hold it.
    if (SpliceAddsFrameMark(old, at, pos - at, AsStored(inserted))) {
        RecordEdit refused;
        refused.error = StoreError::Refused;
        return refused;
    }
    edit.splice.position = at;
    edit.splice.removed = pos - at;
    return edit;
}

QString ApplySplice(const QString& text, const TextSplice& splice)
{
    QString out;
    out.reserve(text.size() - splice.removed + splice.inserted.size());
    out += QStringView(text).left(splice.position);
    out += splice.inserted;
    out += QStringView(text).mid(splice.position + splice.removed);
    return out;
}

int IndentStepOf(const QString& setting)
{
    const double v = Val(setting);
    if (!(v > -0.5))  // negative (or not a number): no indentation, never a lost line
        return 0;
    if (v > 10.5)
        return 4;
    return int(qRound(v));
}

QString IndentTagLine(int& depth, const QString& line, int step)
{
    if (line.isEmpty())
        return {};
    int change = 0;
    for (qsizetype i = line.indexOf(QLatin1Char('<')); i >= 0; i = line.indexOf(QLatin1Char('<'), i + 1))
        change += (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('/')) ? -step : step;
    const int newDepth = std::clamp(depth + change, 0, 6 * step);
    const int at = change > 0 ? depth : newDepth;
    qsizetype lead = 0;
    while (lead < line.size() && line.at(lead) == QLatin1Char(' '))
        ++lead;
    depth = newDepth;
    QString out(std::max(at, 0), QLatin1Char(' '));
    out += QStringView(line).mid(lead);
    return out;
}

}  // namespace tavo
