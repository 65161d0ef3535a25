// Writing a whole buffer to a file descriptor.
#pragma once

#include <QByteArray>

namespace tavo {

// Writes every byte, going on after short writes and EINTR; false on any
// failed write.
bool WriteAllBytes(int fd, const QByteArray& bytes);

}  // namespace tavo
