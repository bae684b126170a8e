// The rules of the loaders: refused rows, keys holding apostrophes, keys met
// twice, the plant's type, the one-point-per-work locations, the order of
// the elements, the organisations and the formulas.

#include "ImportTest.h"

using namespace quendal;
using namespace quendal::parametrisation::test;

namespace {

// Each row these helpers build belongs to plant P1, of type STEP, with type_ouvrage_loc 3. A test
// can then change only a point's code, its location or its extra fields, and the parameters still
// find the points.
class LoadersTest : public ImportTest {
protected:
    // A point row of the plant P1.
    static QByteArray point(const char* code, const char* location, const QByteArray& more = {})
    {
        // The first operand is a QByteArray, so the whole chain concatenates as QByteArray. `more`
        // goes after pmo_loc_globale and before </DATA>, which is where tests add labels or
        // formulas. For example, point("PP1", "A3") gives
        // <DATA><pmo_code>PP1</pmo_code>…<pmo_loc_globale>A3</pmo_loc_globale></DATA>.
        return QByteArray("<DATA><pmo_code>") + code + "</pmo_code><code_ouvrage>P1</code_ouvrage>"
               "<type_ouvrage>STEP</type_ouvrage><type_ouvrage_loc>3</type_ouvrage_loc><pmo_loc_globale>"
            + location + "</pmo_loc_globale>" + more + "</DATA>";
    }
    // A J_PMO_PARAM row that names its point by code together with plant P1, STEP and
    // type_ouvrage_loc 3. These are the same keys point() writes, so the parameter resolves to the
    // point that point() created.
    static QByteArray parameter(const char* point, const char* param, const char* state)
    {
        return QByteArray("<DATA><code_param>") + param + "</code_param><etat>" + state
            + "</etat><code_ouvrage>P1</code_ouvrage><pmo_code>" + point
            + "</pmo_code><type_ouvrage>STEP</type_ouvrage><type_ouvrage_loc>3</type_ouvrage_loc></DATA>";
    }
};

} // namespace

