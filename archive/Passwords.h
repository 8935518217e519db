#pragma once
// Passwords are kept only as Argon2id hashes (libsodium's crypto_pwhash_str:
// the salt and the cost parameters travel inside the hash text), at the
// library's "interactive" cost: slow enough to make guessing from a copy of
// the database expensive, quick enough for a login.

#include <string>

// Accepted passwords: 8 to 1024 bytes of UTF-8 without control characters.
bool PasswordAcceptable(const std::string& password, std::string& why);
// False only when the library cannot hash (out of memory).
bool HashPassword(const std::string& password, std::string& hash);
bool PasswordMatches(const std::string& hash, const std::string& password);
