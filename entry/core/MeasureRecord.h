#pragma once

// The analysis record of one value of a monthly entry grid (one day, one
// parameter of one physical point, one finality), the defaults a cell's
// record starts from, the rule that copies a stored row of T_MESURES_STEP
// into a record, and the row the grid writes back.
//
// A limit or a date-time not given is an empty optional (NULL in the
// table); an organisation of 0 means none.

#include "platform/db/Value.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace quendal::entry {

// The work whose physical points a grid shows: a plant, or the collection
// system of a plant. Its points are the rows of T_PT_MESURE with this
// CODE_OUVRAGE, TYPE_OUVRAGE and TYPE_OUVRAGE_LOC.
struct Work {
    QString code;
    QString typeOuvrage;
    QString typeOuvrageLoc;

    // A plant (its S_ID): "STEP", "3".
    static Work plant(const QString& step) { return {step, QStringLiteral("STEP"), QStringLiteral("3")}; }
    // A collection system (its SY_SANDRE): "COLL", "2".
    static Work collectionSystem(const QString& sySandre)
    {
        return {sySandre, QStringLiteral("COLL"), QStringLiteral("2")};
    }
};

// Finalities the grids enter.
inline const QString kFinaliteAS = QStringLiteral("1");
inline const QString kFinaliteRSDE = QStringLiteral("11");

struct _T_MESURES_STEP {
    QString FINALITE;
    double VALEUR = 0; // as loaded; the value written is the cell's own
    QString CODE_REM;
    QString CODE_U;
    QString F_ANALYSEE;
    QString OF_ANALYSEE; // the fraction of the stored row, to delete it
    QString METHODE;
    QString QUALIF;
    QString STATUT;
    QString ACCREANA;
    QString COMANA;
    std::optional<QDateTime> DHANALYSE;
    QString INSITUANALYSE;
    qint32 LABORATOIRE = 0;
    std::optional<double> LDANA;
    std::optional<double> LQANA;
    std::optional<double> LSANA;
    qint32 PRODUCTEUR = 0;
    QString SUPPORT;
    QString DUREEPRLVT;
    qint32 PRELEVEUR = 0;
    QString CONFORMPRLVT;
    QString ACCREPRLVT;
    std::optional<QDateTime> DHRECHANT;
    QString AGREANA;
    double INCERTANA = 1;
    std::optional<QDateTime> DHPRLVT;

    bool operator==(const _T_MESURES_STEP&) const = default;
};

// The plant's organisations (T_STEP), 0 for a blank column.
struct PlantOrganisations {
    qint32 S_CODE_LABO = 0;
    qint32 S_CODE_LABO2 = 0;
    qint32 S_CODE_PRELEV = 0;
    qint32 S_CODE_EXPL = 0; // S_CODE_INTERVENANT_EX, the operator
};

// What every cell of a point shares in its defaults.
struct PointDefaults {
    QString finalite;
    QString fraction; // GetFractionAnalyse of the point's location
    QString support;  // GetSupport of the point's location
    qint32 laboratoire = 0;
    qint32 producteur = 0;
    qint32 preleveur = 0;

    // The laboratory of micropollutant values ("11") is the plant's second.
    static PointDefaults of(const QString& finalite, const QString& fraction, const QString& support,
                            const PlantOrganisations& organisations);
};

// What the cells of one parameter column share.
struct ColumnDefaults {
    QString codeU;  // GetUnite of the parameter on the point's unit column, kind "C"
    QString insitu; // GetInSitu of the parameter
};

// The record of a cell never loaded: `day` dates the three date-times.
_T_MESURES_STEP buildDefaults(const QDate& day, const PointDefaults& point, const ColumnDefaults& column);

// A cell's record back to its defaults: every field but VALEUR and
// OF_ANALYSEE, so that the row stored under the loaded fraction is still
// deleted at the next save.
void restoreDefaults(_T_MESURES_STEP& record, const _T_MESURES_STEP& defaults);

// The columns of a stored row the grid reads and writes, in the order of
// the insertion (the table's one other column keeps its default).
const QStringList& storedColumns();

// Index of each column in storedColumns().
enum StoredColumn : int {
    ColCodePtm,
    ColDateMesure,
    ColFinalite,
    ColCodeParam,
    ColValeur,
    ColCodeRem,
    ColParCalcul,
    ColCodeU,
    ColFAnalysee,
    ColMethode,
    ColQualif,
    ColStatut,
    ColAccreana,
    ColComana,
    ColDhAnalyse,
    ColInsituAnalyse,
    ColLaboratoire,
    ColLdAna,
    ColLqAna,
    ColLsAna,
    ColProducteur,
    ColSupport,
    ColDureePrlvt,
    ColPreleveur,
    ColConformPrlvt,
    ColAccrePrlvt,
    ColDhRechant,
    ColAgreana,
    ColIncertana,
    ColDhPrlvt,
    StoredColumnCount
};

// Applies a stored row (its values in storedColumns() order, NULL as a
// null QVariant) to a cell's record: the loading rule.
void applyStoredRow(const QVariantList& row, _T_MESURES_STEP& record);

// Whether a cell is stored at all: it has a value, or it is empty and its
// remark code says "not measured" ("0..." or "5...", stored with no value).
bool isStored(const std::optional<double>& value, const _T_MESURES_STEP& record);

// The row written for a stored cell, in storedColumns() order: each value
// handed to `put` in turn (an int, a QDateTime, a QString, a double, an
// optional double or date-time for a value that may be NULL).
template <typename Put>
void putStoredRow(int codePtm, const QDate& day, const QString& codeParam, const _T_MESURES_STEP& r,
                  const std::optional<double>& value, Put&& put)
{
    const QDateTime midnight = db::naiveDateTime(day);
    put(codePtm);
    put(midnight);
    put(r.FINALITE);
    put(codeParam);
    put(value);
    put(r.CODE_REM);
    put(QStringLiteral("N"));
    put(r.CODE_U);
    put(r.F_ANALYSEE);
    put(r.METHODE);
    put(r.QUALIF);
    put(r.STATUT);
    put(r.ACCREANA);
    put(r.COMANA);
    put(r.DHANALYSE);
    put(r.INSITUANALYSE);
    put(r.LABORATOIRE);
    put(r.LDANA);
    put(r.LQANA);
    put(r.LSANA);
    put(r.PRODUCTEUR);
    put(r.SUPPORT);
    put(r.DUREEPRLVT);
    put(r.PRELEVEUR);
    put(r.CONFORMPRLVT);
    put(r.ACCREPRLVT);
    put(r.DHRECHANT);
    put(r.AGREANA);
    put(r.INCERTANA);
    // A sampling time not given is the day.
    put(r.DHPRLVT ? *r.DHPRLVT : midnight);
}

// The same row as values (NULL as a null QVariant).
QVariantList storedRow(int codePtm, const QDate& day, const QString& codeParam, const _T_MESURES_STEP& record,
                       const std::optional<double>& value);

} // namespace quendal::entry
