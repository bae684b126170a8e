#pragma once

// Fixture of the plant area's database tests: the areas' database fixture
// (a database per suite, the data module, the folders beside a temporary
// executable folder, scripted prompts), every table a test of this area
// fills emptied before each test.

#include "shell/schema/tests/AreaDbTest.h"

#include <QMap>

namespace quendal::planttest {

class PlantDbTest : public schematest::AreaDbTest {
protected:
    void SetUp() override;

    // A row as column -> text ("∅" for NULL), or an empty map when absent.
    static QMap<QString, QString> row(const QString& sql, const db::Params& params = {});
};

} // namespace quendal::planttest
