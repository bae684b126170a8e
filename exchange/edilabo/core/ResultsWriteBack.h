#pragma once

// The write-back of the accepted analyses into T_MESURES_STEP, inside the
// caller's transaction: the row values of an analysis, the samplers found
// or added as organisations, the stored keys read once, and the rows sent
// by COPY (new keys) or through a scratch table and one UPDATE per 10,000
// rows (stored keys). A row the database refuses is left out alone and
// told to `rejected`.

#include "exchange/edilabo/core/ResultsChecks.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

namespace quendal::db {
class BatchWriter;
class Connection;
}

namespace quendal::edilabo {

// The units whose values a micropollutant campaign writes in µg/l (unit
// "133", value and limits times 1,000).
bool substanceUnit(const QString& CODE_U);

// The 29 columns a row writes, in the insert's order.
const QStringList& measureColumns();

// The 29 values of an analysis's row, in the insert's column order
// (CODE_PTM, DATE_MESURE, FINALITE, CODE_PARAM, VALEUR, ...).
QVariantList rowValues(const ResultsReferences& references, const Prelevement& sample, const Analyse& analyse,
                       const QVariant& PRELEVEUR);

// The key of a measurement: point, day, finality, parameter, fraction.
QString measurementKey(int CODE_PTM, const QDate& day, const QString& FINALITE, const QString& CODE_PARAM,
                       const QString& F_ANALYSEE);

class MeasureWriter {
public:
    // A row the database refused: the first four values given to insert()
    // or update() (point, day, finality, parameter), the server's message,
    // and whether it was an update.
    using Rejected = std::function<void(const QVariantList& row, const QString& message, bool update)>;
    MeasureWriter(db::Connection& connection, Rejected rejected);
    ~MeasureWriter();
    MeasureWriter(const MeasureWriter&) = delete;
    MeasureWriter& operator=(const MeasureWriter&) = delete;

    // Reads the stored keys of these points over these days.
    void readStoredKeys(const QList<int>& points, const QList<QDate>& days);
    bool isStored(const QString& key) const { return m_stored.contains(key); }

    void insert(const QVariantList& values);
    void update(const QVariantList& values);
    // Sends the pending rows; the rows written in all.
    void finish();
    int inserted() const { return m_inserted; }
    int updated() const { return m_updated; }

private:
    void applyUpdates();

    db::Connection& m_connection;
    Rejected m_rejected;
    QSet<QString> m_stored;
    std::unique_ptr<db::BatchWriter> m_inserts;
    QList<QVariantList> m_insertRows;
    std::unique_ptr<db::BatchWriter> m_updates;
    QList<QVariantList> m_updateRows;
    QSet<int> m_refusedInBatch; // rows of the update batch refused on their way
    QString m_updateSql;
    int m_inserted = 0;
    int m_updated = 0;
};

// The sampler of a sample: its organisation, added (with its code and name)
// when none has its code; NULL when the sample names none, or when it
// cannot be added (told to `failed` once per code).
class Samplers {
public:
    Samplers(db::Connection& connection, ResultsReferences& references,
             std::function<void(const FileOrganisation&, const QString& name, const QString& message)> failed);
    QVariant of(const Prelevement& sample);

private:
    db::Connection& m_connection;
    ResultsReferences& m_references;
    std::function<void(const FileOrganisation&, const QString&, const QString&)> m_failed;
    QSet<QString> m_refused;
};

} // namespace quendal::edilabo
