#pragma once

// Fixture of the overflow and collection-system tests: the formula tests'
// database, with the overflow tables, the collection systems' day table and
// conformity and the scratch tables emptied before each test.

#include "FormulaDbTest.h"

#include <QDate>
#include <QString>

namespace quendal::formulatest {

// A collection-system point.
struct NetPoint {
    QString system;
    QString location = QStringLiteral("A1");
    QString code;
    QString taille = QStringLiteral("B");   // size class
    QString typeDo = QStringLiteral("U");   // combined ("U") or separate ("S") network
    QString actif = QStringLiteral("O");
    QString pmo120 = QStringLiteral("N");   // counted in the separate-network criterion
    QString pluvio = QStringLiteral("N");   // receives the plant's rain
    QString debit{}, conc{}, autre{}, quant{}; // formulas
};

class NetworkDbTest : public FormulaDbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A plant with its collection system.
    void addPlantWithSystem(const QString& plant, const QString& system);
    int netPoint(const NetPoint& p);
    // Yearly settings of a plant.
    void hist(const QString& plant, int year, const QString& sj2 = QStringLiteral("N"),
              const QString& surveillance = QStringLiteral("V"), double psurv = 100, double obj = 100);
    // A measurement with its qualification.
    void qualified(int ptm, const QDate& date, const char* param, double v, const char* finalite = "1",
               const char* codeRem = "1", const char* fraction = "23", const char* qualif = "1");
};

} // namespace quendal::formulatest
