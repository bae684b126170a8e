#pragma once

// How the yearly micropollutant assessment of one substance of a plant was
// reached, in words: the plant's discharge and the substance's thresholds,
// the year's aggregates of the substance and of its family, and each
// significance test written out as nested French conditions ("Si ...
// Alors", "Sinon") filled with the year's values and closed by the stored
// verdict. Everything comes from the year's row of T_RSDE_A (read as it is:
// nothing is computed again) and the daily rows of T_RSDE_J behind it.

#include "consultation/core/Queries.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace quendal::db {
class Connection;
}

namespace quendal::consultation {

// --- numbers and verdicts in words ----------------------------------------

// The decimals a label shows of a number: those of its fractional part up to
// eight, trailing zeros dropped.
int GNBD(double value);
// A number as the labels show it: rounded to eight decimals at most, with
// no trailing zero, French separators ("2 000" with a no-break space,
// "10,5"); a value below half of the eighth decimal shows as "0".
QString DoFloat(double value);
// A stored one-letter verdict in words, with the side's remark code:
// "Significatif", "Non significatif (Conc. < LQ)" (remark "2"),
// "Non significatif", "Sans objet".
QString ONS(const QString& verdict, const QString& codeRem);

// A line of text of the window.
struct TextLine {
    QString text;
    int indent = 0;       // pixels from the group's edge
    bool bold = false;
    bool red = false;
    bool visible = true;
    bool operator==(const TextLine&) const = default;
};

// The discharge type's line ("Type de rejet : Eau douce"...) from R_TYPE as
// stored; "Type de rejet : Non défini" in bold red when it is not a type
// (empty, not a number, 0 or outside 1 to 4). `freshWater` tells type 2.
TextLine rejectTypeLine(const QString& rType, bool* freshWater = nullptr);

// --- the year's row ---------------------------------------------------------

// A row of T_RSDE_A by column name (upper case); missing when the plant has
// no assessment of the substance that year.
struct RsdeYearRow {
    bool exists = false;
    QHash<QString, QVariant> fields;

    bool isNull(const QString& column) const;
    double number(const QString& column) const;  // NULL: 0
    int integer(const QString& column) const;    // NULL: 0
    QString text(const QString& column) const;   // NULL: empty
    std::optional<QDateTime> date(const QString& column) const;
};

// The substance: its code and short label, and whether its family's quality
// standards (C_FAMILLE_NQE) and GEREP flux (C_FAMILLE_GEREP) apply.
struct RsdeSubstance {
    QString code;
    QString libCourt;
    QString cFamilleNqe;
    QString cFamilleGerep;
};

// True when the family applies: its standards or its flux do, and the
// substance has a family that year.
bool familyApplies(const RsdeSubstance& substance, const RsdeYearRow& row);

// A significance test written out: its lines, then its bold verdict line.
struct NarrativeBlock {
    std::vector<TextLine> lines;
    TextLine verdict;
};
struct NarrativeGroup {
    QString caption;
    std::vector<NarrativeBlock> blocks;
};

// Every text of the window.
struct RsdeTexts {
    // " Informations générales "
    QString station;          // "Station d'épuration : <code> - <name>"
    QString capacite;         // "Capacité nominale pour l'année 2024 : 12000 EH"
    TextLine typeRejet;
    QString duretee;
    QString qmna5;
    QString parametre;        // "<code> - <short label>"
    QString famille;
    QString mesure;           // where the substance is measured
    QString nqeMaP, nqeCmaP, nqeMaF, nqeCmaF;
    QString gerepP, gerepF;
    QString fjtaP, fjtaF;
    QString significativite;  // bold
    QString commentaire;      // bold
    // "Données journalières"
    QString regleEcart;       // bold
    // "Valeurs annuelles": the substance's lines and the family's.
    std::vector<QString> annuelParametre;
    std::vector<QString> annuelFamille;
    // "Significativité paramètre" and "Significativité famille".
    std::vector<NarrativeGroup> significativiteParametre;
    std::vector<NarrativeGroup> significativiteFamille;
    bool freshWater = false;
};

// The texts of plant `step` (named `stationName`), the substance and the
// year `annee` from the year's row.
RsdeTexts rsdeTexts(const QString& step, const QString& stationName, const RsdeSubstance& substance, int annee,
                    const RsdeYearRow& row);

// "Flux = CR * Debit / <coefficient>".
QString coefFluxLabel(double coefFlux);

// --- the daily rows ---------------------------------------------------------

// How many days back the daily grids look from the last measurement day.
inline constexpr int kRsdeDays = 400;

// What the window reads: the plant's name, the substance, the year's row,
// the last measurement days of the substance and of its family (the
// family's is the substance's when the family does not apply; none without
// a row), and the smallest and largest flows of the family's days (0 when
// the family does not apply).
struct RsdeDetailData {
    QString stationName;
    RsdeSubstance substance;
    RsdeYearRow row;
    std::optional<QDateTime> lastDay;
    std::optional<QDateTime> lastFamilyDay;
    double minDebitEF = 0, maxDebitEF = 0, minDebitSF = 0, maxDebitSF = 0;
};
RsdeDetailData readRsdeDetail(db::Connection& connection, const QString& step, const QString& param, int annee);

// The substance's days over the 400 days to its last day, with the day's
// suspended solids at the plant's inflow A3 and outflow A4.
Statement rsdeSubstanceDays(const QString& step, const QString& param, const std::optional<QDateTime>& lastDay);
// The days of the family's substances over the 400 days to the family's
// last day (every row whose family is the stored text, empty included).
Statement rsdeFamilyDays(const QString& step, const QString& famille, const std::optional<QDateTime>& lastDay);
// The substances declared for the plant's discharge.
Statement rsdeDeclassing(const QString& step);

// The colour of a cell of the daily grids.
enum class RsdeCell { Normal, Extreme /* yellow */, Above /* red */ };
struct FlowBounds {
    double minE = 0, maxE = 0, minS = 0, maxS = 0;
};
// A flow equal to the smallest or the largest of its side is yellow; in
// the substance's grids (`substance`), suspended solids at the outflow above
// those at the inflow (a missing value counts as 0) are red.
RsdeCell rsdeCell(const QString& field, const RowReader& row, const FlowBounds& bounds, bool substance);

} // namespace quendal::consultation
