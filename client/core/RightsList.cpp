#include "client/core/RightsList.h"

#include "shared/auth/RightsList.h"
#include "shared/text/TextUtil.h"

#include <QSet>

namespace hostra {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

}  // namespace

const QStringList& PrivListEntries()
{
    return tavo::PrivListEntries();
}

QList<bool> SelectionFromRights(const QString& rights)
{
    QList<bool> selected;
    for (const QString& entry : PrivListEntries())
        selected.append(rights.contains(tavo::LeftTrimSpaces(entry) + kLineEnd));
    return selected;
}

QString RightsFromSelection(const QList<bool>& selected, const QString& formerRights)
{
    const QStringList& entries = PrivListEntries();
    QString rights;
    QSet<QString> captions;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        captions.insert(tavo::LeftTrimSpaces(entries.at(i)));
        if (i < selected.size() && selected.at(i))
            rights += entries.at(i) + kLineEnd;
    }
    for (const QString& line : formerRights.split(kLineEnd)) {
        if (!line.trimmed().isEmpty() && !captions.contains(tavo::LeftTrimSpaces(line)))
            rights += line + kLineEnd;
    }
    return rights;
}

}  // namespace hostra
