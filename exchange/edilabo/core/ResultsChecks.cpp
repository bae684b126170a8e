/*
 * Checks each analysis of a results file against reference data read from the database in one
 * pass. ResultsReferences::load gathers every code the file names and runs one query per reference
 * list, binding the codes as a list. checkAnalysis then runs its chain in memory only. The
 * organisation maps can grow afterwards through addOrganisation.
 */
#include "exchange/edilabo/core/ResultsChecks.h"

#include "exchange/sandre/core/PlantReader.h"
#include "platform/db/Query.h"

#include <QStringList>

namespace quendal::edilabo {

namespace {

// The codes sorted, so a query gets the same bound list whatever the set's order.
QStringList listOf(const QSet<QString>& codes)
{
    QStringList list(codes.cbegin(), codes.cend());
    list.sort();
    return list;
}

// The codes of a reference list among `codes`.
QSet<QString> known(db::Connection& c, const QString& table, const QString& column, const QSet<QString>& codes)
{
    // An empty set gives an empty result without any query.
    QSet<QString> found;
    if (codes.isEmpty())
        return found;
    // The table and column come from this file's callers; only the codes are bound, as one list
    // compared with ANY.
    db::Query q(c, QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE (%1 = ANY(:CODES))").arg(column, table));
    q.bind(QStringLiteral("CODES"), listOf(codes));
    q.open();
    for (int row = 0; row < q.rowCount(); ++row)
        found.insert(q.value(row, 0).toString());
    return found;
}

// Whether a remark code announces a result: every code but those of an
// analysis not made ("0") or uncountable ("5"), whose result is left empty.
bool announcesResult(const QString& RqAna)
{
    // Only the first character is tested: "10" announces a result, while "0" and "5" do not, nor
    // any code starting with them. An empty remark code counts as announcing one.
    return !RqAna.startsWith(QLatin1Char('0')) && !RqAna.startsWith(QLatin1Char('5'));
}

} // namespace

// Nothing is cleared first: the plants, points, parameters, supports and organisation maps are
// added to, and the four reference lists are replaced.
void ResultsReferences::load(db::Connection& c, const Reponse_EDILABO& results)
{
    QSet<QString> plants, parameters, remarques, fractions, methodes, unites, sirets, sandres;
    QList<int> points;
    // An organisation without a code is left out. A "SANDRE" scheme sends the code to the SANDRE
    // set; any other scheme, an empty one included, sends it to the SIRET set.
    const auto organisation = [&](const FileOrganisation& o) {
        if (o.code.isEmpty())
            return;
        (o.scheme == QLatin1String("SANDRE") ? sandres : sirets).insert(o.code);
    };
    for (const Prelevement& p : results.samples) {
        plants.insert(p.CdStationPrelevement);
        // A point code that does not read as an integer is not looked up, so its analyses later
        // fail Log_Point. Points are kept once each.
        if (const std::optional<int> ptm = readInteger(p.CdLocalPrelevement); ptm && !points.contains(*ptm))
            points.append(*ptm);
        organisation(p.Laboratoire);
        organisation(p.Preleveur);
        for (const Analyse& a : p.analyses) {
            parameters.insert(a.CdParametre);
            remarques.insert(a.RqAna);
            fractions.insert(a.CdFractionAnalysee);
            methodes.insert(a.CdMethode);
            unites.insert(a.CdUniteReference);
            organisation(a.Laboratoire);
        }
    }

    // Only rows of type STEP count as plants.
    db::Query q(c, QStringLiteral("SELECT DISTINCT S_ID FROM T_STEP WHERE (S_ID = ANY(:CODES)) AND (S_TYPE = 'STEP')"));
    q.bind(QStringLiteral("CODES"), listOf(plants));
    q.open();
    for (int row = 0; row < q.rowCount(); ++row)
        m_plants.insert(q.value(row, 0).toString());

    QSet<QString> locations;
    q.setSql(QStringLiteral("SELECT CODE_PTM,CODE_OUVRAGE,PMO_LOC_GLOBALE,PMO_CODE FROM T_PT_MESURE WHERE "
                            "(CODE_PTM = ANY(:POINTS)) AND (TYPE_OUVRAGE = 'STEP') AND (TYPE_OUVRAGE_LOC = '3')"));
    // The point keys are bound as integers, unlike the text lists bound elsewhere.
    q.bind(QStringLiteral("POINTS"), QVariant::fromValue(points));
    q.open();
    for (int row = 0; row < q.rowCount(); ++row) {
        m_points.insert(q.value(row, 0).toInt(), {q.value(row, 1).toString(), q.value(row, 2).toString(),
                                                  q.value(row, 3).toString()});
        // Each found point's location is kept, so supports are read only for locations of points
        // this file names.
        locations.insert(q.value(row, 2).toString());
    }

    q.setSql(QStringLiteral("SELECT CODE,INSITUANALYSE,SUBSTANCES FROM L_PARAM_AS WHERE (CODE = ANY(:CODES))"));
    q.bind(QStringLiteral("CODES"), listOf(parameters));
    q.open();
    // When several rows share a code, the first one read is kept.
    for (int row = 0; row < q.rowCount(); ++row)
        if (!m_parameters.contains(q.value(row, 0).toString()))
            m_parameters.insert(q.value(row, 0).toString(), {q.value(row, 1).toString(), q.value(row, 2).toString()});

    m_remarques = known(c, QStringLiteral("L_REMARQUE"), QStringLiteral("CODE_REMARQUE"), remarques);
    m_fractions = known(c, QStringLiteral("L_FRACT_ANAL"), QStringLiteral("CDFRACTIONANALYSEE"), fractions);
    m_methodes = known(c, QStringLiteral("L_METHODES_ANAL"), QStringLiteral("CDMETHODE"), methodes);
    m_unites = known(c, QStringLiteral("L_UNITES"), QStringLiteral("CODE_UNITE"), unites);

    q.setSql(QStringLiteral("SELECT CODE,SUPPORT FROM L_TYPE_LOCPT WHERE (CODE = ANY(:CODES))"));
    q.bind(QStringLiteral("CODES"), listOf(locations));
    q.open();
    for (int row = 0; row < q.rowCount(); ++row)
        m_supports.insert(q.value(row, 0).toString(), q.value(row, 1).toString());

    // The first organisation of each code, by key.
    q.setSql(QStringLiteral("SELECT CODE_INTERVENANT,CODE_SIRET,TRIM(CODE_SAND) FROM L_INTERVENANT WHERE "
                            "(CODE_SIRET = ANY(:SIRETS)) OR (TRIM(CODE_SAND) = ANY(:SANDRES)) ORDER BY CODE_INTERVENANT"));
    q.bind(QStringLiteral("SIRETS"), listOf(sirets));
    q.bind(QStringLiteral("SANDRES"), listOf(sandres));
    q.open();
    // Rows come by increasing CODE_INTERVENANT, and only a key not yet mapped is inserted. A SIRET
    // or SANDRE code shared by several organisations therefore maps to the smallest one. A row
    // found through one key alone is not entered under the other key unless the file also names
    // that one.
    for (int row = 0; row < q.rowCount(); ++row) {
        const int code = q.value(row, 0).toInt();
        const QString siret = q.value(row, 1).toString();
        const QString sandre = q.value(row, 2).toString();
        if (sirets.contains(siret) && !m_bySiret.contains(siret))
            m_bySiret.insert(siret, code);
        if (sandres.contains(sandre) && !m_bySandre.contains(sandre))
            m_bySandre.insert(sandre, code);
    }
}

std::optional<ResultsPoint> ResultsReferences::point(int CODE_PTM, const QString& plant) const
{
    // A point that exists but belongs to another plant counts as absent.
    const auto found = m_points.constFind(CODE_PTM);
    if (found == m_points.cend() || found->CODE_OUVRAGE != plant)
        return std::nullopt;
    return *found;
}

const ResultsParameter* ResultsReferences::parameter(const QString& code) const
{
    const auto found = m_parameters.constFind(code);
    // The pointer refers into the stored map, so it holds only while that map is not changed.
    return found == m_parameters.cend() ? nullptr : &*found;
}

int ResultsReferences::organisation(const FileOrganisation& o) const
{
    if (o.code.isEmpty())
        return 0;
    // A code that was not found gives 0, QHash's default value.
    return o.scheme == QLatin1String("SANDRE") ? m_bySandre.value(o.code) : m_bySiret.value(o.code);
}

// Unlike load, which keeps the first match, this replaces any code already mapped under that key.
void ResultsReferences::addOrganisation(const FileOrganisation& o, int code)
{
    (o.scheme == QLatin1String("SANDRE") ? m_bySandre : m_bySiret).insert(o.code, code);
}

bool checkAnalysis(const ResultsReferences& references, const Prelevement& sample, const Analyse& analyse,
                   CheckMessages& messages)
{
    // The array is emptied first, so reusing one leaves no message of an earlier analysis.
    for (QString& m : messages)
        m.clear();
    const QString& prel = sample.CdPrelevement;
    // Each message takes the value tested as %1 and the sample code as %2.
    const auto fail = [&](Check check, const QString& text, const QString& value) {
        messages[check] = text.arg(value, prel);
        return false;
    };
    // The station, point and date checks concern the sample, yet they run for each analysis. A
    // sample with an unknown station fails every one of its analyses with the same message.
    if (!references.hasPlant(sample.CdStationPrelevement))
        return fail(Log_Station, QStringLiteral("La station d'épuration %1 n'existe pas, pour le prélèvement %2"),
                    sample.CdStationPrelevement);
    const std::optional<int> ptm = readInteger(sample.CdLocalPrelevement);
    if (!ptm || !references.point(*ptm, sample.CdStationPrelevement))
        return fail(Log_Point, QStringLiteral("Le point de mesure %1 n'existe pas, pour le prélèvement %2."),
                    sample.CdLocalPrelevement);
    if (!XML_To_Date(sample.DatePrel))
        return fail(Log_Date, QStringLiteral("Date de prélèvement non-conforme ou absente %1, pour le prélèvement %2"),
                    sample.DatePrel);
    if (!references.parameter(analyse.CdParametre))
        return fail(Log_Parametre, QStringLiteral("Le paramètre %1 n'existe pas, pour le prélèvement %2"),
                    analyse.CdParametre);
    if (!references.hasRemarque(analyse.RqAna))
        return fail(Log_Remarque, QStringLiteral("Le code remarque %1 n'existe pas, pour le prélèvement %2"),
                    analyse.RqAna);
    if (!references.hasFraction(analyse.CdFractionAnalysee))
        return fail(Log_Fraction, QStringLiteral("La fraction analysée %1 n'existe pas, pour le prélèvement %2"),
                    analyse.CdFractionAnalysee);
    if (!references.hasMethode(analyse.CdMethode))
        return fail(Log_Methode, QStringLiteral("La méthode %1 n'existe pas, pour le prélèvement %2"), analyse.CdMethode);
    if (!references.hasUnite(analyse.CdUniteReference))
        return fail(Log_Unite, QStringLiteral("L'unité %1 n'existe pas, pour le prélèvement %2"),
                    analyse.CdUniteReference);
    // A result its remark code announces is never taken for 0 when the file
    // leaves it out.
    if (analyse.RsAna.trimmed().isEmpty() && announcesResult(analyse.RqAna)) {
        messages[Log_Valeur] = QStringLiteral("Résultat absent pour un code remarque %1 : donnée ignorée (prélèvement "
                                              "%2, paramètre %3).")
                                   .arg(sandre::remarkCodeShown(analyse.RqAna), prel, analyse.CdParametre);
        return false;
    }
    // A result that is given must read, with "." or "," as its one separator: "1,5" passes and
    // "1.234,5" fails.
    if (!analyse.RsAna.isEmpty() && !readFloat(analyse.RsAna))
        return fail(Log_Valeur, QStringLiteral("Valeur non-conforme ou absente %1, pour le prélèvement %2"),
                    analyse.RsAna);
    return true;
}

} // namespace quendal::edilabo
