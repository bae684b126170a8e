#pragma once

// The scratch tables of the collection systems' conformity and of the
// overflow-detail window: P_DO (one row per overflow point and day), P_DO_AN
// (one row per point and year) and P_CONCA3N1 (the plant's mean inflow BOD5,
// one row per year). Every row carries a workstation's name, NOM_POSTE: each
// routine deletes, writes and reads only the rows of the name it is given
// (this workstation's, _GetComputerName(), when the name is empty).
//
// Each routine runs in a transaction (its own, or a savepoint of the caller's)
// that first takes the scratch lock of its name: two sessions of one
// workstation wait for each other instead of mixing their rows. The lock is
// held until the caller's transaction ends, so a caller that fills and then
// reads (the conformity, the detail window) does both in one transaction.
//
// The days are made in memory from the sources read once (OverflowSources)
// and written in batches. A statement or a row the server refuses is undone
// alone and the fill goes on; its message goes to `errors` when one is given.
// A failed reading raises.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quendal::db {
class Connection;
}

namespace quendal::formulas {

// A row of P_DO, without its name.
struct OverflowDay {
    qint64 CODE_DO = 0;
    QDateTime DATE_DO;
    std::optional<int> COMBL;
    bool EVT = false;  // "O" or "N"
    bool EVT1 = false; // "O" or NULL
    bool EVT2 = false; // "O" or NULL
    QVariant MODE_SURV;
    std::optional<double> POURCENT_SURV, VOL_DO, FLUX_DO, TPS_DO, VOL_A2, VOL_A3, CONC_A2, CONC_A3, CONC_A3N1, FLUX_A3,
        FLUX_A2;
};

// A row of P_DO_AN, without its name.
struct OverflowYear {
    qint64 CODE_DO = 0;
    int ANNEE = 0;
    std::optional<double> NB_VOL, TOTAL_VOL;
};

// The rows a fill leaves in the three tables for one name, in the order it
// writes them.
struct OverflowRows {
    bool separate = false; // the separate-network points' (Fill_P_DOS), else the combined network's (Fill_P_DO)
    std::vector<OverflowDay> P_DO;
    std::vector<OverflowYear> P_DO_AN;
    std::vector<std::pair<int, std::optional<double>>> P_CONCA3N1; // ANNEE, CONC
};

// What the fills of a plant's collection system are made of, read once for
// the years `first` to `last`: the overflow points, the plant's yearly
// settings, its inflow and head-bypass volumes and BOD5 of each day, its mean
// inflow BOD5 of each year before, the rainy days of the points and the
// exceptional events. The rows of any year of the span are then made in
// memory, the same as a fill of that year alone would write them. A failed
// reading raises.
class OverflowSources {
public:
    OverflowSources(db::Connection& connection, const QString& SY_SANDRE, const QString& S_ID, int first, int last);
    ~OverflowSources();
    OverflowSources(const OverflowSources&) = delete;
    OverflowSources& operator=(const OverflowSources&) = delete;

    // What Fill_P_DO writes for the year A.
    OverflowRows combined(int A) const;
    // What Fill_P_DOS writes for the year A.
    OverflowRows separate(int A) const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

// Empties the three tables for the name and writes the rows; a row the server
// refuses goes to `errors`. Inside a transaction holding the name's lock.
void writeOverflowRows(db::Connection& connection, const OverflowRows& rows, const QString& NOM_POSTE = {},
                       QStringList* errors = nullptr);

// This workstation's name for an empty one.
QString scratchName(const QString& NOM_POSTE);

// Holds the scratch lock of a name until the end of the current transaction
// (the connection must be in one).
void lockScratchTables(db::Connection& connection, const QString& NOM_POSTE);

// Empties one of "P_DO", "P_DO_AN", "P_CONCA3N1" for the name; any other name
// raises std::invalid_argument.
void ClearTableTempDo(db::Connection& connection, const QString& Tablename, const QString& NOM_POSTE = {},
                      QStringList* errors = nullptr);

// The five years A - 4 to A of the active combined-network overflow points
// (A1, size class B or C) of the collection system SY_SANDRE, each day with
// its exceptional events, its rainy-day volume and BOD5 flux (extrapolated by
// the plant's monitored share of the year), the plant S_ID's inflow and head
// bypass volumes and BOD5; the yearly counts and totals in P_DO_AN; the
// plant's mean inflow BOD5 of the five years before A in P_CONCA3N1.
void Fill_P_DO(db::Connection& connection, int A, const QString& SY_SANDRE, const QString& S_ID,
               const QString& NOM_POSTE = {}, QStringList* errors = nullptr);

// The year A of the active separate-network overflow points (A1, counted in
// the conformity) of the collection system, each day with its exceptional
// events, its rainy-day volume and duration; P_DO_AN and P_CONCA3N1 empty.
void Fill_P_DOS(db::Connection& connection, int A, const QString& SY_SANDRE, const QString& NOM_POSTE = {},
                QStringList* errors = nullptr);

// Fills the years after A whose points counted no day (NB_VOL 0) with the
// days of each point's year of largest total: 29 February left out of a
// common year, added as an exceptional day to a leap year. Called with the
// last year of the window, it finds no such year and changes nothing.
void ComblementDO(db::Connection& connection, int A, const QString& NOM_POSTE = {}, QStringList* errors = nullptr);

// The same filling on rows in memory: the rows of each year filled are
// replaced by copies of the source year's (at the end of P_DO), P_DO_AN left
// as it was.
void ComblementDO(OverflowRows& rows, int A);

} // namespace quendal::formulas
