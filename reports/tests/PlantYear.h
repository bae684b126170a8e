#pragma once

// The plant-year the workbook tests report on, over PostgreSQL: the plant of
// ReportsDbTest with its points at A2, A3 (two points), A4 and A5, its
// measurements of March 2024 (flows with a day at 0 and a day missing,
// rainfall, pH, concentrations with remarks, two fractions and two points on
// one day, other finalities, measures not made), its events, daily, monthly
// and annual results of every level (2020 to 2024 with 2022 missing), the
// yearly settings, national and local obligations with both special
// periods (March to June, November to February), the further local
// parameters (four sample by sample with ammonium, one microbiological on
// means), the sludge quantities, the conformity of the year and the three
// extra report parameters (PARAM1 empty, a chemical one, a microbiological
// one). The reference lists the reports read are the program's own: the
// months, the conformity labels and the compliance tables' cell layouts are
// taken from the shipped starter data.
//
// And what the tests read of a shipped template: its sheets and named
// cells, for a recording document laid out the same way.

#include "platform/office/testsupport/RecordingDocuments.h"
#include "reports/tests/ReportsDbTest.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quendal::reportstest {

inline const QString kPlantYearStep = QStringLiteral("060000000001");

class PlantYearTest : public ReportsDbTest {
protected:
    void SetUp() override;

    // Empties the tables the plant-year fills, loads the shipped lists and
    // seeds the plant-year.
    static void seedPlantYear();
    // Runs the INSERT statements of the shipped starter data for the tables.
    static void loadShippedRows(const QStringList& tables);
};

// A named cell of a template.
struct TemplateName {
    QString sheet;
    QString name;
    int row = 0;
    int column = 0;
};

struct TemplateLayout {
    QStringList sheets; // in the workbook's order
    QList<TemplateName> names;

    // The position of a name; {-1, -1} when the template has none.
    std::pair<int, int> at(const QString& name) const;
    const TemplateName* find(const QString& name) const;
};

// The layout of a template the program ships ("Modele_bilan_mensuel_3.ods").
TemplateLayout shippedLayout(const QString& fileName);
// A recording spreadsheet with the sheets and named cells of the template,
// of its version.
office::RecordingSpreadsheet recordingOf(const QString& fileName, const QString& version);

} // namespace quendal::reportstest
