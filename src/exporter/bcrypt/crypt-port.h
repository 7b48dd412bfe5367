/* What libxcrypt's crypt-bcrypt.c needs of the rest of libxcrypt, for the
   Windows build, which compiles that one file from Debian's libxcrypt
   sources (scripts/windows/libxcrypt-source) instead of linking a libcrypt
   that Windows does not have. libxcrypt's own crypt-port.h needs its
   configure step and generated headers; this stands in for them with the
   settings a little-endian MinGW-w64 build has: the $2a$, $2b$ and $2y$
   hashes and no symbol versions. C, as the file it serves. */
#ifndef ZB_BCRYPT_CRYPT_PORT_H
#define ZB_BCRYPT_CRYPT_PORT_H 1

#include <assert.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#define INCLUDE_bcrypt 1
#define INCLUDE_bcrypt_a 1
#define INCLUDE_bcrypt_x 0
#define INCLUDE_bcrypt_y 1
#define XCRYPT_USE_BIGENDIAN 0
#define ARG_UNUSED(x) x __attribute__((__unused__))
/* libxcrypt's sizes: crypt.h's output and crypt-port.h's scratch area. */
#define CRYPT_OUTPUT_SIZE 384
#define ALG_SPECIFIC_SIZE 8192

/* The hashing itself (PasswordHashWindows.cpp calls the first; all three
   read the prefix from the setting), and the salt makers the file also
   defines. */
void crypt_bcrypt_rn(const char* phrase, size_t phr_size, const char* setting, size_t set_size,
                     uint8_t* output, size_t out_size, void* scratch, size_t scr_size);
void crypt_bcrypt_a_rn(const char* phrase, size_t phr_size, const char* setting, size_t set_size,
                       uint8_t* output, size_t out_size, void* scratch, size_t scr_size);
void crypt_bcrypt_y_rn(const char* phrase, size_t phr_size, const char* setting, size_t set_size,
                       uint8_t* output, size_t out_size, void* scratch, size_t scr_size);
void gensalt_bcrypt_rn(unsigned long count, const uint8_t* rbytes, size_t nrbytes, uint8_t* output,
                       size_t o_size);
void gensalt_bcrypt_a_rn(unsigned long count, const uint8_t* rbytes, size_t nrbytes,
                         uint8_t* output, size_t o_size);
void gensalt_bcrypt_y_rn(unsigned long count, const uint8_t* rbytes, size_t nrbytes,
                         uint8_t* output, size_t o_size);

#endif
