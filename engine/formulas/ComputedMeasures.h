#pragma once

// The rows of computed measures (T_MESURES_STEP with PAR_CALCUL "O") and the
// analysis metadata they carry. A value computed from one source row copies
// that row's remark code and metadata; a value computed from several merges
// them field by field: the value all sources agree on, else the value of the
// source with the largest flux (value times that point's flow of the day),
// else the field's default.

#include "engine/formulas/ReferenceLists.h"
#include "engine/formulas/SourceRows.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <set>

namespace quendal::db {
class BatchWriter;
}

namespace quendal::formulas {

// A computed measurement as written. Metadata are held as the texts written
// (nothing for NULL).
struct ComputedRow {
    int ptm = 0;
    QDateTime day; // the day, at 00:00
    QString finalite;
    QString param;
    double value = 0;
    bool valueNull = false;
    QString codeRem;
    QString fraction;
    std::array<Text, kMetaCount> meta;

    const Text& operator[](Meta field) const { return meta[size_t(field)]; }
    Text& operator[](Meta field) { return meta[size_t(field)]; }
};

// The 30 columns written, in order.
QStringList computedColumns();
void writeRow(db::BatchWriter& writer, const ComputedRow& row);

// A stored metadata text as a computed row carries it: a text field gives
// its text (NULL the empty text); a blank date-time or limit is absent
// (NULL); a blank organisation code is 0; a blank uncertainty is 0.
Text copiedText(Meta field, const Text& stored);

// Copies the metadata of a source row into a computed row (the copy rules).
void copyMetadata(const MetaFields& source, ComputedRow& row);

// Empties the eight sampling columns of a row.
void clearSampling(ComputedRow& row);

// Completes a row's metadata for its finality: the eight sampling columns
// are written for finality "11" only, where a missing sampling date is the
// day at 00:00; at an "A7" point the support is "3".
void finishSampling(ComputedRow& row, const QString& location);

// "yyyy-MM-dd hh:mm:ss".
QString timestampText(const QDateTime& dt);

// The source point with the largest flux for a parameter, fraction, day and
// finality, its flux computed with its flow (1552, raw water) of the same
// day in `flowFinalite`; ties go to the lowest point. ptm -1 and flux 0 when
// no source point has a row.
struct MaxFlux {
    int ptm = -1;
    double flux = 0;
};
MaxFlux GetCodePtmMaxFlux(const SourceRows& sources, const std::set<int>& points, const QString& param,
                          const QString& fraction, const QDateTime& day, const QString& finalite,
                          const QString& flowFinalite);

// Everything InsertValues needs to make the row of one computed value.
struct InsertRequest {
    const SourceRows* sources = nullptr;
    const ReferenceLists* reference = nullptr;
    int ptm = 0;               // the regulatory point
    QString location;          // its PMO_LOC_GLOBALE
    QString finalite;
    QDateTime day;             // the day as the sources hold it
    QString param;
    QString fraction;          // the fraction written ("23" for "XX")
    std::set<int> sourcePoints; // the points cited with the formula's own letter
    double value = 0;
    QString codeRem;           // the remark code of the substitution
};

// The merge of the metadata of several sources, field by field.
class MetadataMerge {
public:
    explicit MetadataMerge(const InsertRequest& request);

    // The written text of a field of each family (nothing = NULL).
    Text GetMetaDataS(Meta field);
    Text GetMetaDataD(Meta field);
    Text GetMetaDataI(Meta field);
    Text GetMetaDataF(Meta field);

private:
    Text merged(Meta field);
    // The stored text the sources give for the field; nothing when the
    // default applies.
    std::optional<Text> GetMetaData(Meta field);
    Text SetDefaultMetaData(Meta field) const;
    const MaxFlux& flux(bool selfMonitoring);

    const InsertRequest& m_request;
    std::vector<const SourceRow*> m_rows; // the sources' rows, by point
    std::optional<MaxFlux> m_flux;
    std::optional<MaxFlux> m_selfMonitoringFlux;
};

// InsertValues of a plant's regulatory point, once the value is known to be
// written (not negative, no row of its key): the row with its remark code
// and metadata, or nothing when its single source has no row for the key or
// no remark code.
std::optional<ComputedRow> plantRow(const InsertRequest& request);

} // namespace quendal::formulas
