// Answering the check-out's payment dialog in window tests: the answer runs
// from a fresh event once the dialog is the modal window shown.
#pragma once

#include "client/folios/ui/QrtfFrm.h"

#include <QApplication>
#include <QTimer>

#include <functional>

namespace hostra::test {

// Answers the next payment dialog once it is shown; gives up when the
// context goes (or after about two seconds).
inline void WhenPaymentDialog(QObject* context, const std::function<void(QrtfFrm&)>& answer, int tries = 400)
{
    QTimer::singleShot(5, context, [context, answer, tries] {
        if (auto* dialog = qobject_cast<QrtfFrm*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
            answer(*dialog);
            return;
        }
        if (tries > 0)
            WhenPaymentDialog(context, answer, tries - 1);
    });
}

}  // namespace hostra::test
