// The rules and database work of the card's editors: organisations, the
// collection system, the downgrading substances and the period dialogs.

#include "plant/core/CollectionSystem.h"
#include "plant/core/DowngradingSubstances.h"
#include "plant/core/Organisations.h"
#include "plant/core/Periods.h"
#include "plant/tests/PlantDbTest.h"

#include "platform/db/Error.h"

using namespace quendal;
using namespace quendal::plant;
using quendal::planttest::PlantDbTest;

namespace {

// Fourteen-digit SIRET that the rules accept (the "valid" row below). It is the default for
// organisation(). Changing its last digit gives the "wrong key" row.
const QString kSiret = QStringLiteral("73282932000074");

// Builds a record that holds only NOM and CODE_SIRET in its texts and leaves every other field at
// its default, so each test adds just the fields it is about.
OrganisationRecord organisation(const QString& nom, const QString& siret = kSiret)
{
    OrganisationRecord r;
    r.texts.insert(QStringLiteral("NOM"), nom);
    r.texts.insert(QStringLiteral("CODE_SIRET"), siret);
    return r;
}

} // namespace

// --- organisations -----------------------------------------------------

TEST(OrganisationRulesTest, ChecksInOrder)
{
    // One case of the rule table. field and message are the refusal it must produce. accreditation
    // is the combo item index, with -1 meaning no item chosen.
    struct Row {
        const char* name;
        QString nom, siret, mnemonique;
        int accreditation;
        bool laboratory;
        QString field; // empty: accepted
        QString message;
    };
    // Every malformed SIRET gets this one message: a wrong length, a letter, a blank, all blanks
    // or a bad check digit. So the length and character checks are reported as a Luhn failure.
    const QString luhn = QStringLiteral("Le code SIRET '%1' est erroné au regard du contrôle de la formule de Luhn");
    // Each row breaks at most one rule. A laboratory is refused for accreditation item 0 but
    // accepted with -1. Mnemonic and accreditation are only checked when the laboratory flag is
    // set, so the "valid" row with item 0 passes.
    const QList<Row> rows{
        {"no name", "", kSiret, "", -1, false, "NOM", "Veuillez saisir un nom pour pouvoir valider"},
        {"no SIRET", "Nom", "", "", -1, false, "CODE_SIRET", "Veuillez saisir un CODE SIRET pour pouvoir valider"},
        {"13 digits", "Nom", "7328293200007", "", -1, false, "CODE_SIRET", luhn.arg("7328293200007")},
        {"15 digits", "Nom", "732829320000740", "", -1, false, "CODE_SIRET", luhn.arg("732829320000740")},
        {"a letter", "Nom", "7328293200007A", "", -1, false, "CODE_SIRET", luhn.arg("7328293200007A")},
        {"a blank", "Nom", "7328293200 074", "", -1, false, "CODE_SIRET", luhn.arg("7328293200 074")},
        {"14 blanks", "Nom", "              ", "", -1, false, "CODE_SIRET", luhn.arg("              ")},
        {"wrong key", "Nom", "73282932000075", "", -1, false, "CODE_SIRET", luhn.arg("73282932000075")},
        {"valid", "Nom", kSiret, "", 0, false, "", ""},
        {"laboratory without mnemonic", "Nom", kSiret, "", 1, true, "MNEMONIQUE",
         "Veuillez saisir un mnémonique pour pouvoir valider"},
        {"laboratory of unknown accreditation", "Nom", kSiret, "LAB", 0, true, "ACCREANA",
         "Veuillez définir l'accréditation du laboratoire pour pouvoir valider"},
        {"laboratory without accreditation chosen", "Nom", kSiret, "LAB", -1, true, "", ""},
        {"accredited laboratory", "Nom", kSiret, "LAB", 1, true, "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        OrganisationRecord o = organisation(r.nom, r.siret);
        // The mnemonic is always inserted, even when empty, so the missing-mnemonic case is an
        // empty text rather than an absent key.
        o.texts.insert(QStringLiteral("MNEMONIQUE"), r.mnemonique);
        o.accreditation = r.accreditation;
        const auto refusal = checkOrganisation(o, r.laboratory);
        if (r.field.isEmpty()) {
            // The streamed message is only evaluated when the expectation fails, that is when a
            // refusal is present to read.
            EXPECT_FALSE(refusal) << refusal->message.toStdString();
        } else {
            // ASSERT so that field and message are never read from an empty optional. A failure
            // ends the whole test, not just this row.
            ASSERT_TRUE(refusal);
            EXPECT_EQ(refusal->field, r.field);
            EXPECT_EQ(refusal->message, r.message);
        }
    }
}

TEST(OrganisationRulesTest, Accreditation)
{
    // Stored value to combo index: NULL gives -1 (no item), "0" to "2" give that index, and any
    // other text falls to item 2.
    EXPECT_EQ(accreditationItem(QVariant()), -1);
    EXPECT_EQ(accreditationItem(QStringLiteral("0")), 0);
    EXPECT_EQ(accreditationItem(QStringLiteral("1")), 1);
    EXPECT_EQ(accreditationItem(QStringLiteral("2")), 2);
    EXPECT_EQ(accreditationItem(QStringLiteral("x")), 2);
    // Back the other way, -1 stores NULL. Among the values shown, a laboratory may be chosen
    // unless its stored accreditation is exactly "0".
    EXPECT_TRUE(accreditationValue(-1).isNull());
    EXPECT_EQ(accreditationValue(1).toString(), QStringLiteral("1"));
    EXPECT_FALSE(laboratoryMayBeChosen(QStringLiteral("0")));
    EXPECT_TRUE(laboratoryMayBeChosen(QVariant()));
    EXPECT_TRUE(laboratoryMayBeChosen(QStringLiteral("")));
    EXPECT_TRUE(laboratoryMayBeChosen(QStringLiteral("2")));
}

class OrganisationsTest : public PlantDbTest {};

TEST_F(OrganisationsTest, NewOrganisationsTakeTheirCodeFromTheSequence)
{
    OrganisationRecord r = organisation(QStringLiteral("Laboratoire d'analyses"));
    r.texts.insert(QStringLiteral("VILLE"), QStringLiteral("Mérignac"));
    // Dates travel as dd/MM/yyyy text. This one is stored as the timestamp 2024-03-02 at midnight.
    r.dateCreation = QStringLiteral("02/03/2024");
    // With no code the record is inserted and its new code is returned. Two inserts of the same
    // record get two codes from the sequence, the second being larger.
    const int first = saveOrganisation(c(), r, std::nullopt);
    const int second = saveOrganisation(c(), r, std::nullopt);
    EXPECT_GT(second, first);
    // rows() joins columns with '|' and shows NULL as ∅. RUE, never set, is saved as an empty
    // string, while the empty update date and the default accreditation (-1) become NULL.
    EXPECT_EQ(rows(QStringLiteral("SELECT NOM, VILLE, DATE_CREAT, DATE_MAJ, ACCREANA, RUE FROM L_INTERVENANT"
                                  " WHERE CODE_INTERVENANT = :C"),
                   {{QStringLiteral("C"), second}}),
              QStringList{"Laboratoire d'analyses|Mérignac|2024-03-02 00:00:00|∅|∅|"});

    // An unchanged date keeps its time of day; a changed one is the typed day.
    c().exec(QStringLiteral("UPDATE L_INTERVENANT SET DATE_MAJ = '2024-05-06 14:30:00', ACCREANA = NULL"
                            " WHERE CODE_INTERVENANT = :C"),
             {{QStringLiteral("C"), first}});
    // Reading formats the timestamp as day/month/year and drops its time of day.
    auto read = readOrganisationRecord(c(), first);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->dateMaj, QStringLiteral("06/05/2024"));
    EXPECT_EQ(read->accreditation, -1); // NULL shows no item
    read->texts[QStringLiteral("NOM")] = QStringLiteral("Renommé");
    // Saving with an existing code updates that row and returns the same code. The NULL
    // accreditation stays NULL because -1 is written back as NULL.
    EXPECT_EQ(saveOrganisation(c(), *read, first), first);
    EXPECT_EQ(rows(QStringLiteral("SELECT NOM, DATE_MAJ, ACCREANA FROM L_INTERVENANT WHERE CODE_INTERVENANT = :C"),
                   {{QStringLiteral("C"), first}}),
              QStringList{"Renommé|2024-05-06 14:30:00|∅"});
    // A typed day different from the stored one is written at midnight, and a cleared creation
    // date is written as NULL.
    read->dateMaj = QStringLiteral("07/05/2024");
    read->dateCreation.clear();
    saveOrganisation(c(), *read, first);
    EXPECT_EQ(rows(QStringLiteral("SELECT DATE_CREAT, DATE_MAJ FROM L_INTERVENANT WHERE CODE_INTERVENANT = :C"),
                   {{QStringLiteral("C"), first}}),
              QStringList{"∅|2024-05-07 00:00:00"});
    read->dateMaj = QStringLiteral("pas une date");
    // Text that does not parse as a date raises std::runtime_error, not a database error.
    EXPECT_THROW(saveOrganisation(c(), *read, first), std::runtime_error);
    // An unknown code reads as an empty optional.
    EXPECT_FALSE(readOrganisationRecord(c(), 999));
}

