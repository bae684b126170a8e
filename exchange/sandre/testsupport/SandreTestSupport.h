#pragma once

// Fixture of the fct_assain exchange's database tests, shared with the
// SANDRE import's: a database holding the base schema per suite, the data
// module connected to it, the folders beside a temporary executable folder,
// scripted prompts and a recording document launcher.
//
// The golden fixture database (golden/fixture.sql) exported over 2023 on a
// fixed day gives the golden files of golden/: fct_assain_v3.xml and
// fct_assain_v4.xml with their logs export_v3.log and export_v4.log, and
// fct_assain_empty.xml for a selection without data (see goldenRequest()).

#include "exchange/sandre/core/ExportRun.h"
#include "platform/db/Connection.h"
#include "plant/tests/PlantDbTest.h"
#include "toolkit/testsupport/RecordingDocumentLauncher.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace quendal::sandretest {

// The folder of the golden files, in the source tree.
QString goldenDir();
// The rows of a query on a connection as "a|b|c" texts ("∅" for NULL).
QStringList rowsOn(db::Connection& c, const QString& sql);
QString goldenPath(const QString& name);
QByteArray readBytes(const QString& path);
// Compares `actual` with a golden file; with QUENDAL_UPDATE_GOLDEN set in the
// environment, writes it there first. Returns an empty text when they are
// the same, else where they first differ.
QString compareWithGolden(const QString& name, const QByteArray& actual);

// The SIRET number of the golden emitter and the day of the golden export.
inline const QString kGoldenSiret = QStringLiteral("73282932000074");
QDate goldenToday();

// The plants of the golden fixture, by code.
inline const QString kPlantFargue = QStringLiteral("033000000001");  // plant and collection system SC0001
inline const QString kPlantClos = QStringLiteral("033000000002");    // shares SC0001, commune not listed
inline const QString kPlantNoCommune = QStringLiteral("033000000003");
inline const QString kPlantEmpty = QStringLiteral("033000000004");   // commune, no data

class SandreDbTest : public planttest::PlantDbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the golden fixture database (emptying the tables it fills).
    static void loadGoldenFixture();
    // The plants of T_STEP in the export window's order (by name).
    static QList<sandre::ExportPlant> plantList();
    // The golden export: "Stations" with "Autosurveillance" and "Systèmes de
    // collecte", 2023, the three plants with data selected (one document).
    static sandre::ExportRequest goldenRequest(int version);
    // The index of a plant in plantList().
    static int indexOf(const QList<sandre::ExportPlant>& plants, const QString& code);

    RecordingDocumentLauncher launcher;

private:
    std::unique_ptr<DocumentLauncherScope> m_launcherScope;
};

} // namespace quendal::sandretest
