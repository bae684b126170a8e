/*
 * Free routines shared across the program, each working alone on its arguments: rounding and
 * significant decimals, the cutting of a SELECT text into four clauses, dataset helpers, file and
 * folder checks and copies, and the merging of log files under a folder lock. The version record
 * placed in the binary is searched for in a program file by ReadVersionInfo, on which
 * GetVersionExeName and GetVersionExe build. File errors come back as false, as a warning box
 * (CanWriteOnDirectory) or as a FileError raised by ConcatFile.
 */
#include "toolkit/core/DefaultCommonLibrary.h"

#include "platform/db/Dataset.h"
#include "platform/system/FolderLock.h"
#include "platform/system/SaveFile.h"
#include "platform/ui/Prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cmath>

namespace quendal {

namespace {

// The version carried by every program file of this system, found by
// ReadVersionInfo. Kept in the binary even though no code reads it.
[[gnu::used]] const char kVersionRecord[] = "\x01QUENDAL-FILEVERSION:" QUENDAL_VERSION_STRING "\x01";

QByteArray versionRecordPrefix()
{
    // Assembled at run time, so the only copy of the prefix in the binary is
    // the record itself.
    QByteArray prefix("\x01");
    prefix += "QUENDAL-FILE";
    prefix += "VERSION:";
    return prefix;
}

} // namespace

double Arrondi(double X, int N)
{
    // With N of 0 or less the loop does not run and the scale is 1, so X is rounded to an integer:
    // 1.5 gives 2.0 and 0.5 gives 0.0.
    long double exact = 1.0L;
    for (int i = 0; i < N; ++i)
        exact *= 10.0L;
    const double scale = static_cast<double>(static_cast<float>(exact));
    const double product = X * scale;
    // llrint rounds in the current floating-point rounding mode.
    const long long rounded = std::llrint(product); // default rounding: nearest, ties to even
    return static_cast<double>(rounded) / scale;
}

int GetNbDecim(double X, int NS)
{
    const double a = std::fabs(X);
    // Magnitudes above 2e9 or below 1e-12 get no decimals.
    if (a > 2e9 || a < 1e-12)
        return 0;
    // A value within 1e-12 of an integer gets no decimals: 3.0000000000001 gives 0.
    if (std::fabs(std::trunc(a + 1e-13) - a) < 1e-12)
        return 0;
    int e;
    // Exact powers of ten down to 0.0001 get their exponent directly, because the general formula
    // below would give one less for a negative power whose logarithm is a whole number.
    if (a == 1.0)
        e = 0;
    else if (a == 0.1)
        e = -1;
    else if (a == 0.01)
        e = -2;
    else if (a == 0.001)
        e = -3;
    else if (a == 0.0001)
        e = -4;
    else {
        const double l = std::log10(a);
        // The exponent is the position of the first significant digit: 123.456 gives 2, and 0.0123
        // gives -2.
        e = l >= 0 ? int(std::trunc(l)) : -1 - int(std::trunc(-l));
    }
    // Traced: 123.456 with NS 4 gives 4 - 2 - 1 = 1 decimal, and 0.0123 with NS 3 gives 3 + 2 - 1
    // = 4 decimals.
    const int d = NS - e - 1;
    return d >= 0 ? d : 0;
}

namespace {

// Text from `from` (0-based, clamped at 0) up to the first ';' or the end.
QString upToSemicolon(const QString& text, qsizetype from)
{
    const QString rest = text.mid(std::max<qsizetype>(from, 0));
    const qsizetype semi = rest.indexOf(QLatin1Char(';'));
    return semi < 0 ? rest : rest.left(semi);
}

QString trimControl(const QString& s)
{
    // Trims blanks and control characters at both ends.
    qsizetype b = 0;
    qsizetype e = s.size();
    // Any character whose code is 32 or less counts as a blank.
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

} // namespace

void GetSQL(const QString& sql, QStringList& list)
{
    QString b = sql;
    // Line breaks become blanks, so a keyword split over two lines, such as ORDER and BY, is still
    // found.
    b.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    b = trimControl(b);
    const QString upper = b.toUpper();

    QString selectFrom;
    QString where;
    QString orderBy;

    const qsizetype w = upper.indexOf(QLatin1String("WHERE"));
    const qsizetype o = upper.indexOf(QLatin1String("ORDER BY"));
    if (w >= 0) {
        selectFrom = b.left(w);
        // The rest starts one character before WHERE, so the blank that precedes it stays with the
        // clause.
        const QString rest = b.mid(std::max<qsizetype>(w - 1, 0));
        const qsizetype ro = rest.toUpper().indexOf(QLatin1String("ORDER BY"));
        if (ro >= 0) {
            where = rest.left(ro);
            // Anything after the first ';' is dropped.
            orderBy = upToSemicolon(rest, ro - 1);
        } else {
            where = upToSemicolon(rest, 0);
        }
    } else if (o >= 0) {
        selectFrom = b.left(o);
        orderBy = upToSemicolon(b, o - 1);
    } else {
        selectFrom = upToSemicolon(b, 0);
    }

    const QString blank(QLatin1Char(' '));
    // Traced on "SELECT A FROM T WHERE X=1 ORDER BY A", this gives " SELECT A  ", "  FROM T  ", "
    // WHERE X=1  " and "  ORDER BY A ".
    const qsizetype f = selectFrom.toUpper().indexOf(QLatin1String("FROM"));
    if (f >= 0) {
        list.append(blank + selectFrom.left(f) + blank);
        list.append(blank + selectFrom.mid(std::max<qsizetype>(f - 1, 0)) + blank);
    } else {
        // Without FROM, the select line is two blanks and the whole text goes to the FROM line.
        list.append(QStringLiteral("  "));
        list.append(blank + selectFrom + blank);
    }
    list.append(where.isEmpty() ? QString() : blank + where + blank);
    list.append(orderBy.isEmpty() ? QString() : blank + orderBy + blank);
}

QString GetFieldName(const db::Dataset& dataset, const QString& label)
{
    // Labels are compared exactly, case included, and the first match wins.
    for (const db::FieldInfo& f : dataset.fields())
        if (f.displayLabel == label)
            return f.name.toUpper();
    return QString();
}

bool CanWriteOnDirectory(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // The folder keeps its final slash, so "/tmp/x.csv" gives "/tmp/"; a path without a slash has
    // no folder and gets the first warning.
    const QString folder = slash >= 0 ? path.left(slash + 1) : QString();
    QString message = QStringLiteral("Pas de répertoire valide !");
    bool result = false;
    if (!folder.isEmpty()) {
        // Probe with a file of our own, uniquely named: never touch a user's file.
        QTemporaryFile probe(folder + QStringLiteral(".quendal-ecriture-XXXXXX"));
        const bool writable = probe.open();
        // The probe is removed whether or not it could be opened.
        probe.remove();
        if (writable) {
            // Write-protected: not writable for this user, or without its
            // owner's write permission (which binds even the superuser here).
            const QFileInfo info(path);
            // A file that does not exist yet, in a writable folder, passes.
            if (info.exists() && (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner)))
                message = QStringLiteral("Le fichier %1 est protégé en écriture !").arg(path);
            else
                result = true;
        } else {
            message = QStringLiteral("Le répertoire %1 est protégé en écriture !").arg(folder);
        }
    }
    if (!result) {
        ui::prompts().beep();
        ui::prompts().message(ui::MessageKind::Warning, message);
    }
    return result;
}

void RefreshUniDataSet(db::Dataset& dataset)
{
    // Only errors derived from std::exception are caught; anything else goes on to the caller.
    dataset.close();
    try {
        dataset.open();
    } catch (const std::exception&) {
        // The caller sees a closed dataset.
    }
}

QString& AddFinalSlash(QString& path)
{
    // The path is changed in place and the same reference is returned.
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

bool ReadVersionInfo(const QString& path, std::uint16_t* major, std::uint16_t* minor, std::uint16_t* release,
                     std::uint16_t* build)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = f.size();
    // An empty file is not mapped and has no version.
    uchar* data = size > 0 ? f.map(0, size) : nullptr;
    if (!data)
        return false;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), size);
    const QByteArray prefix = versionRecordPrefix();
    // Only the first occurrence of the prefix is read.
    const qsizetype at = bytes.indexOf(prefix);
    bool ok = false;
    if (at >= 0) {
        const qsizetype start = at + prefix.size();
        const qsizetype end = bytes.indexOf('\x01', start);
        // The value must end with a second delimiter byte within 64 bytes of the prefix.
        if (end > start && end - start < 64) {
            const QList<QByteArray> parts = bytes.sliced(start, end - start).toByteArray().split('.');
            std::uint16_t values[4] = {0, 0, 0, 0};
            ok = parts.size() == 4;
            for (int i = 0; ok && i < 4; ++i) {
                const uint v = parts[i].toUInt(&ok);
                ok = ok && v <= 0xFFFF;
                values[i] = std::uint16_t(v);
            }
            // The outputs are written only when all four numbers parse, and a null pointer skips
            // its value.
            if (ok) {
                if (major)
                    *major = values[0];
                if (minor)
                    *minor = values[1];
                if (release)
                    *release = values[2];
                if (build)
                    *build = values[3];
            }
        }
    }
    f.unmap(data);
    return ok;
}

