// Over PostgreSQL: the fills of the contacts table and of the data synthesis
// sheet on the recording documents, the test of a microbiological
// parameter, and the reports tab's model (the picker's filter, the saving of
// the extra parameters, the reference documents).

#include "platform/db/Query.h"
#include "platform/office/testsupport/RecordingDocuments.h"
#include "reports/core/Contacts.h"
#include "reports/core/EditionTab.h"
#include "reports/core/Impressions.h"
#include "reports/core/SyntheseDonnees.h"
#include "reports/tests/ReportsDbTest.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/Services.h"

#include <QDir>
#include <QFile>

using namespace quendal;
using namespace quendal::reports;
using quendal::office::RecordingSpreadsheet;
using quendal::office::RecordingText;
using quendal::reportstest::ReportsDbTest;

namespace {

// The plant identifier that seedPlant writes and every query of these tests filters on. The INSERT
// statements in seedObligations and in the tests repeat it literally, so changing it means
// changing those texts as well.
const QString kStep = QStringLiteral("060000000001");
// The no-break space (U+00A0) that the expected number texts use as a thousands separator. For
// example, a flow of 2400 reads "2", nbsp, "400".
const QChar nbsp(0x00A0);

// Each test starts from the base fixture's setup followed by the seeded plant. The table-driven
// tests call resetTables and seedPlant again for each case, so that one case's UPDATE never
// carries over into the next.
class BuildersTest : public ReportsDbTest {
protected:
    void SetUp() override
    {
        ReportsDbTest::SetUp();
        seedPlant();
    }
    // Seeds the month labels, the parameter labels, two national orders, and two yearly settings
    // rows for the plant (2019 and 2023). It also seeds three local obligations: DCO for 2024,
    // DBO5 for 2024 and DBO5 for 2023. Only the DCO row takes its fourteen special-case columns
    // from `specialCases` through %1. The caller must therefore pass exactly fourteen SQL values
    // in column order: seven for cas_particulier1 … c_redhib_s_ex1, then seven for case 2.
    static void seedObligations(const QString& specialCases)
    {
        exec(QStringLiteral(
            "INSERT INTO l_mois (code_mois, lib_court_m1) VALUES (1, 'Janv'), (4, 'Avr'), (6, 'Juin'), (9, 'Sept');"
            "INSERT INTO l_param_as (code, lib_long) VALUES ('1313', 'DBO5'), ('1314', 'DCO'), ('1340', 'Nitrates');"
            "INSERT INTO l_ar_nat (ar_id, ar_libelle) VALUES ('7', 'Arrêté du 22 juin 2007'), ('9', 'Arrêté du 21 juillet 2015');"
            "INSERT INTO t_hist_step (s_id, annee_validite, s_cap_eh, s_cap_kg, s_debit_n, s_ar_nat) VALUES"
            " ('060000000001', 2019, 9000, 540, 1800, '7'), ('060000000001', 2023, 12000, 720, 2400.4, '9');"
            "INSERT INTO t_oblig_l (code_step, code_param, annee_validite, nb_mes_an, c_max_s, etou, r_elim_min, etou_f, f_max_s, c_redhib_s,"
            " cas_particulier1, c_max_s_ex1, etou_ex1, r_elim_min_ex1, etou_ex1_f, f_max_s_ex1, c_redhib_s_ex1,"
            " cas_particulier2, c_max_s_ex2, etou_ex2, r_elim_min_ex2, etou_ex2_f, f_max_s_ex2, c_redhib_s_ex2) VALUES"
            " ('060000000001', '1314', 2024, 24, 125, 'Ou', 75, 'Et', 300.5, 250, %1),"
            " ('060000000001', '1313', 2024, 12, 25, 'Et', 80, 'Ou', NULL, 50, 'N', NULL, NULL, NULL, NULL, NULL, NULL, 'N', NULL, NULL, NULL, NULL, NULL, NULL),"
            " ('060000000001', '1313', 2023, 4, 35, 'Ou', 60, 'Ou', 10, 70, 'N', NULL, NULL, NULL, NULL, NULL, NULL, 'N', NULL, NULL, NULL, NULL, NULL, NULL);")
                               .arg(specialCases));
    }
    // Column B of rows 1 to 50 of the contacts table, as the fill left it
    // (null: never written).
    static QStringList columnB(const RecordingSpreadsheet& doc)
    {
        // Row r lands at index r-1, so the callers' mid(3, 4) means rows 4 to 7. Fifty rows cover
        // the last block compared, which is rows 44 to 50.
        QStringList out;
        for (int row = 1; row <= 50; ++row) {
            const QVariant v = doc.cell(1, row, 2);
            // "∅" marks a cell the fill never wrote. This keeps it apart from an empty string the
            // fill did write, which the tests expect for unknown organisations.
            out.append(v.isValid() ? v.toString() : QStringLiteral("∅"));
        }
        return out;
    }
};

} // namespace

