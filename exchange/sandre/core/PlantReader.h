#pragma once

// The reader of one OuvrageDepollution element (ImportReaders.h): the frame
// (identity, commune, owner and operator, the works row) and its branches,
// the measurement points (PlantPoints.cpp) and the characteristic values,
// events and comments (PlantValues.cpp). Every element of a branch starts
// from empty values: nothing carries from one point, sample, value, event or
// comment to the next.

#include "exchange/sandre/core/ImportDecoders.h"
#include "exchange/sandre/core/ImportStaging.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <QString>

#include <optional>

namespace quendal::sandre {

class ImportRun;

// Staged values: an empty text, no date, as NULL.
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
    return date ? QVariant(QDateTime(*date, QTime(0, 0))) : QVariant();
}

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

// An Analyse element as read, every value from its initial one. A limit of
// -1 was not given.
struct AnalysisRead {
    std::optional<QDate> DRECHANT, DANALYSE;
    QTime HRECHANT = QTime(0, 0), HANALYSE = QTime(0, 0);
    double VALEUR = 0, INCERTANA = 0;
    double LDANA = -1, LQANA = -1, LSANA = -1;
    QString METHODE = QStringLiteral("0");
    QString AGREANA = QStringLiteral("1");
    QString CODE_REM, INSITUANALYSE, STATUT, QUALIF, FINALITE, ACCREANA, COMANA, F_ANALYSEE, CODE_PARAM, CODE_U;
    QString LABORATOIRE, LAB_NOM, LAB_TYPE, PRODUCTEUR, PROD_NOM, PROD_TYPE;
};
AnalysisRead readAnalysisElement(const FctNames& names, const xml::Element& analyse);

// The seven batches of one plant element, written in this order at its end.
struct PlantBatches {
    explicit PlantBatches(ImportRun& run);

    StagingBatch mesures;
    StagingBatch intervenants;
    StagingBatch points;
    StagingBatch evenements;
    StagingBatch commentaires;
    StagingBatch vlc;
    StagingBatch reut;

    void flushAll();
};

class PlantReader {
public:
    PlantReader(ImportRun& run, const xml::Element& ouvrage);

    void read();

private:
    struct Sample;

    void stageOrganisation(const QString& code, const QString& name, const QString& scheme)
    {
        sandre::stageOrganisation(m_batches.intervenants, S_ID, code, name, scheme);
    }
    void checkCommune();

    // Measurement points, samples and analyses.
    void readPoint(const xml::Element& point);
    void readSample(const xml::Element& prlvt, const QString& PMO_CODE, const QString& FILE_TYPE);
    void readAnalysis(const xml::Element& analyse, const Sample& sample, const QString& PMO_CODE,
                      const QString& FILE_TYPE);

    // Characteristic values, events, comments.
    void readValue(const xml::Element& value);
    void readEvent(const xml::Element& event);
    void readComment(const xml::Element& comment);

    ImportRun& m_run;
    xml::Element m_ouvrage;
    FctNames m_names;
    PlantBatches m_batches;

    QString S_ID;
    QString S_NOM;
    QString S_C_INSEE = QStringLiteral("00000");
    QString MOUVRAGE, MO_NOM, MO_TYPE;
    QString EXPLOITANT, EX_NOM, EX_TYPE;
};

} // namespace quendal::sandre
