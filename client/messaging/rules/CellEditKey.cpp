#include "client/messaging/rules/CellEditKey.h"

namespace hostra {

QString EditedCellText(const QString& cell, int key, const QString& clipboard)
{
    switch (key) {
    case kKeyEsc:
        return QString();
    case kKeyBackspace: {
        QString text = cell;
        // A character outside the basic plane is two code units and goes whole.
        const bool pair = text.size() >= 2 && text.back().isLowSurrogate() && text.at(text.size() - 2).isHighSurrogate();
        text.chop(pair ? 2 : 1);
        return text;
    }
    case kKeyCtrlV:
        return cell + clipboard;
    default:
        break;
    }
    if (key < 32)
        return cell;
    const char32_t typed = char32_t(key);
    return cell + QString::fromUcs4(&typed, 1).toUpper();
}

}  // namespace hostra