TEST_F(OrganisationsTest, DeletionGuards)
{
    // Two extra laboratory columns are added to T_STEP for this test. A reference held only in
    // S_CODE_LABO4 must still block deletion. The columns are dropped again before the trigger
    // part.
    c().exec(QStringLiteral("ALTER TABLE T_STEP ADD COLUMN S_CODE_LABO3 integer, ADD COLUMN S_CODE_LABO4 integer"));
    // An insert that makes organisation 7 "used", with the label the refusal message must name.
    struct Use {
        const char* insert;
        const char* label;
    };
    // The last row sets LABORATOIRE and PRODUCTEUR to 0 so that only PRELEVEUR points at 7,
    // checking that column on its own.
    const QList<Use> uses{
        {"INSERT INTO T_STEP (S_ID, S_CODE_INTERVENANT_MO) VALUES ('P', 7)", "une station d'épuration"},
        {"INSERT INTO T_STEP (S_ID, S_CODE_LABO2) VALUES ('P', 7)", "une station d'épuration"},
        {"INSERT INTO T_STEP (S_ID, S_CODE_LABO4) VALUES ('P', 7)", "une station d'épuration"},
        {"INSERT INTO T_STEP (S_ID, S_CODE_PRELEV) VALUES ('P', 7)", "une station d'épuration"},
        {"INSERT INTO T_CONFIGURATION (CODE_INTERVENANT, TYPE_CONFIG) VALUES (7, 'L')",
         "une signature ou un laboration par défaut"},
        {"INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, CODE_PARAM, LABORATOIRE) VALUES (1, '2024-01-01', '1313', 7)",
         "un laboratoire"},
        {"INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, CODE_PARAM, PRODUCTEUR) VALUES (1, '2024-01-01', '1313', 7)",
         "un producteur"},
        {"INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, CODE_PARAM, LABORATOIRE, PRODUCTEUR, PRELEVEUR)"
         " VALUES (1, '2024-01-01', '1313', 0, 0, 7)",
         "un préleveur"},
    };
    for (const Use& use : uses) {
        SCOPED_TRACE(use.insert);
        // Each case starts again from organisation 7 with one quantification limit, so the counts
        // afterwards show that a refused deletion removes neither row.
        exec(QStringLiteral("TRUNCATE T_STEP, T_CONFIGURATION, T_MESURES_STEP, L_INTERVENANT, L_J_LQANA_LABO;"
                            "INSERT INTO L_INTERVENANT (CODE_INTERVENANT, NOM) VALUES (7, 'Labo');"
                            "INSERT INTO L_J_LQANA_LABO (LABO, CODE_PARAM, LQANA) VALUES (7, '1313', 0.5)"));
        c().exec(QString::fromLatin1(use.insert));
        // A refusal comes back as a message in an optional, not as an exception.
        const auto refusal = deleteOrganisation(c(), 7);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(*refusal, QStringLiteral("Impossible de supprimer cet enregistrement car il est encore utilisé !\n"
                                           "Pour %1.")
                                .arg(QString::fromUtf8(use.label)));
        EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM L_INTERVENANT")), QStringList{"1"});
        EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM L_J_LQANA_LABO")), QStringList{"1"});
    }
    // Nothing uses it: it goes with its quantification limits, together.
    exec(QStringLiteral("TRUNCATE T_STEP, T_CONFIGURATION, T_MESURES_STEP;"
                        "INSERT INTO L_INTERVENANT (CODE_INTERVENANT, NOM) VALUES (0, 'Réservé'), (8, 'Autre');"
                        "INSERT INTO L_J_LQANA_LABO (LABO, CODE_PARAM, LQANA) VALUES (8, '1313', 0.1)"));
    // An empty optional means deleted. The checks below show that only 7's limits went and that
    // 8's limit remains.
    EXPECT_FALSE(deleteOrganisation(c(), 7));
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_INTERVENANT FROM L_INTERVENANT ORDER BY 1")), (QStringList{"0", "8"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT LABO FROM L_J_LQANA_LABO")), QStringList{"8"});
    // The reserved code is never deleted.
    EXPECT_EQ(deleteOrganisation(c(), 0), QStringLiteral("Cet enregistrement ne peut pas être supprimé !"));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM L_INTERVENANT")), QStringList{"2"});
    c().exec(QStringLiteral("ALTER TABLE T_STEP DROP COLUMN S_CODE_LABO3, DROP COLUMN S_CODE_LABO4"));

    // A failure of the second deletion keeps the organisation too.
    c().exec(QStringLiteral("CREATE FUNCTION test_refuse() RETURNS trigger LANGUAGE plpgsql AS"
                            " $$ BEGIN RAISE EXCEPTION 'refusé'; END $$"));
    c().exec(QStringLiteral("CREATE TRIGGER test_refuse BEFORE DELETE ON L_J_LQANA_LABO FOR EACH ROW"
                            " EXECUTE FUNCTION test_refuse()"));
    // The database failure propagates as db::DbError rather than being turned into a refusal
    // message.
    EXPECT_THROW(deleteOrganisation(c(), 8), db::DbError);
    c().exec(QStringLiteral("DROP TRIGGER test_refuse ON L_J_LQANA_LABO"));
    c().exec(QStringLiteral("DROP FUNCTION test_refuse()"));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM L_INTERVENANT WHERE CODE_INTERVENANT = 8")), QStringList{"1"});
}

