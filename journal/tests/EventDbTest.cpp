/*
 * Prepares the database for the event and comment tests on top of the journal fixture, and
 * supplies readers that flatten the event tables into ordered strings. SetUp runs the base setup,
 * then the SQL fixture, then empties recomputed, so each test starts from the same types, plants
 * and points with no recorded calls. recordingEvents returns computations that append a line to
 * recomputed instead of recomputing anything.
 */
#include "journal/tests/EventDbTest.h"

namespace quendal::journaltest {

namespace {

// The truncate and the drops remove what single tests add, namely the refusing triggers and the
// unique comment index. One test's trigger or index therefore cannot refuse another test's rows.
const char* kFixture = R"SQL(
TRUNCATE l_type_evt;
DROP TRIGGER IF EXISTS refuse_events ON t_evenement;
DROP TRIGGER IF EXISTS refuse_comments ON t_commentaire;
DROP INDEX IF EXISTS test_one_comment_per_period;
INSERT INTO L_TYPE_EVT (TYPE_EV, NATURE, NOM_EV) VALUES ('I1', 'I', 'Travaux'), ('E2', 'E', 'Panne'),
  ('E1', 'E', 'Orage');
INSERT INTO T_STEP (S_ID, S_NOM, SY_SANDRE, SY_LIBELLE) VALUES ('P3', 'Pont Neuf', 'S1', 'Réseau Fargue');
INSERT INTO L_TYPE_DO (CODE, LIBELLE) VALUES ('A', ' Taille A '), ('B', 'Taille B');
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, CATEGORIE) VALUES
  ('A1', 'Déversoir A1', 2, 'R'), ('R1', 'Déversoir R1', 2, 'R'), ('A2', 'Point A2', 2, 'R'),
  ('A10', 'Point A10', 2, 'R'), ('SP1', 'Physique', 2, 'P'), ('A3', 'Entrée', 3, 'R');
INSERT INTO T_PT_MESURE (PMO_CODE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, PMO_LOC_GLOBALE, PMO_LIBELLE,
  PMO_TAILLE, PMO_TYPE_DO) VALUES
  ('R10', 'S1', 'COLL', '2', 'A10', 'Bassin dix', 'A', 'U'),
  ('R2', 'S1', 'COLL', '2', 'A2', 'Bassin deux', 'B', 'U'),
  ('DO1', 'S1', 'COLL', '2', 'A1', 'Déversoir unitaire', 'A', 'U'),
  ('DO2', 'S1', 'COLL', '2', 'R1', 'Déversoir séparatif', 'B', 'S'),
  ('SANS', 'S1', 'COLL', '2', 'A2', 'Sans taille', NULL, 'U'),
  ('INCONNU', 'S1', 'COLL', '2', 'A2', 'Taille inconnue', 'Z', 'U'),
  ('PHYS', 'S1', 'COLL', '2', 'SP1', 'Physique', 'A', 'U'),
  ('STEP', 'S1', 'STEP', '3', 'A3', 'Entrée station', 'A', 'U'),
  ('AUTRE', 'S9', 'COLL', '2', 'A1', 'Autre réseau', 'A', 'U');
)SQL";

} // namespace

void EventDbTest::SetUp()
{
    JournalDbTest::SetUp();
    exec(QString::fromUtf8(kFixture));
    recomputed.clear();
}

journal::EventComputations EventDbTest::recordingEvents()
{
    // Plants are joined with commas and the dates are written in ISO form. The network suffix
    // appears only when the flag is set.
    return {[this](db::Connection&, const QStringList& plants, const QDate& first, const QDate& last, bool network) {
        recomputed.append(QStringLiteral("%1 %2 %3%4")
                              .arg(plants.join(QLatin1Char(',')), first.toString(Qt::ISODate),
                                   last.toString(Qt::ISODate), network ? QStringLiteral(" network") : QString()));
    }};
}

int EventDbTest::point(const QString& pmoCode)
{
    // Looks the point up by PMO_CODE and converts the scalar CODE_PTM to int.
    return int(db::toInteger(c().scalar(QStringLiteral("SELECT CODE_PTM FROM T_PT_MESURE WHERE PMO_CODE = :C"),
                                        {{QStringLiteral("C"), pmoCode}})));
}

QStringList EventDbTest::events()
{
    // Ordered by work, kind, date and type, so comparisons do not depend on insertion order.
    return rows(QStringLiteral("SELECT CODE_OUVR, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, TO_CHAR(DATE_EV, 'YYYY-MM-DD'),"
                               " TYPE_EV, COM_EV, FINALITE, DECLASS_EVT FROM T_EVENEMENT ORDER BY 1, 2, 4, 5"));
}

QStringList EventDbTest::pointEvents()
{
    return rows(QStringLiteral("SELECT B.PMO_CODE, TO_CHAR(A.DATE_EV, 'YYYY-MM-DD'), A.TYPE_EV, A.COM_EV,"
                               " A.FINALITE, A.DECLASS_EVT FROM T_EVT_PTM A JOIN T_PT_MESURE B"
                               " ON A.CODE_PTM = B.CODE_PTM ORDER BY 1, 2, 3"));
}

} // namespace quendal::journaltest
