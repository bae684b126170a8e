/*
 * Provides small shared services: a Luhn check over a digit string, the working folders, the
 * correction of a typed date, write protection, opening a file with the desktop, and tests of
 * whether a file is held. Each folder getter goes through folder, which asks GetaPath for a path
 * stored in C_CHEMIN on the data module's open connection and otherwise takes a default beside the
 * executable, then appends a subfolder and creates what is missing. The executable's folder comes
 * from globals().ExeFolder, which runStartup fills, so folders asked for before that fall back to
 * the application or current directory.
 */
#include "shell/core/Services.h"

#include "platform/db/Transaction.h"
#include "platform/ui/Prompts.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/core/DefaultCommonLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quendal {

bool Luhn_Verif(const QString& Numero)
{
    // Only an all-blank text passes here; surrounding spaces are not trimmed for the loop below,
    // so " 123" fails on its space.
    if (Numero.trimmed().isEmpty())
        return true;
    int total = 0;
    bool doubled = false;
    // Walks from the rightmost digit, doubling every second one. For "79927398713" the sum is 70,
    // so the check passes.
    for (qsizetype i = Numero.size() - 1; i >= 0; --i) {
        const QChar c = Numero[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        int d = c.unicode() - u'0';
        if (doubled) {
            d *= 2;
            // Summing the digits of a doubled value: 7 doubled is 14, which counts as 1 + 4 = 5.
            if (d > 9)
                d = d / 10 + d % 10;
        }
        total += d;
        doubled = !doubled;
    }
    return total % 10 == 0;
}

namespace {

QString exeFolder()
{
    QString f = globals().ExeFolder;
    // An empty ExeFolder means startup has not set it yet. Without a QCoreApplication instance,
    // applicationDirPath cannot be used, so the current directory is taken instead.
    if (f.isEmpty())
        f = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return AddFinalSlash(f);
}

QString ensureFolder(QString path)
{
    AddFinalSlash(path);
    // The result of mkpath is not checked, so the path is returned even when it could not be
    // created.
    if (!QFileInfo::exists(path))
        QDir().mkpath(path);
    return path;
}

QString folder(const char* id, const char* defaultName, const char* sub = nullptr)
{
    // The default is the executable's folder plus defaultName. The subfolder goes after whatever
    // path is resolved, so with ETAT stored as "/data/etats", GetJournauxPath gives
    // "/data/etats/Journaux/".
    QString path = GetaPath(exeFolder() + QString::fromLatin1(defaultName), QString::fromLatin1(id));
    AddFinalSlash(path);
    if (sub)
        path += QString::fromLatin1(sub);
    return ensureFolder(path);
}

} // namespace

QString GetaPath(const QString& DefaultPath, const QString& PathType)
{
    QString result = DefaultPath;
    // The table is consulted only when the data module exists and its connection is open; before
    // that, every caller gets DefaultPath.
    if (FicheModuleDonnees && FicheModuleDonnees->Connection.isOpen()) {
        db::Connection& c = FicheModuleDonnees->Connection;
        // Any failure gives the default folder, and spoils nothing of a
        // transaction the caller may have open.
        QString stored;
        db::trySavepoint(c, [&] {
            stored = c.scalar(QStringLiteral("SELECT CHEMIN FROM C_CHEMIN WHERE (ID = :ID)"), {{QStringLiteral("ID"), PathType}})
                         .toString();
        });
        // A stored path is taken only when it names an existing directory, so a stale entry falls
        // back to the default instead of being recreated.
        if (!stored.isEmpty() && QFileInfo(stored).isDir())
            result = stored;
    }
    // An empty default is left as it is; only a non-empty path is created.
    if (!result.isEmpty() && !QFileInfo::exists(result))
        QDir().mkpath(result);
    return result;
}

QString GetEtatPath() { return folder("ETAT", "Etats/"); }
QString GetJournauxPath() { return folder("ETAT", "Etats/", "Journaux/"); }
QString GetModelePath() { return folder("MODELE", "Modeles/"); }
QString GetPdfPath() { return folder("MODELE", "Modeles/", "Pdf/"); }
QString GetExportPath() { return folder("EXPORT", "Exports/"); }
QString GetXSDPath() { return folder("XSD", "XSD/"); }
QString GetEDILABOPath() { return folder("EDILABO", "EDILABO/"); }

QString CorrectDateText(const QString& text, const QDate& today)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return text;
    const QString fallback = QStringLiteral("01/01/%1").arg(today.year());
    // A four-character text without a slash is read as a year: "2024" gives "01/01/2024" and
    // "abcd" gives the fallback. "1850" is a number out of range, so it goes on to the date
    // parsing, fails there and also gets the fallback.
    if (t.size() == 4 && !t.contains(QLatin1Char('/'))) {
        bool ok = false;
        const int year = t.toInt(&ok);
        if (ok && year >= 1900 && year <= 2100)
            return QStringLiteral("01/01/%1").arg(year);
        if (!ok)
            return fallback;
    }
    // "5/3/2024" is read with single-digit day and month allowed and rewritten "05/03/2024".
    QDate d = QDate::fromString(t, QStringLiteral("d/M/yyyy"));
    if (!d.isValid()) {
        // Qt places "yy" in the 1900s, so "5/3/24" is read as 1924 and then moved to 2024.
        d = QDate::fromString(t, QStringLiteral("d/M/yy"));
        if (d.isValid())
            d = d.addYears(100); // two-digit years are read in the 2000s
    }
    if (!d.isValid() || d.year() < 1900 || d.year() > 2100)
        return fallback;
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

void SetReadOnly(const QString& Filename, bool bReadOnly)
{
    if (!QFileInfo::exists(Filename))
        return;
    QFileDevice::Permissions p = QFile::permissions(Filename);
    const QFileDevice::Permissions write =
        QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // Protection clears every write bit, but unprotecting restores only the owner's, so group and
    // other write access granted before is not given back.
    if (bReadOnly)
        p &= ~write;
    else
        p |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    QFile::setPermissions(Filename, p);
}

void ShellOpen(const QString& aFilename, const QString& Param)
{
    QStringList args{aFilename};
    if (!Param.trimmed().isEmpty())
        args.append(Param);
    QProcess::startDetached(QStringLiteral("xdg-open"), args);
}

bool IsFileInUseSilent(const QString& FileName)
{
    const QFileInfo info(FileName);
    if (!info.exists())
        return false;
    // An office suite keeps a lock file beside the document it has open.
    const QString lockFile = info.absolutePath() + QStringLiteral("/.~lock.") + info.fileName() + QLatin1Char('#');
    if (QFileInfo::exists(lockFile))
        return true;
    // A file that cannot be opened for reading and writing, for example for lack of permission, is
    // reported as in use.
    const int fd = ::open(QFile::encodeName(FileName).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return true;
    bool inUse = false;
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // Both a POSIX record lock and a BSD flock must be obtainable; either refusal means another
    // process holds one. Closing the descriptor right after releases whatever was taken.
    if (::fcntl(fd, F_SETLK, &fl) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        inUse = true;
    ::close(fd);
    return inUse;
}

bool IsFileInUse(const QString& FileName, const QString& ErrorMessage)
{
    if (!IsFileInUseSilent(FileName))
        return false;
    ui::prompts().beep();
    ui::prompts().message(ui::MessageKind::Warning, ErrorMessage);
    return true;
}

QString SeparateurDecimal()
{
    // The French locale's separator is a comma, whatever the system locale.
    return QLocale(QLocale::French, QLocale::France).decimalPoint();
}

} // namespace quendal