TEST_F(BuildersTest, TheContactsMap)
{
    // Each list compares one block of column B. All three are taken as b.mid(first row - 1,
    // length).
    struct Case {
        const char* name;
        QString change;
        QStringList identity;  // rows 4 to 7
        QStringList owner;     // rows 10 to 16
        QStringList agency;    // rows 36 to 42
    };
    // Seven empty strings: what the owner and agency blocks hold when their organisation is
    // unknown or unset. The blocks are written empty rather than skipped, as the cell count below
    // requires.
    const QStringList empty(7, QString());
    // The baseline case comes first. The second nulls the commune, which leaves empty parentheses
    // in the name and no department. It also points the owner at code 99 and clears the agency,
    // which empties both blocks. The third sets commune 97411, and the expected department is
    // "974", three characters, while the baseline gives "06".
    const Case cases[] = {
        {"every organisation known", QString(),
         {QStringLiteral("Nice"), QStringLiteral("Nice Est (Nice)"), kStep, QStringLiteral("06")},
         {QStringLiteral("Métropole Nice Côte d'Azur"), QStringLiteral("M. Blanc"), QStringLiteral("Directeur"),
          QStringLiteral("5 rue de l'Hôtel de Ville"), QStringLiteral("04 93 00 00 01"), QStringLiteral("04 93 00 00 02"),
          QStringLiteral("mo@nice.fr")},
         {QStringLiteral("Agence de l'eau RMC"), QString(), QString(), QString(), QString(), QString(), QString()}},
        {"no commune, an organisation unknown, one not set",
         QStringLiteral("UPDATE t_step SET s_c_insee = NULL, s_code_intervenant_mo = 99, s_code_agence = NULL"),
         {QStringLiteral("Nice"), QStringLiteral("Nice Est ()"), kStep, QString()}, empty, empty},
        {"an overseas commune", QStringLiteral("UPDATE t_step SET s_c_insee = '97411'"),
         {QStringLiteral("Nice"), QStringLiteral("Nice Est (Saint-Denis)"), kStep, QStringLiteral("974")},
         {QStringLiteral("Métropole Nice Côte d'Azur"), QStringLiteral("M. Blanc"), QStringLiteral("Directeur"),
          QStringLiteral("5 rue de l'Hôtel de Ville"), QStringLiteral("04 93 00 00 01"), QStringLiteral("04 93 00 00 02"),
          QStringLiteral("mo@nice.fr")},
         {QStringLiteral("Agence de l'eau RMC"), QString(), QString(), QString(), QString(), QString(), QString()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's SetUp seed is replaced here, so each case's UPDATE starts from the same
        // rows.
        resetTables();
        seedPlant();
        if (!c.change.isEmpty())
            exec(c.change);
        RecordingSpreadsheet doc;
        // The recording spreadsheet keeps each written cell keyed by (sheet, row, column), so no
        // office process runs.
        fillContacts(doc, kStep);
        const QStringList b = columnB(doc);
        EXPECT_EQ(b.mid(3, 4), c.identity);
        EXPECT_EQ(b.mid(9, 7), c.owner);
        EXPECT_EQ(b.mid(35, 7), c.agency);
        // The operator's lines skip row 21; the other organisations follow.
        EXPECT_EQ(b.mid(18, 8), (QStringList{QStringLiteral("Eaux d'Azur"), QStringLiteral("Mme Roux"), QStringLiteral("∅"),
                                             QStringLiteral("Chef d'exploitation"), QStringLiteral("12 avenue du Var"),
                                             QStringLiteral("04 93 00 00 03"), QString(), QStringLiteral("ex@eaux.fr")}));
        // The two blocks below hold rows 28 to 34 and 44 to 50. They are the same in every case,
        // because no case touches those organisations.
        EXPECT_EQ(b.mid(27, 7), (QStringList{QStringLiteral("DDTM 06"), QStringLiteral("M. Vert"), QStringLiteral("Police de l'eau"),
                                             QStringLiteral("CADAM"), QStringLiteral("04 93 00 00 04"), QString(), QString()}));
        EXPECT_EQ(b.mid(43, 7), (QStringList{QStringLiteral("SATESE 06"), QStringLiteral("Mme Noir"), QStringLiteral("Technicienne"),
                                             QString(), QString(), QString(), QStringLiteral("satese@cd06.fr")}));
        // Nothing else than column B of sheet 1, every value as text, empty
        // ones too (they erase what the template holds there).
        EXPECT_EQ(doc.cells.size(), 4 + 5 * 7);
        // The 39 cells come from 4 identity rows plus 5 blocks of 7. The operator block spans rows
        // 19 to 26 but skips row 21, so it also writes 7 cells.
        for (auto it = doc.cells.cbegin(); it != doc.cells.cend(); ++it) {
            EXPECT_EQ(std::get<0>(it.key()), 1);
            EXPECT_EQ(std::get<2>(it.key()), 2);
            EXPECT_EQ(it.value().typeId(), QMetaType::QString);
        }
    }
}

// The test expects true only for a code whose nature is 'Microbiologique'. Both another nature and
// a code missing from l_param_as give false.
TEST_F(BuildersTest, IsMicroBio)
{
    exec(QStringLiteral("INSERT INTO l_param_as (code, nature) VALUES ('1449', 'Microbiologique'), ('1313', 'Physico-chimique')"));
    EXPECT_TRUE(IsMicroBio(QStringLiteral("1449")));
    EXPECT_FALSE(IsMicroBio(QStringLiteral("1313")));
    EXPECT_FALSE(IsMicroBio(QStringLiteral("9999")));
}

namespace {

// Builds a recording text with the sixteen named fields and two tables: Tableau_cg with 8 columns
// and Tableau_cp with 9. Each table starts with a title row and an empty row, as the "no
// obligation" case below expects. The fill changes the document, so each call needs a fresh one.
RecordingText synthesisTemplate()
{
    RecordingText doc;
    for (const char* f : {"Nom_station", "S_ID", "Departement_instr", "ANNEE_REF", "Com_imp", "X_step", "Y_step",
                          "Milieu_recept", "Type_milieu_recept", "S_instructeur", "M_ouvrage", "Exploitant", "C_eh",
                          "C_kg", "Deb_n", "A_N"})
        doc.field(QString::fromLatin1(f));
    doc.table(QStringLiteral("Tableau_cg"), 8).table(QStringLiteral("Tableau_cp"), 9);
    return doc;
}

} // namespace

TEST_F(BuildersTest, TheSynthesisFieldsFromThePlantsLatestSettings)
{
    // 'N' in both flags means neither special case applies to DCO.
    seedObligations(QStringLiteral("'N', NULL, NULL, NULL, NULL, NULL, NULL, 'N', NULL, NULL, NULL, NULL, NULL, NULL"));
    // An overseas commune, so the department and the commune text take the three-character form.
    exec(QStringLiteral("UPDATE t_step SET s_c_insee = '97411'"));
    RecordingText doc = synthesisTemplate(); // no "Siret_expl" in this template
    // Both settings rows predate 2024. The expected capacities and order come from the 2023 row,
    // not the 2019 one. Its flow of 2400.4 is expected as "2 400" (no decimals), while C_eh shows
    // two decimals and C_kg none.
    fillSynthese(doc, kStep, 2024);
    const QMap<QString, QString> expected = {
        {QStringLiteral("Nom_station"), QStringLiteral("Nice Est (Saint-Denis)")},
        {QStringLiteral("S_ID"), kStep},
        {QStringLiteral("Departement_instr"), QStringLiteral("974")},
        {QStringLiteral("ANNEE_REF"), QStringLiteral("2024")},
        {QStringLiteral("Com_imp"), QStringLiteral("97411 Saint-Denis")},
        {QStringLiteral("X_step"), QStringLiteral("1") + nbsp + QStringLiteral("043") + nbsp + QStringLiteral("210")},
        {QStringLiteral("Y_step"), QStringLiteral("6") + nbsp + QStringLiteral("298") + nbsp + QStringLiteral("766")},
        {QStringLiteral("Milieu_recept"), QStringLiteral("Le Var")},
        {QStringLiteral("Type_milieu_recept"), QStringLiteral("Cours d'eau")},
        {QStringLiteral("S_instructeur"), QStringLiteral("DDTM 06")},
        {QStringLiteral("M_ouvrage"), QStringLiteral("Métropole Nice Côte d'Azur")},
        {QStringLiteral("Exploitant"), QStringLiteral("Eaux d'Azur")},
        {QStringLiteral("C_eh"), QStringLiteral("12") + nbsp + QStringLiteral("000,00")},
        {QStringLiteral("C_kg"), QStringLiteral("720")},
        {QStringLiteral("Deb_n"), QStringLiteral("2") + nbsp + QStringLiteral("400")},
        {QStringLiteral("A_N"), QStringLiteral("Arrêté du 21 juillet 2015")},
    };
    // Comparing the whole map also proves that no field outside the sixteen was written.
    EXPECT_EQ(doc.fields, expected);
    // A field the template lacks is left out without a word.
    EXPECT_EQ(prompts.messages(), QStringList());

    // Without a discharge nor yearly settings: empty texts and zeros.
    exec(QStringLiteral("DELETE FROM t_rejet; DELETE FROM t_hist_step"));
    // With the yearly settings gone, numeric fields still get zero in their own format ("0,00" for
    // C_eh, "0" for Deb_n), while the discharge and order texts are empty.
    RecordingText bare = synthesisTemplate();
    fillSynthese(bare, kStep, 2024);
    EXPECT_EQ(bare.fields.value(QStringLiteral("Milieu_recept")), QString());
    EXPECT_EQ(bare.fields.value(QStringLiteral("C_eh")), QStringLiteral("0,00"));
    EXPECT_EQ(bare.fields.value(QStringLiteral("Deb_n")), QStringLiteral("0"));
    EXPECT_EQ(bare.fields.value(QStringLiteral("A_N")), QString());

    // Coordinates and a capacity never entered: the fields emptied, not 0.
    exec(QStringLiteral("UPDATE t_step SET s_x = NULL, s_y = NULL;"
                        "INSERT INTO t_hist_step (s_id, annee_validite, s_cap_eh, s_cap_kg, s_debit_n, s_ar_nat)"
                        " VALUES ('060000000001', 2023, NULL, 0, 2400, '9')"));
    // After the deletion this 2023 row is the only settings row. NULL capacity and coordinates
    // must empty their fields, while a stored 0 stays "0".
    RecordingText unset = synthesisTemplate();
    fillSynthese(unset, kStep, 2024);
    for (const char* field : {"X_step", "Y_step", "C_eh"})
        EXPECT_EQ(unset.fields.value(QString::fromLatin1(field), QStringLiteral("(non écrit)")), QString()) << field;
    EXPECT_EQ(unset.fields.value(QStringLiteral("C_kg")), QStringLiteral("0")) << "a capacity entered as 0";
}

TEST_F(BuildersTest, TheSynthesisTables)
{
    const QStringList titles8(8, QStringLiteral("titre"));
    const QStringList titles9(9, QStringLiteral("titre"));
    // The column order is: parameter label, measures per year, maximum concentration, and/or,
    // minimum removal rate, and/or, maximum load, then the concentration from the c_redhib_s
    // column. Decimals are fixed at two, so 300.5 gives "300,50", while the yearly count stays
    // whole.
    const QStringList dco = {QStringLiteral("DCO"), QStringLiteral("24"), QStringLiteral("125,00"), QStringLiteral("Ou"),
                             QStringLiteral("75,00"), QStringLiteral("Et"), QStringLiteral("300,50"), QStringLiteral("250,00")};
    const QStringList dbo = {QStringLiteral("DBO5"), QStringLiteral("12"), QStringLiteral("25,00"), QStringLiteral("Et"),
                             QStringLiteral("80,00"), QStringLiteral("Ou"), QString(), QStringLiteral("50,00")}; // load limit never entered
    struct Case {
        const char* name;
        std::function<void()> seed;
        int year;
        QList<QStringList> general;
        QList<QStringList> special;
    };
    // Without obligations, both tables keep their empty row. With obligations, the general table
    // lists DBO5 before DCO, although DCO was inserted first, and the 2023 DBO5 row never appears.
    // The special table then drops its empty row and keeps only the titles.
    const Case cases[] = {
        {"no obligation in the year: both tables as the template has them", [] {}, 2024,
         {titles8, QStringList(8)}, {titles9, QStringList(9)}},
        {"obligations without special case: the special table loses its row",
         [] { seedObligations(QStringLiteral("'N', NULL, NULL, NULL, NULL, NULL, NULL, 'N', NULL, NULL, NULL, NULL, NULL, NULL")); },
         2024, {titles8, dbo, dco}, {titles9}},
        {"both special cases of one parameter, months unset on the second",
         [] {
             // Seven values per special case: flag, maximum concentration, and/or, removal rate,
             // and/or, maximum load, then the c_redhib_s value. Both flags are 'O', so DCO gets
             // two rows in the special table.
             seedObligations(QStringLiteral("'O', 100, 'Et', 70, 'Ou', 200, 220, 'O', 90, 'Ou', 65, 'Et', 180, 210"));
             // Months 4 and 9 read through l_mois as "Avr" and "Sept". Month 0 has no l_mois row,
             // so the second special row shows empty months.
             exec(QStringLiteral("INSERT INTO t_oblig_l_cp (s_id, annee_validite, mois_debut_ex1, mois_fin_ex1, mois_debut_ex2, mois_fin_ex2)"
                                                " VALUES ('060000000001', 2024, 4, 9, 0, 0)"));
         },
         2024, {titles8, dbo, dco},
         {titles9,
          {QStringLiteral("DCO"), QStringLiteral("Avr"), QStringLiteral("Sept"), QStringLiteral("100,00"), QStringLiteral("Et"),
           QStringLiteral("70,00"), QStringLiteral("Ou"), QStringLiteral("200,00"), QStringLiteral("220,00")},
          {QStringLiteral("DCO"), QString(), QString(), QStringLiteral("90,00"), QStringLiteral("Ou"), QStringLiteral("65,00"),
           QStringLiteral("Et"), QStringLiteral("180,00"), QStringLiteral("210,00")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetTables();
        seedPlant();
        c.seed();
        // A fresh template each time, since the previous case's fill has already changed its
        // tables.
        RecordingText doc = synthesisTemplate();
        fillSynthese(doc, kStep, c.year);
        // value() returns an empty table when the name is missing, so a fill that dropped a table
        // fails here on row comparison.
        EXPECT_EQ(doc.tables.value(QStringLiteral("Tableau_cg")).rows, c.general);
        EXPECT_EQ(doc.tables.value(QStringLiteral("Tableau_cp")).rows, c.special);
        // No cell was shaded (flag -1).
        EXPECT_FALSE(doc.calls.contains(QStringLiteral("gris")));
        EXPECT_FALSE(doc.calls.contains(QStringLiteral("sans gris")));
    }
}

TEST_F(BuildersTest, ThePickersFilterFollowsTheOtherSlots)
{
    // Of the thirteen rows seeded, the "every slot free" case expects only 1302, 1340 and 1339, in
    // that order. Rows marked 'Gelé', 'N' in liste_oblig, or 'H' in type_param are among those
    // left out.
    exec(QStringLiteral(
        "INSERT INTO l_param_as (code, nom, lib_long, type_param, liste_oblig, statut, frequent, frequentb) VALUES"
        " ('1305', 'MES', 'MES', 'C', 'O', 'Validé', 'A', 'Z'), ('1313', 'DBO5', 'DBO5', 'C', 'O', 'Validé', 'A', 'Z'),"
        " ('1314', 'DCO', 'DCO', 'C', 'O', 'Validé', 'A', 'Z'), ('1319', 'NTK', 'NTK', 'C', 'O', 'Validé', 'A', 'Z'),"
        " ('1335', 'NH4', 'NH4', 'C', 'O', 'Validé', 'A', 'Z'), ('1350', 'Pt', 'Pt', 'C', 'O', 'Validé', 'A', 'Z'),"
        " ('1551', 'NGL', 'NGL', 'C', 'O', 'Validé', 'A', 'Z'),"
        " ('1340', 'Nitrates', 'Nitrates', 'C', 'O', 'Validé', 'B', 'Z'), ('1339', 'Nitrites', 'Nitrites', 'C', 'O', 'Validé', 'B', 'Z'),"
        " ('1302', 'pH', 'pH', 'C', 'O', 'Validé', 'A', 'Z'), ('1449', 'E. coli', 'E. coli', 'C', 'O', 'Gelé', 'A', 'Z'),"
        " ('1350x', 'Hors liste', 'Hors liste', 'C', 'N', 'Validé', 'A', 'Z'), ('1552', 'Débit', 'Débit', 'H', 'O', 'Validé', 'A', 'Z')"));
    const auto offered = [](const ExtraParams& extra, int slot) {
        const PickerQuery q = extraParamPickerQuery(extra, slot);
        // The taken codes must reach the query as bound parameters, so the SQL text itself must
        // never hold a quoted 1340.
        EXPECT_FALSE(q.sql.contains(QStringLiteral("1340'"))) << "a code written into the text";
        QStringList codes;
        for (const QString& row : rows(q.sql, q.params))
            codes.append(row.section(QLatin1Char('|'), 1, 1));
        return codes;
    };
    struct Case {
        const char* name;
        ExtraParams extra;
        int slot;
        QStringList codes;
    };
    // The slot is 0-based. A slot holding only spaces counts as free. Codes in other slots are
    // removed from the offer, but a slot's own code stays offered to it.
    const Case cases[] = {
        {"every slot free", {}, 0, {QStringLiteral("1302"), QStringLiteral("1340"), QStringLiteral("1339")}},
        {"1340 in slot 1, slot 3 blank: not offered to slot 2", {ExtraParam{QStringLiteral("1340"), {}}, {}, ExtraParam{QStringLiteral("  "), {}}}, 1,
         {QStringLiteral("1302"), QStringLiteral("1339")}},
        {"a slot's own code stays offered to it", {ExtraParam{QStringLiteral("1340"), {}}, ExtraParam{QStringLiteral("1339"), {}}, {}}, 0,
         {QStringLiteral("1302"), QStringLiteral("1340")}},
        {"the two others taken", {ExtraParam{QStringLiteral("1340"), {}}, ExtraParam{QStringLiteral("1302"), {}}, {}}, 2,
         {QStringLiteral("1339")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(offered(c.extra, c.slot), c.codes);
    }
}

TEST_F(BuildersTest, SavingTheExtraParameters)
{
    exec(QStringLiteral("INSERT INTO l_param_as (code, lib_long) VALUES ('1340', 'Nitrates'), ('1302', 'Potentiel hydrogène');"
                        "INSERT INTO t_autre_param (s_id, param1, param2, param3) VALUES ('060000000001', '1302', '1340', NULL)"));
    // Labels come from l_param_as, and the NULL third column gives a default ExtraParam.
    ExtraParams extra = readExtraParams(kStep);
    EXPECT_EQ(extra[0], (ExtraParam{QStringLiteral("1302"), QStringLiteral("Potentiel hydrogène")}));
    EXPECT_EQ(extra[1], (ExtraParam{QStringLiteral("1340"), QStringLiteral("Nitrates")}));
    EXPECT_EQ(extra[2], ExtraParam{});
    const QString stored = QStringLiteral("SELECT param1, param2, param3 FROM t_autre_param WHERE s_id = '060000000001'");

    // Without rights nothing is written, and the report goes on.
    extra[1] = {};
    // Returning true lets the report go on. "∅" in rows' output is the NULL that was seeded, so
    // nothing was rewritten.
    EXPECT_TRUE(SaveAutreParams(kStep, extra, false));
    EXPECT_EQ(rows(stored), QStringList{QStringLiteral("1302|1340|∅")});
    // With rights, the second slot cleared is stored empty.
    EXPECT_TRUE(SaveAutreParams(kStep, extra, true));
    // The cleared second slot and the still-empty third slot are both stored as empty strings, no
    // longer NULL.
    EXPECT_EQ(rows(stored), QStringList{QStringLiteral("1302||")});

    // The insert refused: the deletion is undone with it, the error told
    // once the transaction is over, and the report does not start.
    exec(QStringLiteral("CREATE FUNCTION refuse_autre() RETURNS trigger LANGUAGE plpgsql AS $$"
                        " BEGIN RAISE EXCEPTION 'insertion refusée'; END $$;"
                        "CREATE TRIGGER refuse_autre BEFORE INSERT ON t_autre_param FOR EACH ROW EXECUTE FUNCTION refuse_autre()"));
    // Starts true, so the final check also fails if no message was shown at all.
    bool inTransactionWhileShown = true;
    // Runs while a prompt is displayed and records whether the data connection is still inside a
    // transaction at that moment.
    prompts.whileShown = [&](const ui::ScriptedPrompts::Event&) { inTransactionWhileShown = dataConnection().inTransaction(); };
    extra[2] = {QStringLiteral("1340"), {}};
    // The trigger refuses the insert, so the save returns false.
    EXPECT_FALSE(SaveAutreParams(kStep, extra, true));
    // The trigger is dropped before reading back, so the check below is not affected by it.
    exec(QStringLiteral("DROP TRIGGER refuse_autre ON t_autre_param; DROP FUNCTION refuse_autre()"));
    // The stored row is unchanged, which means the deletion that came before the refused insert
    // was rolled back with it.
    EXPECT_EQ(rows(stored), QStringList{QStringLiteral("1302||")});
    const QStringList errors = prompts.messages(ui::MessageKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Les autres paramètres pour les bilans n'ont pas pu être enregistrés : ")));
    EXPECT_TRUE(errors[0].contains(QStringLiteral("insertion refusée")));
    EXPECT_FALSE(inTransactionWhileShown);
}

TEST_F(BuildersTest, ReferenceDocumentsStayInThePdfFolder)
{
    // Four document rows, of which only ARRETE2015 should resolve. GUIDE has no file.
    // "../../passwd" has a file at the place it points to, and ".cache" has a file in the folder,
    // yet both must resolve to nothing.
    exec(QStringLiteral("INSERT INTO l_documents (code_document, libelle, type) VALUES"
                        " ('ARRETE2015', 'Arrêté du 21 juillet 2015', 'pdf'), ('GUIDE', 'Guide absent', 'pdf'),"
                        " ('../../passwd', 'Hors du dossier', 'txt'), ('.cache', 'Caché', 'pdf')"));
    // GetPdfPath ends with "/", as the plain concatenations below rely on.
    const QString pdf = GetPdfPath();
    for (const char* name : {"ARRETE2015.pdf", ".cache.pdf"}) {
        QFile f(pdf + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QFile outside(QDir(pdf).filePath(QStringLiteral("../../passwd.txt")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    const QList<ReferenceDocument> documents = referenceDocuments();
    // All four rows are listed whether or not their files exist.
    ASSERT_EQ(documents.size(), 4);
    EXPECT_EQ(documents[0].label, QStringLiteral("Arrêté du 21 juillet 2015"));
    EXPECT_EQ(referenceDocumentPath(QStringLiteral("ARRETE2015")), pdf + QStringLiteral("ARRETE2015.pdf"));
    EXPECT_EQ(referenceDocumentPath(QStringLiteral("GUIDE")), std::nullopt);
    EXPECT_EQ(referenceDocumentPath(QStringLiteral("../../passwd")), std::nullopt);
    EXPECT_EQ(referenceDocumentPath(QStringLiteral(".cache")), std::nullopt);
    EXPECT_EQ(referenceDocumentPath(QStringLiteral("ABSENT")), std::nullopt);

    // The plant's reports folder, made when missing.
    const std::optional<QString> folder = plantReportsFolder(QStringLiteral("06/A"));
    ASSERT_TRUE(folder);
    // The "/" in "06/A" becomes "_", and the folder is created under GetEtatPath. A code of ".."
    // gives no folder.
    EXPECT_EQ(*folder, GetEtatPath() + QStringLiteral("06_A"));
    EXPECT_TRUE(QDir(*folder).exists());
    EXPECT_EQ(plantReportsFolder(QStringLiteral("..")), std::nullopt);
}
