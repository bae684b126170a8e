#pragma once

// Exceedances and day conformity: for each daily result, whether the day was
// in normal operating conditions, how its outlet concentration, outlet load
// and removal efficiency compare with the plant's local obligations
// (T_OBLIG_L with the seasonal special cases of T_OBLIG_L_CP) and national
// obligations (T_OBLIG_E), and the conformity codes of the day.
//
// The rules are pure functions; CalculDepassement reads the daily rows and the
// obligations and updates the rows.

#include "engine/results/CodeList.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <set>

namespace quendal::db {
class Connection;
}

namespace quendal::results {

// A row of T_OBLIG_L: the general thresholds and those of the two special
// cases. A value of 0 (or empty) sets no threshold.
struct LocalObligation {
    struct Case {
        double rElimMin = 0;   // minimum efficiency
        double cMaxS = 0;      // maximum outlet concentration
        double fMaxS = 0;      // maximum outlet load
        double cRedhibS = 0;   // redhibitory concentration
        QString etou = QStringLiteral("Ou");    // efficiency with concentration
        QString etouF = QStringLiteral("Ou");   // load with concentration
    };
    QString typeAlgo = QStringLiteral("E");
    QString casParticulier1 = QStringLiteral("N");
    QString casParticulier2 = QStringLiteral("N");
    Case general, ex1, ex2;
};

// The months of the special cases of a plant-year (T_OBLIG_L_CP), 0 when
// there is none. A period whose first month is after its last spans the new
// year.
struct SpecialMonths {
    int debut1 = 0, fin1 = 0, debut2 = 0, fin2 = 0;
};

enum class LocalCase { General, Special1, Special2 };

// Special case 2 when it is set and its period holds the month, else special
// case 1 on the same terms, else the general thresholds. Days and months use
// the same choice.
LocalCase localCase(const LocalObligation& obligation, const SpecialMonths& months, int month);

// The local thresholds of a day or a month; -1 means no threshold.
struct LocalThresholds {
    double infMinR = -1;
    double supMaxC = -1;
    double supMaxF = -1;
    double supRedh = -1;
    QString etOu1 = QStringLiteral("Ou");
    QString etOu2 = QStringLiteral("Ou");
    bool operator==(const LocalThresholds&) const = default;
};

// Without an obligation every threshold is -1 and both words "Ou". The
// efficiency word counts only when both the concentration and the efficiency
// thresholds are set, the load word only when the load threshold is.
LocalThresholds localThresholds(const std::optional<LocalObligation>& obligation, const SpecialMonths& months,
                                int month);

// The national thresholds of a day; -1 means no threshold.
struct NationalThresholds {
    double infMinR = -1;
    double supMaxC = -1;
    double supRedh = -1;
    bool operator==(const NationalThresholds&) const = default;
};

// From a T_OBLIG_E row (0 or empty sets no threshold).
NationalThresholds nationalThresholds(double rElimMin, double cMaxS, double cRedhibS);

// What a day's row says.
struct DayFigures {
    double da3 = 0;
    double rendement = 0, concentration = 0, fluxSortie = 0;
    double rendementEu = 0, concentrationEu = 0;
    int exceptionalEvents = 0;
};

// Everything the exceedance step writes on a day's row.
struct DayVerdict {
    QString infMinR, supMaxC, supRedh, supMaxF;      // "O" exceeded, "N" respected, "S" no threshold
    QString infMinREu, supMaxCEu, supRedhEu;
    QString etOu1, etOu2;
    QString conditionNormale, conditionNormaleEu;    // "O" / "N"
    QString evtExcpt;                                // "O" / "N"
    QString conform, conformEu;                      // "O", "N", "R", "E" or "S"
    bool operator==(const DayVerdict&) const = default;
};

// "S" without a threshold (-1), else "O" when exceeded, "N" when respected.
QString exceedanceFlag(double threshold, bool exceeded);

// The local conformity from the flags of the concentration, the efficiency
// and the load, the two combination words and the normal conditions.
QString localConformity(const QString& supMaxC, const QString& infMinR, const QString& supMaxF,
                        const QString& supRedh, const QString& etOu1, const QString& etOu2,
                        const QString& conditionNormale);

// The national conformity: either criterion respected is enough.
QString nationalConformity(const QString& supMaxCEu, const QString& infMinREu, const QString& supRedhEu,
                           const QString& conditionNormaleEu);

// The whole verdict of a day, with the reference inflows of the plant-year
// (0 or less: no reference, a positive inflow is outside normal conditions).
DayVerdict dayVerdict(const DayFigures& day, const LocalThresholds& local, const NationalThresholds& national,
                      double debitReference, double debitReferenceEu);

class ReferenceInflows;

// The judge of one plant's days over a period: its local and national
// obligations, its exceptional events and its reference inflows, read once.
class DayJudge {
public:
    DayJudge(db::Connection& connection, const QString& plant, const QDateTime& debut, const QDateTime& fin,
             ReferenceInflows& references);
    ~DayJudge();
    DayJudge(const DayJudge&) = delete;
    DayJudge& operator=(const DayJudge&) = delete;

    // The verdict of a day's row; `day.exceptionalEvents` is the judge's.
    DayVerdict judge(const QString& param, const QString& finalite, const QDateTime& date, DayFigures day);

private:
    struct Data;
    std::unique_ptr<Data> m_data;
    ReferenceInflows& m_references;
};

// While a scope is open (CalculGlobal's road, with the real exceedance step
// installed after the daily step), CalculResultJ writes each daily row with
// the verdict of its day instead of the neutral columns, and CalculDepassement,
// run afterwards over the same selection, leaves alone the plants whose rows
// were written so: the rows are written once. Nothing that the steps between
// write (overflows, collection-system days) takes part in a day's verdict.
// What the daily step judged ahead: its selection, and the plants whose rows
// it wrote judged. `complete` when every plant that had or got rows in the
// selection was rebuilt so (no old row was left in place).
struct DaysJudgedAhead {
    CodeList plants;
    CodeList params;
    QString finalite;
    QDateTime debut, fin;
    std::set<QString> judged;
    bool complete = false;
    bool recorded = false;
};

class DaysJudgedAheadScope {
public:
    DaysJudgedAheadScope();
    ~DaysJudgedAheadScope();
    DaysJudgedAheadScope(const DaysJudgedAheadScope&) = delete;
    DaysJudgedAheadScope& operator=(const DaysJudgedAheadScope&) = delete;

private:
    DaysJudgedAhead m_record;
    DaysJudgedAhead* m_previous;
};

// The record of the open scope, nullptr without one.
DaysJudgedAhead* daysJudgedAhead();

// Rewrites the exceedance flags, combination words, normal conditions,
// exceptional-event flag and conformity codes of the T_RESULT_J rows of the
// plants (all when empty), parameters (all when empty) and finality (one, or
// "1", "2", "9" and "11" when empty) from `debut` to `fin` included, each
// plant in one transaction. Writes the section "CONDITIONS NORMALES DE
// FONCTIONNEMENT, DEPASSEMENTS && CONFORMITE" of the calculation log.
void CalculDepassement(db::Connection& connection, const CodeList& plants, const CodeList& params,
                       const QString& finalite, const QDateTime& debut, const QDateTime& fin);

} // namespace quendal::results
