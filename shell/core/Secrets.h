#pragma once

// Passwords of the installation.
//
// - The database password is never kept in the INI file: it lives in the
//   user's PostgreSQL password file (~/.pgpass, or $PGPASSFILE), mode 0600,
//   where libpq finds it. A password found scrambled in an older INI file is
//   moved there once.
// - The administrator password, the master password and the local access code
//   live in the INI section "PASSWORD" as salted hashes; when a key is absent
//   the built-in value applies (held here as a hash, not as text).

#include <QString>

namespace quendal {

// The reversible scrambling of older INI files: two letters per character,
// a capital then a small one, from the character's low 8 bits.
QString Encrypt(const QString& Value);
QString Decrypt(const QString& Value);
// Same as Decrypt (the administrator prompt's copy of it).
inline QString DecodePassword(const QString& Value)
{
    return Decrypt(Value);
}
// True when the text has the scrambled form (pairs of a capital and a small letter).
bool isScrambled(const QString& value);

// "pbkdf2-sha256$<iterations>$<salt>$<digest>" (salt and digest in base64).
QString hashSecret(const QString& secret);
bool isSecretHash(const QString& stored);
// Compares in constant time; false for anything that is not a hash.
bool verifySecret(const QString& secret, const QString& stored);

// The INI section and keys of the access secrets.
inline constexpr const char* kPasswordSection = "PASSWORD";
inline constexpr const char* kAdminKey = "ADMIN";     // the installation's administrator password
inline constexpr const char* kMasterKey = "MASTER";   // the master password
inline constexpr const char* kAccessKey = "ACCES";    // the local access code (compared in capitals)

// True when `entry` opens the administrator prompt: the master password, or
// the administrator password of the INI file (the built-in one when the key
// is blank). A scrambled administrator password found in the file is
// replaced by its hash.
bool checkAdministratorPassword(const QString& iniPath, const QString& entry);
// True when `entry`, in capitals, is the local access code.
bool checkAccessCode(const QString& iniPath, const QString& entry);

// The secrets an installation may set for itself (the companion command
// quendal-set-password writes them).
enum class AccessSecret {
    Administrator, // key ADMIN: the administrator password, case-sensitive
    AccessCode,    // key ACCES: the local access code, kept in capitals
};
// The prompts take at most this many characters.
inline constexpr int kSecretMaxLength = 15;
// Why `secret` cannot become an access secret (empty, or longer than the
// prompts accept), or an empty text when it can.
QString accessSecretProblem(const QString& secret);
// Writes the salted hash of a new administrator password or access code into
// the INI's "PASSWORD" section (the access code in capitals, as its prompt
// compares it). Raises std::invalid_argument when accessSecretProblem refuses
// the secret, FileError when the file cannot be written.
void setAccessSecret(const QString& iniPath, AccessSecret which, const QString& secret);

// The user's PostgreSQL password file.
QString pgpassPath();
// Stores (or replaces) the password of server/port/database/user in it.
// Raises FileError when it cannot be written.
void storeDatabasePassword(const QString& server, const QString& port, const QString& database,
                           const QString& user, const QString& password);
// The password stored for exactly these settings, or an empty text.
QString storedDatabasePassword(const QString& server, const QString& port, const QString& database,
                               const QString& user);

} // namespace quendal
