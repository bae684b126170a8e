/*
 * Prepares the journal tests' database on top of the plant fixture and reads it back as ordered
 * text rows for assertions. SetUp empties the journal tables, restarts the connection code
 * sequence, removes refusing triggers a previous test may have left, and inserts the destination
 * kinds, flow natures and plants P1 and P2. recording() gives computations that only append a line
 * to `computed`, so a test can compare what closing a window asked for. The other helpers insert
 * connections and install triggers that make chosen insertions fail.
 */
#include "journal/tests/JournalDbTest.h"

namespace quendal::journaltest {

namespace {

// TRUNCATE leaves triggers in place, so the refuse_rows triggers from refuseRowsOf are dropped
// here; otherwise the next CREATE TRIGGER of that name would fail. Restarting the sequence makes
// the first connection a test inserts get code 1.
const char* kFixture = R"SQL(
TRUNCATE t_dest_boues, t_sous_produits, t_reut, l_type_ouvr_vlc, l_type_flux;
ALTER SEQUENCE t_connexion_code_connexion_seq RESTART WITH 1;
DROP TRIGGER IF EXISTS refuse_rows ON t_dest_boues;
DROP TRIGGER IF EXISTS refuse_rows ON t_sous_produits;
INSERT INTO L_TYPE_OUVR_VLC (CODE_TYPE_OUVRAGE, LIBELLE) VALUES
  ('5', 'Unité de traitement'), ('4', 'Station d''assainissement'), ('C1', 'Compostage produit'),
  ('C2', 'Compostage déchet'), ('I', 'Usine d''incinération'), ('S', 'Décharge'), ('T', 'Transit'),
  ('U', 'Epandage agricole'), ('2', 'Valorisation industrielle'), ('SH', 'Centre de séchage'),
  ('MH', 'Unité de méthanisation'), ('EF', 'Epandage forestier'), ('C', 'Compostage'),
  ('AGRI', 'Agriculture'), ('ARRO', 'Arrosage'), ('GOLF', 'Golfs'), ('INDU', 'Industriels'),
  ('NATU', 'Nature'), ('AUTR', 'Autres usages');
INSERT INTO L_TYPE_FLUX (CODE_FLUX, LIBELLE) VALUES ('2', 'Boues'), ('3', 'Huile et graisse'), ('4', 'Sables'),
  ('5', 'Refus de dégrillage'), ('6', 'Matières de curage'), ('7', 'Eau (usée traitée)');
INSERT INTO T_STEP (S_ID, S_NOM, SY_SANDRE, SY_LIBELLE) VALUES ('P1', 'Louis Fargue', 'S1', 'Réseau Fargue'),
  ('P2', 'Clos de Hilde', NULL, NULL);
)SQL";

} // namespace

void JournalDbTest::SetUp()
{
    PlantDbTest::SetUp();
    // Runs after the plant fixture, which provides the connection and the T_STEP table the fixture
    // fills.
    exec(QString::fromUtf8(kFixture));
    // Emptied so each test sees only the calls its own windows made.
    computed.clear();
}

journal::JournalComputations JournalDbTest::recording()
{
    // Each call of `record` builds a callback bound to one label. The callback ignores the
    // connection and records, for example, "MS P1 2019 2021" for plant P1 and years 2019 to 2021.
    const auto record = [this](const char* what) {
        return [this, what](db::Connection&, const QString& step, int first, int last) {
            computed.append(QStringLiteral("%1 %2 %3 %4").arg(QLatin1String(what), step).arg(first).arg(last));
        };
    };
    // The first computation is labelled MS, the second SP, in the order the braces fill
    // JournalComputations.
    return {record("MS"), record("SP")};
}

