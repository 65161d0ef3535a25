// A Code 39 barcode drawn by libzint into an image: black bars on white,
// with a quiet zone and the human-readable text below.
#pragma once

#include <QImage>
#include <QString>

namespace hostra {

// The symbol of the text. libzint adds the start and stop characters and
// refuses "*" inside the data, so one leading and one trailing "*" of the
// text are taken off first ("*A1B2*" encodes A1B2). A null image when the
// text cannot be encoded (empty, or characters outside Code 39).
QImage Code39Image(const QString& text);

}  // namespace hostra
