// A hand-written file holding every table, into an empty database, checked
// table by table.

#include "CompleteFile.h"
#include "ImportTest.h"

using namespace quendal;
using namespace quendal::parametrisation::test;

namespace {

class CompleteFileTest : public ImportTest {};

} // namespace

TEST_F(CompleteFileTest, EveryTableIsLoaded)
{
    run(kOrganisations);
    ASSERT_TRUE(parametrisation::ReadParametrage(write(QStringLiteral("complet.xml"), kCompleteFile), false));
    EXPECT_EQ(prompts.messages(), QStringList());
    EXPECT_TRUE(prompts.questions().isEmpty());

    // The plant; the ignored elements leave the schema's defaults.
    EXPECT_EQ(rows("SELECT S_ID, S_TYPE, S_NOM, S_C_INSEE, S_X::text, S_Y::text, to_char(S_DATE_M_E_S, 'DD/MM/YYYY HH24:MI'),"
                   " S_DATE_M_H_S, S_COMMENTAIRE, S_LIEU_DIT, S_CAP_EH, S_NATURE, S_NOM_AGGLO, S_CODE_AGGLO, SY_LIBELLE,"
                   " SY_SANDRE, S_CALC_CONF, S_CALC_VAL, S_A2, S_PROJECTION, S_PLAN, B_Q_STOCK, S_PREF_FRACT FROM T_STEP"),
              QStringList{"060912345001|STEP|Station de L'Isle|06091|1044123.5|6298765.25|01/03/2001 00:00|∅|"
                          "Première ligne\nseconde ligne|Le Pré|12500|1|Agglomération|AG0001|Réseau de L'Isle|SY0609123|"
                          "V|N|O|05|∅|0|B"});
    // The roles: found by SIRET (its name unchanged), by SANDRE code, by
    // name, the lowest of a shared SIRET, none without the file's code,
    // one laboratory created for two roles, none without a name.
    const int lab = c().scalar(QStringLiteral("SELECT CODE_INTERVENANT FROM L_INTERVENANT WHERE NOM = 'Laboratoire départemental'")).toInt();
    EXPECT_GT(lab, 200);
    EXPECT_EQ(rows("SELECT S_CODE_INTERVENANT_MO, S_CODE_INTERVENANT_EX, S_CODE_INSTRUCT, S_CODE_AGENCE, S_CODE_SATESE,"
                   " S_CODE_LABO, S_CODE_LABO2, S_CODE_PRELEV FROM T_STEP"),
              QStringList{QStringLiteral("100|101|102|103|∅|%1|%1|∅").arg(lab)});
    EXPECT_EQ(rows("SELECT CODE_INTERVENANT, NOM FROM L_INTERVENANT WHERE CODE_INTERVENANT IN (100, 101) ORDER BY 1"),
              (QStringList{"100|Commune de L'Isle", "101|Exploitant SA"}));
    EXPECT_EQ(count(QStringLiteral("L_INTERVENANT")), 6);
    EXPECT_EQ(rows("SELECT CODE_SAND, NOM, to_char(DATE_CREAT, 'DD/MM/YYYY HH24:MI'), DATE_MAJ, MNEMONIQUE, BOITE_L_P,"
                   " IMMEUBLE, RUE, LIEU_DIT, VILLE, DEP_OU_PAYS, COMMENTAIRE, DOMAINE, CONTACT, CODE_POSTAL,"
                   " TYPE_INTERVENANT, FONCTION_CONTACT, TEL, FAX, EMAIL, CODE_SIRET, SERVICE, ACCREANA"
                   " FROM L_INTERVENANT WHERE CODE_INTERVENANT > 200"),
              QStringList{"LAB001|Laboratoire départemental|15/06/1998 00:00|∅|LDA|BP 12|Bâtiment B|1 rue des Analyses|"
                          "Les Vignes|Nice|06|Accrédité|Eaux|M. Martin|06000|LAB|Directeur|0493000000|0493000001|"
                          "labo@example.org|12345678900011|Chimie|1"});

    // Yearly settings: S_POL_E NULL and S_SENS_M "N" whatever the file
    // says; what a row lacks is NULL or empty, never the column default.
    EXPECT_EQ(rows("SELECT ANNEE_VALIDITE, A_POL_P, S_POL_E, S_CAP_EH, S_CAP_KG, S_DEBIT_N, S_TRAIT_M, S_SENS_N, S_SENS_P,"
                   " S_SENS_M, S_ZERO_SORTIE, S_AR_NAT, S_REJ_SEC, S_J2, PMO_SURVEILLANCE, PMO_OBJ, PMO_PSURV, FLUX_REF_E,"
                   " DO_MES FROM T_HIST_STEP WHERE S_ID = '060912345001' ORDER BY 1"),
              (QStringList{"2023|11000|∅|12500|750|2500.5|N|O|N|N|N|8|150|O|A|80|-0.25|3000|O",
                           "2024|11500|∅|∅|∅|∅||||N|||∅|||∅|∅|∅|"}));
    EXPECT_EQ(rows("SELECT CODE_STEP, CODE_PARAM, ANNEE_VALIDITE, R_ELIM_MIN, C_MAX_S, C_REDHIB_S, NB_MES_AN, NB_ECH_MODIF"
                   " FROM T_OBLIG_E ORDER BY 2"),
              (QStringList{"060912345001|1313|2024|92.5|25|50|24|N", "060912345001|1314|2024|∅|∅|∅|∅|"}));
    EXPECT_EQ(rows("SELECT CODE_STEP, ANNEE_VALIDITE, TRAIT_M_OBLIG FROM T_OBLIG_E_M"),
              QStringList{"060912345001|2024|O"});
    EXPECT_EQ(rows("SELECT CODE_STEP, CODE_PARAM, ANNEE_VALIDITE, NB_MES_AN, TYPE_ALGO, R_ELIM_MIN, R_ELIM_MIN_EX1,"
                   " R_ELIM_MIN_EX2, C_MAX_S, C_MAX_S_EX1, C_MAX_S_EX2, C_REDHIB_S, C_REDHIB_S_EX1, C_REDHIB_S_EX2,"
                   " F_MAX_S, F_MAX_S_EX1, F_MAX_S_EX2, CAS_PARTICULIER1, CAS_PARTICULIER2, ETOU, ETOU_EX1, ETOU_EX2,"
                   " ETOU_F, ETOU_EX1_F, ETOU_EX2_F FROM T_OBLIG_L"),
              QStringList{"060912345001|1340|2024|12|M|70|60|50|10|15|20|30|35|40|1.5|2.5|3.5|O|N|Et|Ou|Et|Ou|Et|Ou"});
    EXPECT_EQ(rows("SELECT S_ID, ANNEE_VALIDITE, MOIS_DEBUT_EX1, MOIS_FIN_EX1, MOIS_DEBUT_EX2, MOIS_FIN_EX2 FROM T_OBLIG_L_CP"),
              QStringList{"060912345001|2024|6|9|∅|13"});
    EXPECT_EQ(rows("SELECT S_ID, TYPE_OUVRAGE_LOC, PARAM1, PARAM2, PARAM3 FROM T_AUTRE_PARAM ORDER BY 2 DESC"),
              (QStringList{"060912345001|3|1335|1339|", "SY0609123|2|1302||"}));
    EXPECT_EQ(rows("SELECT S_ID, CODE_PARAM FROM L_J_PARAM_REJET ORDER BY 2"),
              (QStringList{"060912345001|1383", "060912345001|1386"}));
    EXPECT_EQ(rows("SELECT S_ID, R_NOM, R_X, R_Y, R_PROJ, R_1500, R_TYPE, R_CPRM, R_NZHYD, ZS_ID, CLASSE, FLUX FROM T_REJET"),
              QStringList{"060912345001|Le Var|1044200|6298800.75|26|N|1|Aucune|La Méditerranée|FR_HZS_00000|0|1.25"});

    // Points: numbers from the sequence, the file's code_ptm ignored; the
    // three ignored elements leave the defaults; the flags start from "U",
    // "N", "O", "N"; the formulas in the database's form, the later point
    // PP2 included, an unknown code kept, a blank formula empty.
    const QString pp1 = c().scalar(QStringLiteral("SELECT CODE_PTM FROM T_PT_MESURE WHERE PMO_CODE = 'PP1'")).toString();
    const QString pp2 = c().scalar(QStringLiteral("SELECT CODE_PTM FROM T_PT_MESURE WHERE PMO_CODE = 'PP2'")).toString();
    EXPECT_NE(pp1, QStringLiteral("555"));
    EXPECT_EQ(rows("SELECT PMO_CODE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, PMO_LOC_GLOBALE, PMO_LIBELLE,"
                   " PMO_COMMENTAIRE, PMO_GEST, PMO_CLASSE, PMO_TYPE, PMO_TAILLE, PMO_TYPE_DO, PMO_PLUVIO_A3, PMO_ACTIF,"
                   " PMO_120 FROM T_PT_MESURE ORDER BY CODE_PTM"),
              (QStringList{"R1|060912345001|STEP|3|R1|Rejet calculé||∅|A|D||U|N|O|N",
                           "PP1|060912345001|STEP|3|A2|Entrée|Canal|∅|A|D|A|S|N|O|N",
                           "PP2|060912345001|STEP|3|A3|Sortie||∅|A|D||U|O||O",
                           "CP1|SY0609123|COLL|2|C1|Déversoir||∅|A|D||U|N|O|N"}));
    EXPECT_EQ(rows("SELECT PMO_CALC_DEBIT, PMO_CALC_CON, PMO_CALC_AUTRE, PMO_CALC_QUANT FROM T_PT_MESURE WHERE PMO_CODE = 'R1'"),
              QStringList{QStringLiteral("[%1].[D]+[%2].[D]|([%2].[C]*[%2].[D])/[%2].[D]||[XX].[Q]").arg(pp2, pp1)});
    EXPECT_EQ(rows("SELECT B.PMO_CODE, A.CODE_PARAM, A.ETAT FROM J_PMO_PARAM A JOIN T_PT_MESURE B ON A.CODE_PTM = B.CODE_PTM"
                   " ORDER BY 1, 2"),
              (QStringList{"CP1|1340|N", "PP1|1313|O", "PP1|1314|N", "PP2|1313|"}));

    // The progress names every child of the root, the header included, then
    // the writes.
    EXPECT_EQ(prompts.progressTexts(),
              (QStringList{"BASE_STATUT", "T_STEP", "T_HIST_STEP", "T_OBLIG_E", "T_OBLIG_E_M", "T_OBLIG_L", "T_OBLIG_L_CP",
                           "T_AUTRE_PARAM", "L_J_PARAM_REJET", "T_REJET", "T_PT_MESURE", "J_PMO_PARAM", "AUTRE_CHOSE",
                           "Enregistrement dans la base de données"}));
}

