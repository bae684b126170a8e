/*
 * Checks and stores the program's secrets. Administrator passwords and access codes are checked
 * against salted PBKDF2-HMAC-SHA256 hashes read from the INI file's password section, and built-in
 * hashes stand in when the file holds none. A reversible scramble (Encrypt, Decrypt, isScrambled)
 * still reads older scrambled administrator entries, which checkAdministratorPassword rewrites as
 * a hash when it can. Database passwords go to the PostgreSQL password file, where each entry is
 * found by an escaped prefix of server, port, database and user.
 */
#include "shell/core/Secrets.h"

#include "platform/system/SaveFile.h"
#include "shell/core/IniFile.h"
#include "toolkit/core/TextFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <stdexcept>

namespace quendal {

namespace {

// Built-in secrets, as hashes of the values the installation has always
// had: the master password, the default administrator password and the
// local access code.
constexpr const char* kBuiltInMaster = "pbkdf2-sha256$30000$o3n2bed25naxrVRYVVLZMA==$gW8qSiK+yCHsgIfiNu/mRvMptD131B8u3spl7dbIZ5M=";
constexpr const char* kBuiltInAdmin = "pbkdf2-sha256$30000$+OFGJnk59M3uvRxzI240bA==$2tQ/JgtfQUaYUF8UlT/ADy8XzlHLqNJGZCrrhhWCCIw=";
constexpr const char* kBuiltInAccess = "pbkdf2-sha256$30000$93hsbtGOMAPR1cxgqRPKQQ==$Ex43O1aegCrphWUr/8ahQOvn0iiRYuapSxTwEnIQkPs=";

constexpr int kIterations = 30000;
constexpr int kSaltBytes = 16;

// The cast to unsigned char keeps the low 8 bits, so the mask for position i repeats every 256
// positions: i = 0 gives 0x5A and i = 1 gives 0x61.
unsigned char scrambleMask(int i)
{
    return static_cast<unsigned char>(0x5A + 7 * i);
}

// Gives only the first PBKDF2 block: the salt is followed by the big-endian block index 1, and
// U1..Un are XORed together, so the result has the 32 bytes of one SHA-256 digest.
QByteArray pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    mac.addData(QByteArray("\x00\x00\x00\x01", 4));
    QByteArray u = mac.result();
    QByteArray t = u;
    for (int i = 1; i < iterations; ++i) {
        // reset() clears the data but keeps the password as the key, so each round computes
        // HMAC(password, previous U).
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (qsizetype j = 0; j < t.size(); ++j)
            t[j] = char(t[j] ^ u[j]);
    }
    return t;
}

// Different sizes return at once; for equal sizes every byte is visited whatever differs, so the
// time depends only on the length.
bool constantTimeEqual(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Puts a backslash before ':' and '\', as the password file requires: "a:b" becomes "a\:b".
QString pgpassField(const QString& v)
{
    QString out;
    for (QChar c : v) {
        if (c == QLatin1Char(':') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// An empty port becomes 5432, so an entry stored without a port is found again by a lookup without
// one. The closing ':' keeps database "db" from matching a line for "db2".
QString pgpassPrefix(const QString& server, const QString& port, const QString& database, const QString& user)
{
    return pgpassField(server) + QLatin1Char(':') + pgpassField(port.isEmpty() ? QStringLiteral("5432") : port)
        + QLatin1Char(':') + pgpassField(database) + QLatin1Char(':') + pgpassField(user) + QLatin1Char(':');
}

// Drops each escaping backslash and keeps the next character literally; a lone backslash at the
// end is kept.
QString pgpassUnescape(const QString& v)
{
    QString out;
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == QLatin1Char('\\') && i + 1 < v.size())
            ++i;
        out += v[i];
    }
    return out;
}

} // namespace

// Each character's low byte, XORed with its position's mask, becomes two letters: high nibble
// 'A'..'P', low nibble 'a'..'p'. "A" gives 0x41 ^ 0x5A = 0x1B, so the result is "Bl".
QString Encrypt(const QString& Value)
{
    QString out;
    out.reserve(Value.size() * 2);
    for (int i = 0; i < Value.size(); ++i) {
        const unsigned char x = static_cast<unsigned char>(Value[i].unicode() & 0xFF) ^ scrambleMask(i);
        out += QChar(u'A' + (x >> 4));
        out += QChar(u'a' + (x & 0x0F));
    }
    return out;
}

// Undoes Encrypt two letters at a time; an odd last letter is ignored. "Bl" gives 0x1B ^ 0x5A =
// 0x41, which is "A".
QString Decrypt(const QString& Value)
{
    QString out;
    for (int i = 0; i + 1 < Value.size(); i += 2) {
        const int hi = Value[i].unicode() - u'A';
        const int lo = Value[i + 1].unicode() - u'a';
        const unsigned char x = static_cast<unsigned char>(((hi & 0x0F) << 4) | (lo & 0x0F));
        out += QChar(char16_t(x ^ scrambleMask(i / 2)));
    }
    return out;
}

// True only for a non-empty, even-length string made of pairs of 'A'..'P' and 'a'..'p', which is
// Encrypt's output alphabet; a stored hash holds '$' and digits, so it never qualifies.
bool isScrambled(const QString& value)
{
    if (value.isEmpty() || value.size() % 2 != 0)
        return false;
    for (int i = 0; i < value.size(); i += 2) {
        if (value[i] < QLatin1Char('A') || value[i] > QLatin1Char('P'))
            return false;
        if (value[i + 1] < QLatin1Char('a') || value[i + 1] > QLatin1Char('p'))
            return false;
    }
    return true;
}

// A new 16-byte salt from the system generator on each call, so the same secret never gives the
// same string twice; the layout is scheme$iterations$salt$digest, with salt and digest in Base64.
QString hashSecret(const QString& secret)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    for (char& c : salt)
        c = char(QRandomGenerator::system()->bounded(256));
    const QByteArray digest = pbkdf2(secret.toUtf8(), salt, kIterations);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(digest.toBase64()));
}

