// Installation helper used by the run command: loads the starter reference
// data into a new database, given by the standard PostgreSQL environment
// (PGHOST, PGPORT, PGUSER, PGDATABASE; the password from the password file).

#include "platform/db/Connection.h"
#include "shell/core/Dump.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    quendal::db::ConnectionParams p;
    p.server = qEnvironmentVariable("PGHOST", QStringLiteral("127.0.0.1"));
    p.port = qEnvironmentVariableIntValue("PGPORT");
    if (p.port == 0)
        p.port = 5432;
    p.user = qEnvironmentVariable("PGUSER");
    p.database = qEnvironmentVariable("PGDATABASE");
    p.applicationName = QStringLiteral("QUENDALEXCLUSIVE");
    try {
        quendal::db::Connection c(p);
        c.open();
        quendal::LoadStarterReference(c);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Chargement des données de référence impossible : %s\n", e.what());
        return 1;
    }
    return 0;
}
