#pragma once

// The yearly quantities of a plant that its annual results keep as SIA
// indicators: the dry matter of the sludge sent to each destination type,
// the by-products, the sludge measured at the sludge point (A6), the external
// inputs (A7) and the reagents (S15).
//
// Sludge: before 2013 the dated deliveries count; from 2013, one annual total
// of any destination type in a year makes the annual totals the only source
// of that year for every type (a type with dated deliveries but no annual
// total then gives 0). The measurement sums leave out the results excluded
// from computations (QUALIF "2") and those not obtained (CODE_REM "0" and
// "5"), like every computation.

#include "engine/results/AnnualVerdicts.h"

#include <QString>

#include <map>

namespace quendal::db {
class Connection;
}

namespace quendal::results {

// The quantities of one plant over a span of years, read in a few queries.
class PlantQuantities {
public:
    // Sludge deliveries, by-products and measurement sums of the years
    // `firstYear` to `lastYear`.
    void read(db::Connection& connection, const QString& plant, int firstYear, int lastYear);
    void readSludge(db::Connection& connection, const QString& plant, int firstYear, int lastYear);
    void readByProducts(db::Connection& connection, const QString& plant, int firstYear, int lastYear);
    void readMeasures(db::Connection& connection, const QString& plant, int firstYear, int lastYear);

    // Dry matter sent to destination type `type` (TYPE_OUVRAGE_AVAL).
    double qteMS(int year, const QString& type) const;
    double qteSP(int year) const;
    // Sludge at A6 (parameter 1799), divided by 1000.
    double qteBoue(int year) const;
    // External inputs at A7 (flow 1552), as stored.
    double qteAppExt(int year) const;
    // Reagents at S15 (parameter 1099), divided by 1000.
    double qteReactif(int year) const;

    // The nineteen quantity columns of an annual row.
    YearQuantities of(int year) const;

private:
    struct Sludge {
        double dated = 0;
        double annual = 0;
    };
    std::map<std::pair<int, QString>, Sludge> m_sludge;   // (year, type)
    std::map<int, int> m_annualTotals;                    // year -> annual totals of any type
    std::map<int, double> m_byProducts;
    std::map<int, double> m_boue, m_appExt, m_reactif;
};

// The routines by their names, each for one plant and year.
double CalculQteMS(db::Connection& connection, const QString& aStep, int aYear, const QString& _Type);
double CalculQteSP(db::Connection& connection, const QString& aStep, int aYear);
double CalculQteBoue(db::Connection& connection, const QString& aStep, int aYear);
double CalculQteAppExt(db::Connection& connection, const QString& aStep, int aYear);
double CalculQteReactif(db::Connection& connection, const QString& aStep, int aYear);

// Rewrites the fifteen sludge columns (UpdateSIAQteMS) or the by-product
// column (UpdateSIAQteSP) of the plant's existing annual rows of the years
// `StartYear` to `EndYear`, every parameter and row kind; rows are never
// created. One transaction, a savepoint per year: a year whose update fails
// keeps its former values, its failure is a line of the calculation log (in
// a section "INDICATEURS SIA - BOUES", or "- SOUS-PRODUITS", written only
// when a year failed), and the next one follows. Shows the progress
// "Calcul : Indicateurs SIA - Boues" (or "- Sous-produits"), one step a year.
void UpdateSIAQteMS(db::Connection& connection, const QString& aStep, int StartYear, int EndYear);
void UpdateSIAQteSP(db::Connection& connection, const QString& aStep, int StartYear, int EndYear);

} // namespace quendal::results
