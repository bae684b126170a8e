/*
 * Fills the data synthesis text document of one plant for one year and hands it to the shared
 * report run. fillSynthese reads the plant, its organisations, its discharge and its latest yearly
 * settings into bookmark fields, then types the general-case and special-case obligation tables
 * row by row at their bookmarks. Every query uses the data connection and binds the plant code.
 * syntheseReport ties this fill to the run, which asks the year and passes it through the period;
 * SyntheseDonnees is the builder that starts it.
 */
#include "reports/core/SyntheseDonnees.h"

#include "platform/db/Query.h"
#include "shell/core/Lookups.h"
#include "shell/core/ModuleDonnees.h"

namespace quendal::reports {

namespace {

// The short name of a month; empty for a month the list does not have (0
// included).
QString GetMois(qint64 aMois)
{
    // One query per call, so each special-case row runs it twice.
    db::Query q(dataConnection(), QStringLiteral("SELECT LIB_COURT_M1 FROM L_MOIS WHERE (CODE_MOIS = :CODE_MOIS)"));
    q.bind(QStringLiteral("CODE_MOIS"), aMois);
    q.open();
    if (q.isEmpty())
        return QString();
    q.first();
    return q[QStringLiteral("LIB_COURT_M1")].toString();
}

void typeLimit(TextDoc& doc, const db::Query& q, const QString& column)
{
    WordWriteDouble(doc, optionalNumber(q[column]), true, 2, -1, true);
}

void typeText(TextDoc& doc, const QString& text)
{
    WordWriteString(doc, text, -1, true);
}

// The nine cells of a special period of a row (suffix "1" or "2").
void typeSpecialCase(TextDoc& doc, const db::Query& q, const QString& n)
{
    // The nine cells are typed in the template's column order: label, first and last month, then
    // the limits with their connectors.
    typeText(doc, q[QStringLiteral("LIB_LONG")].toString());
    typeText(doc, GetMois(q[QStringLiteral("MOIS_DEBUT_EX") + n].toLongLong()));
    typeText(doc, GetMois(q[QStringLiteral("MOIS_FIN_EX") + n].toLongLong()));
    typeLimit(doc, q, QStringLiteral("C_MAX_S_EX") + n);
    typeText(doc, q[QStringLiteral("ETOU_EX") + n].toString());
    typeLimit(doc, q, QStringLiteral("R_ELIM_MIN_EX") + n);
    // The suffix sits inside this column name, so arg() places it: n = "1" gives "ETOU_EX1_F".
    typeText(doc, q[QStringLiteral("ETOU_EX%1_F").arg(n)].toString());
    typeLimit(doc, q, QStringLiteral("F_MAX_S_EX") + n);
    typeLimit(doc, q, QStringLiteral("C_REDHIB_S_EX") + n);
}

} // namespace

void fillSynthese(TextDoc& doc, const QString& step, int Annee)
{
    db::Connection& c = dataConnection();
    // Plant and organisations.
    db::Query plant(c, QStringLiteral(
                           "SELECT A.S_X,A.S_Y,E.NOMMIN,A.S_C_INSEE,A.S_NOM,B.CODE_SIRET,B.NOM AS NOM_EX,C.NOM AS NOM_INS,"
                           "D.NOM AS NOM_MO FROM T_STEP A LEFT JOIN L_INTERVENANT B ON (A.S_CODE_INTERVENANT_EX = B.CODE_INTERVENANT)"
                           " LEFT JOIN L_INTERVENANT C ON (A.S_CODE_INSTRUCT = C.CODE_INTERVENANT)"
                           " LEFT JOIN L_INTERVENANT D ON (A.S_CODE_INTERVENANT_MO = D.CODE_INTERVENANT)"
                           " LEFT JOIN L_COMMUNES E ON (A.S_C_INSEE = E.NUMERO) WHERE (A.S_ID = :S_ID)"));
    plant.bind(QStringLiteral("S_ID"), step);
    plant.open();
    // first() is called before the emptiness test; `found` alone decides whether columns are read.
    plant.first();
    const bool found = !plant.isEmpty();
    // With no plant row every text field is empty and both coordinates have no value.
    const auto text = [&](const char* column) { return found ? plant[QString::fromLatin1(column)].toString() : QString(); };
    const QString Siret = text("CODE_SIRET");
    const QString Exploitant = text("NOM_EX");
    const QString Spe = text("NOM_INS");
    const QString Mo = text("NOM_MO");
    const QString S_NOM = text("S_NOM");
    const QString S_C_INSEE = text("S_C_INSEE");
    const QString NOMMIN = text("NOMMIN");
    // Coordinates never entered are left empty, not written as 0.
    const std::optional<double> S_X = found ? optionalNumber(plant[QStringLiteral("S_X")]) : std::nullopt;
    const std::optional<double> S_Y = found ? optionalNumber(plant[QStringLiteral("S_Y")]) : std::nullopt;

    // Discharge.
    QString R_NOM;
    QString M_NOM;
    db::Query discharge(c, QStringLiteral("SELECT A.R_NOM,B.TR_LIBELLE FROM T_REJET A,L_TYPE_REJ B"
                                          " WHERE (A.R_TYPE = B.TR_ID) AND (A.S_ID = :S_ID)"));
    discharge.bind(QStringLiteral("S_ID"), step);
    discharge.open();
    // Only the first discharge row of the plant is used; without one both names stay empty.
    if (!discharge.isEmpty()) {
        discharge.first();
        R_NOM = discharge[QStringLiteral("R_NOM")].toString();
        M_NOM = discharge[QStringLiteral("TR_LIBELLE")].toString();
    }

    // The station field joins the plant name with its commune name in brackets.
    WriteWordFieldString(doc, QStringLiteral("Nom_station"), S_NOM + QStringLiteral(" (") + NOMMIN + QLatin1Char(')'));
    WriteWordFieldString(doc, QStringLiteral("S_ID"), step);
    // The department of the commune as the list gives it (three digits
    // overseas), not the commune code's first two characters.
    WriteWordFieldString(doc, QStringLiteral("Departement_instr"), GetDep(S_C_INSEE));
    // A year, written without a thousands separator.
    WriteWordFieldString(doc, QStringLiteral("ANNEE_REF"), QString::number(Annee));
    WriteWordFieldString(doc, QStringLiteral("Com_imp"), S_C_INSEE + QLatin1Char(' ') + NOMMIN);
    WriteWordFieldDouble(doc, QStringLiteral("X_step"), S_X, true, 0);
    WriteWordFieldDouble(doc, QStringLiteral("Y_step"), S_Y, true, 0);
    WriteWordFieldString(doc, QStringLiteral("Milieu_recept"), R_NOM);
    WriteWordFieldString(doc, QStringLiteral("Type_milieu_recept"), M_NOM);
    WriteWordFieldString(doc, QStringLiteral("S_instructeur"), Spe);
    WriteWordFieldString(doc, QStringLiteral("M_ouvrage"), Mo);
    WriteWordFieldString(doc, QStringLiteral("Exploitant"), Exploitant);
    WriteWordFieldString(doc, QStringLiteral("Siret_expl"), Siret);

    // Capacities and order: the plant's latest yearly settings.
    db::Query history(c, QStringLiteral("SELECT S_CAP_KG,S_CAP_EH,S_DEBIT_N,AR_LIBELLE FROM T_HIST_STEP A,L_AR_NAT B"
                                        " WHERE (A.S_AR_NAT = B.AR_ID) AND (S_ID = :S_ID) ORDER BY ANNEE_VALIDITE DESC"));
    history.bind(QStringLiteral("S_ID"), step);
    history.open();
    history.first();
    const bool settings = !history.isEmpty();
    // Without yearly settings every capacity reads 0; a capacity never
    // entered in them is left empty.
    const auto number = [&](const char* column) {
        // Reading through optionalNumber keeps a null capacity distinct from the 0 written when no
        // settings exist.
        return settings ? optionalNumber(history[QString::fromLatin1(column)]) : std::optional<double>(0.0);
    };
    WriteWordFieldDouble(doc, QStringLiteral("C_eh"), number("S_CAP_EH"), true, 2);
    WriteWordFieldDouble(doc, QStringLiteral("C_kg"), number("S_CAP_KG"), true, 0);
    WriteWordFieldDouble(doc, QStringLiteral("Deb_n"), number("S_DEBIT_N"), true, 0);
    WriteWordFieldString(doc, QStringLiteral("A_N"), settings ? history[QStringLiteral("AR_LIBELLE")].toString() : QString());

    // Both obligation tables bind the same two values: the plant code and the year asked.
    const db::Params obligation = {{QStringLiteral("CODE_STEP"), step}, {QStringLiteral("ANNEE_VALIDITE"), Annee}};

    // General case.
    if (WordGoToSignet(doc, QStringLiteral("Tableau_cg"))) {
        db::Query q(c, QStringLiteral("SELECT A.*,B.LIB_LONG FROM T_OBLIG_L A,L_PARAM_AS B WHERE (A.CODE_PARAM = B.CODE)"
                                      " AND (CODE_STEP = :CODE_STEP) AND (ANNEE_VALIDITE = :ANNEE_VALIDITE) ORDER BY CODE_PARAM"));
        q.bind(obligation);
        q.open();
        if (!q.isEmpty()) {
            // Eight cells per parameter in the template's column order; ordering by CODE_PARAM
            // fixes the row order.
            for (q.first(); !q.eof(); q.next()) {
                typeText(doc, q[QStringLiteral("LIB_LONG")].toString());
                WordWriteInteger(doc, optionalInteger(q[QStringLiteral("NB_MES_AN")]), true, -1, true);
                typeLimit(doc, q, QStringLiteral("C_MAX_S"));
                typeText(doc, q[QStringLiteral("ETOU")].toString());
                typeLimit(doc, q, QStringLiteral("R_ELIM_MIN"));
                typeText(doc, q[QStringLiteral("ETOU_F")].toString());
                typeLimit(doc, q, QStringLiteral("F_MAX_S"));
                typeLimit(doc, q, QStringLiteral("C_REDHIB_S"));
            }
            // Runs only after rows were typed; with no rows the table is left as the template has
            // it.
            WordDeleteLine(doc, 1);
        }
    }

    // Special cases.
    if (WordGoToSignet(doc, QStringLiteral("Tableau_cp"))) {
        // The left join keeps parameters without special-case data; their flags read empty and are
        // skipped below.
        db::Query q(c, QStringLiteral("SELECT A.*,B.*,C.LIB_LONG FROM T_OBLIG_L A LEFT JOIN T_OBLIG_L_CP B"
                                      " ON (A.CODE_STEP = B.S_ID) AND (A.ANNEE_VALIDITE = B.ANNEE_VALIDITE)"
                                      " INNER JOIN L_PARAM_AS C ON (A.CODE_PARAM = C.CODE)"
                                      " WHERE (A.CODE_STEP = :CODE_STEP) AND (A.ANNEE_VALIDITE = :ANNEE_VALIDITE) ORDER BY A.CODE_PARAM"));
        q.bind(obligation);
        q.open();
        if (!q.isEmpty()) {
            for (q.first(); !q.eof(); q.next()) {
                // Each parameter gives zero, one or two rows of nine cells, period 1 before period
                // 2.
                if (q[QStringLiteral("CAS_PARTICULIER1")].toString() == QLatin1String("O"))
                    typeSpecialCase(doc, q, QStringLiteral("1"));
                if (q[QStringLiteral("CAS_PARTICULIER2")].toString() == QLatin1String("O"))
                    typeSpecialCase(doc, q, QStringLiteral("2"));
            }
            WordDeleteLine(doc, 1);
        }
    }
}

// The year period supplies Annee to the fill; during the run the template name gets ".odt", the
// first save is "Arrete.odt", and the output "Fiche_AP_<safe step>_<yyyyMMdd>" takes ".odt" or
// ".docx".
ReportSpec syntheseReport(const QString& step)
{
    ReportSpec spec;
    spec.kind = DocumentKind::Text;
    spec.period = PeriodKind::Year;
    spec.processEventsAfterPeriod = true;
    spec.templateName = QStringLiteral("Modele_Synth_ar_1");
    spec.tempFile = QStringLiteral("Arrete");
    spec.version = QStringLiteral("1.0");
    spec.outputName = namedByDay(QStringLiteral("Fiche_AP_%1_%2"));
    spec.question = QStringLiteral("Voulez-vous voir la synthèse des données ?");
    // The step is captured by value, so the fill keeps the plant code once the request is gone.
    spec.fillText = [step](TextDoc& doc, const ReportPeriod& p) { fillSynthese(doc, step, p.Annee); };
    return spec;
}

// Matches the ReportBuilder signature; request.kind is not read and the outcome is discarded.
void SyntheseDonnees(ReportContext& ctx, const ReportRequest& request)
{
    runReport(ctx, request.step, syntheseReport(request.step));
}

} // namespace quendal::reports
