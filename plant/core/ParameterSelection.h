#pragma once

// Choosing parameters of L_PARAM_AS as a working set: the parameters move
// between an available list and a chosen list, one by one, all at once, or
// by a preset (the micropollutant campaigns at the inlet or the outlet, a
// family of substances). Nothing is written until the owner saves the set.
// The downgrading substances of a plant's discharge and the parameters
// measured at a physical point are both chosen this way.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace quendal::plant {

// A parameter of L_PARAM_AS as the lists show it, with what the presets and
// the orders read.
struct ParameterRow {
    QString code;
    QString name;           // LIB_LONG
    QString family;         // FAMILLE
    QString inlet;          // SUBENTREE
    QString outlet;         // SUBSORTIE
    QString substances;     // SUBSTANCES
    QString overseas[4];    // S971 .. S974
    QString frequent;       // FREQUENT: water order and preset
    QString frequentSludge; // FREQUENTB: sludge order and preset
    QString typeParam;      // TYPE_PARAM
    QString statut;         // STATUT
};

// The family items of the family preset's menu, in its order. The plant's
// downgrading substances never offer the PAH families ("HAP", "HAP 1"):
// their menu leaves them out.
QStringList substanceFamilies(bool withPah = true);

// True when a parameter of family `famille` belongs to the menu item: the
// same name, exactly; the organotin item takes both spellings the
// dictionary has known ("Organoétains" and "Organéotains").
bool familyMatches(const QString& item, const QString& famille);

// Departments 971 to 974: their micropollutant lists are their own columns.
bool isOverseasDepartment(const QString& department);

// The micropollutant campaign preset: at the inlet (SUBENTREE) or the
// outlet (SUBSORTIE), a parameter whose column begins with "O" and which is
// listed for the plant's department: in an overseas department its own
// column S971 .. S974 holds "O", elsewhere SUBSTANCES is not empty.
bool inMicropollutantCampaign(const ParameterRow& p, const QString& department, bool inlet);

class ParameterSelection {
public:
    // `dictionary`: the parameters a chosen code is shown with, in the
    // chosen list's order; `candidates`: those that may be chosen, in the
    // available list's order. The chosen set is kept.
    void setRows(QList<ParameterRow> dictionary, QList<ParameterRow> candidates);
    // Another order (or another set) of candidates.
    void setCandidates(QList<ParameterRow> candidates);
    // The chosen codes, those the dictionary does not know included.
    void setChosen(const QSet<QString>& codes) { m_chosen = codes; }
    const QSet<QString>& chosenCodes() const { return m_chosen; }

    // The candidates not chosen, in their order; the chosen codes the
    // dictionary knows, in its order.
    QList<ParameterRow> available() const;
    QList<ParameterRow> chosen() const;
    bool known(const QString& code) const { return m_known.contains(code); }

    // Moves; each returns how many parameters changed side. removeAll()
    // takes off the parameters shown: codes the dictionary does not know
    // stay.
    int add(const QStringList& codes);
    int remove(const QStringList& codes);
    int addAll();
    int removeAll();
    // Adds every available parameter that `wanted` accepts, in order.
    int addWhere(const std::function<bool(const ParameterRow&)>& wanted);
    // Adds the available parameters of a family menu item.
    int addFamily(const QString& item);
    // Adds the available parameters of the micropollutant campaign.
    int addCampaign(const QString& department, bool inlet);

private:
    QList<ParameterRow> m_dictionary;
    QList<ParameterRow> m_candidates;
    QSet<QString> m_known;
    QSet<QString> m_chosen;
};

} // namespace quendal::plant