// Checks the shape only: four '$'-separated parts, the scheme name and a positive iteration count.
// The Base64 parts are decoded by verifySecret.
bool isSecretHash(const QString& stored)
{
    const QStringList parts = stored.trimmed().split(QLatin1Char('$'));
    return parts.size() == 4 && parts[0] == QLatin1String("pbkdf2-sha256") && parts[1].toInt() > 0;
}

bool verifySecret(const QString& secret, const QString& stored)
{
    if (!isSecretHash(stored))
        return false;
    const QStringList parts = stored.trimmed().split(QLatin1Char('$'));
    const int iterations = parts[1].toInt();
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    // Refuses more than ten million iterations, which would make one check very slow, and an empty
    // expected digest.
    if (iterations > 10'000'000 || expected.isEmpty())
        return false;
    return constantTimeEqual(pbkdf2(secret.toUtf8(), salt, iterations), expected);
}

bool checkAdministratorPassword(const QString& iniPath, const QString& entry)
{
    if (entry.isEmpty())
        return false;
    IniFile ini(iniPath);
    const QString section = QString::fromLatin1(kPasswordSection);
    const QString master = ini.readString(section, QString::fromLatin1(kMasterKey)).trimmed();
    // The master password is tried first; when it matches, the administrator entry is never read.
    if (verifySecret(entry, master.isEmpty() ? QString::fromLatin1(kBuiltInMaster) : master))
        return true;

    const QString admin = ini.readString(section, QString::fromLatin1(kAdminKey)).trimmed();
    // An absent administrator entry, or a scrambled one that holds only blanks, falls back to the
    // built-in administrator hash.
    if (admin.isEmpty() || (isScrambled(admin) && Decrypt(admin).trimmed().isEmpty()))
        return verifySecret(entry, QString::fromLatin1(kBuiltInAdmin));
    if (isSecretHash(admin))
        return verifySecret(entry, admin);
    // An administrator password left scrambled in the file: compare once,
    // then keep only its hash.
    const QString clear = Decrypt(admin);
    try {
        // The hash is written whether or not the entry matched, so the scrambled form is replaced
        // on the first check.
        IniFile(iniPath).writeString(section, QString::fromLatin1(kAdminKey), hashSecret(clear));
    } catch (const FileError&) {
        // A read-only INI file keeps the scrambled form; the check still works.
    }
    return entry == clear;
}

