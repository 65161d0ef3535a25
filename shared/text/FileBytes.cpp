/*
 * Pushes a buffer through write in a loop that resumes after the bytes each call took.
 */
#include "shared/text/FileBytes.h"

#include <cerrno>
#include <unistd.h>

namespace tavo {

bool WriteAllBytes(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            // Nothing was written, so the same span is tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

}  // namespace tavo
