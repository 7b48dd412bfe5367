#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "exporter/PasswordHash.h"

// Windows has no libcrypt: the build compiles libxcrypt's own bcrypt from
// Debian's sources in (scripts/windows/libxcrypt-source), the code behind
// the Linux build's crypt_rn for these hashes.
extern "C" void crypt_bcrypt_rn(const char* phrase, std::size_t phraseSize, const char* setting,
                                std::size_t settingSize, std::uint8_t* output,
                                std::size_t outputSize, void* scratch, std::size_t scratchSize);

namespace {

// libxcrypt's CRYPT_OUTPUT_SIZE and ALG_SPECIFIC_SIZE (bcrypt/crypt-port.h).
constexpr std::size_t kOutputSize = 384;
constexpr std::size_t kScratchSize = 8192;

struct Work {
    std::uint8_t output[kOutputSize];
    alignas(std::max_align_t) unsigned char scratch[kScratchSize];
};

}  // namespace

bool CanCheckBcrypt() {
    return true;
}

bool BcryptMatches(const std::string& password, const std::string& hash) {
    // Some 8 KiB: on the heap, one per check. The output stays empty when
    // the setting is refused (errno tells why; an empty text is no hash).
    const auto work = std::make_unique<Work>();
    crypt_bcrypt_rn(password.c_str(), password.size(), hash.c_str(), hash.size(), work->output,
                    sizeof work->output, work->scratch, sizeof work->scratch);
    work->output[kOutputSize - 1] = 0;
    return SameInConstantTime(reinterpret_cast<const char*>(work->output), hash);
}