// --- collection system -------------------------------------------------

namespace {

// Plant A with its system A1 (points 1, 2 with their parameters,
// measurements, network days, point events, a comment, an event, a
// connection with its sludge and by-product rows), plant B with system B1
// (point 3), the plant rows of A untouched by any of this.
const char* kNetworks = R"SQL(
INSERT INTO T_STEP (S_ID, S_NOM, SY_SANDRE, SY_LIBELLE) VALUES ('A', 'Plant A', 'A1', 'Réseau A'),
  ('B', 'Plant B', 'B1', 'Réseau B');
INSERT INTO T_PT_MESURE (CODE_PTM, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC) VALUES (1, 'A1', 'COLL', '2'),
  (2, 'A1', 'COLL', '2'), (3, 'B1', 'COLL', '2'), (4, 'A', 'STEP', '3');
INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, CODE_PARAM) VALUES (1, '2024-01-01', '1552'),
  (3, '2024-01-01', '1552'), (4, '2024-01-01', '1552');
INSERT INTO T_MESURES_RESEAU (CODE_PTM, DATE_MESURE, FINALITE) VALUES (2, '2024-01-02', '1'), (3, '2024-01-02', '1');
INSERT INTO T_EVT_PTM (CODE_PTM, DATE_EV, TYPE_EV) VALUES (1, '2024-01-03', '1'), (3, '2024-01-03', '1');
INSERT INTO T_COMMENTAIRE (CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, COMMENTAIRE) VALUES ('A1', 'COLL', '2', 'a1'),
  ('A', 'STEP', '3', 'a'), ('B1', 'COLL', '2', 'b1');
