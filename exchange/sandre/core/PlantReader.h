#pragma once

// The reader of one OuvrageDepollution element (ImportReaders.h): the frame
// (identity, commune, owner and operator, the works row) and its branches,
// the measurement points (PlantPoints.cpp) and the characteristic values,
// events and comments (PlantValues.cpp). Every element of a branch starts
// from empty values: nothing carries from one point, sample, value, event or
// comment to the next.

#include "exchange/sandre/core/AnalysisTransform.h"
#include "exchange/sandre/core/ImportDecoders.h"
#include "exchange/sandre/core/ImportStaging.h"
#include "platform/db/Value.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <QString>

#include <optional>

namespace quendal::sandre {

class ImportRun;

// Staged values: an empty text, no date, as NULL; a date at midnight, as a
// naive timestamp (see stagedTimestamp).
inline QVariant optionalText(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}
inline QVariant optionalDateTime(const std::optional<QDateTime>& dt)
{
    return dt ? QVariant(*dt) : QVariant();
}
inline QVariant optionalDay(const std::optional<QDate>& date)
{
    return date ? QVariant(db::naiveDateTime(*date)) : QVariant();
}

// One works row of P_ODP_SCL (a plant: "3", "4"; a collection system: "2",
// "3"), its name cut to 59 characters, staged alone: a refusal is told in
// the log ("Erreur dans la table P_ODP_SCL (%s)").
struct WorksRow {
    QString S_ID, TYPE_OUVR_1, TYPE_OUVR_2, S_NOM, S_C_INSEE, CODE_EX, CODE_MO, SY_CD_AGGLO, SY_LB_AGGLO;
};
void stageWorksRow(ImportRun& run, const WorksRow& row);

// The by-product natures of flows: "3" to "6".
inline bool isByProductNature(const QString& nature)
{
    return !nature.isEmpty() && QStringLiteral("3456").contains(nature.front());
}

// The columns the readers stage into a staging table, in order. For
// P_MESURES_STEP, the columns of an analysis; a plant's measurements carry
// the sampling columns besides (samplingColumns()).
QStringList stagingColumns(const QString& table);
QStringList samplingColumns();

// The code, scheme ("SI" when the code carries no schemeAgencyID) and name
// of an organisation element (Laboratoire, Producteur, MaitreDOuvrage...).
void readOrganisation(const FctNames& names, const xml::Element& element, QString& code, QString& name,
                      QString& scheme);
// Stages an organisation for a work: nothing for an empty code, nor when a
// row for the code and the work is pending; else the row (code, work, name,
// the scheme's first two characters).
void stageOrganisation(StagingBatch& intervenants, const QString& work, const QString& code, const QString& name,
                       const QString& scheme);

// A number of an element that makes the import refuse what holds it: the
// element's name, its text, and why: no number at all, one that is not
// finite or out of range, or none where one is owed (a characteristic value
// without its value; a result that its remark code announces, the code then
// being the text).
struct RefusedNumber {
    enum Reason { NonFinite, Unreadable, Absent, AbsentResult };
    QString element;
    QString text;
    Reason reason = NonFinite;
};
// "Valeur illisible (%1) : donnée ignorée (Ouvrage : %2, %3, %4).",
// "Valeur non finie ou hors limites (%1) : ...", "Valeur absente : ..." or
// "Résultat absent pour un code remarque %1 : ...", the element's name last.
QString refusedNumberLine(const RefusedNumber& number, const QString& work, const QString& what);

// A remark code as those lines name it: "vide" when the file gives none.
QString remarkCodeShown(const QString& code);

// Whether a remark code announces a result: every code but those of an
// analysis not made ("0") or uncountable ("5"), whose result is left empty
// (the export writes it so), an empty code included.
bool announcesResult(const QString& CODE_REM);

// An Analyse element as read, every value from its initial one. A limit of
// -1 was not given. A result that is no number, one missing, empty or blank
// while the remark code announces one, or any of its numbers that is not
// finite or out of range, refuses the analysis (`refused`, the first such
// element); a result left empty under a code that announces none is 0; a
// limit or an uncertainty that is no number is not given.
struct AnalysisRead {
    std::optional<QDate> DRECHANT, DANALYSE;
    QTime HRECHANT = QTime(0, 0), HANALYSE = QTime(0, 0);
    double VALEUR = 0, INCERTANA = 0;
    double LDANA = -1, LQANA = -1, LSANA = -1;
    QString VALEUR_TEXT, LDANA_TEXT, LQANA_TEXT, LSANA_TEXT; // as written, for the log
    std::optional<RefusedNumber> refused;
    QString METHODE = QStringLiteral("0");
    QString AGREANA = QStringLiteral("1");
    QString CODE_REM, INSITUANALYSE, STATUT, QUALIF, FINALITE, ACCREANA, COMANA, F_ANALYSEE, CODE_PARAM, CODE_U;
    QString LABORATOIRE, LAB_NOM, LAB_TYPE, PRODUCTEUR, PROD_NOM, PROD_TYPE;
};
AnalysisRead readAnalysisElement(const FctNames& names, const xml::Element& analyse);
// What the transform of an analysis is given: the analysis as read, at a
// point whose location is of the family `FILE_TYPE`.
AnalysisIn analysisIn(const AnalysisRead& a, const QString& FILE_TYPE);
// The first of the analysis' numbers that the transform took out of the
// doubles' range (a result scaled to µg/L, say), or nothing.
std::optional<RefusedNumber> outOfRange(const AnalysisRead& a, const AnalysisOut& out);
// "Point : %1, Paramètre : %2, Date : %3" of an analysis, for the log.
QString analysisPlace(const QString& PMO_CODE, const AnalysisRead& a, const QDate& day);
// The key of an analysis among those of the file (ImportRun::analysisKeys):
// its sampling day, finality, parameter, point, work and kind of work, and
// fraction.
QString analysisKey(const QDate& day, const AnalysisRead& a, const QString& PMO_CODE, const QString& work,
                    const QString& kind);
// "Impossible d'importer des valeurs négative (...) !"
QString negativeLine(const QString& day, const QString& work, const QString& PMO_CODE, const AnalysisRead& a);

// A PointMesure's own values, empty at its start; FILE_TYPE is the FILE of
// its location in L_TYPE_LOCPT, "I" for a location it does not list.
struct PointRead {
    QString PMO_CODE, PMO_LIBELLE, PMO_LOC_GLOBALE, PMO_COMMENTAIRE, FILE_TYPE;
};
// Reads `child` into `p` when it is one of the point's own values (number,
// name, location, comment); false for any other child.
bool readPointValue(const ImportRun& run, const FctNames& names, const xml::Element& child, PointRead& p);
// Stages a point of a work of that kind, after its samples and events:
// unless `checkTwins` and a twin is pending (told in the log). The name is
// cut to its column's 25 characters.
void stagePoint(ImportRun& run, StagingBatch& points, const PointRead& p, const QString& work, const QString& kind,
                bool checkTwins);

// A ValeurCaracteristiqueRejet as read, every value empty at its start (no
// receiving work: "000000000000").
struct ValueRead {
    std::optional<QDate> DATE_DEBUT; // the end of the reference period
    QString dateText;                // as written, for the log
    QString PERIODE, CODE_PARAM, support, TYPE_OUVRAGE_AVAL;
    QString CODE_OUVRAGE_AVAL = QStringLiteral("000000000000");
    double VAL_CARACT = 0;
    // A value that is missing, empty or blank, no number, not finite or out
    // of range: the value is not staged.
    std::optional<RefusedNumber> refused;
};
ValueRead readValueElement(const FctNames& names, const xml::Element& value);
// The flow nature of a value of `work`, once the checks every work makes
// passed: a date that reads, a value that reads, a support L_TYPE_FLUX
// knows (each refusal a line of the log), a nature that is not empty.
// Nothing when refused.
std::optional<QString> valueNature(ImportRun& run, const ValueRead& v, const QString& work);
// A by-product over a period of "365" is refused, with its log line.
bool refusedByProductYear(ImportRun& run, const ValueRead& v, const QString& NATURE_FLUX, const QString& work);
// What a value is divided by when staged: 1000 for dry matter and mass
// ("1099", "1799"), else 1.
double valueDivisor(const QString& CODE_PARAM);

// An EvenOuvrageAssainissement as read, every value empty at its start.
struct EventRead {
    std::optional<QDate> DATE_EV;
    QString dateText; // as written, for the log
    QString TYPE_EV, COM_EV, FINALITE;
};
EventRead readEventElement(const FctNames& names, const xml::Element& event);
// Stages the event of a work of that kind ("3" plant, "2" collection
// system): nothing without a date (told in the log); an information (type
// "5") as a comment of its day; else the event, unless `checkTwins` and a
// twin is pending (told in the log).
void stageEvent(ImportRun& run, StagingBatch& evenements, StagingBatch& commentaires, const EventRead& e,
                const QString& work, const QString& kind, bool checkTwins);

// A CommentairesGlobaux as read; a date that does not read is none.
struct CommentRead {
    std::optional<QDate> DATE_DEBUT, DATE_FIN;
    QString FINALITE, COMMENTAIRE;
};
CommentRead readCommentElement(const FctNames& names, const xml::Element& comment);
void stageComment(StagingBatch& commentaires, const CommentRead& c, const QString& work, const QString& kind);

// The batches of one works element that plants and collection systems
// share, written in this order at its end (then the batch of their own).
// `mesures`: the columns of its measurements.
struct WorkBatches {
    WorkBatches(ImportRun& run, const QStringList& mesuresColumns);

