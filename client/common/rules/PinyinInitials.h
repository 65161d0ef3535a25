// Pinyin initials of Chinese names, for the shortcut codes the operators type
// instead of a name.
#pragma once

#include <QString>

namespace hostra {

// The 6,910 first letters of the GB2312 characters (blank where none).
const QString& GetPinyinTable();

// Capital initials of the GB2312 characters of the text; other GBK
// double-byte characters below or beyond the table give "Z"; everything
// else stays as it is.
QString GetPinyinInitials(const QString& text);

}  // namespace hostra
