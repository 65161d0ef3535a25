/*
 * Decides where a register's entries live, which keys are valid, which entry may be deleted and
 * which key a new entry gets. It works from the member description, the parameter texts and a
 * clock, and reaches the server just in FindFreeKey, through ReadChecked. The key ties the rules
 * together: its fixed-width digits sort by age, its first six give the day for deleting and its
 * first four the month of the archive.
 */
#include "client/registers/rules/RegisterRules.h"

#include "client/devices/rules/PhotoName.h"

#include "client/common/rules/ReadChecked.h"
#include "client/core/ParameterSet.h"
#include "shared/text/Money.h"

namespace hostra {

namespace {

// Widest unit first and always two digits each, so comparing two stamps as text compares their
// times. The length must stay in step with the 12 digits IsRegisterKey demands.
const QString kStampFormat = QStringLiteral("yyMMddHHmmss");

QString Folder(const RegisterMember& member)
{
    return ParaTexts().Text(member.folderParam);
}

// A short row or a column of -1 reads as empty instead of running past the list.
QString Cell(const QStringList& cells, int col)
{
    return col >= 0 && col < cells.size() ? cells[col] : QString();
}

}  // namespace

QString RegisterDatabase(const RegisterMember& member)
{
    return Folder(member) + ParaTexts().Text(member.fileParam);
}

// Key "250307142530" gives the folder text followed by "25\2503.RVL". The key is checked first
// because its digits become part of a path.
QString RegisterArchiveOfKey(const RegisterMember& member, const QString& key)
{
    if (!IsRegisterKey(key))
        return {};
    return Folder(member) + key.left(2) + QLatin1Char('\\') + key.left(4) + QStringLiteral(".RVL");
}

// Both ends are set to the first of their month, so days do not matter: 31 January to 1 March 2025
// gives 2501, 2502 and 2503. A start month after the end month gives an empty list.
QStringList RegisterHistoryDatabases(const RegisterMember& member, const QDate& start, const QDate& end)
{
    QStringList names;
    if (!start.isValid() || !end.isValid())
        return names;
    const QDate last(end.year(), end.month(), 1);
    for (QDate month(start.year(), start.month(), 1); month <= last; month = month.addMonths(1))
        names << Folder(member) + month.toString(QStringLiteral("yy")) + QLatin1Char('\\') +
                     month.toString(QStringLiteral("yyMM")) + QStringLiteral(".rvl");
    return names;
}

// Tests the shape alone: "999999999999" passes although it is no date. The explicit range admits
// ASCII digits and refuses those of other scripts.
bool IsRegisterKey(const QString& key)
{
    if (key.size() != 12)
        return false;
    for (const QChar c : key)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString RegisterStamp(const ClockService& clock)
{
    return clock.now().toString(kStampFormat);
}

DeleteVerdict JudgeDelete(const RegisterMember& member, const QList<QStringList>& rows, int selected,
                          const QDate& today, const QString& operatorName, const QString& dept)
{
    if (selected < 0 || selected >= rows.size() || Cell(rows[selected], 0).isEmpty())
        return DeleteVerdict::Ignore;
    // The stored order and the grid's sort say nothing about age: the key does.
    int newest = -1;
    // Rows without a key are skipped. The selected row has one, so newest is a valid index after
    // the loop.
    for (int r = 0; r < rows.size(); ++r) {
        const QString key = Cell(rows[r], 0);
        if (!key.isEmpty() && (newest < 0 || key > Cell(rows[newest], 0)))
            newest = r;
    }
    // Compares keys, not row numbers, so a second row with the same key also counts as the newest.
    if (Cell(rows[newest], 0) != Cell(rows[selected], 0))
        return DeleteVerdict::Ignore;
    const QStringList& row = rows[selected];
    const QString key = Cell(row, 0);
    if (!IsRegisterKey(key))
        return DeleteVerdict::BadKey;
    if (key.left(6) != today.toString(QStringLiteral("yyMMdd")))
        return DeleteVerdict::NotToday;
    if (Cell(row, member.personCol) != operatorName || (member.unitCol >= 0 && Cell(row, member.unitCol) != dept))
        return DeleteVerdict::NotOwn;
    return DeleteVerdict::Allow;
}

// Text is not trimmed here: a cell of blanks counts as filled.
QString MissingFieldMessage(const RegisterMember& member, const QStringList& cells)
{
    for (const RequiredField& field : member.required) {
        const QString text = Cell(cells, field.col);
        const bool missing = field.nonZeroAmount ? tavo::Money::Read(text).isZero() : text.isEmpty();
        if (missing)
            return field.message;
    }
    return {};
}

FreeKey FindFreeKey(ProtocolApi& api, const QString& database, const QString& item, const QString& candidate,
                    const QStringList& listedKeys, const ClockService& clock, const std::function<void(int ms)>& wait)
{
    QString key = listedKeys.contains(candidate) ? QString() : candidate;
    CheckedRead read;
    if (!key.isEmpty())
        read = ReadChecked(api, database, item, key);
    // Each round either judges the last read or, with no key in hand, goes straight to the wait.
    // Clearing a listed stamp keeps the previous answer from being applied to it. Stamps change
    // once a second and the wait is half of that, so the same key may be tried twice before a new
    // one appears.
    for (;;) {
        if (!key.isEmpty()) {
            if (read.outcome == ReadOutcome::Missing)
                return {true, key};
            if (read.outcome == ReadOutcome::Failed)
                return {false, key};
        }
        if (wait)
            wait(kRegisterKeyWaitMs);
        key = RegisterStamp(clock);
        if (listedKeys.contains(key))
            key.clear();
        else
            read = ReadChecked(api, database, item, key);
    }
}

bool IsRegisterPhotoName(const QString& name)
{
    if (!IsBarePhotoName(name) || name.contains(QLatin1Char(':')))
        return false;
    for (const QString suffix : {QStringLiteral(".jpg"), QStringLiteral(".jpeg")}) {
        // The size test demands a name before the suffix: "a.JPG" passes, ".jpg" does not.
        if (name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

}  // namespace hostra
