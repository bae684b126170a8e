#pragma once

// The conformity tab of the plant card, without its window: the yearly
// conformity of each parameter with the local and national obligations
// (T_RESULT_A), the plant's global conformity as computed and as decided by
// the administration (T_CONFORM_A), the inter-annual summary, and the
// collection system's block (the year's settings of T_HIST_STEP and the
// collection-system conformity of T_CONF_RES_A).
//
// Codes decide everything: the lists of the decision select by code and the
// colours follow the codes; the labels of L_LIB_SPE are only shown (a code
// without a label shows itself).

#include "plant/core/Shades.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quendal::db {
class Connection;
}

namespace quendal::plant {

// The administration's decision on a year's global conformity: the local and
// the national verdict ("O" yes, "N" no, "I" not decided, the column's
// default; another stored code is kept as it is) and the justification.
struct AdministrationDecision {
    QString CONFORM_ADM = QStringLiteral("I");
    QString CONFORM_ADM_EU = QStringLiteral("I");
    QString COMMENTAIRE;
    bool operator==(const AdministrationDecision&) const = default;
};

// The entries of the decision lists and the code each stands for.
inline const QStringList& decisionLabels()
{
    static const QStringList labels{QStringLiteral("Oui"), QStringLiteral("Non"), QStringLiteral("Inconnu")};
    return labels;
}
inline const QStringList& decisionCodes()
{
    static const QStringList codes{QStringLiteral("O"), QStringLiteral("N"), QStringLiteral("I")};
    return codes;
}

// A value of the collection-system block with its background.
struct ShadedText {
    QString text;
    Shade shade = Shade::Window;
    bool operator==(const ShadedText&) const = default;
};

// What the tab shows for one year.
struct ConformityYear {
    // The decision (the default one when the year has no row: a year looked
    // at is never written unless the user changes its decision).
    AdministrationDecision decision;
    bool decisionFound = false;
    // The computed global verdicts: codes (empty without a row) and texts.
    QString CONFORM;
    QString CONFORM_EU;
    QString conformText;
    QString conformEuText;

    // The collection system: surveillance share reached and rain window
    // ("Aucun" without settings), the overflowed volume and BOD5 flux, the
    // points overflowing on 20 days, the separate network and the global
    // verdict (empty without a row of T_CONF_RES_A), the dry-weather
    // discharge and its share of the agglomeration.
    QString surveillance;
    QString rainWindow;
    ShadedText volume;
    ShadedText flux;
    ShadedText days20;
    ShadedText separate;
    ShadedText global;
    ShadedText dryWeather;
    ShadedText dryShare;
    // A row of T_CONF_RES_A exists: the volume and flux buttons open the
    // overflow detail.
    bool networkFound = false;
};

// Reads the year's decision, computed verdicts, settings and collection
// system conformity of the plant.
ConformityYear readConformityYear(db::Connection& c, const QString& step, int year);

// One year of T_CONF_RES_A as the block shows it.
struct NetworkConformityRow {
    std::optional<double> VALEUR_5V;
    std::optional<double> VALEUR_5F;
    std::optional<int> ANNEE_5V;
    std::optional<int> ANNEE_5F;
    std::optional<int> ANNEE_20J;
    std::optional<int> NB_NC_20J;
    std::optional<int> NB_PT_20J;
    QString CONFORM_5V;
    QString CONFORM_5F;
    QString CONFORM_20J;
    QString CONFORM_1S;
    QString CONFORM_G;
};
// Fills the five collection-system values of `year` from its row. The value
// and its colour show whenever the row exists; the number of years the
// criterion was computed on follows only from 1 to 9 years; the 20-day count
// is NB_NC_20J, or NB_PT_20J (what the computation writes) without it.
void describeNetwork(const NetworkConformityRow& row, ConformityYear& year);

// The year's settings: the dry-weather discharge (EH) and the size of the
// agglomeration (A_POL_P). Light orange from 2000 EH or above 1 % of the
// agglomeration, light green otherwise; the share only for a size above 0.
void describeDryWeather(double S_REJ_SEC, double A_POL_P, ConformityYear& year);

// A criterion of the collection system: "S" the window colour, "O" (or "5")
// light green, any other code light orange.
Shade shadeOfNetworkCriterion(const QString& code);

// The grids' statements. Local and national: parameters :S_ID, :ANNEE; rows
// CODE_PARAM, LIB_LONG, LIB_LIBELLE (the verdict's label) and the code CONF
// (or CONF_EU). Inter-annual: parameter :S_ID; rows ANNEE, the four codes
// and their labels CLC, CNC, CLS, CNS, newest year first.
QString localConformitySql();
QString nationalConformitySql();
QString interannualConformitySql();

// The decision to write when the tab leaves a year: nothing unless it may be
// edited (sibling edition, administrator mode), a year is loaded and the
// decision shown differs from the one loaded for that year.
std::optional<AdministrationDecision> decisionToWrite(bool editable, int loadedYear,
                                                      const AdministrationDecision& loaded,
                                                      const AdministrationDecision& shown);

// Writes the decision of `year` into its row of T_CONFORM_A (made when
// missing, with the computed verdicts empty). A failure raises a DbError and
// writes nothing.
void writeAdministrationDecision(db::Connection& c, const QString& step, int year,
                                 const AdministrationDecision& decision);

} // namespace quendal::plant
