/*
 * Keeps a working set of chosen parameter codes between two lists of ParameterRow and offers the
 * presets that pick from them. The free functions decide which rows a preset accepts: a family
 * item, or the micropollutant campaign of a department at the inlet or the outlet.
 * ParameterSelection holds the dictionary, the candidates and the chosen set. Every preset goes
 * through addWhere over available(), so only unchosen candidates are added and counted.
 */
#include "plant/core/ParameterSelection.h"

namespace quendal::plant {

namespace {

const QString kOrganotin = QStringLiteral("Organoétains");
const QString kOrganotinOld = QStringLiteral("Organéotains");

} // namespace

// The list is in menu order. Without PAH, both "HAP" and "HAP 1" are removed and the other 14
// items keep their order.
QStringList substanceFamilies(bool withPah)
{
    QStringList families{
        QStringLiteral("Alkylphénols 1"), QStringLiteral("Alkylphénols 2"), QStringLiteral("Autres"),
        QStringLiteral("BTEX 1"),         QStringLiteral("Chlorobenzènes"), QStringLiteral("Chlorophénols"),
        QStringLiteral("HAP"),            QStringLiteral("HAP 1"),          QStringLiteral("COHV"),
        QStringLiteral("Métaux"),         kOrganotin,                       QStringLiteral("PBDE"),
        QStringLiteral("PBDE 1"),         QStringLiteral("PCB"),            QStringLiteral("Pesticides"),
        QStringLiteral("Pesticides 1"),
    };
    if (!withPah) {
        families.removeAll(QStringLiteral("HAP"));
        families.removeAll(QStringLiteral("HAP 1"));
    }
    return families;
}

bool familyMatches(const QString& item, const QString& famille)
{
    if (item == kOrganotin || item == kOrganotinOld)
        return famille == kOrganotin || famille == kOrganotinOld;
    return famille == item;
}

bool isOverseasDepartment(const QString& department)
{
    return department == QLatin1String("971") || department == QLatin1String("972")
        || department == QLatin1String("973") || department == QLatin1String("974");
}

bool inMicropollutantCampaign(const ParameterRow& p, const QString& department, bool inlet)
{
    const QString& column = inlet ? p.inlet : p.outlet;
    // Only a column beginning with "O" qualifies, whatever the department.
    if (!column.startsWith(QLatin1Char('O')))
        return false;
    if (isOverseasDepartment(department))
        return p.overseas[department.right(1).toInt() - 1] == QLatin1String("O");
    return !p.substances.isEmpty();
}

void ParameterSelection::setRows(QList<ParameterRow> dictionary, QList<ParameterRow> candidates)
{
    m_dictionary = std::move(dictionary);
    // The known set is rebuilt from the new dictionary, while the chosen codes are kept as they
    // are.
    m_known.clear();
    for (const ParameterRow& p : m_dictionary)
        m_known.insert(p.code);
    m_candidates = std::move(candidates);
}

void ParameterSelection::setCandidates(QList<ParameterRow> candidates)
{
    m_candidates = std::move(candidates);
}

QList<ParameterRow> ParameterSelection::available() const
{
    QList<ParameterRow> list;
    for (const ParameterRow& p : m_candidates)
        if (!m_chosen.contains(p.code))
            list.append(p);
    return list;
}

QList<ParameterRow> ParameterSelection::chosen() const
{
    QList<ParameterRow> list;
    for (const ParameterRow& p : m_dictionary)
        if (m_chosen.contains(p.code))
            list.append(p);
    return list;
}

int ParameterSelection::add(const QStringList& codes)
{
    int n = 0;
    for (const QString& code : codes)
        if (!code.isEmpty() && !m_chosen.contains(code)) {
            m_chosen.insert(code);
            ++n;
        }
    return n;
}

int ParameterSelection::remove(const QStringList& codes)
{
    int n = 0;
    for (const QString& code : codes)
        if (m_chosen.remove(code))
            ++n;
    return n;
}

int ParameterSelection::addAll()
{
    // For example, with 10 candidates of which 3 are already chosen, this returns 7.
    return addWhere([](const ParameterRow&) { return true; });
}

int ParameterSelection::removeAll()
{
    QStringList codes;
    // This goes through chosen(), so only codes the dictionary knows are removed.
    for (const ParameterRow& p : chosen())
        codes.append(p.code);
    return remove(codes);
}

int ParameterSelection::addWhere(const std::function<bool(const ParameterRow&)>& wanted)
{
    QStringList codes;
    for (const ParameterRow& p : available())
        if (wanted(p))
            codes.append(p.code);
    return add(codes);
}

int ParameterSelection::addFamily(const QString& item)
{
    return addWhere([&](const ParameterRow& p) { return familyMatches(item, p.family); });
}

int ParameterSelection::addCampaign(const QString& department, bool inlet)
{
    return addWhere([&](const ParameterRow& p) { return inMicropollutantCampaign(p, department, inlet); });
}

} // namespace quendal::plant