QString GetVersionExeName(const QString& path)
{
    std::uint16_t v[4] = {0, 0, 0, 0};
    if (!ReadVersionInfo(path, &v[0], &v[1], &v[2], &v[3]))
        return QStringLiteral("0.0.0.0");
    return QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
}

QString GetVersionExe()
{
    QString exe = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    if (exe.isEmpty())
        exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return GetVersionExeName(exe);
}

QString _GetWindowsTemp()
{
    QString path = QDir::tempPath();
    // A copy of the temporary path is changed, not Qt's.
    return AddFinalSlash(path);
}

bool _CopyFile(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // The target is replaced once the copy is whole, or left as it was.
    system::SaveFile out(target);
    if (!out.open())
        return false;
    char buffer[1 << 16];
    qint64 n;
    // The file is copied in 64 KiB blocks; a short write or a read error returns before commit.
    while ((n = in.read(buffer, sizeof buffer)) > 0)
        if (out.write(buffer, n) != n)
            return false;
    if (n < 0)
        return false;
    return out.commit();
}

QString ReplaceSpecialInFilename(const QString& text)
{
    static const QString special = QStringLiteral("\\/:*?\"<>|[]");
    QString out = text;
    for (QChar& c : out)
        if (special.contains(c))
            c = QLatin1Char('_');
    return out;
}

void ConcatFile(const QString& File1, const QString& File2)
{
    // Without File2 there is nothing to add, and File1 stays as it was.
    if (!QFileInfo::exists(File2))
        return;
    // Read, then written anew: another run's section put on top meanwhile
    // would be lost under this one.
    const system::FolderLock rewriting(QFileInfo(File1).absolutePath());
    TextLines second = readTextFile(File2);
    if (!QFileInfo::exists(File1)) {
        // A missing File1 simply becomes a copy of File2's lines.
        writeTextFile(File1, second.lines, second.encoding);
        return;
    }
    QFile first(File1);
    if (!first.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Impossible de lire le fichier %1 : %2").arg(File1, first.errorString()));
    const QByteArray former = first.readAll();
    first.close();
    // A day's log grows with every section: when its bytes are already what
    // rewriting its lines would make, they are kept as they are.
    if (second.encoding == TextEncoding::Utf8 && isCrLfUtf8(former)) {
        writeTextFile(File1, second.lines, second.encoding, former);
        return;
    }
    // File2's lines come first, followed by File1's decoded lines.
    second.lines += splitLines(decodeText(former));
    writeTextFile(File1, second.lines, second.encoding);
}

} // namespace quendal