QStringList JournalDbTest::sludge(const QString& work, const QString& type, const QString& periode)
{
    // NATURE_FLUX '2' keeps only sludge ('Boues' in the fixture). TO_CHAR drops the time, so rows
    // sort by day, then kind, then receiving code.
    return rows(QStringLiteral("SELECT TO_CHAR(A.DATE_DEBUT, 'YYYY-MM-DD'), B.TYPE_OUVRAGE_AVAL, B.CODE_OUVRAGE_AVAL,"
                               " A.MS, A.PROPORTION_MS, A.SAISIE FROM T_DEST_BOUES A JOIN T_CONNEXION B"
                               " ON A.CODE_CONNEXION = B.CODE_CONNEXION WHERE B.CODE_OUVRAGE_AMONT = :W"
                               " AND B.TYPE_OUVRAGE_AMONT = :T AND A.PERIODE = :P AND B.NATURE_FLUX = '2'"
                               " ORDER BY 1, 2, 3"),
                {{QStringLiteral("W"), work}, {QStringLiteral("T"), type}, {QStringLiteral("P"), periode}});
}

QStringList JournalDbTest::byProducts(const QString& work, const QString& type)
{
    // Rows of every nature are returned, sorted by date, nature, kind and parameter.
    return rows(QStringLiteral("SELECT TO_CHAR(A.DATE_DEBUT, 'YYYY-MM-DD'), B.NATURE_FLUX, B.TYPE_OUVRAGE_AVAL,"
                               " B.CODE_OUVRAGE_AVAL, A.CODE_PARAM, A.VAL_CARACT, A.PROPORTION FROM T_SOUS_PRODUITS A"
                               " JOIN T_CONNEXION B ON A.CODE_CONNEXION = B.CODE_CONNEXION"
                               " WHERE B.CODE_OUVRAGE_AMONT = :W AND B.TYPE_OUVRAGE_AMONT = :T ORDER BY 1, 2, 3, 5"),
                {{QStringLiteral("W"), work}, {QStringLiteral("T"), type}});
}

QStringList JournalDbTest::connections(const QString& work, const QString& type)
{
    // Connection codes come from the restarted sequence, so this order is the order of insertion.
    return rows(QStringLiteral("SELECT TYPE_OUVRAGE_AVAL, NATURE_FLUX, CODE_OUVRAGE_AVAL FROM T_CONNEXION"
                               " WHERE CODE_OUVRAGE_AMONT = :W AND TYPE_OUVRAGE_AMONT = :T ORDER BY CODE_CONNEXION"),
                {{QStringLiteral("W"), work}, {QStringLiteral("T"), type}});
}

int JournalDbTest::connection(const QString& work, const QString& type, const QString& kind, const QString& nature,
                              const QString& code)
{
    // RETURNING hands back the code the sequence assigned, read as a single value.
    return int(db::toInteger(c().scalar(
        QStringLiteral("INSERT INTO T_CONNEXION (CODE_OUVRAGE_AMONT, TYPE_OUVRAGE_AMONT, TYPE_OUVRAGE_AVAL,"
                       " NATURE_FLUX, CODE_OUVRAGE_AVAL) VALUES (:W, :T, :K, :N, :C) RETURNING CODE_CONNEXION"),
        {{QStringLiteral("W"), work},
         {QStringLiteral("T"), type},
         {QStringLiteral("K"), kind},
         {QStringLiteral("N"), nature},
         {QStringLiteral("C"), code}})));
}

void JournalDbTest::refuseRowsOf(double ms)
{
    // QString::arg writes the double in its shortest form (13 gives "13"). The raised exception
    // aborts the insert, and its text "refus de test" is what the window's error message must
    // contain.
    exec(QStringLiteral(
             "CREATE OR REPLACE FUNCTION refuse_sludge() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
             " IF NEW.ms = %1 THEN RAISE EXCEPTION 'refus de test'; END IF; RETURN NEW; END $$;"
             "CREATE OR REPLACE FUNCTION refuse_by_products() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
             " IF NEW.val_caract = %1 THEN RAISE EXCEPTION 'refus de test'; END IF; RETURN NEW; END $$;"
             "CREATE TRIGGER refuse_rows BEFORE INSERT ON t_dest_boues FOR EACH ROW EXECUTE FUNCTION refuse_sludge();"
             "CREATE TRIGGER refuse_rows BEFORE INSERT ON t_sous_produits FOR EACH ROW"
             " EXECUTE FUNCTION refuse_by_products()")
             .arg(ms));
}

} // namespace quendal::journaltest
