#pragma once

// A physical measurement point of a plant as its editor changes it: its code,
// label, comment and physical localisation (a row of T_PT_MESURE) and the
// parameters measured there (its rows of J_PMO_PARAM, at most 150). The
// parameters are chosen as a working set, with presets for water, sludge and
// the micropollutant campaigns; nothing is written before save(), which
// writes everything in one transaction.

#include "entry/core/PhysicalPointBase.h"
#include "plant/core/ParameterSelection.h"
#include "platform/db/Connection.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace quendal::entry {

// The plant's physical localisations, by code: the editor's list and its
// picker's.
QString physicalLocalisationSql();

// The state of the water and sludge controls for a localisation: a water
// localisation ("2", "2V", "2C", "2H", "2R", "2P", "2G", "2S", "2M") orders
// the available parameters for water and offers the water preset; any
// other orders them for sludge; "2B" and "2Q" offer the sludge preset.
struct WaterSludgeState {
    bool sludgeOrder = false;
    bool waterPreset = false;
    bool sludgePreset = false;
};
WaterSludgeState waterSludgeState(const QString& localisation);

class PhysicalPoint : public PhysicalPointBase {
public:
    PhysicalPoint() : PhysicalPointBase(false) {}

    // Reads the point `codePtm` of plant `step` (0: a new point, whose code
    // is the first free "PP" code of the plant's physical points), the
    // plant's department, the general parameters measured at its other
    // points, the localisations and the parameter dictionary.
    void load(db::Connection& c, const QString& step, int codePtm);

    const QString& department() const { return m_department; }
    // The general parameters measured at another point of the plant: never
    // offered here.
    const QStringList& generalParametersElsewhere() const { return m_typeG; }

    // The available list is in the water or the sludge order.
    bool sludgeOrder() const { return m_sludgeOrder; }
    void setSludgeOrder(bool sludge);

    // Moves. Taking parameters off ("< 1", "<< Aucun") is remembered: the
    // next save then recomputes.
    int add(const QStringList& codes);
    int remove(const QStringList& codes);
    int removeAll();
    // "Eau >>" and "Boue >>": the chosen list is replaced by the parameters
    // whose FREQUENT (FREQUENTB) does not begin with "Z".
    int presetWater();
    int presetSludge();
    // "RSDE E >>", "RSDE S >>" and the family menu only add.
    int presetCampaign(bool inlet);
    int addFamily(const QString& item);

    // The stored point has measurements of parameters no longer chosen.
    bool removedParametersHaveMeasurements(db::Connection& c) const;

    // Writes the point (code in capitals), its parameters, and for a stored
    // point the support and fraction of its measurements when the
    // localisation changed and the deletion of the measurements of the
    // parameters taken off; one transaction, raising on failure with
    // nothing written. doCalcul: the localisation changed, measurements were
    // deleted, or parameters were taken off.
    Saved save(db::Connection& c, const QString& typedCode, const QString& typedLabel, const QString& typedComment,
               const QString& localisation);

private:
    void orderCandidates();

    QString m_department;
    QStringList m_typeG;
    QList<plant::ParameterRow> m_dictionary; // by name
    QList<plant::ParameterRow> m_candidates; // those that may be chosen, by name
    QHash<QString, int> m_waterRank;
    QHash<QString, int> m_sludgeRank;
    bool m_sludgeOrder = false;
};

} // namespace quendal::entry
