#pragma once

// The treated-water reuse volumes of a plant, without their window: one
// T_REUT row per use and year (TYPE_OUVRAGE "STEP", TYPE_OUVRAGE_LOC "3"),
// for a volume other than 0. An entry is a whole year. A validation
// replaces the rows of the six uses of the year being modified with the
// non-zero volumes, under the chosen year, in one transaction once that year
// was found free; a deletion removes every row of the year. Nothing is
// recomputed.

#include "journal/core/JournalList.h"
#include "journal/core/Validation.h"

#include <array>
#include <optional>

namespace quendal::journal {

struct ReuseUse {
    const char* code;  // TYPE_REUT, and the name of its volume field
    const char* label; // beside the field, and in L_TYPE_OUVR_VLC
};

// The six uses, in the order of the entry group.
inline constexpr std::array<ReuseUse, 6> kReuseUses{{
    {"AGRI", "Eaux usées traitées utilisées pour l'agriculture"},
    {"ARRO", "Eaux usées traitées utilisées pour l'arrosage des espaces verts (hors golf)"},
    {"GOLF", "Eaux usées traitées utilisées par les golfs"},
    {"INDU", "Eaux usées traitées utilisées par les industriels"},
    {"NATU", "Eaux usées traitées utilisées pour la nature, par exemple la réalimentation d'une ressource"},
    {"AUTR", "Eaux usées traitées utilisées pour d'autres usages que ceux déjà cités dans cette liste"},
}};

using ReuseVolumes = std::array<double, kReuseUses.size()>;

class ReuseJournal {
public:
    ReuseJournal(db::Connection& connection, const QString& step);

    const QString& step() const { return m_step; }
    const QString& name() const { return m_name; }
    // "Saisie des reut pour la station <S_ID> - <S_NOM>".
    QString title() const;
    JournalList list() const;
    QList<int> readYears() const;

    // The volumes of `year` (0 for a use without row).
    ReuseVolumes readYear(int year) const;
    // Validates the volumes of `year`; `former`: the year being modified.
    Validation validate(int year, const ReuseVolumes& volumes, const std::optional<int>& former);
    // Deletes every row of `year`.
    void remove(int year);

private:
    db::Params params() const;

    db::Connection& m_connection;
    QString m_step;
    QString m_name;
};

} // namespace quendal::journal
