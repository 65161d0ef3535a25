#include "client/core/ParameterSet.h"

namespace hostra {

ParameterSet::ParameterSet()
    : m_texts{
          // 操作记录存放路径: folder of the operation-log day databases.
          {QStringLiteral("SysLog"), QStringLiteral("BglogRec\\")},
      }
{
}

ParameterSet& Parameters()
{
    static ParameterSet parameters;
    return parameters;
}

}  // namespace hostra
