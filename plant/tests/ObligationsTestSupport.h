#pragma once

// Fixture of the dimensions and obligations tests: the plant P1 in a zone
// sensitive to nitrogen since 2010, a few national orders, brackets and
// sample counts of the order tables, three obligation parameters.

#include "plant/tests/PlantDbTest.h"

namespace quendal::planttest {

class ObligationsDbTest : public PlantDbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The BOD5 load of one day (kg/day) the weekly means read; a single day
    // is the largest weekly mean of its year.
    static void setDailyLoad(int year, double kgPerDay);
    // A trigger that refuses writing rows of `table` for `year` (dropped at
    // the end of the test).
    static void refuseYear(const QString& table, int year, const QString& operations = QStringLiteral("INSERT OR UPDATE"));
};

} // namespace quendal::planttest
