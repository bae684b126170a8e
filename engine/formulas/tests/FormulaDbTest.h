#pragma once

// Fixture of the formula computations' database tests: the engine's test
// database with the locations, parameters and units the formulas use.

#include "engine/results/tests/EngineTestSupport.h"

#include <QDate>
#include <QString>

namespace quendal::formulatest {

inline QDate d(int day)
{
    return QDate(2024, 3, day);
}

// A measurement of T_MESURES_STEP; metadata not given take their defaults.
struct Row {
    Row() = default;
    Row(int ptm_, const QDate& date_, const QString& param_, double value_,
        const QString& finalite_ = QStringLiteral("1"), const QString& codeRem_ = QStringLiteral("1"),
        const QString& fraction_ = QStringLiteral("23"))
        : ptm(ptm_), date(date_), param(param_), value(value_), finalite(finalite_), codeRem(codeRem_),
          fraction(fraction_)
    {
    }

    int ptm = 0;
    QDate date;
    QString param;
    double value = 0;
    QString finalite = QStringLiteral("1");
    QString codeRem = QStringLiteral("1");
    QString fraction = QStringLiteral("23");
    QString parCalcul = QStringLiteral("N");
    QString methode;
    int laboratoire = 0;
    QString support = QStringLiteral("3");
    QString qualif = QStringLiteral("1");
    bool nullValue = false;
};

class FormulaDbTest : public enginetest::EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A point of a plant; formulas empty when not given.
    int point(const QString& plant, const QString& location, const QString& code, const QString& debit = {},
              const QString& conc = {}, const QString& autre = {}, const QString& quant = {});
    void measure(const Row& r);
    // Shorthand: a value with its remark code.
    void measure(int ptm, const QDate& date, const char* param, double value, const char* finalite = "1",
                 const char* codeRem = "1", const char* fraction = "23");
};

} // namespace quendal::formulatest
