#pragma once

// The fixture of the import's tests over PostgreSQL: a database holding the
// base schema at the file's version, a few location types, the program's
// data module on it, scripted prompts, and a folder for the files.

#include "exchange/parametrisation/core/ReadParametrage.h"
#include "platform/db/Query.h"
#include "platform/db/Script.h"
#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/ScriptedPrompts.h"
#include "shell/core/Globals.h"
#include "shell/schema/tests/SchemaTestSupport.h"
#include "shell/testsupport/ConnectedModule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace quendal::parametrisation::test {

inline const QByteArray kVersion = "26";

// The database's version rows; location types: A2 physical and one per
// work, A3, A4 and C1 physical, R1 and R2 regulatory and one per work; the
// points' sequence past the numbers the tests give their points.
inline const char* kLocations = R"SQL(
INSERT INTO BASE_STATUT (ID, BASE_VERSION) VALUES (1, '25'), (2, '26');
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, CATEGORIE, UNICITE) VALUES
  ('A2', 'Entrée', 'P', 'O'), ('A3', 'Sortie', 'P', 'N'), ('A4', 'Sortie 2', 'P', 'N'), ('C1', 'Réseau', 'P', 'N'),
  ('R1', 'Réglementaire', 'R', 'O'), ('R2', 'Réglementaire 2', 'R', 'O');
SELECT setval('t_pt_mesure_code_ptm_seq', 1000);
)SQL";

// A parametrisation file: the header at `version`, then `body`.
inline QByteArray parametrisationFile(const QByteArray& body, const QByteArray& version = kVersion)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EXPORT_QUENDAL>\n<BASE_STATUT><DATA><base_version>" + version
        + "</base_version></DATA></BASE_STATUT>\n" + body + "</EXPORT_QUENDAL>\n";
}

class ImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = std::make_unique<schematest::SchemaDatabase>();
        run(kLocations);
        module.connect(c().params());
        globals() = Globals{};
        globals().ExeFolder = exe.path() + QLatin1Char('/');
    }
    void TearDown() override { module.Connection.close(); }

    db::Connection& c() { return db->conn(); }

    void run(const char* sql)
    {
        db::ScriptRunner runner(c());
        runner.setErrorHandler([](const db::ScriptError& e) {
            ADD_FAILURE() << e.statement.toStdString() << " : " << e.message.toStdString();
            return db::ScriptAction::Continue;
        });
        runner.run(QString::fromUtf8(sql));
    }

    // The rows of a query, each as its values joined by "|" (NULL as "∅").
    QStringList rows(const QString& sql)
    {
        db::Query q(c(), sql);
        q.open();
        QStringList out;
        for (int r = 0; r < q.rowCount(); ++r) {
            QStringList cells;
            for (int i = 0; i < q.fieldCount(); ++i)
                cells.append(q.isNull(r, i) ? QStringLiteral("∅") : q.value(r, i).toString());
            out.append(cells.join(QLatin1Char('|')));
        }
        return out;
    }
    int count(const QString& table, const QString& where = QStringLiteral("TRUE"))
    {
        return c().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }

    // Writes a file into the test's folder (a subfolder when `name` has one).
    QString write(const QString& name, const QByteArray& content)
    {
        const QString path = files.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    // Imports a file made of `body` (one file, interactive).
    bool importBody(const QByteArray& body, const QString& name = QStringLiteral("import.xml"))
    {
        return ReadParametrage(write(name, parametrisationFile(body)), false);
    }
    QStringList logLines(const QString& folder = {})
    {
        QFile f(QDir(folder.isEmpty() ? files.path() : folder).filePath(QStringLiteral("Import.log")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    std::unique_ptr<schematest::SchemaDatabase> db;
    testsupport::ConnectedModule module;
    QTemporaryDir exe;
    QTemporaryDir files;
    ui::ScriptedPrompts prompts;
    ui::PromptsScope scope{prompts};
};

} // namespace quendal::parametrisation::test
