/*
 * Wraps the camera in a capture function that holds it by QPointer, so a call after the camera is
 * gone gives kNoPhoto.
 */
#include "client/attendance/ui/TerminalCapture.h"

#include "client/devices/rules/PhotoName.h"
#include "client/devices/ui/AutoCam.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>

namespace hostra {

ClockRegistration::Capture TerminalCapture(AutoCam& cam, QLabel* image)
{
    QPointer<AutoCam> camera(&cam);
    QPointer<QLabel> box(image);
    return [camera, box]() -> QString {
        if (!camera)
            return kNoPhoto;
        camera->Capture1().setPreview(false);
        const QString name = camera->TakePic(box);
        camera->Capture1().setPreview(camera->Dynamic() && camera->Dynamic()->isChecked());
        // Passed on unchanged, since PhotoPath is meant for a real photo's name.
        if (IsNoPhoto(name))
            return name;
        return AutoCam::PhotoPath(name);
    };
}

}  // namespace hostra