bool checkAccessCode(const QString& iniPath, const QString& entry)
{
    if (entry.isEmpty())
        return false;
    const QString stored = IniFile(iniPath)
                               .readString(QString::fromLatin1(kPasswordSection), QString::fromLatin1(kAccessKey))
                               .trimmed();
    // The entry is upper-cased, as setAccessSecret does before hashing, so access codes match
    // whatever their case.
    return verifySecret(entry.toUpper(), stored.isEmpty() ? QString::fromLatin1(kBuiltInAccess) : stored);
}

QString accessSecretProblem(const QString& secret)
{
    if (secret.isEmpty())
        return QStringLiteral("Le mot de passe est vide.");
    if (secret.size() > kSecretMaxLength)
        return QStringLiteral("Le mot de passe dépasse %1 caractères.").arg(kSecretMaxLength);
    return QString();
}

// An empty or over-long secret throws std::invalid_argument before the INI file is touched.
void setAccessSecret(const QString& iniPath, AccessSecret which, const QString& secret)
{
    const QString problem = accessSecretProblem(secret);
    if (!problem.isEmpty())
        throw std::invalid_argument(problem.toStdString());
    const bool admin = which == AccessSecret::Administrator;
    IniFile(iniPath).writeString(QString::fromLatin1(kPasswordSection),
                                 QString::fromLatin1(admin ? kAdminKey : kAccessKey),
                                 hashSecret(admin ? secret : secret.toUpper()));
}

QString pgpassPath()
{
    // PGPASSFILE takes precedence, as it does for libpq; otherwise the file is ~/.pgpass.
    const QString env = qEnvironmentVariable("PGPASSFILE");
    if (!env.isEmpty())
        return env;
    return QDir::homePath() + QStringLiteral("/.pgpass");
}

void storeDatabasePassword(const QString& server, const QString& port, const QString& database,
                           const QString& user, const QString& password)
{
    const QString path = pgpassPath();
    const QByteArray prefix = pgpassPrefix(server, port, database, user).toUtf8();

    // Every other line of the file (the user's own entries, comments) is
    // kept byte for byte, in its place; the entry of these settings is
    // replaced where it stands, or added at the end.
    QByteArray former;
    if (QFileInfo::exists(path)) {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            throw FileError(QStringLiteral("Impossible de lire le fichier %1 : %2").arg(path, in.errorString()));
        former = in.readAll();
        if (in.error() != QFileDevice::NoError)
            throw FileError(QStringLiteral("Impossible de lire le fichier %1 : %2").arg(path, in.errorString()));
    }
    // An empty password gives an empty entry, so the matching line is removed rather than
    // rewritten.
    const QByteArray entry = password.isEmpty() ? QByteArray() : prefix + pgpassField(password).toUtf8() + '\n';
    QList<QByteArray> lines = former.split('\n');
    // A file ending in a newline splits with a last empty element ("a\n" gives "a" and "");
    // dropping it keeps each rewrite from adding a blank line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the end of the last line
    QByteArray content;
    bool stored = false;
    // Only the first line with the prefix takes the new entry; later lines with the same prefix
    // are dropped.
    for (const QByteArray& line : lines) {
        if (!line.startsWith(prefix)) {
            content += line + '\n';
        } else if (!stored) {
            content += entry;
            stored = true;
        }
    }
    if (!stored)
        content += entry;

    // Written beside and renamed over the file once whole, readable by the
    // user alone before any password is in it: a failed write leaves the
    // former file as it was.
    system::SaveFile out(path);
    if (!out.open() || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || out.write(content) != content.size() || !out.commit())
        throw FileError(QStringLiteral("Impossible d'écrire le fichier %1 : %2").arg(path, out.errorString()));
}

QString storedDatabasePassword(const QString& server, const QString& port, const QString& database,
                               const QString& user)
{
    const QString path = pgpassPath();
    if (!QFileInfo::exists(path))
        return QString();
    const QString prefix = pgpassPrefix(server, port, database, user);
    // The first line starting with the prefix wins; the rest of that line, unescaped, is the
    // password.
    for (const QString& l : readTextFile(path).lines)
        if (l.startsWith(prefix))
            return pgpassUnescape(l.mid(prefix.size()));
    return QString();
}

} // namespace quendal
