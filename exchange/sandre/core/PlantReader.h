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

    void readOrganisation(const xml::Element& element, QString& code, QString& name, QString& scheme) const;
    // The organisation staging rule: nothing for an empty code; else one
    // row for the code and the plant unless one is pending.
    void stageOrganisation(const QString& code, const QString& name, const QString& scheme);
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
