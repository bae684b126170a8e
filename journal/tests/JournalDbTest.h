#pragma once

// Fixture of the journal area's database tests: the plant area's fixture (a
// database per suite, the data module, scripted prompts), the labels of the
// destination kinds and natures, plant P1 "Louis Fargue" with its collection
// system S1 "Réseau Fargue", and plant P2 without one. The journals' work on
// closing is recorded, not run.

#include "journal/core/Validation.h"
#include "plant/tests/PlantDbTest.h"

#include <QStringList>

namespace quendal::journaltest {

class JournalDbTest : public planttest::PlantDbTest {
protected:
    void SetUp() override;

    // Computations that record their calls: "MS P1 2019 2021", "SP P1 2020 2020".
    journal::JournalComputations recording();
    QStringList computed;

    // The work's sludge rows of a period, ordered, one text each:
    // "date|kind|receiving code|MS|PROPORTION_MS|SAISIE".
    static QStringList sludge(const QString& work, const QString& type, const QString& periode);
    // The work's by-product rows, ordered: "date|nature|kind|code|param|VAL_CARACT|PROPORTION".
    static QStringList byProducts(const QString& work, const QString& type);
    // The work's connections, ordered by code: "kind|nature|receiving code".
    static QStringList connections(const QString& work, const QString& type);
    // Inserts a connection and gives its code.
    static int connection(const QString& work, const QString& type, const QString& kind, const QString& nature,
                          const QString& code = QStringLiteral("000000000000"));
    // A trigger that refuses the insertion of a sludge row whose dry matter
    // is `ms` ("refus de test"), and of a by-product row whose mass is `ms`.
    static void refuseRowsOf(double ms);
};

} // namespace quendal::journaltest
