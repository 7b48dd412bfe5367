#include <unistd.h>

#include <array>
#include <cstring>
#include <string_view>

#include "register/ThisProcess.h"

namespace reg {

std::int64_t ThisProcessId() {
    return static_cast<std::int64_t>(getpid());
}

Text ThisHostName() {
    // HOST_NAME_MAX is 64 on Linux, 255 by POSIX; a longer name is cut and
    // then not always terminated, hence the last byte kept zero.
    std::array<char, 256> name{};
    if (gethostname(name.data(), name.size() - 1) != 0) {
        return {};
    }
    return cp1250::FromUtf8(std::string_view(name.data(), std::strlen(name.data())));
}

}  // namespace reg
