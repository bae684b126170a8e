#pragma once

// One daily result of a plant explained, without its window: the local and
// national results of the day, the reference inflow and the percentile of
// the year, the day's event and comments, the measurements behind it, and
// in words whether the day was in normal operating conditions and whether
// it complied, nationally and locally.

#include "consultation/core/Queries.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace quendal::db {
class Connection;
}

namespace quendal::consultation {

// The day's row of T_RESULT_J.
struct DayResult {
    bool exists = false;
    double concentration = 0, concentrationEu = 0;
    double rendement = 0, rendementEu = 0;
    double fluxSortie = 0, fluxSortieEu = 0;
    double debitSortie = 0, debitSortieEu = 0;
    double fluxEntree = 0, fluxEntreeEu = 0;
    double da3 = 0;
    QString conditionNormale, conditionNormaleEu, evtExcpt;
    QString conform, conformEu;
    QString supRedh, supRedhEu, supMaxC, supMaxF, infMinR;
};

// The limits of one side's obligation of the year (0 without a row).
struct SideObligation {
    double cMaxS = 0;
    double rElimMin = 0;
    double fMaxS = 0;
    double cRedhibS = 0;
};

// What the explanation of one side reads: its flags, the texts of its
// result fields, its reference inflow and its obligation.
struct SideFacts {
    QString conditionNormale;
    QString conform;
    QString supRedh;
    QString supMaxC, infMinR, supMaxF; // the local side's exceedances
    QString concentration, rendement, flux; // as the fields show them
    double reference = 0; // GetValeurReference with "E" (national) or "L" (local)
    SideObligation obligation;
};

struct DayFacts {
    bool resultExists = false;
    QString finalite;
    QString evtExcpt;
    QString eventName; // the event type's name shown in the event group
    double da3 = 0;
    double plantSize = 0; // the larger of A_POL_P and S_CAP_EH, 0 without settings
    SideFacts national;
    SideFacts local;
};

// The four labels of the explanation pages, whole.
struct Explanations {
    QString cnfNational = QStringLiteral("Condition normale de fonctionnement : ");
    QString confNational = QStringLiteral("Conformité :");
    QString cnfLocal = QStringLiteral("Condition normale de fonctionnement : ");
    QString confLocal = QStringLiteral("Conformité :");
    bool operator==(const Explanations&) const = default;
};

// Without a result: "Pas de bilan ce jour là" and empty conformities; a
// finality other than "1": four empty labels; otherwise each design caption
// followed by the reason in words.
Explanations explain(const DayFacts& facts);

// A value as the fields and explanations show it: two decimals, thousands
// grouped ("1 234,50").
QString dayNumber(double value);

// Everything the window shows of a day.
struct DayDetail {
    QString step;
    QString param;
    QString finalite;
    QDate date;
    int year = 0;
    DayResult result;
    // The day's first event of the finality: its day, type name, comment.
    bool hasEvent = false;
    QDate eventDate;
    QString eventName;
    QString eventComment;
    double debitReference = 0; // the year's declared reference inflow ("D")
    double pc95 = -1;          // -1: data insufficient
    int pc95Years = 1;
    DayFacts facts;
    Explanations explanations;
};

DayDetail readDayDetail(db::Connection& connection, const QString& step, const QString& param,
                        const QString& finalite, const QDate& date);

// The PC95 field's hint.
QString pc95Hint(double pc95, int years);

// The comments of the finality whose span covers the day.
Statement dayComments(const QString& step, const QString& finalite, const QDate& date);
// The day's values of the plant's regulatory points for the parameter and
// the rainfall (1553) of the finality, and the inflow (1552) of finality "1"
// whatever the finality asked.
Statement dayMeasures(const QString& step, const QString& param, const QString& finalite, const QDate& date);

// The obligation dialogs open only when the year has a row: local
// (T_OBLIG_L) or national (T_OBLIG_E).
bool hasObligation(db::Connection& connection, bool national, const QString& step, const QString& param, int year);
// "Il n'y a pas d'obligation locale pour le paramètre 1313 - DBO5 pour l'année 2024."
QString noObligationMessage(db::Connection& connection, bool national, const QString& param, int year);

} // namespace quendal::consultation