INSERT INTO T_EVENEMENT (CODE_OUVR, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, DATE_EV, TYPE_EV) VALUES
  ('A1', 'COLL', '2', '2024-01-04', '1'), ('A', 'STEP', '3', '2024-01-04', '1');
INSERT INTO T_CONNEXION (CODE_CONNEXION, CODE_OUVRAGE_AMONT, TYPE_OUVRAGE_AMONT) VALUES (10, 'A1', '3'), (11, 'A', '4');
INSERT INTO J_PMO_PARAM (CODE_PTM, CODE_PARAM) VALUES (1, '1552'), (2, '1552'), (3, '1552'), (4, '1552');
INSERT INTO T_DEST_BOUES (CODE_CONNEXION, DATE_DEBUT, MS) VALUES (10, '2024-01-05', 1), (11, '2024-01-05', 2);
INSERT INTO T_SOUS_PRODUITS (CODE_CONNEXION, CODE_PARAM, DATE_DEBUT, VAL_CARACT) VALUES (10, '1099', '2024-01-06', 3),
  (11, '1099', '2024-01-06', 4);
INSERT INTO T_CONF_RES_A (S_ID, ANNEE, CONFORM_G) VALUES ('A', 2022, 'O'), ('B', 2022, 'N'), ('B', 2023, 'N');
)SQL";

} // namespace

// Every test starts with plants A and B and their systems loaded from kNetworks.
class CollectionSystemTest : public PlantDbTest {
protected:
    void SetUp() override
    {
        PlantDbTest::SetUp();
        exec(QString::fromUtf8(kNetworks));
    }
    // One tagged row per record of every table the system operations touch, sorted so that
    // comparisons ignore row order. Comparing two snapshots proves that nothing else changed.
    QStringList everything()
    {
        return sorted(rows(QStringLiteral(
                   "SELECT 'step', S_ID, SY_SANDRE, SY_LIBELLE FROM T_STEP UNION ALL"
                   " SELECT 'pt', CAST(CODE_PTM AS text), CODE_OUVRAGE, TYPE_OUVRAGE FROM T_PT_MESURE UNION ALL"
                   " SELECT 'mes', CAST(CODE_PTM AS text), NULL, NULL FROM T_MESURES_STEP UNION ALL"
                   " SELECT 'res', CAST(CODE_PTM AS text), NULL, NULL FROM T_MESURES_RESEAU UNION ALL"
                   " SELECT 'evtptm', CAST(CODE_PTM AS text), NULL, NULL FROM T_EVT_PTM UNION ALL"
                   " SELECT 'com', COMMENTAIRE, CODE_OUVRAGE, TYPE_OUVRAGE FROM T_COMMENTAIRE UNION ALL"
                   " SELECT 'evt', CODE_OUVR, TYPE_OUVRAGE, NULL FROM T_EVENEMENT UNION ALL"
                   " SELECT 'cnx', CAST(CODE_CONNEXION AS text), CODE_OUVRAGE_AMONT, NULL FROM T_CONNEXION UNION ALL"
                   " SELECT 'par', CAST(CODE_PTM AS text), CODE_PARAM, NULL FROM J_PMO_PARAM UNION ALL"
                   " SELECT 'boue', CAST(CODE_CONNEXION AS text), CAST(MS AS text), NULL FROM T_DEST_BOUES UNION ALL"
                   " SELECT 'sp', CAST(CODE_CONNEXION AS text), CAST(VAL_CARACT AS text), NULL FROM T_SOUS_PRODUITS"
                   " UNION ALL"
                   " SELECT 'conf', S_ID, CAST(ANNEE AS text), CONFORM_G FROM T_CONF_RES_A")));
    }
    // Takes the list by value so a braced list of expectations can be sorted the same way as a
    // snapshot.
    static QStringList sorted(QStringList l)
    {
        l.sort();
        return l;
    }
};

TEST_F(CollectionSystemTest, HoldersAndMeasurements)
{
    // The holder is the other plant that already uses the code. A asking about its own A1 finds
    // none, and asking about B1 finds plant B with its name and label.
    EXPECT_FALSE(collectionSystemHolder(c(), QStringLiteral("A"), QStringLiteral("A1")));
    const auto holder = collectionSystemHolder(c(), QStringLiteral("A"), QStringLiteral("B1"));
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->plant, QStringLiteral("B"));
    EXPECT_EQ(holder->name, QStringLiteral("Plant B"));
    EXPECT_EQ(holder->label, QStringLiteral("Réseau B"));
    // A1 has a measurement at point 1. An unknown code and an empty code both report none.
    EXPECT_TRUE(collectionSystemHasMeasurements(c(), QStringLiteral("A1")));
    EXPECT_FALSE(collectionSystemHasMeasurements(c(), QStringLiteral("ZZ")));
    EXPECT_FALSE(collectionSystemHasMeasurements(c(), QString()));
}

