#pragma once

// The organisations of a plant row. The T_STEP row of a parametrisation file
// carries up to eight role elements (owner, operator, instructing service,
// water agency, technical assistance, two laboratories, sampler), each
// holding the description of one organisation with the fields of an
// L_INTERVENANT row. Each role is resolved to an organisation of the
// database, found by SIRET number, by SANDRE code or by name (exactly, the
// lowest code when several match), or created from the file when none is
// found and the record has a name. The file's own organisation code is never
// stored; a record without one counts as absent.

#include "exchange/parametrisation/core/TableWriter.h"
#include "platform/db/Connection.h"
#include "platform/xml/Document.h"

#include <QHash>
#include <QString>

#include <array>
#include <optional>

namespace quendal::parametrisation {

// The role elements, numbered 1 to 8 in this order, each feeding the
// T_STEP column of its own name.
inline constexpr std::array<const char*, 8> kRoles{"S_CODE_INTERVENANT_MO", "S_CODE_INTERVENANT_EX",
                                                   "S_CODE_INSTRUCT",       "S_CODE_AGENCE",
                                                   "S_CODE_SATESE",         "S_CODE_LABO",
                                                   "S_CODE_LABO2",          "S_CODE_PRELEV"};

// The role number (1 to 8) of an element of a T_STEP row, 0 for none.
int roleOf(const xml::Element& element);

// One role's organisation as the file describes it: the texts of its 24
// fields, empty when missing, and the line of each one read.
struct OrganisationRecord {
    static constexpr int FieldCount = 24;
    std::array<QString, FieldCount> fields;
    std::array<int, FieldCount> lines{};
};

// Reads a role element into its record: each child named like a field
// replaces that field (so a role given twice merges); other children are
// passed over. Raises LoadError for a field holding elements.
void ReadIntervenant(const xml::Element& role, OrganisationRecord& record);

class Organisations {
public:
    explicit Organisations(db::Connection& connection) : m_connection(connection) {}

    // The code of the organisation playing the role, found or created, or
    // nothing. A creation the database refuses is added to `refusals` (under
    // `order`) and gives nothing. Raises LoadError for a creation date that is
    // not a date.
    std::optional<int> AffectIntervenant(const OrganisationRecord& record, qint64 order, QList<Refusal>& refusals);

private:
    void load();
    std::optional<int> create(const OrganisationRecord& record, qint64 order, QList<Refusal>& refusals);

    db::Connection& m_connection;
    bool m_loaded = false;
    QHash<QString, int> m_bySiret;
    QHash<QString, int> m_bySandre;
    QHash<QString, int> m_byName;
};

} // namespace quendal::parametrisation
