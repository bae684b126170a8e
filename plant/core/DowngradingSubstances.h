#pragma once

// The micropollutant substances that downgrade the water body receiving a
// plant's discharge (L_J_PARAM_REJET), edited as a working set: substances
// move between the available list and the chosen list, or the chosen list is
// filled from a preset (inlet, outlet, family), and saving replaces the
// plant's rows by the set in one transaction.
//
// Two substance families are kept as pseudo-codes beside the substances:
// "9998" (PBDE) and "9999" (heptachlor), shown as two boxes. A stored code
// unknown to L_PARAM_AS is shown nowhere and kept as it is.

#include "plant/core/ParameterSelection.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace quendal::db {
class Connection;
}

namespace quendal::plant {

inline constexpr const char* kPbdeCode = "9998";
inline constexpr const char* kHeptachlorCode = "9999";

// A substance of L_PARAM_AS as the lists show it, with what the presets read.
using Substance = ParameterRow;

class DowngradingSubstances {
public:
    // Reads the plant's rows, the department of its commune and the
    // substances that may be chosen (in an overseas department, those listed
    // for the overseas departments too).
    void load(db::Connection& c, const QString& step);

    const QString& step() const { return m_step; }
    const QString& department() const { return m_department; }
    // The plant lies in an overseas department (971 to 974).
    bool overseas() const;

    // The substances that may be chosen and are not, and those chosen, each
    // in the order of their names.
    QList<Substance> available() const;
    QList<Substance> chosen() const;

    // The two family boxes.
    bool pbde = false;
    bool heptachlor = false;

    // Moves; each returns how many substances changed side.
    int add(const QStringList& codes);
    int remove(const QStringList& codes);
    int addAll();
    int removeAll();
    // Replaces the chosen substances by those of the preset on the inlet
    // (SUBENTREE) or the outlet (SUBSORTIE) column; the family boxes stay.
    int presetInlet();
    int presetOutlet();
    // Adds every available substance of the family menu item.
    int addFamily(const QString& family);

    // The codes saving writes: the chosen substances, the unknown codes
    // kept, then the pseudo-codes of the ticked boxes.
    QStringList savedCodes() const;
    // True when saving would change the plant's rows (the boxes count).
    bool isModified() const;
    // Replaces the plant's rows in one transaction; raises on failure,
    // nothing changed.
    void save(db::Connection& c) const;

private:
    int preset(bool inletColumn);
    // The pseudo-codes are never chosen as substances.
    int dropPseudoCodes();

    QString m_step;
    QString m_department;
    // Candidates and every substance of L_PARAM_AS, both in name order; the
    // chosen codes, unknown ones included, pseudo-codes excluded.
    ParameterSelection m_selection;
    QSet<QString> m_loaded; // the plant's rows as read
};

} // namespace quendal::plant
