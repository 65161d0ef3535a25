// Fetching an attendance photo named by a clock record's 照片 for display.
#pragma once

#include <QString>

class QWidget;

namespace hostra {

class ProtocolApi;

// The local file the photo was fetched into (AppPaths::localFileFor of the
// name, in the work folder), or "". The name comes from record data: one that
// is not a bare file name ("\", "/" or "..") is not fetched. A name that is
// not fetched or not received shows the prompt "照片文件…读取失败…" with the
// owner. An empty name returns "" and says nothing. The caller shows the
// returned file and deletes it.
QString DownZhaop(ProtocolApi& api, QWidget* owner, const QString& photoName);

}  // namespace hostra
