/*
 * Decides whether a click may store a record equal to a write already told to the clerk, and
 * recognises retries of kept writes. Ask() is the core: it looks the told write up by scope and
 * equal digest, runs the owner's StandingCheck, and only then puts the question. The checks are
 * closures over RecordAtPlaceHolds, which reads the record again; the public Ask functions differ
 * in which messages they leave to the caller. RetryDigest, IsRetryOf and IsSwipeRetryOf stand
 * apart and compare kept entries without asking.
 */
#include "client/common/rules/KeptRetry.h"

#include "client/common/rules/ReadChecked.h"
#include "shared/text/TaggedText.h"
#include "shared/ui/MessageSink.h"

#include <algorithm>
#include <cstdlib>

namespace hostra {

namespace {

// The value with the element the path names taken out.
QString Blanked(const QString& value, QStringView path)
{
    // Only the first slash splits: "a/b/c" recurses into the value of a with "b/c", then into that
    // of b with "c", and each level writes its shortened value back.
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        const QString name = path.trimmed().toString();
        if (name.isEmpty() || !value.contains(tavo::OpenTag(name)))
            return value;
        return tavo::ClientTag::SetTagValue(value, name, QString());
    }
    const QString outer = path.left(slash).trimmed().toString();
    if (outer.isEmpty() || !value.contains(tavo::OpenTag(outer)) || !value.contains(tavo::CloseTag(outer)))
        return value;
    const QString inner = tavo::GetTagValue(value, outer);
    const QString blanked = Blanked(inner, path.mid(slash + 1));
    // (An outer element left empty goes too: the same for every value.)
    return blanked == inner ? value : tavo::ClientTag::SetTagValue(value, outer, blanked);
}

}  // namespace

QString EqualDigest(const QString& kind, const QStringList& parts)
{
    // all_of holds for an empty list too, so no parts at all also gives "", for which no question
    // is asked.
    if (std::all_of(parts.cbegin(), parts.cend(), [](const QString& part) { return part.isEmpty(); }))
        return QString();
    return SubjectDigest(QStringList{QStringLiteral("equal"), kind} + parts);
}

QString AnotherEntryQuestion(const ToldWrite& told)
{
    // Both texts go in with one arg() call, so a "%2" inside the naming is not taken for the
    // operator's place.
    return QStringLiteral("上次未确认的%1已经保存（操作员：%2）。本次是否另记一笔？").arg(told.naming, told.operatorName);
}

QString CheckInAgainQuestion(const QString& guest, const ToldWrite& told)
{
    return QStringLiteral("%1已经入住客房%2。本次是否仍然登记入住？").arg(guest, told.naming);
}

QString ReviseAgainQuestion(const ToldWrite& told)
{
    return QStringLiteral("上次未确认的%1已经保存（操作员：%2）。本次是否再修改一次？").arg(told.naming, told.operatorName);
}

QString CheckInStandingUnreadText(const QStringList& guests)
{
    const QString names = guests.join(QStringLiteral("、"));
    // arg() fills both places of %1 with the same names.
    return QStringLiteral("无法读取%1上次保存的记录，不能确定是否已经保存：%1本次没有登记，请稍后再试。").arg(names);
}

StandingCheck RecordAtPlaceHolds(ProtocolApi& api,
                                 std::function<bool(const QString& value, const ToldWrite&)> holdsEqual)
{
    // The api is captured by reference and must outlive the returned check.
    return [&api, holdsEqual = std::move(holdsEqual)](const ToldWrite& told) {
        if (told.database.isEmpty() || told.key.isEmpty())
            return Standing::Stands;
        // An unanswered read is kept apart from a missing record: taken as Gone, it would make
        // Ask() forget the told write and let an equal record be stored twice.
        const CheckedRead read = ReadChecked(api, told.database, told.item, told.key);
        if (!read.answered())
            return Standing::NotRead;
        return read.found() && holdsEqual(read.value, told) ? Standing::Stands : Standing::Gone;
    };
}

StandingCheck EqualRecordAtPlace(ProtocolApi& api, std::function<QString(const QString& value)> equalOf)
{
    return RecordAtPlaceHolds(api, [equalOf = std::move(equalOf)](const QString& value, const ToldWrite& told) {
        // equalOf must use the same kind and order of parts as the click that made told.equal;
        // otherwise a standing record looks Gone.
        return equalOf(value) == told.equal;
    });
}

StandingCheck RowHoldsRevision(ProtocolApi& api)
{
    return RecordAtPlaceHolds(api, [](const QString& value, const ToldWrite& told) {
        return told.held.isEmpty() || JudgedDigest(value, told.elements) == told.held;
    });
}

