#pragma once

// Fixture of the entry area's database tests: the plant area's fixture
// (a database per suite, the data module, scripted prompts), the reference
// lists the grid reads, and plant P1 with its points:
//   1 "A4" at location A4 (file E): 1552 flow, 1313, 1314, 1319, 1339,
//     1340, 1551, 1553, 1946;
//   2 "M1" at location M1 (file M): 1420, 1552, 1302;
//   3 "R1" at a regulatory location (never listed);
//   4 "SL" at location 2B (file B, ordered by FREQUENTB): 1305, 1313.
// P2 has no point with parameters.

#include "plant/tests/PlantDbTest.h"

#include <QStringList>

namespace quendal::entrytest {

class EntryDbTest : public planttest::PlantDbTest {
protected:
    void SetUp() override;

    // Every column of the stored rows of a point, ordered by key, one text
    // per row ("∅" for NULL).
    static QStringList storedRows(int codePtm);
    // The row of a key as column -> text.
    static QMap<QString, QString> stored(int codePtm, const QString& date, const QString& param,
                                         const QString& fraction = QStringLiteral("23"),
                                         const QString& finalite = QStringLiteral("1"));
};

} // namespace quendal::entrytest
