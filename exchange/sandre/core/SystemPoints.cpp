// The measurement points of a collection-system element: each analysis of a
// sample is checked, converted and staged at once, the organisations it
// names after it; each event of the point; the point after its samples and
// events. A collection system's analyses carry no sampling columns and no
// sampler, and the micropollutant campaign's rules of plants do not apply to
// them.

#include "exchange/sandre/core/AnalysisTransform.h"
#include "exchange/sandre/core/ImportReaders.h"
#include "exchange/sandre/core/ImportRun.h"
#include "exchange/sandre/core/PlantReader.h"
#include "exchange/sandre/core/SystemReader.h"

namespace quendal::sandre {

namespace {

const QString kSystem = QStringLiteral("2");

} // namespace

// A sample's values, empty for each Prlvt.
struct SystemReader::Sample {
    std::optional<QDate> DATE_MESURE;
    QString dateText; // DatePrlvt as written, for the log
    QString SUPPORT;
};

void SystemReader::beginPoint(const xml::Element&)
{
    m_point = PointRead();
}

void SystemReader::pointChild(const xml::Element& child)
{
    if (readPointValue(m_run, m_names, child, m_point))
        return;
    if (m_names.is(child, "Prlvt"))
        readSample(child, m_point.PMO_CODE, m_point.FILE_TYPE);
    else if (m_names.is(child, "EvenPointMesure"))
        readPointEvent(child, m_point.PMO_CODE);
}

void SystemReader::endPoint()
{
    if (known())
        stagePoint(m_run, m_batches.points, m_point, SY_SANDRE, kSystem, true);
}

void SystemReader::readPointEvent(const xml::Element& event, const QString& PMO_CODE)
{
    if (!known())
        return;
    std::optional<QDate> DATE_EV;
    QString dateText, TYPE_EV, COM_EV, FINALITE;
    for (xml::Element child = event.firstChild(); child; child = child.nextSibling()) {
        if (m_names.is(child, "DateEvenPointMesure")) {
            dateText = GetValue(child);
            DATE_EV = GetDate(dateText);
        } else if (m_names.is(child, "TypeEvenPointMesure")) {
            TYPE_EV = GetValue(child);
        } else if (m_names.is(child, "DsEvenPointMesure")) {
            COM_EV = GetValue(child);
        } else if (m_names.is(child, "Finalite")) {
            FINALITE = GetValue(child);
        }
    }

    if (!DATE_EV) {
        m_run.WriteLog(unreadableDate(dateText, SY_SANDRE,
                                      QStringLiteral("Point : %1, Evénement de type %2").arg(PMO_CODE, TYPE_EV)));
        return;
    }
    const QString key = stagingKey({PMO_CODE, SY_SANDRE, kSystem, DATE_EV->toString(Qt::ISODate), TYPE_EV, FINALITE});
    if (m_batches.evtPtm.pending(key)) {
        m_run.WriteLog(QStringLiteral("Evénement en doublon (Point : %1, Ouvrage : %2, Date : %3, Finalité : %4).")
                           .arg(PMO_CODE, SY_SANDRE, importDate(DATE_EV), FINALITE));
        return;
    }
    m_batches.evtPtm.append(
        {PMO_CODE, SY_SANDRE, kSystem, optionalDay(DATE_EV), TYPE_EV, optionalText(COM_EV), FINALITE}, key);
}

void SystemReader::readSample(const xml::Element& prlvt, const QString& PMO_CODE, const QString& FILE_TYPE)
{
    Sample s;
    for (xml::Element child = prlvt.firstChild(); child; child = child.nextSibling()) {
        if (m_names.is(child, "DatePrlvt")) {
            s.dateText = GetValue(child);
            s.DATE_MESURE = GetDate(s.dateText);
        } else if (m_names.is(child, "Support")) {
            m_names.readChild(child, "CdSupport", s.SUPPORT);
        } else if (m_names.is(child, "Analyse")) {
            readAnalysis(child, s, PMO_CODE, FILE_TYPE);
        }
    }
}

void SystemReader::readAnalysis(const xml::Element& analyse, const Sample& sample, const QString& PMO_CODE,
                                const QString& FILE_TYPE)
{
    const AnalysisRead a = readAnalysisElement(m_names, analyse);

    if (!known())
        return;
    // A measurement is keyed by its sampling day: without one it has no place.
    if (!sample.DATE_MESURE) {
        m_run.WriteLog(unreadableDate(sample.dateText, SY_SANDRE,
                                      QStringLiteral("Point : %1, Paramètre : %2").arg(PMO_CODE, a.CODE_PARAM)));
        return;
    }
    // A result that cannot be read, or that is owed and absent, is never
    // taken for 0.
    if (a.refused) {
        m_run.WriteLog(refusedNumberLine(*a.refused, SY_SANDRE, analysisPlace(PMO_CODE, a, *sample.DATE_MESURE)));
        return;
    }
    // A twin of an analysis staged earlier in the file (in this element or
    // an earlier one of the same code) keeps the first.
    const QString key = analysisKey(*sample.DATE_MESURE, a, PMO_CODE, SY_SANDRE, kSystem);
    if (m_run.analysisKeys.contains(key)) {
        m_run.WriteLog(QStringLiteral("Valeur en doublons (Date : %1, Ouvrage : %2, Point : %3, Paramètre : %4, "
                                      "Finalité : %5, Fraction : %6, Valeur : %7).")
                           .arg(importDate(sample.DATE_MESURE), SY_SANDRE, PMO_CODE, a.CODE_PARAM, a.FINALITE,
                                a.F_ANALYSEE, importNumber(a.VALEUR)));
        return;
    }
    if (!m_run.lookups.hasParametre(a.CODE_PARAM)) {
        m_run.WriteLog(QStringLiteral("Le paramètre <%1>, pour le système de collecte <%2> - <%3>, le <%4> n'existe pas "
                                      "(ignorée).")
                           .arg(a.CODE_PARAM, SY_SANDRE, SY_LIBELLE, importDate(sample.DATE_MESURE)));
        return;
    }

    AnalysisIn in = analysisIn(a, FILE_TYPE);
    in.campaignRules = false;
    const AnalysisOut out = transformAnalysis(in);
    if (out.negative) {
        m_run.WriteLog(negativeLine(importDate(sample.DATE_MESURE), SY_SANDRE, PMO_CODE, a));
    } else if (const std::optional<RefusedNumber> over = outOfRange(a, out)) {
        m_run.WriteLog(refusedNumberLine(*over, SY_SANDRE, analysisPlace(PMO_CODE, a, *sample.DATE_MESURE)));
        return;
    } else {
        m_run.analysisKeys.insert(key);
        m_batches.mesures.append({db::naiveDateTime(*sample.DATE_MESURE), a.FINALITE, a.CODE_PARAM, out.VALEUR,
                                  a.CODE_REM, PMO_CODE, SY_SANDRE, kSystem, out.CODE_U, a.F_ANALYSEE, a.METHODE,
                                  a.QUALIF, a.STATUT, a.ACCREANA, optionalText(a.COMANA),
                                  optionalDateTime(stagedTimestamp(a.DANALYSE, a.HANALYSE)), a.INSITUANALYSE,
                                  a.LABORATOIRE, out.LDANA, out.LQANA, out.LSANA, a.PRODUCTEUR, sample.SUPPORT},
                                 key);
    }

    // The analysis' organisations, a negative result's too: the producer
    // first, so that a laboratory that produced the result is staged once.
    stageOrganisation(m_batches.intervenants, SY_SANDRE, a.PRODUCTEUR, a.PROD_NOM, a.PROD_TYPE);
    stageOrganisation(m_batches.intervenants, SY_SANDRE, a.LABORATOIRE, a.LAB_NOM, a.LAB_TYPE);
}

} // namespace quendal::sandre
