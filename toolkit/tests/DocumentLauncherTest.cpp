// The desktop's opener as the launcher runs it: a fake opener found in a
// folder of the test answers as xdg-open does on a desktop without a file
// manager ("no method available", exit code 3), opens, or keeps running.

#include "toolkit/core/DocumentLauncher.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quendal;

namespace {

QString fakeOpener(const QTemporaryDir& dir, const QString& script)
{
    const QString path = dir.filePath(QStringLiteral("xdg-open"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + script.toUtf8() + '\n');
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

TEST(DocumentLauncher, AnOpenerThatFailsOpensNothingAndSaysWhy)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    const struct {
        const char* script;
        bool opened;
        QString reason;
    } cases[] = {
        {"echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3", false,
         QStringLiteral("aucun programme n'est disponible pour l'ouvrir, xdg-open a répondu : code 3, "
                        "« xdg-open: no method available for opening '%1' »")
             .arg(folder)},
        {"exit 4", false, QStringLiteral("aucun programme n'est disponible pour l'ouvrir, xdg-open a répondu : code 4")},
        {"kill -9 $$", false, QStringLiteral("xdg-open s'est arrêté anormalement")},
        {"exit 0", true, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        SystemDocumentLauncher launcher(QStringLiteral("soffice"), fakeOpener(dir, QString::fromUtf8(c.script)));
        QString error;
        EXPECT_EQ(launcher.open(folder, &error), c.opened);
        EXPECT_EQ(error, c.reason);
    }

    SystemDocumentLauncher missing(QStringLiteral("soffice"), dir.filePath(QStringLiteral("absent/xdg-open")));
    QString error;
    EXPECT_FALSE(missing.open(folder, &error));
    EXPECT_EQ(error, QStringLiteral("xdg-open introuvable"));
}

// An opener still running after the wait has handed the folder over: it is
// left running and the launcher does not wait for its end.
TEST(DocumentLauncher, AnOpenerStillRunningHasOpened)
{
    QTemporaryDir dir;
    SystemDocumentLauncher launcher(QStringLiteral("soffice"), fakeOpener(dir, QStringLiteral("sleep 6")));
    QElapsedTimer clock;
    clock.start();
    QString error;
    EXPECT_TRUE(launcher.open(dir.path(), &error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_LT(clock.elapsed(), SystemDocumentLauncher::kOpenerWaitMs + 2000);
}

TEST(DocumentLauncher, TheMessageNamesTheFolder)
{
    EXPECT_EQ(folderNotOpenedMessage(QStringLiteral("/srv/quendal/Etats/"), QStringLiteral("xdg-open introuvable")),
              QStringLiteral("Aucun programme n'a pu ouvrir le dossier /srv/quendal/Etats/ : ouvrez-le avec votre "
                             "gestionnaire de fichiers.\n(xdg-open introuvable)"));
}
