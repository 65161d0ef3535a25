/*
 * Builds a small notice window with a fixed text and a close button, and keeps the target name it
 * was given.
 */
#include "client/shell/PlaceholderWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace hostra {

PlaceholderWindow::PlaceholderWindow(const QString& caption, const QString& target, QWidget* owner)
    : QWidget(owner, Qt::Window), m_target(target)
{
    setObjectName(QStringLiteral("PlaceholderWindow"));
    setWindowTitle(caption);
    // Closing deletes the window, so it must be created with new, and a pointer kept to it is
    // invalid afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* text = new QLabel(kText, this);
    text->setObjectName(QStringLiteral("Message"));
    text->setWordWrap(true);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("CloseCmd"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(360, 140);
}

}  // namespace hostra
