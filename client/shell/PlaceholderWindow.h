// Shown by the main menu for a function whose window is not part of the
// program yet: captioned with the button's label, it tells the operator so in
// a clerk's words. The missing window's name is kept for the program only.
#pragma once

#include <QWidget>

namespace hostra {

class PlaceholderWindow : public QWidget {
    Q_OBJECT
public:
    PlaceholderWindow(const QString& caption, const QString& target, QWidget* owner);

    static inline const QString kText = QStringLiteral("此功能尚未提供");

    QString target() const { return m_target; }

private:
    QString m_target;
};

}  // namespace hostra
