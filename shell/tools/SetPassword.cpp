// Installation helper: sets the administrator password or the local access
// code of a workstation. The new secret is asked twice, without echo when
// the input is a terminal, and its salted hash is written into the INI
// file's "PASSWORD" section; the program's prompts accept it from then on.
//
//     quendal-set-password ADMIN|ACCES FICHIER_INI

#include "shell/core/Secrets.h"
#include "toolkit/core/TextFile.h"

#include <QFileInfo>
#include <QString>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace {

// The terminal as it was, put back if the user interrupts a hidden entry.
termios g_savedTerminal{};
volatile std::sig_atomic_t g_echoOff = 0;

extern "C" void restoreTerminalAndStop(int signal)
{
    if (g_echoOff)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void say(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

// One line of the standard input, not echoed when it is a terminal; nothing
// at the end of the input.
std::optional<QString> readHidden(const QString& prompt)
{
    say(prompt);
    const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &g_savedTerminal) == 0;
    if (terminal) {
        termios hidden = g_savedTerminal;
        hidden.c_lflag &= ~tcflag_t(ECHO);
        hidden.c_lflag |= ECHONL;
        g_echoOff = 1;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
    }
    std::string line;
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
        g_echoOff = 0;
    } else {
        say(QStringLiteral("\n"));
    }
    if (!read)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

int usage()
{
    say(QStringLiteral("Usage : quendal-set-password ADMIN|ACCES FICHIER_INI\n"
                       "  ADMIN  le mot de passe du mode administrateur\n"
                       "  ACCES  le code d'accès local (suppressions, déblocage)\n"));
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace quendal;
    if (argc != 3)
        return usage();
    const QString which = QString::fromLocal8Bit(argv[1]).toUpper();
    if (which != QLatin1String(kAdminKey) && which != QLatin1String(kAccessKey))
        return usage();
    const AccessSecret secret = which == QLatin1String(kAdminKey) ? AccessSecret::Administrator
                                                                  : AccessSecret::AccessCode;
    const QString ini = QString::fromLocal8Bit(argv[2]);
    // An existing file only: a mistyped path must not make a new one that
    // no program reads.
    if (!QFileInfo(ini).isFile()) {
        say(QStringLiteral("Fichier de configuration introuvable : %1\n").arg(ini));
        return 1;
    }

    std::signal(SIGINT, restoreTerminalAndStop);
    std::signal(SIGTERM, restoreTerminalAndStop);
    std::signal(SIGHUP, restoreTerminalAndStop);

    const QString what = secret == AccessSecret::Administrator ? QStringLiteral("Nouveau mot de passe administrateur : ")
                                                               : QStringLiteral("Nouveau code d'accès : ");
    const std::optional<QString> first = readHidden(what);
    if (!first) {
        say(QStringLiteral("Saisie interrompue ; rien n'est changé.\n"));
        return 1;
    }
    const QString problem = accessSecretProblem(*first);
    if (!problem.isEmpty()) {
        say(problem + QStringLiteral(" Rien n'est changé.\n"));
        return 1;
    }
    const std::optional<QString> second = readHidden(QStringLiteral("Saisissez-le à nouveau : "));
    if (!second || *second != *first) {
        say(QStringLiteral("Les deux saisies diffèrent ; rien n'est changé.\n"));
        return 1;
    }

    try {
        setAccessSecret(ini, secret, *first);
    } catch (const FileError& e) {
        say(e.message() + QLatin1Char('\n'));
        return 1;
    } catch (const std::exception& e) {
        say(QString::fromUtf8(e.what()) + QLatin1Char('\n'));
        return 1;
    }
    say(secret == AccessSecret::Administrator
            ? QStringLiteral("Mot de passe administrateur enregistré dans %1.\n").arg(ini)
            : QStringLiteral("Code d'accès enregistré dans %1 (il se tape en majuscules ou en minuscules).\n").arg(ini));
    return 0;
}
