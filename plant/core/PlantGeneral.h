#pragma once

// The description of a plant as its card's general tab shows it: the plant's
// row of T_STEP and its discharge's row of T_REJET, read and written as a
// whole, with the reference lists of its drop-down fields, the year list of
// the card, the plant's folder and its marker file.

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <utility>

namespace quendal::db {
class Connection;
}

namespace quendal::plant {

// A drop-down list over a reference table: entry i shows labels[i] and
// stands for codes[i].
struct CodedList {
    QStringList labels;
    QStringList codes;
    // The entry of a code, -1 when it is not listed.
    int indexOf(const QString& code) const { return codes.indexOf(code); }
    // The code shown for a stored value: the value when listed, else the
    // first entry's code (empty when the list is empty).
    QString resolve(const QString& stored) const;
};

// The lists of the card: natures of the treatment (L_NATURE_STEP by code),
// collection-system conformity types (L_TYPE_CONF by label, descending) and
// discharge types (L_TYPE_REJ by code).
struct CardLists {
    CodedList nature;
    CodedList typeCalcul;
    CodedList typeRejet;
};
CardLists loadCardLists(db::Connection& c);

// The ten stakeholder roles of a plant, in the order of the card's rows:
// investigating service, owner, operator, water agency, SATESE, the two
// conventional and the two micropollutant laboratories, sampler.
enum StakeholderRole : int {
    RoleService,
    RoleOwner,
    RoleOperator,
    RoleAgency,
    RoleSatese,
    RoleLabo,
    RoleLabo2,
    RoleLabo3,
    RoleLabo4,
    RoleSampler,
    RoleCount,
};
// The T_STEP column holding the role's organisation code.
QString stakeholderColumn(int role);
// Laboratories and the sampler pick among accredited organisations.
bool stakeholderIsLaboratory(int role);

// The general tab's values. Texts keep whether they were read as NULL, so
// that an unchanged empty field is written back as it was.
struct PlantGeneral {
    QString S_ID;
    bool plantFound = false;     // the plant's row exists
    bool dischargeFound = false; // its discharge's row exists

    // T_STEP
    QString S_NOM;
    QString SY_SANDRE;
    QString SY_LIBELLE;
    QString S_CODE_AGGLO;
    QString S_NOM_AGGLO;
    QString S_LIEU_DIT;
    QString S_COMMENTAIRE;
    std::optional<QDate> S_DATE_M_E_S; // no date: NULL
    std::optional<QDate> S_DATE_M_H_S;
    QString S_C_INSEE = QStringLiteral("00000");
    QString communeName = QStringLiteral("Inconnue"); // L_COMMUNES.NOMMIN, not saved
    std::optional<double> S_X;
    std::optional<double> S_Y;
    std::array<int, RoleCount> codes{};        // organisation codes, -1 for none (NULL)
    std::array<QString, RoleCount> names{};    // their names, not saved
    QString S_NATURE;                          // code, empty for none
    QString S_CALC_CONF;                       // code, empty for none
    bool S_CALC_VAL = false;                   // the conformity type is frozen
    bool S_A2 = false;                         // absence of A2 certified

    // T_REJET
    QString R_NOM;
    QString R_NZHYD;
    QString R_CPRM;
    QString R_TYPE;                            // code, empty for none
    std::optional<double> R_X;
    std::optional<double> R_Y;
    bool R_1500 = false;
    int CLASSE = 0;                            // 0 unknown, 1 to 5
    std::optional<double> FLUX;
    QString ZS_ID;

    // Upper-cased names of the text columns read as NULL.
    QSet<QString> nullTexts;
};

// The widest texts the columns hold, by upper-cased column name (fields
// take them as their length so nothing typed is ever cut by the database).
int columnLength(const QString& column);

// True when T_STEP has the optional columns S_CODE_LABO3 and S_CODE_LABO4
// (read from the catalogue).
bool hasOptionalLaboratories(db::Connection& c);

// Reads the plant and its discharge. A missing row reads as if every column
// were NULL; a commune not found reads "Inconnue" with the code "00000";
// coded fields not listed read as the list's first entry.
PlantGeneral loadPlantGeneral(db::Connection& c, const QString& step, const CardLists& lists, bool labo34);

// Writes the plant's row (with its current capacity, the S_CAP_EH of
// `currentYear` in T_HIST_STEP, or of its latest year, NULL without any) and
// its discharge's row in one transaction. Only existing rows are written. A
// failure raises and writes nothing.
void savePlantGeneral(db::Connection& c, const PlantGeneral& g, bool labo34, int currentYear);

// The plant's capacity as saved with its row: of `year`, else of the latest
// year; nothing without yearly rows; 0 for a NULL capacity.
std::optional<qint64> currentCapacity(db::Connection& c, const QString& step, int year);

// The card's year list: "Toutes", then every year (most recent first) with
// annual results, local obligations, yearly dimensions or, in the sibling
// edition, surprise-inspection measurements.
QStringList plantYears(db::Connection& c, const QString& step, bool vantorel);

// The first and last year of the plant's yearly dimensions and national
// obligations; nothing when it has none.
std::optional<std::pair<int, int>> plantYearRange(db::Connection& c, const QString& step);

// A sensitive zone as the general tab shows it.
struct ZoneInfo {
    QString caption = QStringLiteral("Hors Zone Sensible"); // ZS_NOM_C, or that text
    QString longName;                                       // ZS_NOM_L
    std::optional<QDate> dateN;                             // ZS_AR_N
    std::optional<QDate> dateP;                             // ZS_AR_P
    QString criteria;                                       // ZS_CRITERES
};
ZoneInfo readZone(db::Connection& c, const QString& zsId);

// The name of a commune (nothing when not listed) and of an organisation
// (empty when none).
std::optional<QString> communeName(db::Connection& c, const QString& insee);
QString organisationName(db::Connection& c, int code);

// The plant's folder under the reports folder, created when missing, and its
// marker file "$NOM-<NAME>" (the upper-cased plant name, special characters
// replaced) written afresh, the former markers removed. Returns the warning
// to show when either cannot be written (the card opens all the same).
std::optional<QString> writePlantMarker(const QString& step, const QString& name);
// The marker file's name for a plant name.
QString markerFileName(const QString& name);

} // namespace quendal::plant
