#pragma once

// The balance of one plant, parameter, finality and day: from the day's flows
// and concentrations at the five balance points (A2 head-of-plant bypass, A3
// inflow, A4 outflow, A5 in-plant bypass, A7 external inputs) it either
// refuses the day with a message, or gives the loads, the inlet and outlet
// flows and loads capped at the plant's reference inflow, the outlet
// concentrations and the removal efficiencies, twice: with the reference
// inflow of the local obligations and with that of the national ones.
//
// A pure function: the daily results step gathers the inputs, logs the
// remarks and the message, and writes the figures.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace quendal::results {

// The five balance points, in the order the day state keeps them.
enum BalancePoint { A2 = 0, A3, A4, A5, A7, BalancePointCount };

// "A2", "A3", ...
QString pointName(int point);

struct BalanceInput {
    double debit[BalancePointCount] = {};          // DA2 ... DA7, 0 when absent
    double concentration[BalancePointCount] = {};  // CA2 ... CA7, 0 when absent
    double coef = 0;        // COEF_FLUX of the concentration's unit
    double dref = 0;        // reference inflow of the local obligations (kind "L")
    double drefEu = 0;      // reference inflow of the national obligations (kind "E")
    QString zeroSortie = QStringLiteral("N"); // "N": the plant discharges through an outfall
    QString param;          // parameter code
    QString nature;         // NATURE of the parameter
    QString fraction;       // named in the A4 message
};

// The flows, loads, concentrations and efficiencies of one balance.
struct BalanceSide {
    double debitEntree = 0;     // A3 + A2 + A7, capped
    double debitEntreeR = 0;    // A3 + A2 + A7, never capped
    double debitSortie = 0;     // A4 + A5 + A2, capped
    double debitSortieS = 0;    // A4 + A5 (treatment line)
    double fluxEntree = 0;      // A3 + A7 + A2, capped
    double fluxSortie = 0;      // A4 + A5 + A2, capped
    double fluxSortieS = 0;     // A4 + A5
    double concentration = 0;
    double concentrationS = 0;
    double rendement = 0;
    double rendementS = 0;
};

struct DailyBalance {
    enum class Outcome {
        NoLoad,     // no load known anywhere: nothing logged, nothing written
        Refused,    // `message` says why; nothing written
        Computed,
    };
    Outcome outcome = Outcome::NoLoad;
    QString message;
    // Remarks on substituted concentrations, in the order they were made
    // (also on a refused day).
    QStringList remarks;
    // Loads at each point, never capped and shared by both balances. The A3
    // load is -1 when the day has no inflow load at A3 while something else
    // is measured.
    double load[BalancePointCount] = {};
    BalanceSide local;      // capped at `dref`
    BalanceSide national;   // capped at `drefEu` (the _EU columns)
};

// The messages and remarks, as the log writes them after the day's prefix.
namespace balance_text {
QString a3FlowMissing();
QString outOfBalance();
QString a4Missing(const QString& fraction);
QString a5Missing();
QString bypassWithoutConcentration();
QString nothingLeaves();
QString a7Substituted();
QString a2Substituted();
} // namespace balance_text

DailyBalance dailyBalance(const BalanceInput& in);

// The prefix of the log lines of a day, "STEP : <plant> - PARAM : <code> -
// <short label on 10 characters> - FINAL : <finality> - DATE : dd/MM/yyyy --> ".
QString dayLinePrefix(const QString& plant, const QString& param, const QString& shortLabel,
                      const QString& finalite, const QDateTime& date);

} // namespace quendal::results
