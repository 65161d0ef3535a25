// The terminal's input box as rules: the typing speed kept in the box's tag,
// the card-reader test, and the entries of the input queue.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace hostra {

// Where a code entered at the terminal's own input box was entered.
inline const QString kConsolePlace = QStringLiteral("控制台");

// The tag text for the seconds between the first and the latest character
// of a code: "#0.0"; a negative time (midnight passed) counts 0.
QString TypingTag(double seconds);

// Whether a code of that many characters, whose tag reads as shown, came
// from a card reader: 0.05 s per character or faster. An empty tag (one
// character, or not measured) reads 0, so it always does.
bool IsCardSpeed(int characters, const QString& tag);

// A queue entry "code,position,third": the code before the first comma, the
// position up to the next comma, the rest as the third field; a bare code
// leaves both empty.
struct QueuedCode {
    QString code;
    QString position;
    QString third;
};
QueuedCode ParseQueuedEntry(const QString& entry);

// The text as it joins the queue: trimmed of spaces; "" when it is empty or
// the queue holds it already.
QString QueueEntryFor(const QStringList& queue, const QString& text);

}  // namespace hostra
