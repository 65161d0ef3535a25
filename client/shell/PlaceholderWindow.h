// Shown by the main menu for a function whose window is not part of the
// program yet: captioned with the button's label, it tells the operator so and
// names the window that is missing.
#pragma once

#include <QWidget>

namespace hostra {

class PlaceholderWindow : public QWidget {
    Q_OBJECT
public:
    PlaceholderWindow(const QString& caption, const QString& target, QWidget* owner);

    static QString Text(const QString& caption, const QString& target);
    QString target() const { return m_target; }

private:
    QString m_target;
};

}  // namespace hostra
