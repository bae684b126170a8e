// The samples and analyses of a regulatory point (Prlvt, Analyse): the rows
// of the point in the period, the rules that leave some out, the unit each
// value is written in and the limits that are consistent.

#include "exchange/sandre/core/ExportLog.h"
#include "exchange/sandre/core/FctAssainWriter.h"
#include "exchange/sandre/core/XmlLineWriter.h"
#include "platform/db/Query.h"

#include <cmath>

namespace quendal::sandre {

namespace {

// Columns of the point's rows, in the statement's order.
namespace col {
// The values are the column indexes of kSamplesSql's SELECT list. A column added to one must be
// added at the same position in the other.
enum Column {
    DHPRLVT, DUREEPRLVT, PRELEVEUR, CONFORMPRLVT, ACCREPRLVT, DHRECHANT, AGREANA, INCERTANA, DHANALYSE, LABORATOIRE,
    PRODUCTEUR, INSITUANALYSE, LDANA, LQANA, LSANA, ACCREANA, COMANA, DATE_MESURE, SUPPORT, VALEUR, CODE_REM, STATUT,
    QUALIF, F_ANALYSEE, METHODE, CODE_PARAM, CODE_U, FINALITE, LOC_CODE, NATURE, PMO_CODE, CODE_OUVRAGE,
    TYPE_OUVRAGE_LOC, CODE_PTM, FAMILY
};
} // namespace col
using col::Column;

// Leaves out points whose global location type has category 'P'. :DEBUT is inclusive and :FIN
// exclusive. WriteXMLPrlvt appends a finality condition and the ORDER BY, so the statement must
// end on a condition.
const QString kSamplesSql = QStringLiteral(
    "SELECT A.DHPRLVT,A.DUREEPRLVT,A.PRELEVEUR,A.CONFORMPRLVT,A.ACCREPRLVT,A.DHRECHANT,A.AGREANA,A.INCERTANA,"
    "A.DHANALYSE,A.LABORATOIRE,A.PRODUCTEUR,A.INSITUANALYSE,A.LDANA,A.LQANA,A.LSANA,A.ACCREANA,A.COMANA,"
    "A.DATE_MESURE,A.SUPPORT,A.VALEUR,A.CODE_REM,A.STATUT,A.QUALIF,A.F_ANALYSEE,A.METHODE,A.CODE_PARAM,A.CODE_U,"
    "A.FINALITE,C.CODE,E.NATURE,B.PMO_CODE,B.CODE_OUVRAGE,B.TYPE_OUVRAGE_LOC,A.CODE_PTM,C.FILE"
    " FROM T_MESURES_STEP A,T_PT_MESURE B,L_TYPE_LOCPT C,L_PARAM_AS E WHERE (A.CODE_PARAM = E.CODE) AND"
    " (A.CODE_PTM = B.CODE_PTM) AND (B.PMO_LOC_GLOBALE = C.CODE) AND (C.CATEGORIE <> 'P') AND (A.CODE_PTM = :PTM)"
    " AND (A.DATE_MESURE >= :DEBUT) AND (A.DATE_MESURE < :FIN)");

// A null stays nullopt, so the rules and checkLimits can tell a missing value from 0.
std::optional<double> number(const db::Query& q, int row, int column)
{
    if (q.isNull(row, column))
        return std::nullopt;
    return db::toDouble(q.value(row, column));
}

QDateTime dateTime(const db::Query& q, int row, int column)
{
    return q.isNull(row, column) ? QDateTime() : db::toDateTime(q.value(row, column));
}

// With such a remark no result is written (RsAnalyse stays empty), and the finite-value test on
// the row is skipped.
bool startsWith0or5(const QString& remark)
{
    return remark.startsWith(QLatin1Char('0')) || remark.startsWith(QLatin1Char('5'));
}

} // namespace

// One row of the point, as the writers use it.
struct FctAssainWriter::SampleRow {
    // Only a reference to the query: a SampleRow must not outlive the query it reads.
    const db::Query& q;
    int r;
    QString text(Column c) const { return db::toText(q.value(r, c)); }
    bool blank(Column c) const { return text(c).trimmed().isEmpty(); }
    std::optional<double> value(Column c) const { return number(q, r, c); }
    QDateTime when(Column c) const { return dateTime(q, r, c); }
    bool rsde() const { return text(col::FINALITE) == QLatin1String("11"); }
};

// Results, misses included, are cached per parameter and column in m_units. The query therefore
// runs once per pair, and a missing unit is logged once per pair.
const FctAssainWriter::Unit& FctAssainWriter::unitOf(const QString& parameter, const QString& column,
                                                     const QString& storedUnit)
{
    const QString key = parameter + QLatin1Char('|') + column;
    auto found = m_units.find(key);
    if (found != m_units.end())
        return *found;
    // The column comes from unitColumnOfFamily(), never from the data.
    const QString factor = column == QLatin1String("CODE_UNITE_SB")   ? QStringLiteral("COEF_B")
                           : column == QLatin1String("CODE_UNITE_SM") ? QStringLiteral("COEF_M")
                                                                      : QStringLiteral("COEF");
    db::Query q(m_connection, QStringLiteral("SELECT A.CODE_UNITE,B.%1 FROM L_UNITES A,L_J_PARAM_UNITE B WHERE"
                                             " (A.CODE_UNITE = B.%2) AND (B.CODE = :CODE) ORDER BY B.CODE_UNITE_S")
                                  .arg(factor, column));
    q.bind(QStringLiteral("CODE"), parameter);
    q.open();
    Unit unit;
    // Only the first row in CODE_UNITE_S order counts. A null or non-finite factor counts as no
    // conversion, so the caller keeps the stored unit and a factor of 1.
    if (!q.isEmpty() && !q.isNull(0, 1) && std::isfinite(db::toDouble(q.value(0, 1)))) {
        unit.found = true;
        unit.code = db::toText(q.value(0, 0));
        unit.factor = db::toDouble(q.value(0, 1));
    } else {
        m_log.missingUnit(parameter, storedUnit);
    }
    return *m_units.insert(key, unit);
}

// Several dry-matter rows on one date and finality: the first by F_ANALYSEE decides. No row at all
// counts as no usable dry matter.
bool FctAssainWriter::get1799(qint64 codePtm, const QDateTime& date, const QString& finalite)
{
    db::Query q(m_connection, QStringLiteral("SELECT VALEUR,CODE_REM FROM T_MESURES_STEP WHERE (CODE_PTM = :PTM) AND"
                                             " (DATE_MESURE = :DATE_MESURE) AND (FINALITE = :FINALITE) AND"
                                             " (CODE_PARAM = '1799') ORDER BY F_ANALYSEE"));
    q.bind(QStringLiteral("PTM"), codePtm).bind(QStringLiteral("DATE_MESURE"), date).bind(QStringLiteral("FINALITE"), finalite);
    q.open();
    if (q.isEmpty())
        return false;
    return usable1799(number(q, 0, 0), db::toText(q.value(0, 1)));
}

void FctAssainWriter::WriteXMLPrlvt(qint64 Code_Ptm, const QString& TYPE_OUVRAGE_LOC)
{
    QString sql = kSamplesSql;
    // Points of a collection system ("2") take every finality; other points only the chosen ones.
    if (TYPE_OUVRAGE_LOC != QLatin1String("2"))
        sql += m_choice.plantFinalityCondition(QStringLiteral("A.FINALITE"));
    // Rows of one sample follow each other, the micropollutant campaign's
    // after the others of their day and support; within it, a steady order.
    sql += QStringLiteral(" ORDER BY A.SUPPORT,A.DATE_MESURE,(A.FINALITE = '11'),A.CODE_PARAM,A.FINALITE,A.F_ANALYSEE");
    db::Query q(m_connection, sql);
    q.bind(QStringLiteral("PTM"), Code_Ptm).bind(QStringLiteral("DEBUT"), m_choice.from()).bind(QStringLiteral("FIN"), m_choice.until());
    q.open();

    // A sample gathers the kept rows of one date and support; those of the
    // micropollutant campaign (finality "11") make a sample of their own, with
    // the campaign's head, whatever else was measured that day.
    bool sampleOpen = false;
    QDateTime lDatePrlvt;
    QString lCdSupport;
    bool lCampaign = false;
    for (int r = 0; r < q.rowCount(); ++r) {
        const SampleRow row{q, r};
        const QString CODE_PARAM = row.text(col::CODE_PARAM);
        const QString FINALITE = row.text(col::FINALITE);
        const QString CODE_REM = row.text(col::CODE_REM);
        const QDateTime DATE_MESURE = row.when(col::DATE_MESURE);
        const MeasurementFacts facts{row.text(col::TYPE_OUVRAGE_LOC), row.text(col::LOC_CODE), CODE_PARAM, row.value(col::VALEUR),
                                     CODE_REM, row.text(col::NATURE), row.text(col::CODE_U), row.text(col::INSITUANALYSE)};
        // The dry-matter query runs only if some rule calls this lambda.
        const RowVerdict verdict = measurementVerdict(facts, [&] { return get1799(Code_Ptm, DATE_MESURE, FINALITE); });
        QString CodeErreur = verdict.code;
        bool Traitement = verdict.keep;

        double factor = 1;
        QString unit = row.text(col::CODE_U);
        if (Traitement && !keepsStoredUnit(CODE_PARAM)) {
            const Unit& u = unitOf(CODE_PARAM, unitColumnOfFamily(row.text(col::FAMILY)), unit);
            // A factor of exactly 1 keeps the stored unit code even when the table names another.
            // For example, a stored 2500 with factor 0.001 is written as 2.5 under the table's
            // unit code.
            if (u.found && u.factor != 1) {
                factor = u.factor;
                unit = u.code;
            }
        }
        // A value that is not a finite number never reaches the document.
        if (Traitement && !startsWith0or5(CODE_REM) && !std::isfinite(row.value(col::VALEUR).value_or(0) * factor)) {
            Traitement = false;
            m_log.nonFinite(CODE_PARAM, row.text(col::CODE_OUVRAGE), row.text(col::PMO_CODE), DATE_MESURE.date());
        }
        if (Traitement) {
            const QString SUPPORT = row.text(col::SUPPORT);
            const bool campaign = row.rsde();
            // Relies on the ORDER BY keeping a sample's rows together. A change of date, support
            // or campaign flag closes the open Prlvt and starts another.
            if (!sampleOpen || DATE_MESURE != lDatePrlvt || SUPPORT != lCdSupport || campaign != lCampaign) {
                if (sampleOpen)
                    m_writer.WriteXMLEndTag(QStringLiteral("Prlvt"));
                sampleOpen = true;
                lDatePrlvt = DATE_MESURE;
                lCdSupport = SUPPORT;
                lCampaign = campaign;
                openSample(row);
            }
            // writeAnalysis may set CodeErreur to "E4.9" while still writing the analysis, so such
            // a kept row is logged below as well.
            writeAnalysis(row, factor, unit, CodeErreur);
        }
        // Rows left out by a rule and kept rows with rejected limits are logged. The silent rule
        // gives an empty code and no log line.
        if (!CodeErreur.isEmpty())
            m_log.WriteLogPtmXML(CodeErreur, DATE_MESURE.date(), FINALITE, row.text(col::PMO_CODE), row.text(col::CODE_OUVRAGE),
                                 TYPE_OUVRAGE_LOC);
    }
    if (sampleOpen)
        m_writer.WriteXMLEndTag(QStringLiteral("Prlvt"));
}

// DatePrlvt comes from DATE_MESURE. The campaign's head (time from DHPRLVT, duration, sampler,
// conformity, accreditation) is written only for finality "11".
void FctAssainWriter::openSample(const SampleRow& row)
{
    m_writer.WriteXMLStartTag(QStringLiteral("Prlvt"));
    m_writer.WriteXMLLine(QStringLiteral("DatePrlvt"), Date_To_XML(row.when(col::DATE_MESURE)));
    if (row.rsde()) {
        m_writer.WriteXMLLine(QStringLiteral("HeurePrlvt"), Time_To_XML(row.when(col::DHPRLVT)));
        m_writer.WriteXMLLine(QStringLiteral("DureePrlvt"), row.text(col::DUREEPRLVT));
        if (!row.blank(col::PRELEVEUR))
            WriteXMLOrganisation(QStringLiteral("Preleveur"), db::toInteger(row.q.value(row.r, col::PRELEVEUR)));
        m_writer.WriteXMLLine(QStringLiteral("ConformitePrlvt"), row.text(col::CONFORMPRLVT));
        m_writer.WriteXMLLine(QStringLiteral("AccrePrlvt"), row.text(col::ACCREPRLVT));
    }
    m_writer.WriteXMLBlock(QStringLiteral("Support"), QStringLiteral("CdSupport"), row.text(col::SUPPORT));
}

// Writes the Analyse elements in a fixed order. The result and the limits are scaled by the same
// factor; the uncertainty is not. Problems are reported to the caller through CodeErreur and to
// the log through nonFinite.
void FctAssainWriter::writeAnalysis(const SampleRow& row, double factor, const QString& unit, QString& CodeErreur)
{
    const QString CODE_PARAM = row.text(col::CODE_PARAM);
    const QString CODE_REM = row.text(col::CODE_REM);
    const QString work = row.text(col::CODE_OUVRAGE), point = row.text(col::PMO_CODE);
    const QDate day = row.when(col::DATE_MESURE).date();
    const bool rsde = row.rsde();
    m_writer.WriteXMLStartTag(QStringLiteral("Analyse"));
    if (rsde) {
        const QDateTime reception = row.when(col::DHRECHANT), analysis = row.when(col::DHANALYSE);
        if (reception.isValid()) {
            m_writer.WriteXMLLine(QStringLiteral("DateReceptionEchantillon"), Date_To_XML(reception));
            m_writer.WriteXMLLine(QStringLiteral("HeureReceptionEchantillon"), Time_To_XML(reception));
        }
        if (analysis.isValid()) {
            m_writer.WriteXMLLine(QStringLiteral("DateAnalyse"), Date_To_XML(analysis));
            m_writer.WriteXMLLine(QStringLiteral("HeureAnalyse"), Time_To_XML(analysis));
        }
    }
    QString result;
    if (!startsWith0or5(CODE_REM)) {
        const double value = row.value(col::VALEUR).value_or(0);
        // These parameters skip the factor entirely. Only a point in the formatted text is
        // swapped, so a value formatted as "7.5" is written "7,5".
        if (keepsStoredUnit(CODE_PARAM))
            result = Float_To_XML(value).replace(QLatin1Char('.'), QLatin1Char(','));
        else
            result = Float_To_XML(value * factor);
    }
    m_writer.WriteXMLLine(QStringLiteral("RsAnalyse"), result);
    m_writer.WriteXMLLine(QStringLiteral("CdRemAnalyse"), CODE_REM);
    m_writer.WriteXMLLine(QStringLiteral("InSituAnalyse"), row.text(col::INSITUANALYSE));
    m_writer.WriteXMLLine(QStringLiteral("StatutRsAnalyse"), row.text(col::STATUT));
    m_writer.WriteXMLLine(QStringLiteral("QualRsAnalyse"), row.text(col::QUALIF));
    m_writer.WriteXMLBlock(QStringLiteral("FractionAnalysee"), QStringLiteral("CdFractionAnalysee"), row.text(col::F_ANALYSEE));
    m_writer.WriteXMLBlock(QStringLiteral("MethodeAna"), QStringLiteral("CdMethode"), row.text(col::METHODE));
    m_writer.WriteXMLBlock(QStringLiteral("Parametre"), QStringLiteral("CdParametre"), CODE_PARAM);
    m_writer.WriteXMLBlock(QStringLiteral("UniteMesure"), QStringLiteral("CdUniteMesure"), unit);
    if (!row.blank(col::LABORATOIRE))
        WriteXMLOrganisation(QStringLiteral("Laboratoire"), db::toInteger(row.q.value(row.r, col::LABORATOIRE)));
    if (!row.blank(col::PRODUCTEUR))
        WriteXMLOrganisation(QStringLiteral("Producteur"), db::toInteger(row.q.value(row.r, col::PRODUCTEUR)));
    m_writer.WriteXMLLine(QStringLiteral("FinaliteAnalyse"), row.text(col::FINALITE));

    // Rejected limits set "E4.9" but the analysis stays in the document. A limit that is null or 0
    // is not written at all.
    const LimitsVerdict limits = checkLimits(row.value(col::LDANA), row.value(col::LQANA), row.value(col::LSANA));
    if (limits.rejected)
        CodeErreur = QStringLiteral("E4.9");
    bool nonFinite = false;
    const auto writeLimit = [&](bool written, const char* tag, Column column) {
        if (!written)
            return;
        // Non-finite after scaling, the limit is left out and the analysis is flagged for the log
        // instead.
        const double v = row.value(column).value_or(0) * factor;
        if (std::isfinite(v))
            m_writer.WriteXMLLine(QLatin1String(tag), Float_To_XML(v));
        else
            nonFinite = true;
    };
    writeLimit(limits.ld, "LDAna", col::LDANA);
    writeLimit(limits.lq, "LQAna", col::LQANA);
    writeLimit(limits.ls, "LSAna", col::LSANA);
    if (rsde) {
        const QString accreditation = row.text(col::ACCREANA), approval = row.text(col::AGREANA);
        if (!accreditation.isEmpty())
            m_writer.WriteXMLLine(QStringLiteral("AccreAna"), accreditation);
        if (!approval.isEmpty())
            m_writer.WriteXMLLine(QStringLiteral("AgreAna"), approval);
        if (const auto uncertainty = row.value(col::INCERTANA)) {
            if (std::isfinite(*uncertainty))
                m_writer.WriteXMLLine(QStringLiteral("IncertAna"), Float_To_XML(*uncertainty));
            else
                nonFinite = true;
        }
    }
    const QString comment = row.text(col::COMANA);
    if (!comment.isEmpty())
        m_writer.WriteXMLLine(QStringLiteral("ComAna"), comment);
    m_writer.WriteXMLEndTag(QStringLiteral("Analyse"));
    // Counts each Analyse written, reported as analyses in the ExportedDocument.
    ++m_analyses;
    // One log line per analysis, however many of its limits or its uncertainty were not finite.
    if (nonFinite)
        m_log.nonFinite(CODE_PARAM, work, point, day);
}

} // namespace quendal::sandre
