#include "client/core/RightsList.h"

#include "shared/auth/RightsList.h"

#include <QSet>

namespace hostra {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

QString WithoutLeadingBlanks(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    return text.mid(i);
}

}  // namespace

const QStringList& PrivListEntries()
{
    return tavo::PrivListEntries();
}

QList<bool> SelectionFromRights(const QString& rights)
{
    QList<bool> selected;
    for (const QString& entry : PrivListEntries())
        selected.append(rights.contains(WithoutLeadingBlanks(entry) + kLineEnd));
    return selected;
}

QString RightsFromSelection(const QList<bool>& selected, const QString& formerRights)
{
    const QStringList& entries = PrivListEntries();
    QString rights;
    QSet<QString> captions;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        captions.insert(WithoutLeadingBlanks(entries.at(i)));
        if (i < selected.size() && selected.at(i))
            rights += entries.at(i) + kLineEnd;
    }
    for (const QString& line : formerRights.split(kLineEnd)) {
        if (!line.trimmed().isEmpty() && !captions.contains(WithoutLeadingBlanks(line)))
            rights += line + kLineEnd;
    }
    return rights;
}

}  // namespace hostra
