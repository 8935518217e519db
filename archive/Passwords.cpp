#include "archive/Passwords.h"

#include <sodium.h>

namespace {
bool Ready()
{
    // sodium_init is safe to call from several threads and more than once.
    static const bool ready = sodium_init() >= 0;
    return ready;
}
}  // namespace

bool PasswordAcceptable(const std::string& password, std::string& why)
{
    if (password.size() < 8) {
        why = "密码至少 8 个字节";
        return false;
    }
    if (password.size() > 1024) {
        why = "密码不能超过 1024 个字节";
        return false;
    }
    for (unsigned char c : password) {
        if (c < 0x20 || c == 0x7f) {
            why = "密码不能含控制字符";
            return false;
        }
    }
    return true;
}

bool HashPassword(const std::string& password, std::string& hash)
{
    char out[crypto_pwhash_STRBYTES];
    if (!Ready() ||
        crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return false;
    hash = out;
    return true;
}

bool PasswordMatches(const std::string& hash, const std::string& password)
{
    // The stored text must be a whole hash string: the library reads it up
    // to its terminating zero, so a text longer than any hash is refused
    // rather than handed over.
    if (!Ready() || hash.empty() || hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}
