// Traces, status lists and log files never show a password or a login
// digest: the value of every 密码 element is shown as "***".
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tavo {

// The text with the value of every 密码 element replaced by "***"; an
// element that is never closed is masked to the end of the text.
QString MaskSecrets(const QString& text);

// The same over a stream that arrives in pieces (one per direction of a
// channel): an element may open in one piece and close in a later one, and a
// tag may be cut between two pieces. The few characters that could begin a
// tag are held back until the next piece shows what they are.
class SecretMasker {
public:
    // Masks the values of 密码 elements.
    SecretMasker();
    // Masks the values of the elements of these names instead.
    explicit SecretMasker(const QStringList& elements);

    // The masked text of this piece that can be shown now.
    QString feed(const QString& piece);
    // What was held back, once no more text follows (nothing of a secret).
    QString flush();
    void reset();

private:
    struct Element {
        QString open;
        QString close;
    };
    QList<Element> m_elements;
    qsizetype m_inside = -1;  // the element whose value goes on, or -1
    QString m_held;           // tail that may be the start of a tag
};

}  // namespace tavo
