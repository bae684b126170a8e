#pragma once

// Fixture of the collection system's entry tests: the entry area's fixture
// (plant P1 with its points, the reference lists), plant P1's collection
// system S1 "Réseau de Fargue" and its points:
//   11 "N1" "Poste Fargue" at location R1 (file R): 1552, 1553, 1302, 1313,
//      1314, 1339, 1340, 1319, 1551 in the collection system's order
//      (FREQUENTR, then the short label), and 1420, 1946 that never show;
//   12 "N2" "Rivière aval" at MR (file M): 1552, 1420, 1313;
//   13 "N3" "Boues du réseau" at BR (file B): 1313;
//   14 "NR" a regulatory point whose flow is N1's ([11].[D]);
//   15 "N0" at R1 without parameter;
// and 16 "X1", a point of another system S2 with parameters. DBO5 (1313)
// has a unit of its own in each family: mg/L (T), g/kg MS (TB), mm (TM).
// A trigger can refuse the rows of value 666 (refuseValue666()).

#include "entry/tests/EntryDbTest.h"

namespace quendal::entrytest {

class NetworkEntryDbTest : public EntryDbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Rows of T_MESURES_STEP of value 666 are refused by a trigger, until
    // the end of the test.
    static void refuseValue666();
    // Every row of T_MESURES_STEP, ordered by key, one text per row.
    static QStringList allStoredRows();
};

} // namespace quendal::entrytest
