#pragma once

// The list of a collection system's points that can carry events: its
// measurement points that are not physical (localisation of a category other
// than "P") and whose overflow size class PMO_TAILLE is a code of L_TYPE_DO.
// The overflows "A1" and "R1" show their size class (LIBELLEDO) and network
// type (LIBELLEDO2: "Unitaire/Mixe" for PMO_TYPE_DO "U", else "Séparatif");
// every other localisation shows "N/A" in both. Ordered by the localisation's
// work kind, its letter, then the number after the letter read as a number
// ("A2" before "A10").

#include "platform/db/Connection.h"

#include <QString>
#include <Qt>

#include <array>

namespace quendal::journal {

struct PointListColumn {
    const char* field;
    const char* title;
    int width;
    Qt::Alignment alignment;
};

// The columns shown, in order; the other columns of the query are fetched
// but hidden.
inline constexpr std::array<PointListColumn, 6> kPointListColumns{{
    {"PMO_CODE", "Code du point", 99, Qt::AlignLeft},
    {"PMO_LOC_GLOBALE", "Code de la localisation", 99, Qt::AlignHCenter},
    {"PMO_LIBELLE", "Nom du point", 310, Qt::AlignLeft},
    {"LIBELLE", "Localisation globale", 239, Qt::AlignLeft},
    {"LIBELLEDO", "Taille du déversoir", 144, Qt::AlignHCenter},
    {"LIBELLEDO2", "Type de déversoir", 144, Qt::AlignHCenter},
}};

// The collection-system code of a plant (empty when it has none).
QString networkCodeOf(db::Connection& connection, const QString& step);

// The list's statement, bound to :CODE_OUVRAGE (the collection system's code).
QString networkPointsSql();

} // namespace quendal::journal
