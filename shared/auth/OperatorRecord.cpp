/*
 * Builds, merges and reads the text of an operator record, a run of elements joined by CR LF. A
 * new record is written straight from the field list, while an edit and a lookup both walk the
 * stored text with the same scanner, so they agree on which elements are top-level. The order of
 * the field list decides the order of the elements in a new record and of those appended to a
 * stored one.
 */
#include "shared/auth/OperatorRecord.h"

#include "shared/auth/LoginHash.h"
#include "shared/text/TaggedText.h"

#include <QSet>
#include <QStringList>

namespace tavo::auth {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString Element(const QString& name, const QString& value)
{
    return OpenTag(name) + value + CloseTag(name);
}

// Calls visit(name, start, end) for each top-level element of the record,
// start at its "<", end after its closing ">", in order.
template <typename Visit>
void ForEachTopLevelElement(const QString& record, Visit visit)
{
    // Depth counts tags without comparing their names: in "<a><b>1</b></a>" it goes 1, 2, 1, 0,
    // and only a is visited, from 0 to 15. A closing tag at depth 0 is passed over, and an element
    // that is never closed is not visited.
    int depth = 0;
    qsizetype start = 0;
    QString name;
    for (qsizetype p = record.indexOf(QLatin1Char('<')); p >= 0; p = record.indexOf(QLatin1Char('<'), p)) {
        const qsizetype q = record.indexOf(QLatin1Char('>'), p);
        if (q < 0)
            break;
        const QStringView tag = QStringView(record).mid(p + 1, q - p - 1);
        if (tag.startsWith(QLatin1Char('/'))) {
            if (depth > 0 && --depth == 0)
                visit(name, start, q + 1);
        } else {
            if (depth == 0) {
                start = p;
                name = tag.toString();
            }
            ++depth;
        }
        p = q + 1;
    }
}

}  // namespace

OperatorRecord& OperatorRecord::set(const QString& name, const QString& value)
{
    for (OperatorField& f : m_fields) {
        if (f.name == name) {
            f.value = value;
            return *this;
        }
    }
    m_fields.append({name, value});
    return *this;
}

QString OperatorRecord::text() const
{
    QStringList lines;
    for (const OperatorField& f : m_fields)
        if (!f.value.isEmpty())
            lines << Element(f.name, f.value);
    return lines.join(kCrLf);
}

QString OperatorRecord::mergedInto(const QString& record) const
{
    if (!record.contains(QLatin1Char('<')))
        return text();

    const auto fieldOf = [this](QStringView name) -> const OperatorField* {
        for (const OperatorField& f : m_fields)
            if (f.name == name)
                return &f;
        return nullptr;
    };

    QStringList parts;
    QSet<QString> placed;
    ForEachTopLevelElement(record, [&](const QString& name, qsizetype start, qsizetype end) {
        if (const OperatorField* f = fieldOf(name)) {
            // Keeps the loop after the walk from appending this field a second time.
            placed.insert(name);
            if (!f->value.isEmpty())
                parts << Element(name, f->value);
        } else {
            parts << record.mid(start, end - start);
        }
    });
    for (const OperatorField& f : m_fields)
        if (!placed.contains(f.name) && !f.value.isEmpty())
            parts << Element(f.name, f.value);
    return parts.join(kCrLf);
}

QString OperatorRecord::fieldValue(const QString& record, const QString& name)
{
    QString value;
    bool found = false;
    ForEachTopLevelElement(record, [&](const QString& element, qsizetype start, qsizetype end) {
        // The walk cannot be stopped early, so the flag makes the first element win, even when its
        // value is empty.
        if (found || element != name)
            return;
        found = true;
        const qsizetype from = start + name.size() + 2;
        // The opening tag is the name plus 2 characters, the closing one the name plus 3. For
        // "<a>1</a>" start is 0 and end 8, so from is 3 and the length is 8 - 3 - 4 = 1.
        value = record.mid(from, end - from - (name.size() + 3));
    });
    return value;
}

bool IsAcceptablePassword(const QString& password)
{
    return password.size() <= kMaxPasswordLength && !password.contains(QLatin1Char('<')) &&
           !password.contains(QLatin1Char('>'));
}

}  // namespace tavo::auth
