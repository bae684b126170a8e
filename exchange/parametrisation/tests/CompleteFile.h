/*
 * Holds two raw-string fixtures for the parametrisation tests. kOrganisations is SQL that seeds
 * the L_INTERVENANT rows the header lists. kCompleteFile is the XML file itself. In it, each table
 * is an element and each DATA child is a row. The row's children are named after the element names
 * of the specs in Tables.cpp, and their values are in the forms Values.h describes. BASE_STATUT
 * and AUTRE_CHOSE name no table of Tables.cpp, and the T_STEP row also holds the role elements the
 * plant spec leaves aside.
 */
#pragma once

// A hand-written parametrisation file holding every table: the plant with
// its collection system and its eight roles, its yearly settings, European
// and local obligations with their special periods, extra report parameters,
// declared substances, discharge, points (a formula naming a point that a
// later row defines) and their parameters.
//
// The database of the test holds the organisations 100 (SIRET
// 21060091000010), 101 (SANDRE code EXPL0001), 102 (named "Préfecture des
// Alpes"), 103 and 104 (both SIRET 00000000000000).

namespace quendal::parametrisation::test {

// The doubled quote in 'L''Isle' is SQL's escape for an apostrophe. Organisation 102 has empty
// texts, not NULL, as its SIRET and SANDRE codes. setval leaves the sequence at 200, so its next
// value is 201, above the fixed codes 100 to 104. In the XML, the roles name these rows in several
// ways: a SIRET of 100 with another name, the SANDRE code of 101, an unknown SANDRE code with
// 102's name, the SIRET shared by 103 and 104, and an unknown SIRET with an empty code.
inline const char* kOrganisations = R"SQL(
INSERT INTO L_INTERVENANT (CODE_INTERVENANT, NOM, CODE_SIRET, CODE_SAND) VALUES
  (100, 'Commune de L''Isle', '21060091000010', NULL),
  (101, 'Exploitant SA', NULL, 'EXPL0001'),
  (102, 'Préfecture des Alpes', '', ''),
  (103, 'Zéro A', '00000000000000', NULL),
  (104, 'Zéro B', '00000000000000', NULL);
SELECT setval('l_intervenant_code_intervenant_seq', 200);
)SQL";

// Traced through Values.cpp: s_y " 6298765,25 " is trimmed and gives 6298765.25, "1,5E2" gives
// 150, and "-0,25" gives -0.25. An empty s_date_m_h_s, nb_mes_an or mois_debut_ex1 becomes NULL.
// pmo_calc_autre keeps its blanks because texts are never trimmed. s_pol_e holds 12 although its
// spec replaces it. code_ptm values such as 999 or 77777 sit in Read columns. The second
// T_HIST_STEP row and several point rows leave elements out. The two 1313 rows of J_PMO_PARAM are
// on different points.
inline const char* kCompleteFile = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<EXPORT_QUENDAL>
  <!-- written by hand -->
  <BASE_STATUT>
    <DATA><base_version>26</base_version></DATA>
  </BASE_STATUT>
  <T_STEP>
    <DATA>
      <s_id>060912345001</s_id>
      <s_type>STEP</s_type>
      <s_nom>Station de L'Isle</s_nom>
      <s_c_insee>06091</s_c_insee>
      <s_x>1044123,5</s_x>
      <s_y> 6298765,25 </s_y>
      <s_projection>26</s_projection>
      <s_plan>plan.pdf</s_plan>
      <s_date_m_e_s>1/3/2001</s_date_m_e_s>
      <s_date_m_h_s></s_date_m_h_s>
      <s_commentaire>Première ligne
