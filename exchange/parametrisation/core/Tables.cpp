/*
 * Defines the specification of every table a parametrisation file can load, each a function-local
 * static built on the first call and then shared. A column entry gives the file's element name,
 * the database column name (nullptr for Read columns), its kind and its use. An optional default
 * text and flag follow; with the flag set, the text replaces the file's value, as history() shows.
 * plainTable looks up the eight specs of the common cycle by table name. The plant, point and
 * point-parameter specs have their own accessors, and pointParameterWrite gives the row actually
 * written for a point parameter.
 */
#include "exchange/parametrisation/core/Tables.h"

namespace quendal::parametrisation {

namespace {

constexpr ValueKind T = ValueKind::Text;
constexpr ValueKind M = ValueKind::LongText;
constexpr ValueKind I = ValueKind::Integer;
constexpr ValueKind D = ValueKind::Decimal;
constexpr ValueKind Dt = ValueKind::Date;
constexpr Use Key = Use::Key;
constexpr Use Val = Use::Value;

const TableSpec& substances()
{
    // Every column is a key, so a row of this table carries nothing but its identity.
    static const TableSpec spec(QStringLiteral("L_J_PARAM_REJET"), {
        {"s_id", "S_ID", T, Key},
        {"code_param", "CODE_PARAM", T, Key},
    });
    return spec;
}

const TableSpec& discharge()
{
    // Keyed on S_ID alone, so a plant id holds at most one discharge row.
    static const TableSpec spec(QStringLiteral("T_REJET"), {
        {"s_id", "S_ID", T, Key},
        {"r_nom", "R_NOM", T, Val},
        {"r_x", "R_X", D, Val},
        {"r_y", "R_Y", D, Val},
        {"r_proj", "R_PROJ", T, Val},
        {"r_1500", "R_1500", T, Val},
        {"r_type", "R_TYPE", T, Val},
        {"r_cprm", "R_CPRM", M, Val},
        {"r_nzhyd", "R_NZHYD", T, Val},
        {"zs_id", "ZS_ID", T, Val},
        {"classe", "CLASSE", I, Val},
        {"flux", "FLUX", D, Val},
    });
    return spec;
}

const TableSpec& otherParameters()
{
    static const TableSpec spec(QStringLiteral("T_AUTRE_PARAM"), {
        {"s_id", "S_ID", T, Key},
        {"type_ouvrage_loc", "TYPE_OUVRAGE_LOC", T, Key},
        {"param1", "PARAM1", T, Val},
        {"param2", "PARAM2", T, Val},
        {"param3", "PARAM3", T, Val},
    });
    return spec;
}

const TableSpec& history()
{
    // Keyed on plant and year, so each year's settings form their own row. The test file's rows
    // for 2023 and 2024 are two keys, not one row written twice.
    static const TableSpec spec(QStringLiteral("T_HIST_STEP"), {
        {"s_id", "S_ID", T, Key},
        {"annee_validite", "ANNEE_VALIDITE", I, Key},
        {"a_pol_p", "A_POL_P", I, Val},
        // Not maintained by the program: NULL and "N" whatever the file holds.
        {"s_pol_e", "S_POL_E", D, Val, "", true},
        {"s_cap_eh", "S_CAP_EH", I, Val},
        {"s_cap_kg", "S_CAP_KG", D, Val},
        {"s_debit_n", "S_DEBIT_N", D, Val},
        {"s_trait_m", "S_TRAIT_M", T, Val},
        {"s_sens_n", "S_SENS_N", T, Val},
        {"s_sens_p", "S_SENS_P", T, Val},
        {"s_sens_m", "S_SENS_M", T, Val, "N", true},
        {"s_zero_sortie", "S_ZERO_SORTIE", T, Val},
        {"s_ar_nat", "S_AR_NAT", T, Val},
        {"s_rej_sec", "S_REJ_SEC", D, Val},
        {"s_j2", "S_J2", T, Val},
        {"pmo_surveillance", "PMO_SURVEILLANCE", T, Val},
        {"pmo_obj", "PMO_OBJ", D, Val},
        {"pmo_psurv", "PMO_PSURV", D, Val},
        {"flux_ref_e", "FLUX_REF_E", D, Val},
        {"do_mes", "DO_MES", T, Val},
    });
    return spec;
}

const TableSpec& europeanObligations()
{
    // Three-part key of plant code, parameter and year. T_OBLIG_L below uses the same key.
    static const TableSpec spec(QStringLiteral("T_OBLIG_E"), {
        {"code_step", "CODE_STEP", T, Key},
        {"code_param", "CODE_PARAM", T, Key},
        {"annee_validite", "ANNEE_VALIDITE", I, Key},
        {"r_elim_min", "R_ELIM_MIN", D, Val},
        {"c_max_s", "C_MAX_S", D, Val},
        {"c_redhib_s", "C_REDHIB_S", D, Val},
        {"nb_mes_an", "NB_MES_AN", I, Val},
        {"nb_ech_modif", "NB_ECH_MODIF", T, Val},
    });
    return spec;
}

const TableSpec& europeanTreatment()
{
    static const TableSpec spec(QStringLiteral("T_OBLIG_E_M"), {
        {"code_step", "CODE_STEP", T, Key},
        {"annee_validite", "ANNEE_VALIDITE", I, Key},
        {"trait_m_oblig", "TRAIT_M_OBLIG", T, Val},
    });
    return spec;
}

const TableSpec& localObligations()
{
    static const TableSpec spec(QStringLiteral("T_OBLIG_L"), {
        {"code_step", "CODE_STEP", T, Key},
        {"code_param", "CODE_PARAM", T, Key},
        {"annee_validite", "ANNEE_VALIDITE", I, Key},
        {"nb_mes_an", "NB_MES_AN", I, Val},
        {"type_algo", "TYPE_ALGO", T, Val},
        {"r_elim_min", "R_ELIM_MIN", D, Val},
        {"r_elim_min_ex1", "R_ELIM_MIN_EX1", D, Val},
        {"r_elim_min_ex2", "R_ELIM_MIN_EX2", D, Val},
        {"c_max_s", "C_MAX_S", D, Val},
        {"c_max_s_ex1", "C_MAX_S_EX1", D, Val},
        {"c_max_s_ex2", "C_MAX_S_EX2", D, Val},
        {"c_redhib_s", "C_REDHIB_S", D, Val},
        {"c_redhib_s_ex1", "C_REDHIB_S_EX1", D, Val},
        {"c_redhib_s_ex2", "C_REDHIB_S_EX2", D, Val},
        {"f_max_s", "F_MAX_S", D, Val},
        {"f_max_s_ex1", "F_MAX_S_EX1", D, Val},
        {"f_max_s_ex2", "F_MAX_S_EX2", D, Val},
        {"cas_particulier1", "CAS_PARTICULIER1", T, Val},
        {"cas_particulier2", "CAS_PARTICULIER2", T, Val},
        {"etou", "ETOU", T, Val},
        {"etou_ex1", "ETOU_EX1", T, Val},
        {"etou_ex2", "ETOU_EX2", T, Val},
        {"etou_f", "ETOU_F", T, Val},
        {"etou_ex1_f", "ETOU_EX1_F", T, Val},
        {"etou_ex2_f", "ETOU_EX2_F", T, Val},
    });
    return spec;
}

const TableSpec& specialPeriods()
{
    // The month columns are plain integers: readInteger checks only the form and the 32-bit range,
    // so a month of 13, as the test file holds, is read as 13.
    static const TableSpec spec(QStringLiteral("T_OBLIG_L_CP"), {
        {"s_id", "S_ID", T, Key},
        {"annee_validite", "ANNEE_VALIDITE", I, Key},
        {"mois_debut_ex1", "MOIS_DEBUT_EX1", I, Val},
        {"mois_fin_ex1", "MOIS_FIN_EX1", I, Val},
        {"mois_debut_ex2", "MOIS_DEBUT_EX2", I, Val},
        {"mois_fin_ex2", "MOIS_FIN_EX2", I, Val},
    });
    return spec;
}

} // namespace

// Compares the Latin-1 form of each spec's table name with `table`, in the listed order. A name
// outside the eight gives nullptr; T_STEP, for example, returns nullptr here and is served by
// plantTable.
const TableSpec* plainTable(QByteArrayView table)
{
    for (const TableSpec* spec : {&substances(), &discharge(), &otherParameters(), &history(), &europeanObligations(),
                                  &europeanTreatment(), &localObligations(), &specialPeriods()})
        if (QByteArrayView(spec->table().toLatin1()) == table)
            return spec;
    return nullptr;
}

const TableSpec& plantTable()
{
    // Two-column key of S_ID and S_TYPE. S_DATE_M_E_S and S_DATE_M_H_S are the only Date columns
    // in all these specs, so only they go through the day/month/year date form.
    static const TableSpec spec(QStringLiteral("T_STEP"), {
        {"s_id", "S_ID", T, Key},
        {"s_type", "S_TYPE", T, Key},
        {"s_nom", "S_NOM", T, Val},
        {"s_c_insee", "S_C_INSEE", T, Val},
        {"s_x", "S_X", D, Val},
        {"s_y", "S_Y", D, Val},
        {"s_date_m_e_s", "S_DATE_M_E_S", Dt, Val},
        {"s_date_m_h_s", "S_DATE_M_H_S", Dt, Val},
        {"s_commentaire", "S_COMMENTAIRE", M, Val},
        {"s_lieu_dit", "S_LIEU_DIT", T, Val},
        {"s_cap_eh", "S_CAP_EH", I, Val},
        {"s_nature", "S_NATURE", T, Val},
        {"s_nom_agglo", "S_NOM_AGGLO", T, Val},
        {"s_code_agglo", "S_CODE_AGGLO", T, Val},
        {"sy_libelle", "SY_LIBELLE", T, Val},
        {"sy_sandre", "SY_SANDRE", T, Val},
        {"s_calc_conf", "S_CALC_CONF", T, Val},
        {"s_calc_val", "S_CALC_VAL", T, Val},
        {"s_a2", "S_A2", T, Val},
        // Columns no statement of the loader names: read, kept as they are.
        {"s_projection", nullptr, T, Use::Read},
        {"s_plan", nullptr, T, Use::Read},
        {"s_plan2", nullptr, T, Use::Read},
        {"date_debut", nullptr, T, Use::Read},
        {"date_fin", nullptr, T, Use::Read},
        {"b_q_stock", nullptr, T, Use::Read},
        {"b_d_stock", nullptr, T, Use::Read},
        {"b_v_autor", nullptr, T, Use::Read},
        {"b_t_ma", nullptr, T, Use::Read},
        {"s_pref_fract", nullptr, T, Use::Read},
    });
    return spec;
}

const TableSpec& pointTable()
{
    // Four-part key of work code, work type, location type and point code; CODE_PTM is not part of
    // it. PMO_TYPE_DO is InsertOnly, a use that TableWriter's update never sets, so its "U"
    // default or file value is written only when the point is created.
    static const TableSpec spec(QStringLiteral("T_PT_MESURE"), {
        {"code_ouvrage", "CODE_OUVRAGE", T, Key},
        {"type_ouvrage", "TYPE_OUVRAGE", T, Key},
        {"type_ouvrage_loc", "TYPE_OUVRAGE_LOC", T, Key},
        {"pmo_code", "PMO_CODE", T, Key},
        {"pmo_libelle", "PMO_LIBELLE", T, Val},
        {"pmo_calc_debit", "PMO_CALC_DEBIT", T, Val},
        {"pmo_calc_con", "PMO_CALC_CON", T, Val},
        {"pmo_calc_autre", "PMO_CALC_AUTRE", T, Val},
        {"pmo_calc_quant", "PMO_CALC_QUANT", T, Val},
        {"pmo_commentaire", "PMO_COMMENTAIRE", M, Val},
        {"pmo_loc_globale", "PMO_LOC_GLOBALE", T, Val},
        {"pmo_taille", "PMO_TAILLE", T, Val},
        {"pmo_type_do", "PMO_TYPE_DO", T, Use::InsertOnly, "U"},
        {"pmo_pluvio_a3", "PMO_PLUVIO_A3", T, Val, "N"},
        {"pmo_actif", "PMO_ACTIF", T, Val, "O"},
        {"pmo_120", "PMO_120", T, Val, "N"},
        // The point's number comes from the database's sequence; the other
        // three keep the column defaults on a new point.
        {"code_ptm", nullptr, T, Use::Read},
        {"pmo_gest", nullptr, T, Use::Read},
        {"pmo_classe", nullptr, T, Use::Read},
        {"pmo_type", nullptr, T, Use::Read},
    });
    return spec;
}

const TableSpec& pointParameterTable()
{
    // Every column is Read: these are the file's elements only. The row stored is the one
    // described by pointParameterWrite.
    static const TableSpec spec(QStringLiteral("J_PMO_PARAM"), {
        {"code_ouvrage", nullptr, T, Use::Read},
        {"type_ouvrage", nullptr, T, Use::Read},
        {"type_ouvrage_loc", nullptr, T, Use::Read},
        {"pmo_code", nullptr, T, Use::Read},
        {"code_param", nullptr, T, Use::Read},
        {"etat", nullptr, T, Use::Read},
        // Replaced by the number of the point found by its work and code.
        {"code_ptm", nullptr, T, Use::Read},
    });
    return spec;
}

const WriteSpec& pointParameterWrite()
{
    // Keyed on the point number and the parameter. CODE_PTM is Integer, so existingKeys sends it
    // as bigint[]. ETAT is the only value column, so an existing pair has only ETAT updated.
    static const WriteSpec spec{QStringLiteral("J_PMO_PARAM"),
                                {{QStringLiteral("CODE_PTM"), I, Key},
                                 {QStringLiteral("CODE_PARAM"), T, Key},
                                 {QStringLiteral("ETAT"), T, Val}}};
    return spec;
}

} // namespace quendal::parametrisation
