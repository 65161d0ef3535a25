// Trace text never shows a 密码 value: a login request carries the day-valid
// digest and a user record the plain password, so each value is replaced by
// "***" before the text reaches a trace box.
#pragma once

#include <QString>

namespace hostra {

inline const QString kMaskedSecret = QStringLiteral("***");

// Masks a stream of received text whose elements may be divided between
// pieces: a tag split at the end of a piece is held back until the next one.
class SecretMasker {
public:
    QString feed(const QString& piece);
    // What is held back, once the stream ends (nothing of a secret value).
    QString flush();

private:
    QString m_held;
    bool m_inside = false;
};

// The whole text with every 密码 value shown as "***".
QString MaskSecrets(const QString& text);

}  // namespace hostra
