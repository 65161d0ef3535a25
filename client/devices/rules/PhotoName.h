// Names of the photos the camera makes, and the one "no photo" mark.
#pragma once

#include <QString>

namespace hostra {

class ClockService;

// What a capture method returns when no camera is ready.
inline const QString kNoPhoto = QStringLiteral("Nul");

// What a window that captures tells when CamConnect finds no camera; the
// same text in every window.
inline const QString kNoCamera = QStringLiteral("没有可用的摄像头");

// "" and "Nul" both mean that there is no photo to show or keep.
bool IsNoPhoto(const QString& name);

// A stored photo name that may be fetched: not empty, no "\", "/" or "..".
bool IsBarePhotoName(const QString& name);

// "yyMMddHHmmss.JPG" from one reading of the clock, so a name never mixes
// the date of one day with the time of the next.
QString ClockPhotoName(const ClockService& clock);

}  // namespace hostra
