/*
 * Builds the version patches 2 to 28 as plain data and serves them by number. The step helpers
 * make statement steps, kept or not, and column probes that carry two branches of further steps.
 * statements and script wrap these into a PatchDefinition that either lists steps or names a
 * shipped SQL file. buildPatches pushes the patches in ascending number with no gap, so patch N
 * sits at index N - 2, which versionPatch relies on. The list is built on the first call to
 * versionPatches and is only read afterwards.
 */
#include "shell/schema/Patches.h"

#include <stdexcept>

namespace quendal::schema {

// A step whose failure stops the steps that follow it and fails the patch before its version row.
// Called without params, the value map stays empty.
PatchStep kept(const QString& sql, const db::Params& params)
{
    PatchStep s;
    s.sql = sql;
    s.params = params;
    s.kept = true;
    return s;
}

// A statement whose failure is only logged, so the steps after it still run. It never carries
// bound values.
PatchStep notKept(const QString& sql)
{
    PatchStep s;
    s.sql = sql;
    s.kept = false;
    return s;
}

// Runs no SQL of its own: the runner checks whether the table has the column and runs one of the
// two branches. An empty branch does nothing, so a probe can add a column only when it is missing,
// or drop one only when it is present.
PatchStep probe(const QString& table, const QString& column, std::vector<PatchStep> whenPresent,
                std::vector<PatchStep> whenMissing)
{
    PatchStep s;
    s.kind = PatchStep::Kind::ColumnProbe;
    s.table = table;
    s.column = column;
    s.whenPresent = std::move(whenPresent);
    s.whenMissing = std::move(whenMissing);
    return s;
}

// Worked: patch 5 gives "1.0.4" and patch 1 gives "1.0.0".
QString versionOf(int patchNumber)
{
    return QStringLiteral("1.0.%1").arg(patchNumber - 1);
}

// The version a patch starts from is the one its predecessor records: for patch 5, versionOf(4)
// gives "1.0.3".
QString PatchDefinition::fromVersion() const
{
    return versionOf(number - 1);
}

// The version the patch records in BASE_STATUT: "1.0.4" for patch 5.
QString PatchDefinition::toVersion() const
{
    return versionOf(number);
}

namespace {

// The default progress of 1 matches the single bar step that EndPatch makes. A patch whose steps
// advance the bar passes a larger maximum.
PatchDefinition statements(int number, QDate date, std::vector<PatchStep> steps, int progress = 1)
{
    PatchDefinition p;
    p.number = number;
    p.date = date;
    p.progress = progress;
    p.steps = std::move(steps);
    return p;
}

// A script patch keeps the default progress of 1 and has no steps. The non-empty name makes
// isScript true, which tells the runner to load that file instead.
PatchDefinition script(int number, QDate date, const QString& name)
{
    PatchDefinition p;
    p.number = number;
    p.date = date;
    p.script = name;
    return p;
}

// The runner steps the bar once after such a statement, whether or not the statement failed. Patch
// 9 passes a progress of 4: its three advancing updates plus the step from EndPatch fill the bar.
PatchStep advancing(PatchStep step)
{
    step.advance = true;
    return step;
}

// Each entry must be pushed in ascending number with none skipped, and the last must equal
// kCurrentVersion, because versionPatch finds patch N at index N - 2.
std::vector<PatchDefinition> buildPatches()
{
    std::vector<PatchDefinition> p;

    // The DELETE of code 'G' clears any existing row before the kept INSERT, so a repeated run
    // leaves one row with that code instead of adding a second.
    p.push_back(statements(2, QDate(2022, 4, 14), {
        kept(QStringLiteral("DELETE FROM T_PT_MESURE WHERE (CODE_OUVRAGE = '') OR (CODE_OUVRAGE IS NULL)")),
        notKept(QStringLiteral("DROP TABLE IF EXISTS LOCK_DATABASE")),
        kept(QStringLiteral("DELETE FROM L_TYPE_PARAMETRE3 WHERE (CODE_TYPE = 'G')")),
        kept(QStringLiteral("INSERT INTO L_TYPE_PARAMETRE3 (CODE_TYPE,LIBELLE) VALUES ('G','Général')")),
    }));

    // Adds the column only when the probe finds it missing. When the column is present, the empty
    // branch runs and the patch goes straight to its version row.
    p.push_back(statements(3, QDate(2022, 4, 14), {
        probe(QStringLiteral("T_PT_MESURE"), QStringLiteral("PMO_TYPE_DO"), {},
              {kept(QStringLiteral("ALTER TABLE T_PT_MESURE ADD PMO_TYPE_DO CHARACTER VARYING(1) DEFAULT 'U'"))}),
    }));

    // The script's text is loaded through schemaResource only when this patch runs. A missing file
    // therefore fails this patch alone, once it is reached.
    p.push_back(script(4, QDate(2022, 4, 14), QStringLiteral("L_PARAM_AS")));

    // Both branches leave the two columns filled. When CONFORM_1S exists, only its empty or null
    // values become 'S' and those of CONFORM_G become 'I'. When it is missing, both columns are
    // added and every row gets both values.
    p.push_back(statements(5, QDate(2022, 11, 2), {
        probe(QStringLiteral("T_CONF_RES_A"), QStringLiteral("CONFORM_1S"),
              {kept(QStringLiteral("UPDATE T_CONF_RES_A SET CONFORM_1S = 'S' WHERE (CONFORM_1S IS NULL) OR (CONFORM_1S = '')")),
               kept(QStringLiteral("UPDATE T_CONF_RES_A SET CONFORM_G = 'I' WHERE (CONFORM_G IS NULL) OR (CONFORM_G = '')"))},
              {kept(QStringLiteral("ALTER TABLE T_CONF_RES_A ADD CONFORM_1S CHARACTER VARYING(1),ADD CONFORM_G CHARACTER VARYING(1)")),
               kept(QStringLiteral("UPDATE T_CONF_RES_A SET CONFORM_1S = 'S',CONFORM_G = 'I'"))}),
    }));

    // Patch 21 drops this column again when it is present, so a database that has passed both
    // patches ends without it.
    p.push_back(statements(6, QDate(2022, 11, 17), {
        probe(QStringLiteral("T_HIST_STEP"), QStringLiteral("S_TP120"), {},
              {kept(QStringLiteral("ALTER TABLE T_HIST_STEP ADD S_TP120 CHARACTER VARYING(1) DEFAULT 'N'"))}),
    }));

    // The column is added with no default, so the rows already in the table hold null in it.
    p.push_back(statements(7, QDate(2022, 11, 23), {
        probe(QStringLiteral("T_MESURES_RESEAU"), QStringLiteral("TPS"), {},
              {kept(QStringLiteral("ALTER TABLE T_MESURES_RESEAU ADD TPS DOUBLE PRECISION"))}),
    }));

    // Because a default is given, the rows already in the table take 'N' when the column is added.
    p.push_back(statements(8, QDate(2023, 1, 23), {
        probe(QStringLiteral("T_PT_MESURE"), QStringLiteral("PMO_PLUVIO_A3"), {},
              {kept(QStringLiteral("ALTER TABLE T_PT_MESURE ADD PMO_PLUVIO_A3 character varying(1) DEFAULT 'N'::character varying"))}),
    }));

    // The three updates are not kept: the version row runs whatever they give.
    p.push_back(statements(9, QDate(2023, 3, 9), {
        advancing(notKept(QStringLiteral("UPDATE T_MESURES_STEP SET LDANA = NULL WHERE LDANA < 0.0"))),
        advancing(notKept(QStringLiteral("UPDATE T_MESURES_STEP SET LQANA = NULL WHERE LQANA < 0.0"))),
        advancing(notKept(QStringLiteral("UPDATE T_MESURES_STEP SET LSANA = NULL WHERE LSANA < 0.0"))),
    }, 4));

    // The statements of a script do not move the bar; only EndPatch does, so the default progress
    // of 1 fits.
    p.push_back(script(10, QDate(2023, 6, 7), QStringLiteral("L_PARAM_AS2")));

    // If the DELETE of method '871' fails, the failure is only logged and the insert still runs.
    // Quotes inside the long label are doubled, as SQL literals require.
    p.push_back(statements(11, QDate(2023, 6, 9), {
        notKept(QStringLiteral("DELETE FROM L_METHODES_ANAL WHERE (CdMethode = '871')")),
        kept(QStringLiteral(
            "INSERT INTO L_METHODES_ANAL (AuteurMethode,CdMethode,DateCreationMethode,DateMajMethode,LbLongMethode,"
            "NomIntMethode,NomMethode,StMethode) VALUES (NULL,'871',TO_DATE('05/05/2014','DD/MM/YYYY'),"
            "TO_DATE('07/05/2014','DD/MM/YYYY'),'NF ISO 15923-1 01-2014','Method 871','Qualité de l''eau - "
            "Détermination de paramètres sélectionnés par des systèmes d''analyse discrète - Partie 1 : ammonium, "
            "nitrate, nitrite, chlorure, orthophosphate, sulfate et silicate par détection photométrique "
            "(NF ISO 15923-1 Janvier 2014 / T90-436-1)',"
            "'Validé')")),
    }));

    // Both location codes are deleted in one statement and then inserted one by one. Either insert
    // failing stops the patch before its version row.
    p.push_back(statements(12, QDate(2023, 6, 23), {
        notKept(QStringLiteral("DELETE FROM L_TYPE_LOCPT WHERE (CODE IN ('A8','S19'))")),
        kept(QStringLiteral(
            "INSERT INTO L_TYPE_LOCPT (CODE,LIBELLE,TYPE_OUVRAGE,UNICITE,CATEGORIE,FILE,SUPPORT,F_ANALYSEE,DEFINITION) "
            "VALUES ('A8','Sortie station pour eaux usées traitées',3,'O','R','E','3','23','Le point A8 correspond "
            "aux sorties d''eaux usées traitées pour utilisation selon un usage précis')")),
        kept(QStringLiteral(
            "INSERT INTO L_TYPE_LOCPT (CODE,LIBELLE,TYPE_OUVRAGE,UNICITE,CATEGORIE,FILE,SUPPORT,F_ANALYSEE,DEFINITION) "
            "VALUES ('S19','Sortie station pour eaux usées traitées',3,'N','L','E','3','23','Un point logique « S19 » "
            "désigne une sortie de station au niveau duquel les eaux usées traitées sont envoyées pour utilisation')")),
    }));

    // Builds a kept insert with the code and label bound as :CODE_TYPE_OUVRAGE and :LIBELLE, so
    // the apostrophes in the labels need no doubling. GELE is always 'N'.
    const auto reuse = [](const char* code, const char* libelle) {
        // QString::fromUtf8 reads the accented literals as UTF-8 text.
        return kept(QStringLiteral("INSERT INTO L_TYPE_OUVR_VLC (CODE_TYPE_OUVRAGE,LIBELLE,GELE)"
                                   " VALUES (:CODE_TYPE_OUVRAGE,:LIBELLE,'N')"),
                    {{QStringLiteral("CODE_TYPE_OUVRAGE"), QString::fromUtf8(code)},
                     {QStringLiteral("LIBELLE"), QString::fromUtf8(libelle)}});
    };
    // The column changes come first, so the widths set here, four characters for codes such as
    // 'AGRI' and 100 for labels, are in force when the inserts below run.
    p.push_back(statements(13, QDate(2023, 6, 24), {
        kept(QStringLiteral("ALTER TABLE T_CONNEXION ALTER COLUMN TYPE_OUVRAGE_AVAL TYPE CHARACTER VARYING(4)")),
        kept(QStringLiteral("ALTER TABLE T_CONNEXION ALTER COLUMN TYPE_OUVRAGE_AMONT TYPE CHARACTER VARYING(4)")),
        kept(QStringLiteral("ALTER TABLE L_TYPE_OUVR_VLC ALTER COLUMN CODE_TYPE_OUVRAGE TYPE CHARACTER VARYING(4)")),
        kept(QStringLiteral("ALTER TABLE L_TYPE_OUVR_VLC ALTER COLUMN LIBELLE TYPE CHARACTER VARYING(100)")),
        notKept(QStringLiteral("DELETE FROM L_TYPE_FLUX WHERE (CODE_FLUX = '7')")),
        kept(QStringLiteral("INSERT INTO L_TYPE_FLUX (CODE_FLUX,LIBELLE,SUPPORT) VALUES ('7','Eau (usée traitée)','3')")),
        notKept(QStringLiteral("DELETE FROM L_TYPE_OUVR_VLC WHERE (CODE_TYPE_OUVRAGE IN ('AGRI','ARRO','GOLF','INDU','NATU','AUTR'))")),
        reuse("AGRI", "Eaux usées traitées utilisées pour l'agriculture"),
        reuse("ARRO", "Eaux usées traitées utilisées pour l'arrosage des espaces verts (hors golf)"),
        reuse("GOLF", "Eaux usées traitées utilisées par les golfs"),
        reuse("INDU", "Eaux usées traitées utilisées par les industriels"),
        reuse("NATU", "Eaux usées traitées utilisées pour la nature, par exemple la réalimentation d'une ressource"),
        reuse("AUTR", "Eaux usées traitées utilisées pour d'autres usages que ceux déjà cités dans cette liste"),
    }, 7));

    // If one of the script's statements fails, the others still run, but the patch fails and
    // records no version row.
    p.push_back(script(14, QDate(2023, 6, 24), QStringLiteral("T_REUT")));
    p.push_back(script(15, QDate(2023, 7, 6), QStringLiteral("L_PARAM_AS3")));

    // An UPDATE that matches no row still succeeds, so a missing code does not stop the patch.
    p.push_back(statements(16, QDate(2023, 11, 28), {
        kept(QStringLiteral("UPDATE L_PARAM_AS SET FREQUENT = 'E' WHERE (CODE = '1449')")),
        kept(QStringLiteral("UPDATE L_PARAM_AS SET FREQUENT = 'F' WHERE (CODE = '6455')")),
        kept(QStringLiteral("UPDATE L_PARAM_AS SET FREQUENT = 'G' WHERE (CODE = '5479')")),
    }));

    p.push_back(script(17, QDate(2024, 2, 12), QStringLiteral("L_PARAM_AS4")));
    p.push_back(script(18, QDate(2024, 2, 26), QStringLiteral("L_PARAM_AS5")));

    // The two updates run on every pass, whether or not the columns were just added.
    p.push_back(statements(19, QDate(2024, 2, 26), {
        probe(QStringLiteral("T_RSDE_A"), QStringLiteral("TOTAL_DEBIT_E"), {},
              {kept(QStringLiteral("ALTER TABLE T_RSDE_A ADD TOTAL_DEBIT_E DOUBLE PRECISION"))}),
        probe(QStringLiteral("T_RSDE_A"), QStringLiteral("TOTAL_DEBIT_F_E"), {},
              {kept(QStringLiteral("ALTER TABLE T_RSDE_A ADD TOTAL_DEBIT_F_E DOUBLE PRECISION"))}),
        kept(QStringLiteral("UPDATE T_RSDE_A SET TOTAL_DEBIT_E = TOTAL_DEBIT_S")),
        kept(QStringLiteral("UPDATE T_RSDE_A SET TOTAL_DEBIT_F_E = TOTAL_DEBIT_F_S")),
    }, 3));

    p.push_back(script(20, QDate(2024, 5, 16), QStringLiteral("L_PARAM_AS6")));

    // Dated before patches 7 to 20: the date it has always recorded.
    p.push_back(statements(21, QDate(2022, 11, 17), {
        probe(QStringLiteral("T_HIST_STEP"), QStringLiteral("S_TP120"),
              {kept(QStringLiteral("ALTER TABLE T_HIST_STEP DROP COLUMN S_TP120"))}, {}),
        probe(QStringLiteral("T_PT_MESURE"), QStringLiteral("PMO_120"), {},
              {kept(QStringLiteral("ALTER TABLE T_PT_MESURE ADD PMO_120 CHARACTER VARYING(1) DEFAULT 'N'"))}),
    }));

    // Two patches may share a date; only the number orders them.
    p.push_back(script(22, QDate(2025, 2, 6), QStringLiteral("L_PARAM_AS7")));
    p.push_back(script(23, QDate(2025, 2, 6), QStringLiteral("L_PARAM_AS8")));
    p.push_back(script(24, QDate(2025, 9, 25), QStringLiteral("L_PARAM_AS9")));
    p.push_back(script(25, QDate(2026, 3, 18), QStringLiteral("L_PARAM_AS10")));
    p.push_back(script(26, QDate(2026, 6, 3), QStringLiteral("L_PARAM_AS11")));

    // The recalculations owed to plants, which workstations kept in their
    // INI files before (start-up moves them here). The table is made anew:
    // a database below this version that holds one got it from before the
    // restore of an older dump, and its marks speak of results the dump
    // replaced.
    p.push_back(statements(27, QDate(2026, 12, 14), {
        kept(QStringLiteral("DROP TABLE IF EXISTS T_RECALCUL_DU")),
        kept(QStringLiteral(
            "CREATE TABLE T_RECALCUL_DU (S_ID CHARACTER VARYING(12) NOT NULL,DATE_DEBUT TIMESTAMP WITHOUT TIME ZONE "
            "NOT NULL,DATE_FIN TIMESTAMP WITHOUT TIME ZONE NOT NULL,CALC_PT_STEP CHARACTER VARYING(1) NOT NULL "
            "DEFAULT 'N',CALC_PT_RES CHARACTER VARYING(1) NOT NULL DEFAULT 'N',NOM_POSTE CHARACTER VARYING(50),"
            "DATE_MAJ TIMESTAMP WITHOUT TIME ZONE,GENERATION CHARACTER VARYING(36) NOT NULL,"
            "CONSTRAINT PK_T_RECALCUL_DU PRIMARY KEY (S_ID))")),
    }));

    // The key of the copy of the program that wrote a plant lock row: a row
    // locks only while that copy runs. The rows already there name none and
    // lock nothing.
    p.push_back(statements(28, QDate(2026, 12, 14), {
        probe(QStringLiteral("T_GEST_STEP"), QStringLiteral("CLE_COPIE"), {},
              {kept(QStringLiteral("ALTER TABLE T_GEST_STEP ADD CLE_COPIE INTEGER"))}),
    }));
    // Holds 27 patches, numbered 2 through 28.
    return p;
}

} // namespace

// Built on the first call and kept for the program's lifetime. C++ runs the initialisation of a
// function-local static once, even when several threads make the first call.
const std::vector<PatchDefinition>& versionPatches()
{
    static const std::vector<PatchDefinition> patches = buildPatches();
    return patches;
}

// The range check uses kCurrentVersion, not the vector's size, so the two must agree. Worked:
// number 2 reads index 0 and number 28 reads index 26, while 1 and 29 throw.
const PatchDefinition& versionPatch(int number)
{
    const auto& all = versionPatches();
    if (number < 2 || number > kCurrentVersion)
        throw std::out_of_range("no version patch " + std::to_string(number));
    return all[std::size_t(number - 2)];
}

} // namespace quendal::schema
