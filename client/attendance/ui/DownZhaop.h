// Fetching an attendance photo named by a clock record's 照片 for display.
#pragma once

#include <QString>

class QWidget;

namespace hostra {

class ProtocolApi;

// The local file the photo was fetched into (FetchStoredPhoto: a copy in the
// work folder made by this call, under the name or, when a file of that name
// is there already, a fresh one), or "". The name comes from record data: one
// that is not a bare file name ("\", "/" or "..") is not fetched. A name that
// is not fetched or not received shows the prompt "照片文件…读取失败…" with the
// owner. An empty name returns "" and says nothing. The caller shows the
// returned file and deletes it; it is never a file the call did not make.
QString DownZhaop(ProtocolApi& api, QWidget* owner, const QString& photoName);

}  // namespace hostra