    StagingBatch mesures;
    StagingBatch intervenants;
    StagingBatch points;
    StagingBatch evenements;
    StagingBatch commentaires;
    StagingBatch vlc;

    void flushShared();
};

// The seven batches of one plant element: the reuse volumes last.
struct PlantBatches : WorkBatches {
    explicit PlantBatches(ImportRun& run);

    StagingBatch reut;

    void flushAll();
};

// A works element read child by child, as a stream hands them out (its
// measurement points open: their own children one by one) or as its tree
// holds them (read()). Both ways read the same.
class WorkElementReader {
public:
    virtual ~WorkElementReader() = default;

    // Every child of the works element in turn, then finish().
    void read(const xml::Element& ouvrage);

    // A child other than an open measurement point (a whole PointMesure is
    // read as one).
    virtual void child(const xml::Element& child) = 0;
    // A measurement point: its start, each of its children, its end.
    virtual void beginPoint(const xml::Element& point) = 0;
    virtual void pointChild(const xml::Element& child) = 0;
    virtual void endPoint() = 0;
    // The end of the works element.
    virtual void finish() = 0;

protected:
    void readPoint(const xml::Element& point);
};

class PlantReader final : public WorkElementReader {
public:
    PlantReader(ImportRun& run, const xml::Element& ouvrage);

    void child(const xml::Element& child) override;
    void beginPoint(const xml::Element& point) override;
    void pointChild(const xml::Element& child) override;
    void endPoint() override;
    void finish() override;

private:
    struct Sample;

    void stageOrganisation(const QString& code, const QString& name, const QString& scheme)
    {
        sandre::stageOrganisation(m_batches.intervenants, S_ID, code, name, scheme);
    }
    void checkCommune();

    // Samples and analyses of the point being read.
    void readSample(const xml::Element& prlvt, const QString& PMO_CODE, const QString& FILE_TYPE);
    void readAnalysis(const xml::Element& analyse, const Sample& sample, const QString& PMO_CODE,
                      const QString& FILE_TYPE);

    // Characteristic values, events, comments.
    void readValue(const xml::Element& value);
    void readEvent(const xml::Element& event);
    void readComment(const xml::Element& comment);

    ImportRun& m_run;
    FctNames m_names;
    PlantBatches m_batches;
    PointRead m_point;

    QString S_ID;
    QString S_NOM;
    QString S_C_INSEE = QStringLiteral("00000");
    QString MOUVRAGE, MO_NOM, MO_TYPE;
    QString EXPLOITANT, EX_NOM, EX_TYPE;
};

} // namespace quendal::sandre
