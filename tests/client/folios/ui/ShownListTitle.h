// The caption of the result window a list print shows: the print runs, and
// the window, once shown modally, is read and closed.
#pragma once

#include "client/common/ui/CmnGrd.h"
#include "client/widgets/FlexGrid.h"

#include <QApplication>
#include <QString>
#include <QTimer>

#include <functional>

namespace hostra::test {

// `rows`, when given, takes the rows the window's list holds, captions
// included.
inline QString ShownListTitle(const std::function<void()>& print, int* rows = nullptr)
{
    QString title;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!CmnGrd::Loaded() || QApplication::activeModalWidget() != &CmnGrd::Instance())
            return;
        title = CmnGrd::Instance().windowTitle();
        if (rows)
            *rows = CmnGrd::Instance().Grd()->Rows();
        CmnGrd::Instance().close();
        poll.stop();
    });
    poll.start();
    print();
    return title;
}

}  // namespace hostra::test