// A label of 26 characters: one message, the other points in.
TEST_F(LoadersTest, ARefusedRowIsToldOnceAndTheOthersLoad)
{
    // Three points go in one element, and only PP2 carries the 26-letter label. The import must
    // still return true: a refused row does not cancel the file.
    ASSERT_TRUE(importBody("<T_PT_MESURE>" + point("PP1", "A3", "<pmo_libelle>Entrée</pmo_libelle>")
                           + point("PP2", "A3", "<pmo_libelle>ABCDEFGHIJKLMNOPQRSTUVWXYZ</pmo_libelle>")
                           + point("PP3", "A4", "<pmo_libelle>Sortie</pmo_libelle>") + "</T_PT_MESURE>"));
    const QStringList shown = prompts.messages();
    ASSERT_EQ(shown.size(), 1);
    // The message names the table first. Only its prefix and the number it must contain are
    // checked, not its full wording.
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Erreur sur la table T_PT_MESURE ("))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("25"))) << shown[0].toStdString();
    // PP2 is absent while its neighbours in the same element are written.
    EXPECT_EQ(rows(QStringLiteral("SELECT PMO_CODE, PMO_LIBELLE FROM T_PT_MESURE ORDER BY 1")),
              (QStringList{"PP1|Entrée", "PP3|Sortie"}));
}

// Keys holding an apostrophe find, insert and update the same rows.
TEST_F(LoadersTest, ApostrophesInEveryKey)
{
    // Every key column of every table below holds an apostrophe.
    const QByteArray s = "<s_id>L'Isle</s_id>";
    const QByteArray step = "<code_step>L'Isle</code_step>";
    const QByteArray year = "<annee_validite>2024</annee_validite>";
    const QByteArray body =
        "<T_STEP><DATA>" + s + "<s_type>S'T</s_type><s_nom>Première</s_nom><sy_sandre>N'1</sy_sandre></DATA></T_STEP>"
        "<T_HIST_STEP><DATA>" + s + year + "<a_pol_p>1</a_pol_p></DATA></T_HIST_STEP>"
        "<T_OBLIG_E><DATA>" + step + "<code_param>1'3</code_param>" + year + "</DATA></T_OBLIG_E>"
        "<T_OBLIG_E_M><DATA>" + step + year + "</DATA></T_OBLIG_E_M>"
        "<T_OBLIG_L><DATA>" + step + "<code_param>1'3</code_param>" + year + "</DATA></T_OBLIG_L>"
        "<T_OBLIG_L_CP><DATA>" + s + year + "</DATA></T_OBLIG_L_CP>"
        "<T_AUTRE_PARAM><DATA>" + s + "<type_ouvrage_loc>'</type_ouvrage_loc></DATA></T_AUTRE_PARAM>"
        "<L_J_PARAM_REJET><DATA>" + s + "<code_param>1'3</code_param></DATA></L_J_PARAM_REJET>"
        "<T_REJET><DATA>" + s + "<r_nom>Première</r_nom></DATA></T_REJET>"
        "<T_PT_MESURE><DATA><pmo_code>P'1</pmo_code><code_ouvrage>L'Isle</code_ouvrage><type_ouvrage>S'T</type_ouvrage>"
        "<type_ouvrage_loc>'</type_ouvrage_loc><pmo_loc_globale>A3</pmo_loc_globale><pmo_libelle>Première</pmo_libelle>"
        "</DATA></T_PT_MESURE>"
        "<J_PMO_PARAM><DATA><code_param>1'3</code_param><etat>O</etat><code_ouvrage>L'Isle</code_ouvrage>"
        "<pmo_code>P'1</pmo_code><type_ouvrage>S'T</type_ouvrage><type_ouvrage_loc>'</type_ouvrage_loc></DATA>"
        "</J_PMO_PARAM>";
    // The first import creates one row per table.
    ASSERT_TRUE(importBody(body));
    // The second file keeps every key and changes only values that are not keys: labels, the
    // parameter's state and a_pol_p. Matching a key therefore shows up as an update instead of a
    // second row.
    QByteArray second = body;
    second.replace("Première", "Seconde");
    second.replace("<etat>O</etat>", "<etat>N</etat>");
    second.replace("<a_pol_p>1</a_pol_p>", "<a_pol_p>2</a_pol_p>");
    // A scripted No is queued before the second import.
    prompts.reply(ui::Answer::No);
    ASSERT_TRUE(importBody(second));
    // The prompts are not cleared between the imports. The count therefore covers both files:
    // exactly one question, and no message at all.
    EXPECT_EQ(prompts.questions().size(), 1);
    EXPECT_EQ(prompts.messages(), QStringList());
    // One row per table after two imports means each apostrophe key was found again and updated,
    // not inserted anew.
    for (const char* table : {"T_STEP", "T_HIST_STEP", "T_OBLIG_E", "T_OBLIG_E_M", "T_OBLIG_L", "T_OBLIG_L_CP",
                              "T_AUTRE_PARAM", "L_J_PARAM_REJET", "T_REJET", "T_PT_MESURE", "J_PMO_PARAM"})
        EXPECT_EQ(count(QLatin1String(table)), 1) << table;
    EXPECT_EQ(rows(QStringLiteral("SELECT S_ID, S_TYPE, S_NOM, SY_SANDRE FROM T_STEP")), QStringList{"L'Isle|S'T|Seconde|N'1"});
    EXPECT_EQ(rows(QStringLiteral("SELECT A_POL_P FROM T_HIST_STEP")), QStringList{"2"});
    EXPECT_EQ(rows(QStringLiteral("SELECT R_NOM FROM T_REJET")), QStringList{"Seconde"});
    EXPECT_EQ(rows(QStringLiteral("SELECT PMO_CODE, PMO_LIBELLE FROM T_PT_MESURE")), QStringList{"P'1|Seconde"});
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_PARAM, ETAT FROM J_PMO_PARAM")), QStringList{"1'3|N"});
}

// A key met twice in one element: the second row writes over the first, as
// when rows are written one by one, whichever of them the database refuses.
TEST_F(LoadersTest, AKeyMetTwice)
{
    // The key shared by the T_HIST_STEP rows of 2024.
    const QByteArray y = "<s_id>P1</s_id><annee_validite>2024</annee_validite>";
    const QByteArray body =
        "<T_OBLIG_E><DATA><code_step>P1</code_step><code_param>1313</code_param><annee_validite>2024</annee_validite>"
        "<nb_mes_an>12</nb_mes_an></DATA><DATA><code_step>P1</code_step><code_param>1313</code_param>"
        "<annee_validite>2024</annee_validite><nb_mes_an>24</nb_mes_an></DATA></T_OBLIG_E>"
        // The first row refused (a code of three characters), the second in.
        "<T_HIST_STEP><DATA>" + y + "<a_pol_p>1</a_pol_p><s_ar_nat>ABC</s_ar_nat></DATA>"
        "<DATA>" + y + "<a_pol_p>2</a_pol_p></DATA>"
        // The first in, the second refused: the first stays.
        "<DATA><s_id>P1</s_id><annee_validite>2025</annee_validite><a_pol_p>3</a_pol_p></DATA>"
        "<DATA><s_id>P1</s_id><annee_validite>2025</annee_validite></DATA></T_HIST_STEP>"
        "<L_J_PARAM_REJET><DATA><s_id>P1</s_id><code_param>1383</code_param></DATA>"
        "<DATA><s_id>P1</s_id><code_param>1383</code_param></DATA></L_J_PARAM_REJET>"
        // A repeated element: the last one counts.
        "<T_OBLIG_E_M><DATA><code_step>P1</code_step><annee_validite>2024</annee_validite><trait_m_oblig>N</trait_m_oblig>"
        "<trait_m_oblig>O</trait_m_oblig></DATA></T_OBLIG_E_M>";
    // The two refused T_HIST_STEP rows do not stop the import, and the other tables load.
    ASSERT_TRUE(importBody(body));
    const QStringList shown = prompts.messages();
    // There are exactly two messages, both for T_HIST_STEP: the refused first row of 2024 and the
    // refused second row of 2025. The duplicated L_J_PARAM_REJET and T_OBLIG_E keys raise no
    // message.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Erreur sur la table T_HIST_STEP ("))) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Erreur sur la table T_HIST_STEP ("))) << shown[1].toStdString();
    // The second T_OBLIG_E row (24) has overwritten the first (12).
    EXPECT_EQ(rows(QStringLiteral("SELECT NB_MES_AN FROM T_OBLIG_E")), QStringList{"24"});
    // For 2024 the second row's 2 stands. For 2025 the refused second row leaves the first row's
    // 3.
    EXPECT_EQ(rows(QStringLiteral("SELECT ANNEE_VALIDITE, A_POL_P FROM T_HIST_STEP ORDER BY 1")),
              (QStringList{"2024|2", "2025|3"}));
    EXPECT_EQ(count(QStringLiteral("L_J_PARAM_REJET")), 1);
    // Within one DATA row, the later trait_m_oblig value O wins over N.
    EXPECT_EQ(rows(QStringLiteral("SELECT TRAIT_M_OBLIG FROM T_OBLIG_E_M")), QStringList{"O"});
}

// An update writes every column: what the row lacks is cleared.
TEST_F(LoadersTest, AnUpdateClearsWhatTheRowLacks)
{
    // The seed fills every column the check below reads.
    run("INSERT INTO T_REJET (S_ID, R_NOM, R_X, R_Y, R_1500, CLASSE, FLUX) VALUES ('P1', 'Ancien', 1, 2, 'O', 3, 4);");
    // The file's row gives only r_nom and classe for the existing key P1.
    ASSERT_TRUE(importBody("<T_REJET><DATA><s_id>P1</s_id><r_nom>Nouveau</r_nom><classe>0</classe></DATA></T_REJET>"));
    // R_X, R_Y and FLUX come back NULL, and R_1500 comes back empty but not NULL. Only the columns
    // present in the row keep values.
    EXPECT_EQ(rows(QStringLiteral("SELECT R_NOM, R_X, R_Y, R_1500, CLASSE, FLUX FROM T_REJET")),
              QStringList{"Nouveau|∅|∅||0|∅"});
}

// A plant is one row per code: a row of another type is refused.
TEST_F(LoadersTest, APlantOfAnotherTypeIsRefused)
{
    run("INSERT INTO T_STEP (S_ID, S_TYPE, S_NOM) VALUES ('P1', 'STEP', 'Ancien');");
    prompts.reply(ui::Answer::No);
    // Three rows test the type check. P1 conflicts with the stored STEP. P2 is new as XX. The
    // second P2 row, typed YY, conflicts with the P2 that the same element has just written.
    ASSERT_TRUE(importBody("<T_STEP><DATA><s_id>P1</s_id><s_type>XX</s_type><s_nom>Autre</s_nom></DATA>"
                           "<DATA><s_id>P2</s_id><s_type>XX</s_type><s_nom>Deux</s_nom></DATA>"
                           "<DATA><s_id>P2</s_id><s_type>YY</s_type><s_nom>Deux bis</s_nom></DATA></T_STEP>"));
    // Each message names the type already held, whether it came from the database or from an
    // earlier row of this file.
    EXPECT_EQ(prompts.messages(), (QStringList{"Erreur sur la table T_STEP (la station P1 existe déjà avec le type STEP)",
                                               "Erreur sur la table T_STEP (la station P2 existe déjà avec le type XX)"}));
    // P1 keeps its stored name, and P2 keeps its first row, not "Deux bis".
    EXPECT_EQ(rows(QStringLiteral("SELECT S_ID, S_TYPE, S_NOM FROM T_STEP ORDER BY 1")),
              (QStringList{"P1|STEP|Ancien", "P2|XX|Deux"}));
}

// Organisations: a creation the database refuses is told and leaves the
// role empty, the plant written; a creation date that is not a date
// cancels the file.
TEST_F(LoadersTest, OrganisationsThatCannotBeCreated)
{
    // The 116-character name is expected to be refused by the database.
    const QByteArray longName(116, 'N');
    // Two organisations sit inside one plant row, each bound to its own role column.
    ASSERT_TRUE(importBody("<T_STEP><DATA><s_id>P1</s_id><s_type>STEP</s_type>"
                           "<S_CODE_LABO><code_intervenant>1</code_intervenant><nom>" + longName + "</nom></S_CODE_LABO>"
                           "<S_CODE_LABO2><code_intervenant>2</code_intervenant><nom>Labo</nom></S_CODE_LABO2>"
                           "</DATA></T_STEP>"));
    const QStringList shown = prompts.messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Erreur sur la table L_INTERVENANT ("))) << shown[0].toStdString();
    // The join shows both outcomes. S_CODE_LABO is NULL, while S_CODE_LABO2 points to the
    // organisation named Labo, so the plant itself was written.
    EXPECT_EQ(rows(QStringLiteral("SELECT A.S_CODE_LABO, B.NOM FROM T_STEP A JOIN L_INTERVENANT B"
                                  " ON B.CODE_INTERVENANT = A.S_CODE_LABO2")),
              QStringList{"∅|Labo"});

    // Rows and messages are cleared, so the checks that follow see only the second file.
    c().exec(QStringLiteral("DELETE FROM T_STEP"));
    prompts.clear();
    ASSERT_TRUE(importBody("<T_STEP><DATA><s_id>P9</s_id>\n<S_CODE_LABO><code_intervenant>1</code_intervenant>"
                           "<nom>Autre labo</nom>\n<date_creat>01/02/2003 10:00</date_creat></S_CODE_LABO></DATA></T_STEP>",
                           QStringLiteral("d.xml")));
    // The read error comes first, then the cancellation naming the file d.xml. importBody still
    // returned true.
    EXPECT_EQ(prompts.messages(),
              (QStringList{"Erreur de lecture du fichier XML (T_STEP, ligne 6, date_creat : « 01/02/2003 10:00 » n'est "
                           "pas une date)",
                           "Fichier d.xml : importation annulée, la base de données est inchangée."}));
    // The one organisation left is Labo, from the first file. The cancelled file created neither
    // organisation 1 nor plant P9.
    EXPECT_EQ(count(QStringLiteral("L_INTERVENANT")), 1);
    EXPECT_EQ(count(QStringLiteral("T_STEP")), 0);
}

// The locations that admit one point per work: a new point where the work
// has one already, or a point moved where another of its work stands, is
// told and not written; elsewhere points are created or moved.
TEST_F(LoadersTest, OnePointPerWork)
{
    // IN holds A2, whose row in kLocations is marked unique, and OUT holds A3, which is not. OTHER
    // stands at R2 but on plant P2, so R2 is still free for P1's points.
    run(R"SQL(
INSERT INTO T_STEP (S_ID, S_NOM) VALUES ('P1', 'Un');
INSERT INTO T_PT_MESURE (CODE_PTM, PMO_CODE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, PMO_LOC_GLOBALE, PMO_LIBELLE) VALUES
  (1, 'IN', 'P1', 'STEP', '3', 'A2', 'Entrée'), (2, 'OUT', 'P1', 'STEP', '3', 'A3', 'Sortie'),
  (3, 'OTHER', 'P2', 'STEP', '3', 'R2', 'Ailleurs');
)SQL");
    prompts.reply(ui::Answer::No);
    ASSERT_TRUE(importBody("<T_PT_MESURE>"
                           + point("IN", "A2", "<pmo_libelle>Entrée mise à jour</pmo_libelle>") // its own place
                           + point("NEW", "A2")                                                  // held by IN
                           + point("OUT", "A2")                                                  // held by IN
                           + point("OUT2", "A3")                                                 // not unique
                           + point("REG1", "R1") + point("REG2", "R1")                           // the second refused
                           + point("IN", "R2", "<pmo_libelle>Déplacée</pmo_libelle>")            // a free place
                           + point("LATE", "A2")                                                 // IN left A2
                           + "</T_PT_MESURE>"));
    // The messages come in the order of the rows in the file.
    EXPECT_EQ(prompts.messages(), (QStringList{"Point NEW non importé : emplacement A2 déjà occupé",
                                               "Point OUT non importé : emplacement A2 déjà occupé",
                                               "Point REG2 non importé : emplacement R1 déjà occupé"}));
    // IN moved to R2 with its new label. LATE took A2 because IN had left it earlier in the same
    // element. OUT stays at A3 with its stored label. The new points read back with an empty
    // label, not NULL.
    EXPECT_EQ(rows(QStringLiteral("SELECT PMO_CODE, PMO_LOC_GLOBALE, PMO_LIBELLE FROM T_PT_MESURE WHERE CODE_OUVRAGE = 'P1'"
                                  " ORDER BY 1")),
              (QStringList{"IN|R2|Déplacée", "LATE|A2|", "OUT|A3|Sortie", "OUT2|A3|", "REG1|R1|"}));
}

// Parameters follow their points in the order of the elements: before the
// points' element, the new points are not there yet.
TEST_F(LoadersTest, ParametersFollowThePointsInFileOrder)
{
    // Two points are both coded OLD on different plants, so the lookup must go by plant too. Row
    // 40 already has parameter 1314 in state O.
    run(R"SQL(
INSERT INTO T_PT_MESURE (CODE_PTM, PMO_CODE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, PMO_LOC_GLOBALE) VALUES
  (40, 'OLD', 'P1', 'STEP', '3', 'A3'), (41, 'OLD', 'P2', 'STEP', '3', 'A3');
INSERT INTO J_PMO_PARAM (CODE_PTM, CODE_PARAM, ETAT) VALUES (40, '1314', 'O');
)SQL");
    // There are three parameters: a new one on OLD, one on a point not yet created, and an update
    // of OLD's 1314.
    const QByteArray params = "<J_PMO_PARAM>" + parameter("OLD", "1313", "O") + parameter("NEW", "1313", "O")
        + parameter("OLD", "1314", "N") + "</J_PMO_PARAM>";
    const QByteArray points = "<T_PT_MESURE>" + point("NEW", "A3") + "</T_PT_MESURE>";
    // The parameters come before the points here.
    ASSERT_TRUE(importBody(params + points));
    // NEW is reported missing because its points element comes later in the file. The other two
    // parameters are still written.
    EXPECT_EQ(prompts.messages(), QStringList{"Paramètre 1313 non importé : point NEW introuvable"});
    // Only point 40, which belongs to P1, gets parameters; point 41 on P2 gets none.
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_PTM, CODE_PARAM, ETAT FROM J_PMO_PARAM ORDER BY 1, 2")),
              (QStringList{"40|1313|O", "40|1314|N"}));

    prompts.clear();
    // NEW now exists from the first import, and the points come first. The resent OLD parameters
    // update their rows instead of duplicating them, as the single OLD|1313 row shows.
    ASSERT_TRUE(importBody(points + params));
    EXPECT_EQ(prompts.messages(), QStringList());
    EXPECT_EQ(rows(QStringLiteral("SELECT B.PMO_CODE, A.CODE_PARAM, A.ETAT FROM J_PMO_PARAM A JOIN T_PT_MESURE B"
                                  " ON A.CODE_PTM = B.CODE_PTM ORDER BY 1, 2")),
              (QStringList{"NEW|1313|O", "OLD|1313|O", "OLD|1314|N"}));
}

// Formulas: a code in any case becomes the point's number; a point coded
// like the number of another never rewrites a reference twice; a reference
// to no physical point of the work is kept; a blank formula is empty; the
// points of a work other than the file's plant are rewritten too.
TEST_F(LoadersTest, Formulas)
{
    // Point 5 is coded '12' and point 12 is coded 'PP1', so the code of one equals the number of
    // the other. R1's formulas use numbers, one of which matches no point. Points 30 and 31 belong
    // to a COLL work, N1.
    run(R"SQL(
INSERT INTO T_STEP (S_ID, S_NOM, SY_SANDRE) VALUES ('P1', 'Un', 'N1');
INSERT INTO T_PT_MESURE (CODE_PTM, PMO_CODE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, PMO_LOC_GLOBALE,
                         PMO_CALC_DEBIT, PMO_CALC_CON, PMO_CALC_AUTRE, PMO_CALC_QUANT) VALUES
  (5, '12', 'P1', 'STEP', '3', 'A3', NULL, NULL, NULL, NULL),
  (12, 'PP1', 'P1', 'STEP', '3', 'A4', NULL, NULL, NULL, NULL),
  (20, 'R1', 'P1', 'STEP', '3', 'R1', '[5].[D]+[12].[D]', '[99].[C]', '  ', NULL),
  (30, 'C1', 'N1', 'COLL', '2', 'C1', NULL, NULL, NULL, NULL),
  (31, 'RC', 'N1', 'COLL', '2', 'R1', '[30].[D]*2', NULL, NULL, NULL);
)SQL");
    prompts.reply(ui::Answer::No);
    // The R2 formulas trace as follows. [pp1] in lower case becomes 12, the number of PP1. [12],
    // the point coded '12', becomes 5, and the result is not then rewritten again to 5. [R1] is a
    // regulatory point and is kept. A blank autre becomes empty. [PP3] refers to a point defined
    // later in the element.
    ASSERT_TRUE(importBody(
        "<T_STEP><DATA><s_id>P1</s_id><s_type>STEP</s_type><s_nom>Un</s_nom><sy_sandre>N1</sy_sandre></DATA></T_STEP>"
        "<T_PT_MESURE>"
        + point("R2", "R2", "<pmo_calc_debit>[pp1].[D]-[12].[D]</pmo_calc_debit><pmo_calc_con>[R1].[C]</pmo_calc_con>"
                            "<pmo_calc_autre> </pmo_calc_autre><pmo_calc_quant>[PP3].[Q]</pmo_calc_quant>")
        + point("PP3", "A3")
        + "<DATA><pmo_code>X9</pmo_code><code_ouvrage>P7</code_ouvrage><type_ouvrage>STEP</type_ouvrage>"
          "<type_ouvrage_loc>3</type_ouvrage_loc><pmo_loc_globale>A3</pmo_loc_globale></DATA>"
          "<DATA><pmo_code>R9</pmo_code><code_ouvrage>P7</code_ouvrage><type_ouvrage>STEP</type_ouvrage>"
          "<type_ouvrage_loc>3</type_ouvrage_loc><pmo_loc_globale>R1</pmo_loc_globale>"
          "<pmo_calc_debit>[x9].[D]</pmo_calc_debit></DATA>"
          "</T_PT_MESURE>"));
    EXPECT_EQ(prompts.messages(), QStringList());
    // New points get numbers from the sequence, so the expected formulas read them back instead of
    // fixing them.
    const QString pp3 = c().scalar(QStringLiteral("SELECT CODE_PTM FROM T_PT_MESURE WHERE PMO_CODE = 'PP3'")).toString();
    const QString x9 = c().scalar(QStringLiteral("SELECT CODE_PTM FROM T_PT_MESURE WHERE PMO_CODE = 'X9'")).toString();
    // PP1 keeps empty formulas, and RC's stored formula is left as it was. R9, on plant P7 rather
    // than P1, has [x9] rewritten to X9's number.
    EXPECT_EQ(rows(QStringLiteral("SELECT PMO_CODE, PMO_CALC_DEBIT, PMO_CALC_CON, PMO_CALC_AUTRE, PMO_CALC_QUANT"
                                  " FROM T_PT_MESURE WHERE PMO_CODE IN ('R1', 'R2', 'RC', 'R9', 'PP1') ORDER BY 1")),
              (QStringList{"PP1||||", "R1|[5].[D]+[12].[D]|[99].[C]||",
                           QStringLiteral("R2|[12].[D]-[5].[D]|[R1].[C]||[%1].[Q]").arg(pp3),
                           QStringLiteral("R9|[%1].[D]|||").arg(x9), "RC|[30].[D]*2|||"}));
}

// Elements of one table met apart behave as one; the messages follow the
// file, whatever the tables.
TEST_F(LoadersTest, ElementsMetApartAndTheOrderOfMessages)
{
    // The key of both T_HIST_STEP rows, which sit in two separate elements.
    const QByteArray y = "<s_id>P1</s_id><annee_validite>2024</annee_validite>";
    // A 31-character r_nom and a six-character code_param are expected to be refused. The second
    // T_HIST_STEP element, with the same key, then overwrites the first. The second points element
    // refuses NEW2 because NEW still holds A2, moves NEW to A3, and then lets NEW3 take A2.
    ASSERT_TRUE(importBody(
        "<T_REJET><DATA><s_id>P1</s_id><r_nom>" + QByteArray(31, 'r') + "</r_nom></DATA></T_REJET>"
        "<L_J_PARAM_REJET><DATA><s_id>P1</s_id><code_param>123456</code_param></DATA></L_J_PARAM_REJET>"
        "<T_HIST_STEP><DATA>" + y + "<a_pol_p>1</a_pol_p><s_j2>O</s_j2></DATA></T_HIST_STEP>"
        "<T_PT_MESURE>" + point("NEW", "A2") + "</T_PT_MESURE>"
        "<J_PMO_PARAM>" + parameter("NEW", "1313", "O") + "</J_PMO_PARAM>"
        "<T_HIST_STEP><DATA>" + y + "<a_pol_p>2</a_pol_p></DATA></T_HIST_STEP>"
        "<T_PT_MESURE>" + point("NEW2", "A2") + point("NEW", "A3") + point("NEW3", "A2") + "</T_PT_MESURE>"
        "<J_PMO_PARAM>" + parameter("NEW3", "1313", "N") + "</J_PMO_PARAM>"));
    const QStringList shown = prompts.messages();
    // There are three messages in file order, even though the refused rows come from three
    // different tables.
    ASSERT_EQ(shown.size(), 3) << shown.join(QStringLiteral(" / ")).toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Erreur sur la table T_REJET ("))) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Erreur sur la table L_J_PARAM_REJET ("))) << shown[1].toStdString();
    EXPECT_EQ(shown[2], QStringLiteral("Point NEW2 non importé : emplacement A2 déjà occupé"));
    // The later element's row replaced the earlier one, clearing S_J2 to an empty value.
    EXPECT_EQ(rows(QStringLiteral("SELECT A_POL_P, S_J2 FROM T_HIST_STEP")), QStringList{"2|"});
    EXPECT_EQ(rows(QStringLiteral("SELECT PMO_CODE, PMO_LOC_GLOBALE FROM T_PT_MESURE ORDER BY 1")),
              (QStringList{"NEW|A3", "NEW3|A2"}));
    // Each parameter follows its own points element: NEW's after the first, NEW3's after the
    // second.
    EXPECT_EQ(rows(QStringLiteral("SELECT B.PMO_CODE, A.CODE_PARAM, A.ETAT FROM J_PMO_PARAM A JOIN T_PT_MESURE B"
                                  " ON A.CODE_PTM = B.CODE_PTM ORDER BY 1")),
              (QStringList{"NEW|1313|O", "NEW3|1313|N"}));
}
