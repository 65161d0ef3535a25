/*
 * Builds database paths by joining a folder text from the parameters with pieces cut from a folio
 * number, a day or an ID. Input is checked before it becomes part of a path, and input that fails
 * gives "", which callers have to test before reading. The pieces are appended straight to the
 * parameter text, so that text must bring its own closing separator.
 */
#include "client/folios/rules/FolioPaths.h"

#include "client/core/ParameterSet.h"
#include "client/frontdesk/rules/FolioNumber.h"
#include "client/frontdesk/rules/FolioOwner.h"
#include "shared/text/TextUtil.h"

namespace hostra::folios {

namespace {

QString Text(const char16_t* name) { return ParaTexts().Text(QString::fromUtf16(name)); }

// 5 March 2024 gives "240305.rvl". An invalid day would leave the bare extension as a name, so the
// builders check the day first.
QString DayFile(const QDate& day) { return day.toString(QStringLiteral("yyMMdd")) + QStringLiteral(".rvl"); }

// Only these characters are cut from an ID into a folder or file name.
bool IsIdPart(const QString& part)
{
    // Lower-case letters are refused; IDs pass because GuestHistoryKey has upper-cased them before
    // the cut.
    if (part.isEmpty())
        return false;
    for (const QChar c : part) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z')))
            return false;
    }
    return true;
}

// One folder name: nothing that could leave it, name a device or break the
// server's name rules.
bool IsSafeComponent(const QString& name)
{
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return false;
    if (name.contains(QStringLiteral("..")))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("\\/:<>*?|\"").contains(c))
            return false;
    }
    return true;
}

}  // namespace

QString FolioRegisterDb() { return FolioRegisterDatabase(); }

QString FolioChargeDb(const QString& folio)
{
    // Checked before the cuts below, which rely on the fixed length: 240305120001 gives
    // 24\03\05\240305120001.rvl.
    if (!FolioNumber::valid(folio))
        return QString();
    const QChar sep = QLatin1Char('\\');
    return Text(u"KzxxLj") + folio.mid(0, 2) + sep + folio.mid(2, 2) + sep + folio.mid(4, 2) + sep + folio +
           QStringLiteral(".rvl");
}

QString ClosedFolioDb(const QDate& day)
{
    if (!day.isValid())
        return QString();
    return Text(u"KzxxLj") + QStringLiteral("jzhls\\") + DayFile(day);
}

QString ChargeJournalDb(const QString& item, const QDate& day)
{
    if (!day.isValid() || !IsSafeComponent(item))
        return QString();
    const QChar sep = QLatin1Char('\\');
    return Text(u"KzxxLj") + item + sep + day.toString(QStringLiteral("yy")) + sep + day.toString(QStringLiteral("MM")) +
           sep + DayFile(day);
}

QString GuestHistoryKey(const QString& idNumber) { return tavo::TrimBlanks(idNumber).toUpper(); }

QString GuestHistoryDb(const QString& kind, const QString& idNumber)
{
    const QString id = GuestHistoryKey(idNumber);
    if (kind.size() < 3 || id.size() < 6 || !IsSafeComponent(kind))
        return QString();
    for (const QChar c : QStringLiteral(":/\\"))
        if (id.contains(c))
            return QString();
    QString file;
    // Both lengths cut year and month of birth as yyMM, the longer one skipping the century: a
    // birth in March 1990 gives 9003 either way, so the old and the new form of a number lead to
    // the same file.
    if (kind == QStringLiteral("身份证")) {
        if (id.size() == 15)
            file = id.mid(6, 4);
        else if (id.size() == 18)
            file = id.mid(8, 4);
        else
            return QString();
    } else {
        // An ID of six or seven characters is taken whole.
        file = id.left(8);
    }
    const QString folder = id.left(2);
    if (!IsIdPart(folder) || !IsIdPart(file))
        return QString();
    return Text(u"KszlLj") + kind + QLatin1Char('\\') + folder + QLatin1Char('\\') + file + QStringLiteral(".rvl");
}

QString DeparturesDayDb(const QDate& day)
{
    // Same day naming as the closed folios, but under the guest history's folder parameter.
    if (!day.isValid())
        return QString();
    return Text(u"KszlLj") + QStringLiteral("ldjl\\") + DayFile(day);
}

}  // namespace hostra::folios
