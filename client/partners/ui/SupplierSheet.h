// One supplier sheet on a stored print format: the title and head sections as
// they stand, then the cells "00", "01", ... of the body holding the texts in
// order, and the firm's name (the parameter Yhdwmc) at the right of the foot.
#pragma once

#include <QString>
#include <QStringList>

namespace hostra {

class PrtPageSink;

// Into the sink when given, else into the preview. A missing format is told
// ("打印格式…不存在!") and nothing prints: false then.
bool PrintSupplierSheet(const QString& database, const QString& format, const QStringList& texts,
                        PrtPageSink* sink);

}  // namespace hostra
