#pragma once

// A physical measurement point of a plant's collection system as its card
// changes it: its code, label, comment and physical localisation (a row of
// T_PT_MESURE of the work SY_SANDRE, "COLL", "2", size "B") and the
// parameters measured there (its rows of J_PMO_PARAM, at most 150), which
// give the columns of the collection system's entry grid. The parameters are
// chosen as a working set, with the collection-system preset; nothing is
// written before save(), which writes everything in one transaction.
//
// A row of the point whose parameter the dictionary no longer holds is not
// shown; it is written back as it was and its measurements stay.

#include "entry/core/PhysicalPointBase.h"
#include "plant/core/ParameterSelection.h"
#include "platform/db/Connection.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace quendal::entry {

// The collection system's physical localisations, highest code first: the
// card's list and its picker's.
QString networkPhysicalLocalisationSql();

// `prefix` followed by the first n from 1 that is not one of `codes` (exact,
// case-sensitive): "PPS" for a physical point of a collection system.
QString firstFreeCode(const QString& prefix, const QStringList& codes);

// DoCalcul of the card after a save: a stored point whose save deleted
// measurements of parameters taken off, or from whose list parameters were
// taken off ("< 1", "<< Aucun"); never a new point.
bool networkPhysicalDoCalcul(bool existing, qint64 deletedMeasurements, bool paramDeleted);

class NetworkPhysicalPoint : public PhysicalPointBase {
public:
    // The code typed is looked up in capitals.
    NetworkPhysicalPoint() : PhysicalPointBase(true) {}

    // The five refusals of the plant's points, and a new point without a
    // localisation.
    static QString noLocalisationMessage();

    // Reads the point `codePtm` of the collection system of plant `step` (0:
    // a new point, whose code is the first free "PPS" code of the system's
    // physical points), the localisations and the parameter dictionary.
    void load(db::Connection& c, const QString& step, int codePtm);

    // The plant's T_STEP.SY_SANDRE.
    const QString& system() const { return m_work.code; }

    // The available list is by FREQUENTR then name (frozen parameters are
    // not offered). The point's parameters the dictionary does not know:
    // kept.
    QStringList unknownParameters() const;

    int add(const QStringList& codes);
    int remove(const QStringList& codes);
    int removeAll();
    // "Sys. Col. >>": the chosen list is replaced by the parameters whose
    // FREQUENTR does not begin with "Z" (this emptying is no removal).
    int presetSystem();

    // Writes the point (code in capitals, the localisation given or, when
    // empty, the stored one), its parameters, and for a stored point deletes
    // the measurements of every date and finality of the parameters no
    // longer on it; one transaction, raising on failure with nothing
    // written and the working set kept.
    Saved save(db::Connection& c, const QString& typedCode, const QString& typedLabel, const QString& typedComment,
               const QString& localisation);

private:
    QHash<QString, QString> m_frequentR;
};

} // namespace quendal::entry
