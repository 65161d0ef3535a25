// Showing a photo kept in the server's file store: the one way every window
// does it. The photo is fetched into the work folder, shown fitted into the
// box and the local copy is deleted at once.
#pragma once

#include "client/devices/rules/PhotoName.h"
#include "client/devices/rules/PictureFit.h"

#include <QString>

class QLabel;

namespace hostra {

class ProtocolApi;

enum class StoredPhoto {
    Shown,
    None,    // "" or "Nul": the box is cleared, nothing is fetched
    Failed,  // not fetched or not received: the caller says "读取失败"
};

// serverFolder is a folder text of the parameter set ("kfzp\"); storedName
// comes from record data and must be a bare file name: one holding "\",
// "/" or ".." is not fetched. The copy goes into the work folder under the
// stored name (a fresh name when a file of that name is there already, which
// is left alone); only the copy made here is deleted.
StoredPhoto ShowStoredPhoto(ProtocolApi& api, QLabel* image, const QString& serverFolder,
                            const QString& storedName, const TwipsBox& box);

// Fetches the server's file into the work folder under the local name, or
// under a fresh name when a file of that name is there already (which is
// left alone): the copy's path, or "" when nothing arrived (nothing is left
// behind then). The caller deletes the copy.
QString FetchToWorkFolder(ProtocolApi& api, const QString& serverName, const QString& localName);

// Fetches a stored photo into the work folder for a look: the copy's path,
// or "" when the name is not bare or nothing arrived (nothing is left
// behind then). The copy goes under the stored name, or a fresh name when a
// file of that name is there already (a photo still waiting for its upload),
// which is left alone. The caller deletes the copy.
QString FetchStoredPhoto(ProtocolApi& api, const QString& serverFolder, const QString& storedName);

// Fetches the photo, shows it in the picture pop-up (PicPopup()) and deletes
// the copy at once; the pop-up keeps its own picture.
StoredPhoto PopupStoredPhoto(ProtocolApi& api, const QString& serverFolder, const QString& storedName);

}  // namespace hostra
