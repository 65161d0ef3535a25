/*
 * Reduces names and document numbers to a form in which equal strings mean the same guest, and
 * compares blocks by it. Both normalisers go through FoldedWidthAndCase first; the name then keeps
 * single blanks between Latin words, while the number loses all of them. The block functions read
 * the tags and normalise on each call, and nothing is written back, so a block keeps its text as
 * typed.
 */
#include "client/frontdesk/rules/GuestIdentity.h"

#include "shared/text/TaggedText.h"

#include <algorithm>

namespace hostra {

namespace {

const QString kNameTag = QStringLiteral("客人姓名");
const QString kKindTag = QStringLiteral("证件种类");
const QString kNumberTag = QStringLiteral("证件号码");

bool IsBlank(QChar c)
{
    return c.isSpace();
}

// A Chinese character: a blank beside one separates nothing.
bool IsHan(QChar c)
{
    return c.script() == QChar::Script_Han;
}

}  // namespace

QString FoldedWidthAndCase(const QString& text)
{
    QString folded = text;
    for (QChar& c : folded) {
        const char16_t u = c.unicode();
        // The full-width signs run parallel to ASCII 0x21 to 0x7E at a distance of 0xFEE0: 0xFF21
        // - 0xFEE0 = 0x41, "A", which case folding then makes "a". The ideographic blank lies
        // outside that run and needs its own case.
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(char16_t(u - 0xFEE0));
        else if (u == 0x3000)
            c = QLatin1Char(' ');
    }
    return folded.toCaseFolded();
}

QString NormalGuestName(const QString& name)
{
    const QString folded = FoldedWidthAndCase(name);
    QString out;
    out.reserve(folded.size());
    for (qsizetype i = 0; i < folded.size();) {
        if (!IsBlank(folded.at(i))) {
            out += folded.at(i++);
            continue;
        }
        // For a run at the end of the text, end reaches the size, and the test below checks that
        // before it looks at the character there. "Zhao  Liu" becomes "zhao liu", "王 Li" becomes
        // "王li".
        qsizetype end = i;
        while (end < folded.size() && IsBlank(folded.at(end)))
            ++end;
        // A run of blanks counts only between two characters that are not
        // Chinese: the words of a Latin name.
        const bool between = !out.isEmpty() && end < folded.size() && !IsHan(out.back()) && !IsHan(folded.at(end));
        if (between)
            out += QLatin1Char(' ');
        i = end;
    }
    return out;
}

QString NormalDocumentNumber(const QString& number)
{
    QString folded = FoldedWidthAndCase(number);
    folded.erase(std::remove_if(folded.begin(), folded.end(), IsBlank), folded.end());
    return folded;
}

QString GuestNameOf(const QString& block)
{
    return NormalGuestName(tavo::GetTagValue(block, kNameTag));
}

bool SamePerson(const QString& a, const QString& b)
{
    const QString name = GuestNameOf(a);
    // The name must not be empty, but kind and number may be: two blocks with the same name and no
    // document at all match.
    return !name.isEmpty() && name == GuestNameOf(b) &&
           NormalDocumentNumber(tavo::GetTagValue(a, kKindTag)) ==
               NormalDocumentNumber(tavo::GetTagValue(b, kKindTag)) &&
           NormalDocumentNumber(tavo::GetTagValue(a, kNumberTag)) ==
               NormalDocumentNumber(tavo::GetTagValue(b, kNumberTag));
}

bool SameGuestName(const QString& a, const QString& b)
{
    const QString name = GuestNameOf(a);
    return !name.isEmpty() && name == GuestNameOf(b);
}

bool ListsGuestName(const QStringList& names, const QString& name)
{
    const QString wanted = NormalGuestName(name);
    // A blank name is not found even if the list holds a blank entry. The listed names are
    // normalised here, so they can be passed as stored.
    return !wanted.isEmpty() && std::any_of(names.cbegin(), names.cend(), [&wanted](const QString& listed) {
        return NormalGuestName(listed) == wanted;
    });
}

QStringList GuestIdentityParts(const QString& block)
{
    // The document kind is not among the parts, although SamePerson compares it.
    return {GuestNameOf(block), NormalDocumentNumber(tavo::GetTagValue(block, kNumberTag))};
}

}  // namespace hostra
