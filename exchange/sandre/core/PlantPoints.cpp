// The measurement points of a plant element: each analysis of a sample is
// checked, converted and staged at once; the organisations it names after
// it; the point after its samples.

#include "exchange/sandre/core/AnalysisTransform.h"
#include "exchange/sandre/core/ImportReaders.h"
#include "exchange/sandre/core/ImportRun.h"
#include "exchange/sandre/core/PlantReader.h"
#include "platform/db/BatchWriter.h"

#include <cmath>

namespace quendal::sandre {

// A sample's values, from their initial values for each Prlvt.
struct PlantReader::Sample {
    // Stays empty when DatePrlvt is missing or does not read as a date; readAnalysis then logs and
    // drops every analysis of this sample.
    std::optional<QDate> DPRLVT;
    QString dateText; // DatePrlvt as written, for the log
    // Midnight unless HeurePrlvt is given; it is joined with the day only for the DHPRLVT column,
    // while DATE_MESURE takes the day alone.
    QTime HPRLVT = QTime(0, 0);
    // These defaults are staged when the file leaves the element out; an element present but empty
    // replaces them with an empty text, which optionalText stages as NULL.
    QString DUREEPRLVT = QStringLiteral("00:00:00");
    QString CONFORMPRLVT = QStringLiteral("1");
    QString ACCREPRLVT = QStringLiteral("1");
    // Sampler code, name and scheme come from readOrganisation, and the support comes from its
    // CdSupport; an empty PRELEVEUR stages no sampler organisation.
    QString PRELEVEUR, PREL_TYPE, PREL_NOM, SUPPORT;
};

namespace {

// A number of the analysis into `target`: the number read, else
// `fallback`. A text that is no number refuses the analysis when
// `unreadableRefuses`, one not finite or out of range always; the first
// such element is kept in `a.refused`.
void readAnalysisNumber(AnalysisRead& a, const char* element, const QString& text, bool unreadableRefuses,
                        double fallback, double& target, QString* written = nullptr)
{
    // The text goes out as written even when it does not read, so the log lines and the
    // absent-result check in readAnalysisElement see what the file held.
    if (written)
        *written = text;
    const FileNumber n = readFileNumber(text);
    // Any text that is not a number leaves `fallback` in the target: a limit "abc" stays -1 (not
    // given), and a result "abc" stays 0 but is refused below.
    target = n.kind == FileNumber::Number ? n.value : fallback;
    if (n.kind == FileNumber::Number)
        return;
    // Only RsAnalyse passes `unreadableRefuses` true; for limits and uncertainty an unreadable
    // text just falls back, while a non-finite number refuses whichever element it is in.
    const bool refuses = n.kind == FileNumber::NonFinite || (n.kind == FileNumber::Unreadable && unreadableRefuses);
    // The first refusal wins: a later bad element of the same analysis does not overwrite it, so
    // the log names the first one in document order.
    if (refuses && !a.refused)
        a.refused = RefusedNumber{QLatin1String(element), text,
                                  n.kind == FileNumber::Unreadable ? RefusedNumber::Unreadable : RefusedNumber::NonFinite};
}

} // namespace

// The line is picked by reason; NonFinite leaves the switch and takes the closing return. The
// multi-argument arg() fills %1..%4 in one pass, so a file text holding "%2" is not substituted
// again.
QString refusedNumberLine(const RefusedNumber& number, const QString& work, const QString& what)
{
    switch (number.reason) {
    case RefusedNumber::Unreadable:
        return QStringLiteral("Valeur illisible (%1) : donnée ignorée (Ouvrage : %2, %3, %4).")
            .arg(number.text, work, what, number.element);
    case RefusedNumber::Absent:
        return QStringLiteral("Valeur absente : donnée ignorée (Ouvrage : %1, %2, %3).").arg(work, what, number.element);
    case RefusedNumber::AbsentResult:
        // For AbsentResult, `text` carries the remark code, not a number, so an empty code prints
        // as "vide".
        return QStringLiteral("Résultat absent pour un code remarque %1 : donnée ignorée (Ouvrage : %2, %3, %4).")
            .arg(remarkCodeShown(number.text), work, what, number.element);
    case RefusedNumber::NonFinite:
        break;
    }
    return QStringLiteral("Valeur non finie ou hors limites (%1) : donnée ignorée (Ouvrage : %2, %3, %4).")
        .arg(number.text, work, what, number.element);
}

QString remarkCodeShown(const QString& code)
{
    // A blank code becomes "vide"; any other code is returned untrimmed, exactly as the file wrote
    // it.
    return code.trimmed().isEmpty() ? QStringLiteral("vide") : code;
}

bool announcesResult(const QString& CODE_REM)
{
    // Only the first character is tested, so "0", "05" and "5x" announce no result. An empty code
    // announces one, because startsWith is false on an empty string.
    return !CODE_REM.startsWith(QLatin1Char('0')) && !CODE_REM.startsWith(QLatin1Char('5'));
}

// Checks the transformed numbers, not the ones read, in the order result, LD, LQ, LS; the first
// one that is not finite is returned with its text as written. The uncertainty is not checked
// here.
std::optional<RefusedNumber> outOfRange(const AnalysisRead& a, const AnalysisOut& out)
{
    const struct {
        double value;
        const char* element;
        const QString& text;
    } numbers[] = {{out.VALEUR, "RsAnalyse", a.VALEUR_TEXT},
                   {out.LDANA, "LDAna", a.LDANA_TEXT},
                   {out.LQANA, "LQAna", a.LQANA_TEXT},
                   {out.LSANA, "LSAna", a.LSANA_TEXT}};
    for (const auto& n : numbers)
        if (!std::isfinite(n.value))
            return RefusedNumber{QLatin1String(n.element), n.text, RefusedNumber::NonFinite};
    return std::nullopt;
}

QString analysisPlace(const QString& PMO_CODE, const AnalysisRead& a, const QDate& day)
{
    // The date goes through importDate, the same formatting that the duplicate and parameter lines
    // use.
    return QStringLiteral("Point : %1, Paramètre : %2, Date : %3").arg(PMO_CODE, a.CODE_PARAM, importDate(day));
}

// Children are matched by local name; unknown ones are ignored. When an element repeats, the last
// value stays, though `refused` keeps the first refusal.
AnalysisRead readAnalysisElement(const FctNames& names, const xml::Element& analyse)
{
    AnalysisRead a;
    for (xml::Element child = analyse.firstChild(); child; child = child.nextSibling()) {
        const QByteArrayView name = names.nameOf(child);
        if (name == "DateReceptionEchantillon") {
            a.DRECHANT = GetDate(GetValue(child));
        } else if (name == "HeureReceptionEchantillon") {
            a.HRECHANT = GetTime(GetValue(child));
        } else if (name == "DateAnalyse") {
            a.DANALYSE = GetDate(GetValue(child));
        } else if (name == "HeureAnalyse") {
            a.HANALYSE = GetTime(GetValue(child));
        } else if (name == "RsAnalyse") {
            // The result keeps its text for the log and for the absent-result test below; fallback
            // 0.
            readAnalysisNumber(a, "RsAnalyse", GetValue(child), true, 0, a.VALEUR, &a.VALEUR_TEXT);
        } else if (name == "CdRemAnalyse") {
            a.CODE_REM = GetValue(child);
        } else if (name == "InSituAnalyse") {
            a.INSITUANALYSE = GetValue(child);
        } else if (name == "StatutRsAnalyse") {
            a.STATUT = GetValue(child);
        } else if (name == "QualRsAnalyse") {
            a.QUALIF = GetValue(child);
        } else if (name == "FractionAnalysee") {
            names.readChild(child, "CdFractionAnalysee", a.F_ANALYSEE);
        } else if (name == "MethodeAna") {
            names.readChild(child, "CdMethode", a.METHODE);
        } else if (name == "Parametre") {
            names.readChild(child, "CdParametre", a.CODE_PARAM);
        } else if (name == "UniteMesure") {
            names.readChild(child, "CdUniteMesure", a.CODE_U);
        } else if (name == "Laboratoire") {
            readOrganisation(names, child, a.LABORATOIRE, a.LAB_NOM, a.LAB_TYPE);
        } else if (name == "Producteur") {
            readOrganisation(names, child, a.PRODUCTEUR, a.PROD_NOM, a.PROD_TYPE);
        } else if (name == "FinaliteAnalyse") {
            a.FINALITE = GetValue(child);
        } else if (name == "LDAna") {
            // For the limits, -1 is the "not given" marker that an unreadable text falls back to.
            readAnalysisNumber(a, "LDAna", GetValue(child), false, -1, a.LDANA, &a.LDANA_TEXT);
        } else if (name == "LQAna") {
            readAnalysisNumber(a, "LQAna", GetValue(child), false, -1, a.LQANA, &a.LQANA_TEXT);
        } else if (name == "LSAna") {
            readAnalysisNumber(a, "LSAna", GetValue(child), false, -1, a.LSANA, &a.LSANA_TEXT);
        } else if (name == "AccreAna") {
            a.ACCREANA = GetValue(child);
        } else if (name == "AgreAna") {
            a.AGREANA = GetValue(child);
        } else if (name == "IncertAna") {
            // The uncertainty keeps no text of its own; a refusal still carries it in
            // RefusedNumber::text.
            readAnalysisNumber(a, "IncertAna", GetValue(child), false, 0, a.INCERTANA);
        } else if (name == "ComAna") {
            a.COMANA = GetValue(child);
        }
    }
    // A result the remark code announces is never taken for 0 when the file
    // leaves it out: only an analysis not made or uncountable has none.
    if (!a.refused && a.VALEUR_TEXT.trimmed().isEmpty() && announcesResult(a.CODE_REM))
        a.refused = RefusedNumber{QStringLiteral("RsAnalyse"), a.CODE_REM, RefusedNumber::AbsentResult};
    return a;
}

// Copies only what transformAnalysis reads; `substances` is left at its initial value for the
// caller to set from the lookups.
AnalysisIn analysisIn(const AnalysisRead& a, const QString& FILE_TYPE)
{
    AnalysisIn in;
    in.CODE_PARAM = a.CODE_PARAM;
    in.FINALITE = a.FINALITE;
    in.CODE_U = a.CODE_U;
    in.FILE_TYPE = FILE_TYPE;
    in.VALEUR = a.VALEUR;
    in.LDANA = a.LDANA;
    in.LQANA = a.LQANA;
    in.LSANA = a.LSANA;
    return in;
}

// Example: Julian day 2460000, finality "1", parameter "1301", point "A1", work "W", kind "3",
// empty fraction gives "2460000␟1␟1301␟A1␟W␟3␟", each part preceded by U+001F. The same parts in
// the same order give the same key.
QString analysisKey(const QDate& day, const AnalysisRead& a, const QString& PMO_CODE, const QString& work,
                    const QString& kind)
{
    // As stagingKey() joins them, without a list in between.
    const QChar separator(0x1F);
    QString key;
    // Only a capacity hint; longer keys still grow normally.
    key.reserve(64);
    key.append(QString::number(day.toJulianDay()));
    for (const QString* part : {&a.FINALITE, &a.CODE_PARAM, &PMO_CODE, &work, &kind, &a.F_ANALYSEE})
        key.append(separator).append(*part);
    return key;
}

// The day arrives already formatted, so the caller picks its text form.
QString negativeLine(const QString& day, const QString& work, const QString& PMO_CODE, const AnalysisRead& a)
{
    return QStringLiteral("Impossible d'importer des valeurs négative (Date : %1, Ouvrage : %2, Point : %3, "
                          "Paramètre : %4, Finalité : %5, Fraction : %6) !")
        .arg(day, work, PMO_CODE, a.CODE_PARAM, a.FINALITE, a.F_ANALYSEE);
}

// Returns whether the child was consumed, so pointChild can try the sample branch only for the
// rest.
bool readPointValue(const ImportRun& run, const FctNames& names, const xml::Element& child, PointRead& p)
{
    if (names.is(child, "NumeroPointMesure")) {
        p.PMO_CODE = GetValue(child);
    } else if (names.is(child, "LbPointMesure")) {
        p.PMO_LIBELLE = GetValue(child);
    } else if (names.is(child, "LocGlobalePointMesure")) {
        p.PMO_LOC_GLOBALE = GetValue(child);
        // FILE_TYPE is set only when the location element is read. Samples that precede the
        // location in the point therefore get the FILE_TYPE known so far, which may be empty.
        p.FILE_TYPE = run.lookups.fileType(p.PMO_LOC_GLOBALE);
    } else if (names.is(child, "ComPointMesure")) {
        p.PMO_COMMENTAIRE = GetValue(child);
    } else {
        return false;
    }
    return true;
}

// The key joins code, work and kind. With `checkTwins`, a pending twin is logged and dropped and
// the first one kept; without it, every point is appended.
void stagePoint(ImportRun& run, StagingBatch& points, const PointRead& p, const QString& work, const QString& kind,
                bool checkTwins)
{
    const QString key = stagingKey({p.PMO_CODE, work, kind});
    if (checkTwins && points.pending(key)) {
        run.WriteLog(QStringLiteral("Point de mesure en doublon (Ouvrage : %1, Point : %2, Localisation : %3).")
                         .arg(work, p.PMO_CODE, p.PMO_LOC_GLOBALE));
        return;
    }
    // An empty comment or location is staged as NULL, while code, work, kind and label are staged
    // as they are; the label is cut to 25 characters.
    points.append({p.PMO_CODE, work, kind, optionalText(p.PMO_COMMENTAIRE), optionalText(p.PMO_LOC_GLOBALE),
                   p.PMO_LIBELLE.left(25)},
                  key);
}

// ------------------------------------------------------------------ plants

void PlantReader::beginPoint(const xml::Element&)
{
    // Resets every point value, so a point missing an element does not inherit it from the
    // previous point.
    m_point = PointRead();
}

void PlantReader::pointChild(const xml::Element& child)
{
    // Point values are read first; of the other children only Prlvt is handled. A sample receives
    // the PMO_CODE and FILE_TYPE read before it in document order.
    if (!readPointValue(m_run, m_names, child, m_point) && m_names.is(child, "Prlvt"))
        readSample(child, m_point.PMO_CODE, m_point.FILE_TYPE);
}

void PlantReader::endPoint()
{
    // Kind "3" marks a plant; twins are checked only in a forced run.
    stagePoint(m_run, m_batches.points, m_point, S_ID, QStringLiteral("3"), m_run.Forced);
}

void PlantReader::readSample(const xml::Element& prlvt, const QString& PMO_CODE, const QString& FILE_TYPE)
{
    // A fresh Sample for each Prlvt. Analyses are read as they come, so sample values written
    // after an Analyse element are not yet known to that analysis.
    Sample s;
    for (xml::Element child = prlvt.firstChild(); child; child = child.nextSibling()) {
        const QByteArrayView name = m_names.nameOf(child);
        if (name == "DatePrlvt") {
            s.dateText = GetValue(child);
            s.DPRLVT = GetDate(s.dateText);
        } else if (name == "HeurePrlvt") {
            s.HPRLVT = GetTime(GetValue(child));
        } else if (name == "DureePrlvt") {
            s.DUREEPRLVT = GetValue(child);
        } else if (name == "Preleveur") {
            readOrganisation(m_names, child, s.PRELEVEUR, s.PREL_NOM, s.PREL_TYPE);
        } else if (name == "ConformitePrlvt") {
            s.CONFORMPRLVT = GetValue(child);
        } else if (name == "AccrePrlvt") {
            s.ACCREPRLVT = GetValue(child);
        } else if (name == "Support") {
            m_names.readChild(child, "CdSupport", s.SUPPORT);
        } else if (name == "Analyse") {
            readAnalysis(child, s, PMO_CODE, FILE_TYPE);
        }
    }
}

void PlantReader::readAnalysis(const xml::Element& analyse, const Sample& sample, const QString& PMO_CODE,
                               const QString& FILE_TYPE)
{
    const AnalysisRead a = readAnalysisElement(m_names, analyse);

    // A measurement is keyed by its sampling day: without one it has no place.
    if (!sample.DPRLVT) {
        // The sample's date text goes to the log as written, with the point and parameter.
        m_run.WriteLog(unreadableDate(sample.dateText, S_ID,
                                      QStringLiteral("Point : %1, Paramètre : %2").arg(PMO_CODE, a.CODE_PARAM)));
        return;
    }
    // A result that cannot be read, or that is owed and absent, is never
    // taken for 0.
    if (a.refused) {
        m_run.WriteLog(refusedNumberLine(*a.refused, S_ID, analysisPlace(PMO_CODE, a, *sample.DPRLVT)));
        return;
    }

    // A twin of an analysis staged earlier in the file (in this plant
    // element or an earlier one) keeps the first.
    const QString key = analysisKey(*sample.DPRLVT, a, PMO_CODE, S_ID, QStringLiteral("3"));
    // Twins are searched only in a forced run, in the file-wide key set, so a twin of a plant
    // element read earlier is caught too.
    if (m_run.Forced && m_run.analysisKeys.contains(key)) {
        m_run.WriteLog(QStringLiteral("Valeur en doublon (Date : %1, Ouvrage : %2, Point : %3, Paramètre : %4, "
                                      "Finalité : %5, Fraction : %6, Valeur : %7).")
                           .arg(importDate(sample.DPRLVT), S_ID, PMO_CODE, a.CODE_PARAM, a.FINALITE, a.F_ANALYSEE,
                                importNumber(a.VALEUR)));
        return;
    }
    // An unknown parameter is dropped; the plant's code and name go to the log.
    if (!m_run.lookups.hasParametre(a.CODE_PARAM)) {
        m_run.WriteLog(QStringLiteral("Le paramètre <%1>, pour la station <%2> - <%3>, le <%4> n'existe pas (ignorée).")
                           .arg(a.CODE_PARAM, S_ID, S_NOM, importDate(sample.DPRLVT)));
        return;
    }

    AnalysisIn in = analysisIn(a, FILE_TYPE);
    // The transform is told whether the parameter has substances, taken from the lookups.
    in.substances = m_run.lookups.hasSubstances(a.CODE_PARAM);
    const AnalysisOut out = transformAnalysis(in);
    // A negative result is logged but neither staged nor recorded in analysisKeys, so a later twin
    // can still be staged. Unlike the refusals it falls through, and its organisations are still
    // staged below.
    if (out.negative) {
        m_run.WriteLog(negativeLine(importDate(sample.DPRLVT), S_ID, PMO_CODE, a));
    } else if (const std::optional<RefusedNumber> over = outOfRange(a, out)) {
        m_run.WriteLog(refusedNumberLine(*over, S_ID, analysisPlace(PMO_CODE, a, *sample.DPRLVT)));
        return;
    } else {
        // The key is recorded before staging; if the table refuses the row, WorkBatches' onRefused
        // removes it again.
        if (m_run.Forced)
            m_run.analysisKeys.insert(key);
        // The 31 values must follow stagingColumns("P_MESURES_STEP") then samplingColumns(), the
        // order PlantBatches gives the batch. Value, unit and limits come from the transform;
        // everything else is staged as read.
        m_batches.mesures.appendWith(
            [&](db::BatchWriter& row) {
                row << db::naiveDateTime(*sample.DPRLVT) << a.FINALITE << a.CODE_PARAM << out.VALEUR << a.CODE_REM
                    << PMO_CODE << S_ID << QStringView(u"3") << out.CODE_U << a.F_ANALYSEE << a.METHODE << a.QUALIF
                    << a.STATUT << a.ACCREANA << optionalText(a.COMANA)
                    << optionalDateTime(stagedTimestamp(a.DANALYSE, a.HANALYSE)) << a.INSITUANALYSE << a.LABORATOIRE
                    << out.LDANA << out.LQANA << out.LSANA << a.PRODUCTEUR << sample.SUPPORT << sample.DUREEPRLVT
                    << optionalText(sample.PRELEVEUR) << optionalText(sample.CONFORMPRLVT)
                    << optionalText(sample.ACCREPRLVT) << optionalDateTime(stagedTimestamp(a.DRECHANT, a.HRECHANT))
                    << optionalDateTime(stagedTimestamp(sample.DPRLVT, sample.HPRLVT)) << a.AGREANA << a.INCERTANA;
            },
            key);
    }

    // The analysis' organisations, a negative result's too.
    stageOrganisation(a.PRODUCTEUR, a.PROD_NOM, a.PROD_TYPE);
    // Both organisations go through stageOrganisation, which skips an empty code and any code
    // already pending for this plant.
    stageOrganisation(a.LABORATOIRE, a.LAB_NOM, a.LAB_TYPE);
    // The sampler is skipped when its code is blank, not only when it is empty.
    if (!sample.PRELEVEUR.trimmed().isEmpty())
        stageOrganisation(sample.PRELEVEUR, sample.PREL_NOM, sample.PREL_TYPE);
}

} // namespace quendal::sandre
