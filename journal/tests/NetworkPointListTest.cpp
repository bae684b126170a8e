// The list of a collection system's points that carry events: the
// non-physical points of a known size class, "N/A" outside the overflows,
// the network type of an overflow, the number after the letter compared as a
// number.

#include "journal/tests/EventDbTest.h"

#include "journal/core/NetworkPointList.h"
#include "platform/db/Query.h"

using namespace quendal;
using namespace quendal::journal;
using quendal::journaltest::EventDbTest;

namespace {

class NetworkPointListTest : public EventDbTest {};

} // namespace

TEST_F(NetworkPointListTest, NonPhysicalPointsOfAKnownSizeInNumericOrder)
{
    // A localisation code whose rest is not a number sorts after the
    // numbered ones of its letter instead of failing the list.
    exec(QStringLiteral("INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, CATEGORIE) VALUES ('AX', 'Autre', 2, 'R');"
                        "INSERT INTO T_PT_MESURE (PMO_CODE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC,"
                        " PMO_LOC_GLOBALE, PMO_LIBELLE, PMO_TAILLE) VALUES ('AX1', 'S1', 'COLL', '2', 'AX', 'Lettres', 'B')"));
    ASSERT_EQ(networkCodeOf(c(), QStringLiteral("P1")), QStringLiteral("S1"));
    db::Query q(c(), networkPointsSql());
    q.bind(QStringLiteral("CODE_OUVRAGE"), networkCodeOf(c(), QStringLiteral("P1")));
    q.open();
    QStringList shown;
    for (q.first(); !q.eof(); q.next()) {
        QStringList cells;
        for (const PointListColumn& col : kPointListColumns)
            cells.append(q[QString::fromLatin1(col.field)].toString());
        shown.append(cells.join(QLatin1Char('|')));
    }
    EXPECT_EQ(shown, (QStringList{
                         QStringLiteral("DO1|A1|Déversoir unitaire|Déversoir A1|Taille A|Unitaire/Mixe"),
                         QStringLiteral("R2|A2|Bassin deux|Point A2|N/A|N/A"),
                         QStringLiteral("R10|A10|Bassin dix|Point A10|N/A|N/A"),
                         QStringLiteral("AX1|AX|Lettres|Autre|N/A|N/A"),
                         QStringLiteral("DO2|R1|Déversoir séparatif|Déversoir R1|Taille B|Séparatif"),
                     }));
    EXPECT_TRUE(q.hasField(QStringLiteral("CODE_PTM")));

    // A plant without collection system lists nothing.
    q.close();
    q.bind(QStringLiteral("CODE_OUVRAGE"), networkCodeOf(c(), QStringLiteral("P2")));
    q.open();
    EXPECT_TRUE(q.isEmpty());
}