seconde ligne</s_commentaire>
      <s_lieu_dit>Le Pré</s_lieu_dit>
      <s_cap_eh>12500</s_cap_eh>
      <s_nature>1</s_nature>
      <s_nom_agglo>Agglomération</s_nom_agglo>
      <b_q_stock>9</b_q_stock>
      <s_code_agglo>AG0001</s_code_agglo>
      <sy_libelle>Réseau de L'Isle</sy_libelle>
      <sy_sandre>SY0609123</sy_sandre>
      <s_pref_fract>D</s_pref_fract>
      <s_calc_conf>V</s_calc_conf>
      <s_calc_val>N</s_calc_val>
      <s_a2>O</s_a2>
      <S_CODE_INTERVENANT_MO>
        <code_intervenant>9001</code_intervenant>
        <nom>Un autre nom</nom>
        <code_siret>21060091000010</code_siret>
      </S_CODE_INTERVENANT_MO>
      <S_CODE_INTERVENANT_EX>
        <code_intervenant>9002</code_intervenant>
        <code_sand>EXPL0001</code_sand>
        <nom>Exploitant renommé</nom>
      </S_CODE_INTERVENANT_EX>
      <S_CODE_INSTRUCT>
        <code_intervenant>9003</code_intervenant>
        <code_sand>INCONNU</code_sand>
        <nom>Préfecture des Alpes</nom>
      </S_CODE_INSTRUCT>
      <S_CODE_AGENCE>
        <code_intervenant>9004</code_intervenant>
        <code_siret>00000000000000</code_siret>
        <nom>Agence</nom>
      </S_CODE_AGENCE>
      <S_CODE_SATESE>
        <code_intervenant></code_intervenant>
        <nom>Satese</nom>
        <code_siret>99999999999999</code_siret>
      </S_CODE_SATESE>
      <S_CODE_LABO>
        <code_intervenant>9006</code_intervenant>
        <code_sand>LAB001</code_sand>
        <nom>Laboratoire départemental</nom>
        <date_creat>15/6/1998</date_creat>
        <date_maj></date_maj>
        <mnemonique>LDA</mnemonique>
        <boite_l_p>BP 12</boite_l_p>
        <immeuble>Bâtiment B</immeuble>
        <rue>1 rue des Analyses</rue>
        <lieu_dit>Les Vignes</lieu_dit>
        <ville>Nice</ville>
        <dep_ou_pays>06</dep_ou_pays>
        <commentaire>Accrédité</commentaire>
        <domaine>Eaux</domaine>
        <contact>M. Martin</contact>
        <code_postal>06000</code_postal>
        <type_intervenant>LAB</type_intervenant>
        <fonction_contact>Directeur</fonction_contact>
        <tel>0493000000</tel>
        <fax>0493000001</fax>
        <email>labo@example.org</email>
        <code_siret>12345678900011</code_siret>
        <service>Chimie</service>
        <accreana>1</accreana>
      </S_CODE_LABO>
      <S_CODE_LABO2>
        <code_intervenant>9006</code_intervenant>
        <code_sand>LAB001</code_sand>
        <nom>Laboratoire départemental</nom>
        <code_siret>12345678900011</code_siret>
      </S_CODE_LABO2>
      <S_CODE_PRELEV>
        <code_intervenant>9008</code_intervenant>
        <nom></nom>
      </S_CODE_PRELEV>
    </DATA>
  </T_STEP>
  <T_HIST_STEP>
    <DATA>
      <s_id>060912345001</s_id><annee_validite>2023</annee_validite><a_pol_p>11000</a_pol_p>
      <s_pol_e>12</s_pol_e><s_cap_eh>12500</s_cap_eh><s_cap_kg>750</s_cap_kg><s_debit_n>2500,5</s_debit_n>
      <s_trait_m>N</s_trait_m><s_sens_n>O</s_sens_n><s_sens_p>N</s_sens_p><s_sens_m>O</s_sens_m>
      <s_zero_sortie>N</s_zero_sortie><s_ar_nat>8</s_ar_nat><s_rej_sec>1,5E2</s_rej_sec><s_j2>O</s_j2>
      <pmo_surveillance>A</pmo_surveillance><pmo_obj>80</pmo_obj><pmo_psurv>-0,25</pmo_psurv>
      <flux_ref_e>3000</flux_ref_e><do_mes>O</do_mes>
    </DATA>
    <DATA>
      <s_id>060912345001</s_id><annee_validite>2024</annee_validite><a_pol_p>11500</a_pol_p>
    </DATA>
  </T_HIST_STEP>
  <T_OBLIG_E>
    <DATA><code_step>060912345001</code_step><code_param>1313</code_param><annee_validite>2024</annee_validite>
      <r_elim_min>92,5</r_elim_min><c_max_s>25</c_max_s><c_redhib_s>50</c_redhib_s><nb_mes_an>24</nb_mes_an>
      <nb_ech_modif>N</nb_ech_modif></DATA>
    <DATA><code_step>060912345001</code_step><code_param>1314</code_param><annee_validite>2024</annee_validite>
      <nb_mes_an></nb_mes_an></DATA>
  </T_OBLIG_E>
  <T_OBLIG_E_M>
    <DATA><code_step>060912345001</code_step><annee_validite>2024</annee_validite><trait_m_oblig>O</trait_m_oblig></DATA>
  </T_OBLIG_E_M>
  <T_OBLIG_L>
    <DATA>
      <code_step>060912345001</code_step><code_param>1340</code_param><annee_validite>2024</annee_validite>
      <nb_mes_an>12</nb_mes_an><type_algo>M</type_algo>
      <r_elim_min>70</r_elim_min><r_elim_min_ex1>60</r_elim_min_ex1><r_elim_min_ex2>50</r_elim_min_ex2>
      <c_max_s>10</c_max_s><c_max_s_ex1>15</c_max_s_ex1><c_max_s_ex2>20</c_max_s_ex2>
      <c_redhib_s>30</c_redhib_s><c_redhib_s_ex1>35</c_redhib_s_ex1><c_redhib_s_ex2>40</c_redhib_s_ex2>
      <f_max_s>1,5</f_max_s><f_max_s_ex1>2,5</f_max_s_ex1><f_max_s_ex2>3,5</f_max_s_ex2>
      <cas_particulier1>O</cas_particulier1><cas_particulier2>N</cas_particulier2>
      <etou>Et</etou><etou_ex1>Ou</etou_ex1><etou_ex2>Et</etou_ex2>
      <etou_f>Ou</etou_f><etou_ex1_f>Et</etou_ex1_f><etou_ex2_f>Ou</etou_ex2_f>
    </DATA>
  </T_OBLIG_L>
  <T_OBLIG_L_CP>
    <DATA><s_id>060912345001</s_id><annee_validite>2024</annee_validite><mois_debut_ex1>6</mois_debut_ex1>
      <mois_fin_ex1>9</mois_fin_ex1><mois_debut_ex2></mois_debut_ex2><mois_fin_ex2>13</mois_fin_ex2></DATA>
  </T_OBLIG_L_CP>
  <T_AUTRE_PARAM>
    <DATA><s_id>060912345001</s_id><type_ouvrage_loc>3</type_ouvrage_loc><param1>1335</param1><param2>1339</param2>
      <param3></param3></DATA>
    <DATA><s_id>SY0609123</s_id><type_ouvrage_loc>2</type_ouvrage_loc><param1>1302</param1></DATA>
  </T_AUTRE_PARAM>
  <L_J_PARAM_REJET>
    <DATA><s_id>060912345001</s_id><code_param>1383</code_param></DATA>
    <DATA><s_id>060912345001</s_id><code_param>1386</code_param></DATA>
  </L_J_PARAM_REJET>
  <T_REJET>
    <DATA><s_id>060912345001</s_id><r_nom>Le Var</r_nom><r_x>1044200</r_x><r_y>6298800,75</r_y><r_proj>26</r_proj>
      <r_1500>N</r_1500><r_type>1</r_type><r_cprm>Aucune</r_cprm><r_nzhyd>La Méditerranée</r_nzhyd>
      <zs_id>FR_HZS_00000</zs_id><classe>0</classe><flux>1,25</flux></DATA>
  </T_REJET>
  <T_PT_MESURE>
    <DATA>
      <code_ptm>999</code_ptm><pmo_code>R1</pmo_code><code_ouvrage>060912345001</code_ouvrage>
      <type_ouvrage>STEP</type_ouvrage><type_ouvrage_loc>3</type_ouvrage_loc><pmo_loc_globale>R1</pmo_loc_globale>
      <pmo_libelle>Rejet calculé</pmo_libelle>
      <pmo_calc_debit>[PP2].[D]+[pp1].[D]</pmo_calc_debit>
      <pmo_calc_con>([PP1].[C]*[PP1].[D])/[PP1].[D]</pmo_calc_con>
      <pmo_calc_autre>   </pmo_calc_autre>
      <pmo_calc_quant>[XX].[Q]</pmo_calc_quant>
    </DATA>
    <DATA>
      <code_ptm>555</code_ptm><pmo_code>PP1</pmo_code><code_ouvrage>060912345001</code_ouvrage>
      <type_ouvrage>STEP</type_ouvrage><type_ouvrage_loc>3</type_ouvrage_loc><pmo_loc_globale>A2</pmo_loc_globale>
      <pmo_libelle>Entrée</pmo_libelle><pmo_commentaire>Canal</pmo_commentaire><pmo_gest>3</pmo_gest>
      <pmo_classe>B</pmo_classe><pmo_type>X</pmo_type><pmo_taille>A</pmo_taille><pmo_type_do>S</pmo_type_do>
    </DATA>
    <DATA>
      <pmo_code>PP2</pmo_code><code_ouvrage>060912345001</code_ouvrage><type_ouvrage>STEP</type_ouvrage>
      <type_ouvrage_loc>3</type_ouvrage_loc><pmo_loc_globale>A3</pmo_loc_globale><pmo_libelle>Sortie</pmo_libelle>
      <pmo_pluvio_a3>O</pmo_pluvio_a3><pmo_actif></pmo_actif><pmo_120>O</pmo_120>
    </DATA>
    <DATA>
      <pmo_code>CP1</pmo_code><code_ouvrage>SY0609123</code_ouvrage><type_ouvrage>COLL</type_ouvrage>
      <type_ouvrage_loc>2</type_ouvrage_loc><pmo_loc_globale>C1</pmo_loc_globale><pmo_libelle>Déversoir</pmo_libelle>
    </DATA>
  </T_PT_MESURE>
  <J_PMO_PARAM>
    <DATA><code_ptm>1</code_ptm><code_param>1313</code_param><etat>O</etat><code_ouvrage>060912345001</code_ouvrage>
      <pmo_code>PP1</pmo_code><type_ouvrage>STEP</type_ouvrage><type_ouvrage_loc>3</type_ouvrage_loc></DATA>
    <DATA><code_param>1314</code_param><etat>N</etat><code_ouvrage>060912345001</code_ouvrage>
      <pmo_code>PP1</pmo_code><type_ouvrage>STEP</type_ouvrage><type_ouvrage_loc>3</type_ouvrage_loc></DATA>
    <DATA><code_ptm>77777</code_ptm><code_param>1313</code_param><code_ouvrage>060912345001</code_ouvrage>
      <pmo_code>PP2</pmo_code><type_ouvrage>STEP</type_ouvrage><type_ouvrage_loc>3</type_ouvrage_loc></DATA>
    <DATA><code_param>1340</code_param><etat>N</etat><code_ouvrage>SY0609123</code_ouvrage>
      <pmo_code>CP1</pmo_code><type_ouvrage>COLL</type_ouvrage><type_ouvrage_loc>2</type_ouvrage_loc></DATA>
  </J_PMO_PARAM>
  <AUTRE_CHOSE><DATA><x>1</x></DATA></AUTRE_CHOSE>
</EXPORT_QUENDAL>
)XML";

} // namespace quendal::parametrisation::test
