#include "client/common/rules/RecordRows.h"

#include "client/common/rules/CategoryRules.h"
#include "client/common/rules/GuardedWrite.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/SettledWrite.h"
#include "client/core/LoginState.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QHash>

namespace hostra {

namespace {

using tavo::ClientTag::SetTagValue;
using tavo::GetTagValue;


// How a caption takes part in a record: SetTagValue trims it, so a blank one
// adds nothing; anything left must be usable as a tag name.
enum class CaptionUse { Skip, Use, Invalid };

CaptionUse UseOfCaption(const QString& caption)
{
    const QString name = caption.trimmed();
    if (name.isEmpty())
        return CaptionUse::Skip;
    return tavo::IsValidTagName(name) ? CaptionUse::Use : CaptionUse::Invalid;
}

bool CaptionsValid(const QStringList& captions, int skippedCol)
{
    for (int c = 0; c < captions.size(); ++c) {
        if (c != skippedCol && UseOfCaption(captions.at(c)) == CaptionUse::Invalid)
            return false;
    }
    return true;
}

// The record value of a row; nonEmptyOnly leaves out the empty cells (so a
// later empty cell of a repeated caption keeps the earlier value).
QString BuildRecord(const QStringList& captions, const QStringList& cells, bool nonEmptyOnly)
{
    QString record;
    for (int c = 0; c < captions.size(); ++c) {
        const QString cell = cells.value(c);
        if (nonEmptyOnly && cell.isEmpty())
            continue;
        record = SetTagValue(record, captions.at(c), tavo::SanitizeFieldText(cell));
    }
    return record;
}

// Names the server resolves to the same file: letter case and "/" or "\"
// do not matter.
QString DatabaseIdentity(const QString& database)
{
    QString name = tavo::TrimBlanks(database).toLower();
    name.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return name;
}

// The result code of a settled write.
int CodeOf(const WriteSettlement& settled)
{
    if (settled.written())
        return 0;
    return settled.state == WriteState::Unknown ? kWriteUnconfirmed : 1;
}

// The same, a write that cannot be settled kept for the caller's next click
// when it gave somewhere to keep it.
int SettledCode(const WriteSettlement& settled, UnconfirmedWrites* unconfirmed, const UnconfirmedWrites::Write& write)
{
    const int code = CodeOf(settled);
    if (code == kWriteUnconfirmed && unconfirmed)
        unconfirmed->keep(write);
    return code;
}

}  // namespace

QString GetFieldOr(const QString& record, const QString& tag, const QString& fallback)
{
    const QString value = GetTagValue(record, tag);
    return value.isEmpty() ? fallback : value;
}

QStringList RecordCells(const QStringList& captions, const QString& key, const QString& record, int keyCol)
{
    QStringList cells;
    cells.reserve(captions.size());
    for (int c = 0; c < captions.size(); ++c)
        cells.append(c == keyCol ? key : GetTagValue(record, captions.at(c)));
    return cells;
}

QString RowToRecord(const QStringList& captions, const QStringList& cells)
{
    if (!CaptionsValid(captions, -1))
        return {};
    return BuildRecord(captions, cells, false);
}

namespace {

// The revised columns of the row written into the record read, by a
// compare-and-set: made again on what another desk left.
int ReviseRecordColumns(ProtocolApi& api, const QString& database, const QString& item, const QString& key,
                        int keyCol, const QStringList& captions, const QStringList& cells, const QString& read,
                        UnconfirmedWrites* unconfirmed, const QList<int>& revised, const QList<int>& judgedBy)
{
    if (tavo::TrimBlanks(read).isEmpty())
        return kRecordGone;
    // The last value sent and the record it was made on: what a write whose
    // answer never came is kept with.
    QString sent;
    QString sentOn;
    const RecordChange change = [&](const QString& current) -> std::optional<QString> {
        if (tavo::TrimBlanks(current).isEmpty())
            return std::nullopt;
        QString value = current;
        for (const int c : revised) {
            if (c != keyCol && c >= 0 && c < captions.size())
                value = SetTagValue(value, captions.at(c), tavo::SanitizeFieldText(cells.value(c)));
        }
        sent = value;
        sentOn = current;
        return value;
    };
    const GuardedWrite written = WriteGuarded(api, CurrentLogin(), database, item, key, read, change);
    switch (written.outcome) {
    case GuardedOutcome::Written: return 0;
    case GuardedOutcome::Refused: return kRecordGone;
    case GuardedOutcome::Failed: break;
    }
    if (!written.unknown)
        return 1;
    // Judged by the columns it changed, whatever else of the record another
    // desk changes meanwhile: by those of `judgedBy` among them when any.
    const QStringList changed = RevisedElements(sentOn, sent);
    QStringList elements;
    for (const int c : judgedBy)
        if (c >= 0 && c < captions.size() && changed.contains(captions.at(c)))
            elements.append(captions.at(c));
    if (elements.isEmpty())
        elements = changed;
    if (unconfirmed)
        unconfirmed->keep({database, item, key, sent, sentOn, elements});
    return kWriteUnconfirmed;
}

}  // namespace

int SaveRecordRow(ProtocolApi& api, const QString& database, const QString& item, const QString& key, int keyCol,
                  const QStringList& captions, const QStringList& cells, UnconfirmedWrites* unconfirmed,
                  const QList<int>& revised, const QList<int>& judgedBy)
{
    if (keyCol >= captions.size())
        return -1;
    const QString recordKey = (keyCol < 0 || !key.isEmpty()) ? key : cells.value(keyCol);
    if (recordKey.trimmed().isEmpty())
        return -2;
    if (!tavo::IsValidTagName(recordKey.trimmed()) || !CaptionsValid(captions, keyCol))
        return -3;

    const CheckedRead read = ReadChecked(api, database, item, recordKey);
    // Only a record that is not there is rebuilt from the row alone: after
    // any other failure the write would drop every element without a column.
    if (!read.answered())
        return -4;
    if (!revised.isEmpty())
        return ReviseRecordColumns(api, database, item, recordKey, keyCol, captions, cells,
                                   read.found() ? read.value : QString(), unconfirmed, revised, judgedBy);
    QString stored = read.value;
    if (read.outcome == ReadOutcome::Missing) {
        api.CreateDatabase(database);
        api.CreateItem(database, item, QString());
    }
    const QString before = stored;
    for (int c = 0; c < captions.size(); ++c) {
        if (c != keyCol)
            stored = SetTagValue(stored, captions.at(c), tavo::SanitizeFieldText(cells.value(c)));
    }
    // A row written into a record that stood revises its columns: kept, it is
    // judged by those it changed, whatever else of the record another desk
    // changes meanwhile; a record made from the row alone is judged whole.
    return SettledCode(WriteSettled(api, database, item, recordKey, stored, before), unconfirmed,
                       {database, item, recordKey, stored, before, RevisedElements(before, stored)});
}

int SaveRecordRows(ProtocolApi& api, const QString& database, const QString& item, const QList<QStringList>& rows,
                   int keyCol, UnconfirmedWrites* unconfirmed)
{
    const QStringList captions = rows.value(0);
    if (!CaptionsValid(captions, -1))
        return -3;
    QString all;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList& cells = rows.at(r);
        if (cells.value(0).isEmpty())
            break;
        const QString key = keyCol < 0 ? QString::number(r) : cells.value(keyCol);
        const QString name = key.trimmed();
        if (!name.isEmpty() && !tavo::IsValidTagName(name))
            return -3;
        all = SetTagValue(all, key, BuildRecord(captions, cells, true));
    }
    if (all.isEmpty())
        return -1;
    const WriteSettlement first = WriteSettled(api, database, QString(), item, all);
    if (first.written() || !first.noDatabase)
        return SettledCode(first, unconfirmed, {database, QString(), item, all, std::nullopt});
    // Nothing to write into yet: made, then written.
    api.CreateDatabase(database);
    api.CreateItem(database, item, QString());
    return SettledCode(WriteSettled(api, database, QString(), item, all), unconfirmed,
                       {database, QString(), item, all, std::nullopt});
}

