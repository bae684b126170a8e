#pragma once

// The physical points a regulatory point's formula may cite, as its editor
// lists them: points of the same work whose localisation has the file of the
// regulatory point's localisation and an admitted support (its own; "3",
// "34" and "36" for the external inputs A7), and that measure a parameter of
// a type the formula takes. One row per point and type, by code then type.

#include "entry/core/FormulaTokens.h"
#include "platform/db/Connection.h"

#include <QStringList>

namespace quendal::entry {

// The work whose points are listed: a plant (its S_ID, "STEP", "3") or a
// collection system (its SY_SANDRE, "COLL", "2").
struct FormulaWork {
    QString code;
    QString typeOuvrage;
    QString typeOuvrageLoc;
    static FormulaWork plant(const QString& step) { return {step, QStringLiteral("STEP"), QStringLiteral("3")}; }
    static FormulaWork network(const QString& system) { return {system, QStringLiteral("COLL"), QStringLiteral("2")}; }
    bool isNetwork() const { return typeOuvrageLoc == QLatin1String("2"); }
};

// The parameter types a plant formula of type letter `type` takes: "D" flow,
// "C" concentration (flows too), "Q" quantity, any other letter "A".
QStringList plantFormulaTypes(QChar type);

// The parameter types a collection-system formula takes: as the plant's,
// except that any other letter takes "A" and the general parameters "G".
QStringList networkFormulaTypes(QChar type);
// Those of the work's formulas.
QStringList formulaTypes(const FormulaWork& work, QChar type);

// The supports admitted at a regulatory localisation of support `support`.
QStringList admittedSupports(const QString& localisation, const QString& support);
// The supports the cards look for before they open an editor: the external
// inputs A7 take only "34" and "36" there.
QStringList presenceSupports(const QString& localisation, const QString& support);

QList<FormulaPointRow> formulaPoints(db::Connection& c, const FormulaWork& work, const QStringList& types,
                                     const QString& localisation);

// The value types of L_TYPE_PARAMETRE3, by code.
QList<QPair<QString, QString>> valueTypes(db::Connection& c);

// Both, for a plant formula.
FormulaLabels plantFormulaLabels(db::Connection& c, const QString& step, QChar type, const QString& localisation);
// Both, for a formula of the work.
FormulaLabels formulaLabels(db::Connection& c, const FormulaWork& work, QChar type, const QString& localisation);

// The work has a physical point a formula of letter `type` may cite at the
// regulatory localisation (HasPointPhysique of the cards).
bool HasPointPhysique(db::Connection& c, const FormulaWork& work, QChar type, const QString& localisation);

// What the cards show a stored formula with: every physical point of the
// work (by code, whatever its parameters and localisation) and the value
// types. A work without physical points shows its formulas as stored.
FormulaLabels workFormulaLabels(db::Connection& c, const FormulaWork& work);
// The display form of a stored formula (empty for an empty one).
QString displayFormula(const QString& stored, const FormulaLabels& labels);

} // namespace quendal::entry
