#pragma once

// The measurement points of a plant and of its collection system, as the
// card's points tab lists and changes them (T_PT_MESURE and the tables that
// follow a point by its key CODE_PTM: J_PMO_PARAM, T_MESURES_STEP,
// T_MESURES_RESEAU, T_EVT_PTM).
//
// A plant point has CODE_OUVRAGE = the plant's S_ID, TYPE_OUVRAGE "STEP" and
// TYPE_OUVRAGE_LOC "3"; a collection-system point has CODE_OUVRAGE = the
// plant's SY_SANDRE, another TYPE_OUVRAGE and TYPE_OUVRAGE_LOC "2". A point
// whose localisation is of category "P" is physical; the others (logical,
// regulatory) get their values from formulas that cite physical points as
// "[CODE_PTM].[type letter]".
//
// Every change below runs in one transaction: when a statement fails,
// nothing is changed and the error is raised.

#include "platform/db/Connection.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quendal::plant {

class CardState;

// The three filters of the list.
enum class PointFilter { Station, Systeme, Tous };

// The list of the tab for a filter, with its localisation (LIBELLE,
// CATEGORIE, FILE) and the overflow's size and type (LIBELLEDO,
// LIBELLEDO2, "N/A" but for the overflows A1 and R1): plant points before
// collection-system points, then by the localisation's work type, its first
// character, and the number that follows (A3 before S15). Only points whose
// size PMO_TAILLE names a row of L_TYPE_DO are listed. Parameters: those of
// pointListParams().
QString pointListSql(PointFilter filter);
// ":S_ID" the plant, ":SY_SANDRE" its collection system; a plant without
// one lists no collection-system point.
db::Params pointListParams(const QString& step, const QString& system);

// A point of the list, as the tab's operations read it.
struct ListedPoint {
    int codePtm = 0;
    QString pmoCode;
    QString libelle;
    QString categorie;
    QString typeOuvrage;
    QString typeOuvrageLoc;
    QString localisation; // PMO_LOC_GLOBALE
    QString calcDebit;
    QString calcCon;

    bool physical() const { return categorie == QLatin1String("P"); }
    // A point of the plant (else of its collection system).
    bool ofPlant() const
    {
        return typeOuvrage == QLatin1String("STEP") && typeOuvrageLoc == QLatin1String("3");
    }
};

// The token of a point in a stored formula, "[CODE_PTM]".
QString pointToken(int codePtm);
// True when the formula cites the point: its whole token, so that [1]
// never matches [12].
bool formulaCitesPoint(const QString& formula, int codePtm);

// The four formulas of a non-physical point.
struct PointFormulas {
    int codePtm = 0;
    QString debit;
    QString con;
    QString autre;
    QString quant;
};
// Those of every non-physical point of the plant and of its collection
// system.
QList<PointFormulas> regulatoryFormulas(db::Connection& c, const QString& step, const QString& system);

// A physical point cited by a formula of the plant or of its collection
// system (false for any other point).
bool HasFormulePTM(db::Connection& c, const QString& step, const QString& system, const ListedPoint& point);
// The point has measurements, of the plant or of the collection system.
bool HasMesurePTM(db::Connection& c, int codePtm);

// Deletes the point with its parameters, measurements, collection-system
// measurements and events, after emptying every formula of the plant and
// of its collection system that cites it (a physical point): the whole
// formula goes, the point's other formulas stay.
void deletePoint(db::Connection& c, const QString& step, const QString& system, const ListedPoint& point);
// Marks the card's recalculation over all dates after a deletion that
// destroyed data: a physical point also has its work's regulatory points
// recomputed first.
void CalculPTM(CardState& state, const ListedPoint& point);

// "PP" followed by the first n from 1 that is not one of `codes` (exact,
// case-sensitive).
QString firstFreePointCode(const QStringList& codes);
// The codes of the physical points of the plant (`ofPlant`) or of the
// collection system `work`.
QStringList physicalPointCodes(db::Connection& c, const QString& work, bool ofPlant);

// Duplicates a physical point with its parameters under the first free
// "PP" code of its work and the label given (kept as typed). Returns the new
// key, 0 when the point no longer exists; `newCode` receives the code.
int duplicatePoint(db::Connection& c, const QString& step, const QString& system, const ListedPoint& point,
                   const QString& libelle, QString* newCode = nullptr);

// The answer of the renumbering box: the trimmed integer, -1 when it is not
// one.
int renumberAnswer(const QString& typed);
enum class Renumbering { Unchanged, KeyTaken, Done };
// Gives the point `oldKey` the key `newKey` everywhere: its parameters,
// measurements, collection-system measurements, events, its own row, and
// the formulas of the plant and of its collection system that cite it; the
// key sequence is moved past the new key so that no later point takes it.
// Unchanged for a new key below 1 or equal to the old one; KeyTaken when a
// point has it.
Renumbering renumberPoint(db::Connection& c, const QString& step, const QString& system, int oldKey, int newKey);

// The keys a formula cites: the text between each "[" and the next "]" once
// the type suffixes ".[C]", ".[D]", ".[A]", ".[Q]", ".[G]" are taken off (any
// letter case).
QStringList referencedPointKeys(const QString& formula);

// The messages of the "Contrôle" button, in order, for the points listed
// (the list as filtered, in its order): each physical point no formula of
// the plant or of its collection system cites (unless it measures only
// general parameters), each non-physical point with a concentration formula
// and no flow formula, then the missing inflow (A3) and outflow (A4) points
// when the list is not empty.
QStringList controlMessages(db::Connection& c, const QString& step, const QString& system,
                            const QList<ListedPoint>& listed);

} // namespace quendal::plant