namespace {

StoreAgain Ask(const WriteScope& scope, const QString& equal, const std::function<QString(const ToldWrite&)>& question,
               const StandingCheck& standing, bool* unread, QObject* parent, WriteKeeper* keeper,
               bool tellNo = true)
{
    WriteKeeper& k = keeper ? *keeper : ProgramWriteKeeper();
    const std::optional<ToldWrite> told = k.toldEqual(scope, equal);
    if (!told)
        return StoreAgain::NotAsked;
    using namespace tavo::ui;
    switch (standing ? standing(*told) : Standing::Stands) {
    case Standing::Stands:
        break;
    case Standing::Gone:
        // Deleted, or checked out, since it was told: the question would
        // state what no longer stands.
        k.forgetTold(told->scope, told->equal);
        return StoreAgain::NotAsked;
    case Standing::NotRead:
        // The flag is set here but never cleared, so one flag can serve several guests if the
        // caller starts it at false. tellNo has no say in this message.
        if (unread)
            *unread = true;
        else
            Messages().showMessage(kStandingNotReadText, kNotSavedThisTimeTitle, MsgButtons::Ok, MsgIcon::Warning,
                                   parent);
        return StoreAgain::No;
    }
    // Any answer other than Yes counts as No.
    if (Messages().askNoByDefault(question(*told), kStoreAgainTitle, MsgIcon::Question, parent) == MsgAnswer::Yes) {
        // A revision the clerk makes himself, knowing the told one stood:
        // the told write rests on its row standing from now on, whatever
        // the clerk's own revision leaves in it.
        if (!told->held.isEmpty()) {
            // Only `held` is emptied, which RowHoldsRevision accepts while the row is there. With
            // the old digest, the clerk's own revision could make the row look Gone, and the next
            // equal click would not be asked about.
            ToldWrite followed = *told;
            followed.held.clear();
            k.noteTold({followed});
        }
        return StoreAgain::Yes;
    }
    if (tellNo)
        Messages().showMessage(kNotSavedThisTime, kNotSavedThisTimeTitle, MsgButtons::Ok, MsgIcon::Information,
                               parent);
    return StoreAgain::No;
}

}  // namespace

StoreAgain AskBeforeStoringAgain(const WriteScope& scope, const QString& equal,
                                 const std::function<QString(const ToldWrite&)>& question,
                                 const StandingCheck& standing, QObject* parent, WriteKeeper* keeper)
{
    return Ask(scope, equal, question, standing, nullptr, parent, keeper);
}

StoreAgain AskBeforeStoringAgainNamingUnread(const WriteScope& scope, const QString& equal,
                                             const std::function<QString(const ToldWrite&)>& question,
                                             const StandingCheck& standing, bool* unread, QObject* parent,
                                             WriteKeeper* keeper)
{
    // Takes the place of a null `unread`: with a null pointer Ask() would show the unread text
    // itself.
    bool ignored = false;
    return Ask(scope, equal, question, standing, unread ? unread : &ignored, parent, keeper);
}

StoreAgain AskBeforeStoringPartAgain(const WriteScope& scope, const QString& equal,
                                     const std::function<QString(const ToldWrite&)>& question,
                                     const StandingCheck& standing, bool* unread, QObject* parent,
                                     WriteKeeper* keeper)
{
    bool ignored = false;
    return Ask(scope, equal, question, standing, unread ? unread : &ignored, parent, keeper, false);
}

bool MayStoreAgain(const WriteScope& scope, const QString& equal,
                   const std::function<QString(const ToldWrite&)>& question, const StandingCheck& standing,
                   QObject* parent, WriteKeeper* keeper)
{
    // An unread record comes back as No, so a failed read blocks the store as well.
    return AskBeforeStoringAgain(scope, equal, question, standing, parent, keeper) != StoreAgain::No;
}

QString RetryDigest(const QString& value, const QStringList& blankedTags)
{
    QString plain = value;
    // Each name works on what the one before left, so a name listed twice takes out the first two
    // elements of that name.
    for (const QString& tag : blankedTags)
        plain = Blanked(plain, tag);
    const QString digest = ValueDigest(plain);
    // Both texts are tested: a record made only of blanked elements has nothing left to be told
    // by, so it gives "" just as an empty value does.
    return digest == kDigestAbsent || ValueDigest(value) == kDigestAbsent ? QString() : digest;
}

QStringList NumberAndMomentTags(const QString& numberTag)
{
    return {numberTag, QStringLiteral("日期"), QStringLiteral("时间")};
}

bool IsRetryOf(const KeptWrite& kept, const QString& retryDigest)
{
    // Two empty digests are equal as strings, so without these tests entries that lack one would
    // match each other.
    return !kept.retryDigest.isEmpty() && !retryDigest.isEmpty() && kept.retryDigest == retryDigest;
}

bool IsSwipeRetryOf(const KeptWrite& kept, const QString& swipeSubject, const QDateTime& keptEventAt,
                    const QDateTime& swipeAt)
{
    // secsTo() answers 0 for an invalid time, which would pass as a swipe at the same moment.
    if (kept.subject.isEmpty() || kept.subject != swipeSubject || !keptEventAt.isValid() || !swipeAt.isValid())
        return false;
    // The limit itself is included: for an event kept at 08:00:00, swipes at 07:55:00 and 08:05:00
    // are retries, one at 08:05:01 is not.
    return std::llabs(keptEventAt.secsTo(swipeAt)) <= kSwipeRetrySeconds;
}

}  // namespace hostra