int MoveRecord(ProtocolApi& api, const QString& sourceDatabase, const QString& sourceItem, const QString& key,
               const QString& targetDatabase, const QString& targetItem, const QString& targetKey,
               const std::function<bool(const QString& value)>& movable)
{
    // Writing a record onto itself and then deleting "the source" would lose it.
    if (DatabaseIdentity(sourceDatabase) == DatabaseIdentity(targetDatabase) &&
        tavo::TrimBlanks(sourceItem) == tavo::TrimBlanks(targetItem) &&
        tavo::TrimBlanks(key) == tavo::TrimBlanks(targetKey))
        return -1;
    const CheckedRead read = ReadChecked(api, sourceDatabase, sourceItem, key);
    if (!read.found() || read.value.isEmpty())
        return -1;
    const QString& value = read.value;
    if (movable && !movable(value))
        return kNotMovable;
    api.CreateDatabase(targetDatabase);
    api.CreateItem(targetDatabase, targetItem, QString());
    const int copied = CodeOf(WriteSettled(api, targetDatabase, targetItem, targetKey, value));
    if (copied != 0)
        return copied;
    // A deletion whose answer was lost after the record went is a move done;
    // a source another desk changed meanwhile is not deleted over.
    return CodeOf(DeleteSettled(api, sourceDatabase, sourceItem, key, value));
}

bool MoveFailed(ProtocolApi& api, const QString& sourceDatabase, const QString& sourceItem, const QString& key,
                int moveResult)
{
    if (moveResult == 0 || moveResult == kNotMovable)
        return false;
    return moveResult != -1 || ReadChecked(api, sourceDatabase, sourceItem, key).outcome != ReadOutcome::Missing;
}

int SaveListRecord(ProtocolApi& api, const QStringList& entries, const QString& database, const QString& item,
                   UnconfirmedWrites* unconfirmed)
{
    if (database.isEmpty() || item.isEmpty())
        return -1;
    api.CreateDatabase(database);
    api.CreateItem(database, item, QString());
    QString value;
    for (int i = 1; i <= entries.size(); ++i) {
        const QString& entry = entries.at(i - 1);
        if (entry.isEmpty())
            continue;  // a gap in the numbers
        value = SetTagValue(value, CategoryEntryName(i),
                            QStringLiteral("<内容>") + tavo::SanitizeFieldText(entry) + QStringLiteral("</内容>"));
    }
    return SettledCode(WriteSettled(api, database, QString(), item, value), unconfirmed,
                       {database, QString(), item, value, std::nullopt});
}

}  // namespace hostra