TEST_F(CollectionSystemTest, RenameMovesEveryRowOfTheSystem)
{
    // The rename reaches T_STEP, the points, the comment, the event and the connection upstream
    // code of A1. B1's rows and the rows of plant A itself keep their codes.
    renameCollectionSystem(c(), QStringLiteral("A"), QStringLiteral("A1"), QStringLiteral("A2"));
    EXPECT_EQ(rows(QStringLiteral("SELECT SY_SANDRE FROM T_STEP ORDER BY S_ID")), (QStringList{"A2", "B1"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_PTM, CODE_OUVRAGE FROM T_PT_MESURE ORDER BY 1")),
              (QStringList{"1|A2", "2|A2", "3|B1", "4|A"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_OUVRAGE FROM T_COMMENTAIRE ORDER BY COMMENTAIRE")),
              (QStringList{"A", "A2", "B1"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_OUVR FROM T_EVENEMENT ORDER BY 1")), (QStringList{"A", "A2"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_OUVRAGE_AMONT FROM T_CONNEXION ORDER BY 1")), (QStringList{"A", "A2"}));
    // A plant without a code takes one that nobody holds: only its row changes.
    c().exec(QStringLiteral("INSERT INTO T_STEP (S_ID) VALUES ('C')"));
    const QStringList before = everything();
    renameCollectionSystem(c(), QStringLiteral("C"), QString(), QStringLiteral("C1"));
    QStringList expected = before;
    // Only C carries that prefix, so the replacement keeps the snapshot sorted.
    expected.replace(expected.indexOf(QStringLiteral("step|C|∅|∅")), QStringLiteral("step|C|C1|∅"));
    EXPECT_EQ(everything(), expected);
}

// The previous system goes whole: no parameter of its points, no sludge or
// by-product row of its connections is left behind.
TEST_F(CollectionSystemTest, AttachingTakesTheSystemOverAndDeletesThePreviousOne)
{
    // A gives up A1 for B1, which plant B held. Points 1 and 2 go with their measurements,
    // parameters, network measurements and point events. The A1 comment and event go too, as does
    // connection 10 with its sludge and by-product rows. B is left with empty text (not NULL) for
    // code and label, A takes B1 and "Réseau B", and B's conformity rows stay.
    attachCollectionSystem(c(), QStringLiteral("A"), QStringLiteral("A1"), QStringLiteral("B1"),
                           *collectionSystemHolder(c(), QStringLiteral("A"), QStringLiteral("B1")));
    EXPECT_EQ(everything(), sorted({
                                "boue|11|2|∅",
                                "cnx|11|A|∅",
                                "com|a|A|STEP",
                                "com|b1|B1|COLL",
                                // Only the year A lacked came over.
                                "conf|A|2022|O",
                                "conf|A|2023|N",
                                "conf|B|2022|N",
                                "evt|A|STEP|∅",
                                "evtptm|3|∅|∅",
                                "mes|3|∅|∅",
                                "mes|4|∅|∅",
                                "par|3|1552|∅",
                                "par|4|1552|∅",
                                "pt|3|B1|COLL",
                                "pt|4|A|STEP",
                                "res|3|∅|∅",
                                "sp|11|4|∅",
                                "step|A|B1|Réseau B",
                                "step|B||",
                            }));
}

TEST_F(CollectionSystemTest, ASharedPreviousCodeIsSpared)
{
    // Plant S shares A's system A1: renaming A's code moves none of A1's
    // rows, and attaching another system to A deletes none of them.
    c().exec(QStringLiteral("INSERT INTO T_STEP (S_ID, SY_SANDRE) VALUES ('S', 'A1')"));
    const QStringList before = everything();
    // Only A's T_STEP row changes code.
    renameCollectionSystem(c(), QStringLiteral("A"), QStringLiteral("A1"), QStringLiteral("A2"));
    QStringList expected = before;
    expected.replace(expected.indexOf(QStringLiteral("step|A|A1|Réseau A")), QStringLiteral("step|A|A2|Réseau A"));
    EXPECT_EQ(everything(), expected);

    // Puts A back on A1 so that A and S share it again for the attach case.
    c().exec(QStringLiteral("UPDATE T_STEP SET SY_SANDRE = 'A1' WHERE S_ID = 'A'"));
    attachCollectionSystem(c(), QStringLiteral("A"), QStringLiteral("A1"), QStringLiteral("B1"),
                           *collectionSystemHolder(c(), QStringLiteral("A"), QStringLiteral("B1")));
    // Points 1 and 2 remain on A1, and all three measurements (points 1, 3 and 4) survive. B still
    // loses its code.
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_PTM FROM T_PT_MESURE WHERE CODE_OUVRAGE = 'A1' ORDER BY 1")),
              (QStringList{"1", "2"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM T_MESURES_STEP")), QStringList{"3"});
    EXPECT_EQ(rows(QStringLiteral("SELECT S_ID, SY_SANDRE FROM T_STEP ORDER BY 1")),
              (QStringList{"A|B1", "B|", "S|A1"}));
}

TEST_F(CollectionSystemTest, AFailureUndoesTheWholeChange)
{
    // The trigger blocks any update or deletion on T_CONNEXION. The rename changes connection 10's
    // upstream code and the attach deletes it, so both calls must fail.
    c().exec(QStringLiteral("CREATE FUNCTION test_refuse() RETURNS trigger LANGUAGE plpgsql AS"
                            " $$ BEGIN RAISE EXCEPTION 'refusé'; END $$"));
    c().exec(QStringLiteral("CREATE TRIGGER test_refuse BEFORE UPDATE OR DELETE ON T_CONNEXION FOR EACH ROW"
                            " EXECUTE FUNCTION test_refuse()"));
    const QStringList before = everything();
    EXPECT_THROW(renameCollectionSystem(c(), QStringLiteral("A"), QStringLiteral("A1"), QStringLiteral("A2")),
                 db::DbError);
    // The snapshot matches the one taken before, so every earlier step of the call was undone too.
    EXPECT_EQ(everything(), before);
    // The holder is read before the call, outside the failing change.
    EXPECT_THROW(attachCollectionSystem(c(), QStringLiteral("A"), QStringLiteral("A1"), QStringLiteral("B1"),
                                        *collectionSystemHolder(c(), QStringLiteral("A"), QStringLiteral("B1"))),
                 db::DbError);
    EXPECT_EQ(everything(), before);
    // No transaction is left open after the failure.
    EXPECT_FALSE(c().inTransaction());
    c().exec(QStringLiteral("DROP TRIGGER test_refuse ON T_CONNEXION"));
    c().exec(QStringLiteral("DROP FUNCTION test_refuse()"));
}

// --- downgrading substances --------------------------------------------

namespace {

const char* kSubstances = R"SQL(
INSERT INTO L_COMMUNES (NUMERO, DEP) VALUES ('33063', '33'), ('97411', '974');
INSERT INTO T_STEP (S_ID, S_C_INSEE) VALUES ('M', '33063'), ('R', '97411');
INSERT INTO L_PARAM_AS (CODE, LIB_LONG, FAMILLE, SUBSTANCES, SUBDOM, SUBENTREE, SUBSORTIE, STATUT, S974) VALUES
  ('1001', 'Arsenic', 'Métaux', 'DCE', NULL, 'O', 'N', 'Validé', 'N'),
  ('1002', 'Benzène', 'BTEX 1', 'DCE', NULL, 'N', 'O', 'Validé', 'O'),
  ('1003', 'Cadmium', 'Métaux', 'DCE', NULL, 'O', 'O', 'Validé', 'O'),
  ('1004', 'Chlordécone', 'Pesticides', '', 'DOM', 'O', 'O', 'Validé', 'O'),
  ('1005', 'Gelé', 'Métaux', 'DCE', NULL, 'O', 'O', 'Gelé', 'O'),
  ('1006', 'Naphtalène', 'HAP', 'DCE', NULL, 'O', 'O', 'Validé', 'O'),
  ('1007', 'Sans famille', NULL, 'DCE', NULL, 'O', 'O', 'Validé', 'O'),
  ('1008', 'Zinc', 'Métaux 2', 'DCE', NULL, 'O', 'N', 'Validé', 'N');
)SQL";

// Keeps the order of the list, so each expectation also checks how the substances are sorted.
QStringList codes(const QList<Substance>& list)
{
    QStringList out;
    for (const Substance& s : list)
        out.append(s.code);
    return out;
}

} // namespace

class SubstancesTest : public PlantDbTest {
protected:
    void SetUp() override
    {
        PlantDbTest::SetUp();
        exec(QString::fromUtf8(kSubstances));
    }
};

TEST_F(SubstancesTest, ListsOfAMainlandAndAnOverseasPlant)
{
    DowngradingSubstances m;
    // Plant M's commune is in department 33 and plant R's is in 974; only R is expected to be
    // overseas.
    m.load(c(), QStringLiteral("M"));
    EXPECT_FALSE(m.overseas());
    // Frozen, HAP, family-less and overseas-only substances are not offered.
    EXPECT_EQ(codes(m.available()), (QStringList{"1001", "1002", "1003", "1008"}));
    DowngradingSubstances r;
    r.load(c(), QStringLiteral("R"));
    EXPECT_TRUE(r.overseas());
    EXPECT_EQ(codes(r.available()), (QStringList{"1001", "1002", "1003", "1004", "1008"}));
}

TEST_F(SubstancesTest, Presets)
{
    struct Row {
        const char* plant;
        bool inlet;
        QStringList chosen;
    };
    // The Réunion lists match the substances that have 'O' both in S974 and in the inlet or outlet
    // column. For example 1002 has S974 'O' but inlet 'N', so it is missing from R's inlet list.
    const QList<Row> presets{
        // Mainland: listed substances whose column begins with "O".
        {"M", true, {"1001", "1003", "1008"}},
        {"M", false, {"1002", "1003"}},
        // Réunion: the substances of its own column.
        {"R", true, {"1003", "1004"}},
        {"R", false, {"1002", "1003", "1004"}},
    };
    for (const Row& p : presets) {
        SCOPED_TRACE(std::string(p.plant) + (p.inlet ? " inlet" : " outlet"));
        DowngradingSubstances s;
        s.load(c(), QString::fromLatin1(p.plant));
        s.add({QStringLiteral("1002")}); // replaced by the preset
        s.pbde = true;                   // the boxes stay
        // Each preset is applied to a fresh load for that plant.
        p.inlet ? s.presetInlet() : s.presetOutlet();
        EXPECT_EQ(codes(s.chosen()), p.chosen);
        EXPECT_TRUE(s.pbde);
    }
    DowngradingSubstances s;
    s.load(c(), QStringLiteral("M"));
    // The family match is exact: "Métaux 2" (1008) is not taken, and the frozen 1005 was never
    // available. The count returned is the number of substances moved.
    EXPECT_EQ(s.addFamily(QStringLiteral("Métaux")), 2);
    EXPECT_EQ(codes(s.chosen()), (QStringList{"1001", "1003"}));
    // Only the remaining 1002 and 1008 move, so the count is 2 and nothing is left to offer.
    EXPECT_EQ(s.addAll(), 2);
    EXPECT_TRUE(s.available().isEmpty());
    // A code that is not chosen is ignored and not counted.
    EXPECT_EQ(s.remove({QStringLiteral("1003"), QStringLiteral("9999")}), 1);
    EXPECT_EQ(codes(s.available()), QStringList{"1003"});
    // 1001, 1002 and 1008 are still chosen, hence 3.
    EXPECT_EQ(s.removeAll(), 3);
}

TEST_F(SubstancesTest, SavingAndModification)
{
    // Plant M has one listed substance (1001), 9998 and the unknown 7777. R's row must survive M's
    // saves.
    exec(QStringLiteral("INSERT INTO L_J_PARAM_REJET (S_ID, CODE_PARAM) VALUES ('M', '1001'), ('M', '9998'),"
                        " ('M', '7777'), ('R', '1003')"));
    DowngradingSubstances s;
    s.load(c(), QStringLiteral("M"));
    // After loading with 9998 present the pbde box is ticked; heptachlor is not.
    EXPECT_TRUE(s.pbde);
    EXPECT_FALSE(s.heptachlor);
    EXPECT_EQ(codes(s.chosen()), QStringList{"1001"}); // 7777 is unknown: shown nowhere
    EXPECT_FALSE(s.isModified());

    // Unticking a family box changes what is saved.
    s.pbde = false;
    // A box counts as a change just as a moved substance does.
    EXPECT_TRUE(s.isModified());
    s.pbde = true;
    // A move and its reverse change nothing.
    s.add({QStringLiteral("1002")});
    EXPECT_TRUE(s.isModified());
    s.remove({QStringLiteral("1002")});
    // Modification compares contents rather than history, so adding and removing the same
    // substance leaves the list unmodified.
    EXPECT_FALSE(s.isModified());

    // "<< Aucun" and a preset keep the unknown code.
    s.removeAll();
    s.heptachlor = true;
    s.presetOutlet();
    // The saved codes combine the outlet preset (1002, 1003), the kept unknown 7777 and the codes
    // of the two ticked boxes, in sorted order.
    EXPECT_EQ(s.savedCodes(), (QStringList{"1002", "1003", "7777", "9998", "9999"}));
    // Saving replaces M's rows with the saved codes and leaves R's row in place.
    s.save(c());
    EXPECT_EQ(rows(QStringLiteral("SELECT S_ID, CODE_PARAM FROM L_J_PARAM_REJET ORDER BY 1, 2")),
              (QStringList{"M|1002", "M|1003", "M|7777", "M|9998", "M|9999", "R|1003"}));

    // Saving is one transaction: a failure leaves the former rows.
    DowngradingSubstances again;
    again.load(c(), QStringLiteral("M"));
    EXPECT_FALSE(again.isModified());
    again.removeAll();
    // NOT VALID applies the check only to new rows. The existing 9999 row stays, but writing 9999
    // again fails partway through the save.
    c().exec(QStringLiteral("ALTER TABLE L_J_PARAM_REJET ADD CONSTRAINT test_reject CHECK (CODE_PARAM <> '9999')"
                            " NOT VALID"));
    EXPECT_THROW(again.save(c()), db::DbError);
    c().exec(QStringLiteral("ALTER TABLE L_J_PARAM_REJET DROP CONSTRAINT test_reject"));
    // All five former rows of M remain after the failed save.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM L_J_PARAM_REJET WHERE S_ID = 'M'")), QStringList{"5"});
}

// --- periods -----------------------------------------------------------

TEST(PeriodsTest, SpecialCases)
{
    // Months run from 0 (January) to 11, and -1 means none.
    const QString overlap = QStringLiteral("Les périodes des cas particuliers ne doivent pas se chevaucher");
    const QString reversed = QStringLiteral("La date de fin doit être supérieure à la date de début");
    // second tells whether the refusal concerns case 2, for the dialog to point at that case.
    struct Row {
        const char* name;
        int s1, e1, s2, e2;
        QString message; // empty: accepted
        bool second;
    };
    // A one-month case (2 to 2) is accepted, but 0 to 11 is refused as the whole year. An end
    // before its start is refused rather than wrapped over the year end, and a case 2 without case
    // 1 is refused on case 1. Sharing even one month counts as an overlap.
    const QList<Row> rows{
        {"June to August alone", 5, 7, -1, -1, "", false},
        {"March to March", 2, 2, -1, -1, "", false},
        {"June-August and January-May", 5, 7, 0, 4, "", false},
        {"June-August and September-December", 5, 7, 8, 11, "", false},
        {"no case 1", -1, -1, 0, 1, "Veuillez saisir une période valide pour le cas particulier numéro 1", false},
        {"case 1 without end", 3, -1, -1, -1, "Veuillez saisir une période valide pour le cas particulier numéro 1",
         false},
        {"case 2 without end", 5, 7, 9, -1, "Veuillez saisir une période valide pour le cas particulier numéro 2", true},
        {"case 1 the whole year", 0, 11, -1, -1, "L'intervalle du cas particulier 1 doit être inférieur à l'année",
         false},
        {"case 2 the whole year", 5, 7, 0, 11, "L'intervalle du cas particulier 2 doit être inférieur à l'année", true},
        {"case 1 reversed", 7, 5, -1, -1, reversed, false},
        {"case 2 reversed", 1, 2, 9, 8, reversed, true},
        {"August shared", 5, 7, 7, 9, overlap, false},
        {"case 1 inside case 2", 5, 6, 4, 8, overlap, false},
        {"case 2 inside case 1", 2, 9, 4, 5, overlap, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto refusal = checkSpecialCases(r.s1, r.e1, r.s2, r.e2);
        if (r.message.isEmpty()) {
            EXPECT_FALSE(refusal);
        } else {
            ASSERT_TRUE(refusal);
            EXPECT_EQ(refusal->message, r.message);
            EXPECT_EQ(refusal->secondCase, r.second);
        }
    }
}

TEST(PeriodsTest, PeriodsAndYears)
{
    struct Row {
        QDate today, from, to;
    };
    // The default runs from today to one month later, clamped to the month's end. 31 January 2024
    // gives 29 February in a leap year and 28 February in 2023. 15 December moves into the next
    // year.
    for (const Row& r : QList<Row>{{QDate(2024, 1, 31), QDate(2024, 1, 31), QDate(2024, 2, 29)},
                                   {QDate(2023, 1, 31), QDate(2023, 1, 31), QDate(2023, 2, 28)},
                                   {QDate(2024, 12, 15), QDate(2024, 12, 15), QDate(2025, 1, 15)}}) {
        EXPECT_EQ(defaultPeriod(r.today), std::make_pair(r.from, r.to));
    }
    // The two dates are swapped when given in reverse, and equal dates are kept as they are.
    EXPECT_EQ(orderedPeriod(QDate(2024, 6, 30), QDate(2024, 1, 1)), std::make_pair(QDate(2024, 1, 1), QDate(2024, 6, 30)));
    EXPECT_EQ(orderedPeriod(QDate(2024, 1, 1), QDate(2024, 1, 1)), std::make_pair(QDate(2024, 1, 1), QDate(2024, 1, 1)));
    // Equal and decreasing year pairs get different messages, and a later end year gives an empty
    // optional.
    EXPECT_EQ(checkYearPair(2023, 2023), QStringLiteral("L'année de fin doit être différente à l'année de début !"));
    EXPECT_EQ(checkYearPair(2023, 2022), QStringLiteral("L'année de fin doit être supérieure à l'année de début !"));
    EXPECT_FALSE(checkYearPair(2023, 2024));
    EXPECT_EQ(monthNames().size(), 12);
    // Index 7 is August, so the list is zero-based like the special-case months.
    EXPECT_EQ(monthNames().at(7), QStringLiteral("Août"));
}

class SpecialCaseUsesTest : public PlantDbTest {};

TEST_F(SpecialCaseUsesTest, CountsTheStoredObligationsOfThePlantYear)
{
    // The count covers the rows of the plant and year whose CAS_PARTICULIERn is 'O'. P in 2024 has
    // two for case 1 and none for case 2, because Q's row belongs to another plant. P in 2023 has
    // one for case 2.
    exec(QStringLiteral("INSERT INTO T_OBLIG_L (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE, CAS_PARTICULIER1, CAS_PARTICULIER2)"
                        " VALUES ('P', '1313', 2024, 'O', 'N'), ('P', '1314', 2024, 'O', 'N'), ('P', '1305', 2023, 'N', 'O'),"
                        " ('Q', '1305', 2024, 'N', 'O')"));
    EXPECT_EQ(specialCaseUses(c(), QStringLiteral("P"), 2024, 1), 2);
    EXPECT_EQ(specialCaseUses(c(), QStringLiteral("P"), 2024, 2), 0);
    EXPECT_EQ(specialCaseUses(c(), QStringLiteral("P"), 2023, 2), 1);
}
