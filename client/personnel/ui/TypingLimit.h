// A limit on what the operator types into a text box: keys, input-method
// commits and pastes that would make the text longer than the limit are
// cut to what fits. Text the program sets is not limited (unlike
// QLineEdit::setMaxLength, which also cuts setText).
#pragma once

#include <QObject>

class QLineEdit;

namespace hostra {

class TypingLimit : public QObject {
public:
    // Installs itself on the box, as its child.
    static void Apply(QLineEdit* box, int maxChars);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TypingLimit(QLineEdit* box, int maxChars);
    // Inserts as much of the text as fits; true when the text had to be cut.
    bool insertFitting(const QString& text);

    QLineEdit* m_box;
    int m_max;
};

}  // namespace hostra