// The same file again, answered "Compléter": every row updated in place,
// nothing doubled, no organisation created twice.
TEST_F(CompleteFileTest, ASecondImportUpdatesInPlace)
{
    run(kOrganisations);
    const QString path = write(QStringLiteral("complet.xml"), kCompleteFile);
    ASSERT_TRUE(parametrisation::ReadParametrage(path, false));
    const QStringList tables{"T_STEP", "T_HIST_STEP", "T_OBLIG_E", "T_OBLIG_E_M", "T_OBLIG_L", "T_OBLIG_L_CP",
                             "T_AUTRE_PARAM", "L_J_PARAM_REJET", "T_REJET", "T_PT_MESURE", "J_PMO_PARAM", "L_INTERVENANT"};
    QList<int> before;
    for (const QString& t : tables)
        before.append(count(t));
    const QStringList points = rows(QStringLiteral("SELECT * FROM T_PT_MESURE ORDER BY CODE_PTM"));

    prompts.reply(ui::Answer::No);
    ASSERT_TRUE(parametrisation::ReadParametrage(path, false));
    EXPECT_EQ(prompts.questions(),
              QStringList{"La station [060912345001 - Station de L'Isle], existe déjà, faut-il compléter ou remplacer ?"});
    EXPECT_EQ(prompts.messages(), QStringList());
    for (int i = 0; i < tables.size(); ++i)
        EXPECT_EQ(count(tables[i]), before[i]) << tables[i].toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM T_PT_MESURE ORDER BY CODE_PTM")), points);
}
