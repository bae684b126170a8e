#pragma once

// Fixture of the SANDRE import's staging tests: the golden fixture database
// with the reference rows the import looks up besides (the nature of reused
// water, by-product natures, the parameters converted at the inlet and a
// micropollutant), small fct_assain documents built here, and a staging of
// a document as the import run does it (the guard, the nine tables emptied,
// the document read), with its log and what it showed.

#include "exchange/sandre/core/ImportRun.h"
#include "exchange/sandre/testsupport/SandreTestSupport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quendal::sandretest {

class ImportDbTest : public SandreDbTest {
protected:
    void SetUp() override;
    // The golden fixture with the reference rows of the import, the
    // staging tables empty.
    static void loadImportFixture();

    struct Staging {
        QStringList log;     // the lines the readers wrote
        QString version;     // the window's scenario line
        QString sender;
        std::optional<QDate> start, end;
    };
    // Stages a document as the file `fileName` (the name of the log), in
    // batches of `batchRows` rows.
    Staging stage(const QByteArray& document, bool folderMode = false,
                  const QString& fileName = QStringLiteral("Essai.xml"));
    int batchRows = 10000;

    // The rows of a staging table, "a|b|c" ("∅" for NULL), in a fixed order.
    static QStringList staged(const QString& table);
    // Every staging table, one section per table.
    static QString stagedTables();
    static int count(const QString& table);

public:
    // The document of a scenario (version 3 or 4) holding `body` after its
    // Scenario header.
    static QByteArray fct(const QString& body, int version = 4);
    static QString scenario(int version = 4);
    // A plant element: code, then the children given.
    static QString plant(const QString& code, const QString& children);
    // An analysis of finality 1 with its parameter, result and unit, and
    // further children.
    static QString analyse(const QString& param, const QString& value, const QString& unit = QStringLiteral("162"),
                           const QString& more = {});
    // A sample of a day at a point of the plant, holding the analyses.
    static QString sample(const QString& day, const QString& analyses, const QString& more = {});
    static QString point(const QString& number, const QString& location, const QString& samples,
                         const QString& more = {});
    // A collection-system element: code, name, then the children given.
    static QString systeme(const QString& code, const QString& children,
                           const QString& name = QStringLiteral("Réseau de Fargue"));

    // Lines of a text file (CR LF), empty when it does not exist; from the
    // byte `from` (a run's block after a former one: the empty line that
    // parts them left out).
    static QStringList fileLines(const QString& path, qint64 from = 0);
    // An import log's block without its end lines ("", "'FIN DE
    // L'IMPORTATION : ..." and the stars); as it is when it has none.
    static QStringList withoutEnd(const QStringList& block);
    // Whether the block ends with them.
    static bool ended(const QStringList& block);
    // The last run's block of an import log's lines.
    static QStringList lastBlock(const QStringList& log);
};

} // namespace quendal::sandretest
