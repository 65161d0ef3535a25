#include "client/common/rules/KeptRetry.h"

#include "shared/text/TaggedText.h"

#include <cstdlib>

namespace hostra {

namespace {

// The value with the element the path names taken out.
QString Blanked(const QString& value, QStringView path)
{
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

QString RetryDigest(const QString& value, const QStringList& blankedTags)
{
    QString plain = value;
    for (const QString& tag : blankedTags)
        plain = Blanked(plain, tag);
    const QString digest = ValueDigest(plain);
    return digest == kDigestAbsent || ValueDigest(value) == kDigestAbsent ? QString() : digest;
}

QStringList NumberAndMomentTags(const QString& numberTag)
{
    return {numberTag, QStringLiteral("日期"), QStringLiteral("时间")};
}

bool IsRetryOf(const KeptWrite& kept, const QString& retryDigest)
{
    return !kept.retryDigest.isEmpty() && !retryDigest.isEmpty() && kept.retryDigest == retryDigest;
}

bool IsSwipeRetryOf(const KeptWrite& kept, const QString& swipeSubject, const QDateTime& keptEventAt,
                    const QDateTime& swipeAt)
{
    if (kept.subject.isEmpty() || kept.subject != swipeSubject || !keptEventAt.isValid() || !swipeAt.isValid())
        return false;
    return std::llabs(keptEventAt.secsTo(swipeAt)) <= kSwipeRetrySeconds;
}

}  // namespace hostra
