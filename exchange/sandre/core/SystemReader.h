#pragma once

// The reader of one SystemeCollecte element (ImportReaders.h): the frame
// (identity, agglomeration, the works row) and its branches, the measurement
// points with their samples, analyses and events (SystemPoints.cpp), and the
// characteristic values, events and comments (SystemReader.cpp).
//
// Every row but the works row waits on the collection system being known:
// an element of a system that no plant carries (T_STEP.SY_SANDRE) is passed
// over without a word, and the transfer then tells that the system must be
// created first. As for plants, every element starts from empty values, and
// a sample, value or event whose date cannot be read is not staged.

#include "exchange/sandre/core/ImportDecoders.h"
#include "exchange/sandre/core/ImportStaging.h"
#include "exchange/sandre/core/PlantReader.h"

#include <QString>

namespace quendal::sandre {

class ImportRun;

// The seven batches of one collection-system element: the points' events
// last.
struct SystemBatches : WorkBatches {
    explicit SystemBatches(ImportRun& run);

    StagingBatch evtPtm;

    void flushAll();
};

class SystemReader final : public WorkElementReader {
public:
    SystemReader(ImportRun& run, const xml::Element& ouvrage);

    void child(const xml::Element& child) override;
    void beginPoint(const xml::Element& point) override;
    void pointChild(const xml::Element& child) override;
    void endPoint() override;
    void finish() override;

private:
    struct Sample;

    // Whether a plant carries the system's code: its elements are staged.
    bool known() const;

    // Samples and analyses of the point being read, its events.
    void readSample(const xml::Element& prlvt, const QString& PMO_CODE, const QString& FILE_TYPE);
    void readAnalysis(const xml::Element& analyse, const Sample& sample, const QString& PMO_CODE,
                      const QString& FILE_TYPE);
    void readPointEvent(const xml::Element& event, const QString& PMO_CODE);

    // Characteristic values, events, comments.
    void readValue(const xml::Element& value);
    void readEvent(const xml::Element& event);
    void readComment(const xml::Element& comment);

    ImportRun& m_run;
    FctNames m_names;
    SystemBatches m_batches;
    PointRead m_point;

    QString SY_SANDRE;
    QString SY_LIBELLE;
    QString SY_CD_AGGLO;
    QString SY_LB_AGGLO;
};

} // namespace quendal::sandre
