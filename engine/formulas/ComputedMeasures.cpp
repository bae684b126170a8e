/*
 * Builds the rows of computed measurements and their analysis metadata, and writes them through a
 * batch writer in the column order of computedColumns. plantRow is the entry point. With one
 * source row for the key, it copies that row's metadata and remark code through copiedText. With
 * several, a MetadataMerge takes, per field, the value all sources agree on, else the value at the
 * point of largest flux (GetCodePtmMaxFlux, cached per flow finality), else SetDefaultMetaData.
 * finishSampling then trims the sampling columns for the finality. A MetadataMerge keeps a
 * reference to its request, so the request and its source rows must outlive it.
 */
#include "engine/formulas/ComputedMeasures.h"

#include "platform/db/BatchWriter.h"
#include "platform/db/Value.h"

namespace quendal::formulas {

namespace {

// A missing text and one holding only whitespace are both blank; copiedText turns either into NULL
// or "0", depending on the family.
bool isBlank(const Text& text)
{
    return !text || text->trimmed().isEmpty();
}

// The fields that clearSampling empties when the finality is not "11".
bool isSampling(Meta field)
{
    switch (field) {
    case Meta::DHPRLVT:
    case Meta::DUREEPRLVT:
    case Meta::PRELEVEUR:
    case Meta::CONFORMPRLVT:
    case Meta::ACCREPRLVT:
    case Meta::DHRECHANT:
    case Meta::AGREANA:
    case Meta::INCERTANA: return true;
    default: return false;
    }
}

// Keeps only the date, as db::naiveDateTime of that date, which is the midnight value
// ComputedRow::day holds.
QDateTime startOfDay(const QDateTime& dt)
{
    return db::naiveDateTime(dt.date());
}

// The value of a field as the merge compares it: comments on their first 500
// characters.
Text compared(Meta field, const Text& stored)
{
    // Only comments are cut for comparison. Two comments that differ only after the 500th
    // character count as agreeing, and GetMetaData then returns that 500-character prefix as the
    // merged text.
    if (field == Meta::COMANA && stored)
        return stored->left(500);
    return stored;
}

} // namespace

QStringList computedColumns()
{
    // The nine fixed columns come first, in the order writeRow sends them; the metadata columns
    // follow by Meta index.
    QStringList columns{QStringLiteral("CODE_PTM"), QStringLiteral("DATE_MESURE"), QStringLiteral("FINALITE"),
                        QStringLiteral("CODE_PARAM"), QStringLiteral("VALEUR"),      QStringLiteral("CODE_REM"),
                        QStringLiteral("PAR_CALCUL"), QStringLiteral("CODE_U"),      QStringLiteral("F_ANALYSEE")};
    // The loop starts at 1 because writeRow sends row[Meta::CODE_U] among the fixed columns; the
    // two column lists line up only while CODE_U is Meta index 0.
    for (int i = 1; i < kMetaCount; ++i)
        columns << columnOf(Meta(i));
    return columns;
}

void writeRow(db::BatchWriter& writer, const ComputedRow& row)
{
    // An absent text is sent as NULL and a present empty text as an empty string, so copiedText's
    // choice between Text() and QString() decides NULL versus ''.
    const auto text = [&writer](const Text& s) {
        if (s)
            writer << QStringView(*s);
        else
            writer << nullptr;
    };
    writer << row.ptm << row.day << row.finalite << row.param;
    // valueNull wins over value: the double is ignored when the row's value is NULL.
    if (row.valueNull)
        writer << nullptr;
    else
        writer << row.value;
    // PAR_CALCUL is always "O"; this is the marker FormulaRun::deleteComputed filters on, so every
    // row written here can be deleted by a later run.
    writer << row.codeRem << QStringLiteral("O");
    text(row[Meta::CODE_U]);
    writer << row.fraction;
    // Same order as computedColumns: metadata from index 1, after CODE_U and F_ANALYSEE.
    for (int i = 1; i < kMetaCount; ++i)
        text(row.meta[size_t(i)]);
    writer.endRow();
}

Text copiedText(Meta field, const Text& stored)
{
    // S keeps NULL as an empty text. D, and F other than INCERTANA, turn blank into NULL. I, and
    // INCERTANA, turn blank into "0". A non-blank text is returned unchanged, not trimmed.
    switch (familyOf(field)) {
    case Family::S: return stored ? *stored : QString();
    case Family::D: return isBlank(stored) ? Text() : stored;
    case Family::I: return isBlank(stored) ? QStringLiteral("0") : *stored;
    case Family::F:
        if (field == Meta::INCERTANA)
            return isBlank(stored) ? QStringLiteral("0") : *stored;
        return isBlank(stored) ? Text() : stored;
    }
    // Reached only for a family value outside the four cases; the stored text is kept as is.
    return stored;
}

void copyMetadata(const MetaFields& source, ComputedRow& row)
{
    // Index 0 is included, so CODE_U is copied from the source too.
    for (int i = 0; i < kMetaCount; ++i)
        row.meta[size_t(i)] = copiedText(Meta(i), source[size_t(i)]);
}

QString timestampText(const QDateTime& dt)
{
    return QString::fromLatin1(db::formatDateTime(dt));
}

void clearSampling(ComputedRow& row)
{
    for (int i = 0; i < kMetaCount; ++i)
        if (isSampling(Meta(i)))
            row.meta[size_t(i)].reset();
}

void finishSampling(ComputedRow& row, const QString& location)
{
    // Only an absent DHPRLVT is filled; a present text, even an empty one, is kept.
    if (row.finalite == QLatin1String("11")) {
        if (!row[Meta::DHPRLVT])
            row[Meta::DHPRLVT] = timestampText(row.day);
    } else {
        clearSampling(row);
    }
    // Applied after the clearing, so at an "A7" point the support is "3" whatever the source or
    // default gave.
    if (location == QLatin1String("A7"))
        row[Meta::SUPPORT] = QStringLiteral("3");
}

MaxFlux GetCodePtmMaxFlux(const SourceRows& sources, const std::set<int>& points, const QString& param,
                          const QString& fraction, const QDateTime& day, const QString& finalite,
                          const QString& flowFinalite)
{
    // Left at ptm -1 and flux 0 when the finality has no rows that day or no qualifying row.
    MaxFlux best;
    const DayRows* rows = sources.day(finalite, day);
    if (!rows)
        return best;
    const DayRows* flows = sources.day(flowFinalite, day);
    // Takes the point's first row of parameter 1552 with fraction "23" in flowFinalite on the same
    // day. A missing row or a NULL value gives no flow; the other flow parameters are not
    // consulted.
    const auto flowOf = [flows](int ptm) -> std::optional<double> {
        if (!flows)
            return std::nullopt;
        for (int i : flows->ofParam(QStringLiteral("1552"))) {
            const SourceRow& f = flows->rows[size_t(i)];
            if (f.ptm == ptm && f.fraction == QLatin1String("23"))
                return f.valueNull ? std::nullopt : std::optional<double>(f.value);
        }
        return std::nullopt;
    };
    // The first qualifying row wins even at flux 0; later rows need a strictly larger flux, so a
    // tie keeps the row met first in ofParam order. For example, point 4 (value 2, flow 10) and
    // point 7 (value 5, flow 4) both give 20, and the earlier one stays.
    bool first = true;
    for (int i : rows->ofParam(param)) {
        const SourceRow& r = rows->rows[size_t(i)];
        if (r.fraction != fraction || points.count(r.ptm) == 0)
            continue;
        const std::optional<double> flow = flowOf(r.ptm);
        // No flow (or no value) makes no flux: 0.
        const double flux = (r.valueNull || !flow) ? 0.0 : r.value * *flow;
        if (first || flux > best.flux) {
            best = MaxFlux{r.ptm, flux};
            first = false;
        }
    }
    return best;
}

// Holds pointers into the request's SourceRows: the rows of the key's parameter and fraction at
// the source points. They stay valid only while those rows are not reloaded.
MetadataMerge::MetadataMerge(const InsertRequest& request) : m_request(request)
{
    if (const DayRows* d = request.sources->day(request.finalite, request.day)) {
        for (int i : d->ofParam(request.param)) {
            const SourceRow& r = d->rows[size_t(i)];
            if (r.fraction == request.fraction && request.sourcePoints.count(r.ptm) > 0)
                m_rows.push_back(&r);
        }
    }
}

const MaxFlux& MetadataMerge::flux(bool selfMonitoring)
{
    // Each flow finality is computed at most once per merge and reused for every field; the
    // returned reference points into this cache.
    std::optional<MaxFlux>& cached = selfMonitoring ? m_selfMonitoringFlux : m_flux;
    if (!cached) {
        // Self-monitoring takes its flows from finality "1", while the measured rows still come
        // from the request's finality.
        const QString flowFinalite = selfMonitoring ? QStringLiteral("1") : m_request.finalite;
        cached = GetCodePtmMaxFlux(*m_request.sources, m_request.sourcePoints, m_request.param, m_request.fraction,
                                   m_request.day, m_request.finalite, flowFinalite);
    }
    return *cached;
}

std::optional<Text> MetadataMerge::GetMetaData(Meta field)
{
    const auto stored = [this, field](const SourceRow* r) {
        return compared(field, m_request.sources->meta(r->meta)[size_t(field)]);
    };
    // All sources agree (an empty value counts as one value).
    if (!m_rows.empty()) {
        // A single row, or rows that all carry the same text (NULL included), return that text. An
        // agreed NULL therefore goes through copiedText rather than the default.
        const Text first = stored(m_rows.front());
        bool agree = true;
        for (const SourceRow* r : m_rows)
            if (stored(r) != first) {
                agree = false;
                break;
            }
        if (agree)
            return first;
    }
    // The source with the largest flux, with the flows of the finality, and
    // for a campaign also with the self-monitoring flows.
    const auto atPoint = [&](const MaxFlux& f) -> std::optional<Text> {
        // A zero flux picks no point, so when no flow is known the field falls through to the next
        // step.
        if (f.ptm == -1 || f.flux == 0)
            return std::nullopt;
        for (const SourceRow* r : m_rows)
            if (r->ptm == f.ptm)
                return stored(r);
        return std::nullopt;
    };
    if (auto v = atPoint(flux(false)))
        return v;
    // The self-monitoring flux is tried only for finality "11", and only after the finality's own
    // flux gave no point.
    if (m_request.finalite == QLatin1String("11"))
        if (auto v = atPoint(flux(true)))
            return v;
    // Nothing, so merged falls back to SetDefaultMetaData.
    return std::nullopt;
}

Text MetadataMerge::SetDefaultMetaData(Meta field) const
{
    const ReferenceLists& ref = *m_request.reference;
    const bool campaign = m_request.finalite == QLatin1String("11");
    // For a campaign, dates are built from the day at midnight: the sampling date is that day, and
    // the analysis and resampling dates are the next day.
    const QDateTime day = startOfDay(m_request.day);
    switch (field) {
    case Meta::CODE_U:
        return ref.unit(m_request.param, unitColumnOfFile(ref.location(m_request.location).file));
    case Meta::METHODE: return QStringLiteral("0");
    case Meta::QUALIF: return QStringLiteral("4");
    case Meta::STATUT: return QStringLiteral("A");
    case Meta::ACCREANA: return QStringLiteral("1");
    case Meta::COMANA: return QStringLiteral("1");
    case Meta::INSITUANALYSE: return ref.inSitu(m_request.param);
    case Meta::SUPPORT: return ref.location(m_request.location).support;
    case Meta::DUREEPRLVT: return QStringLiteral("00:00:00");
    case Meta::CONFORMPRLVT: return QStringLiteral("1");
    case Meta::ACCREPRLVT: return QStringLiteral("0");
    case Meta::AGREANA: return QStringLiteral("0");
    case Meta::DHANALYSE:
    case Meta::DHRECHANT: return campaign ? Text(timestampText(day.addDays(1))) : Text();
    case Meta::DHPRLVT: return campaign ? Text(timestampText(day)) : Text();
    case Meta::LABORATOIRE:
    case Meta::PRODUCTEUR:
    case Meta::PRELEVEUR: return QStringLiteral("0");
    // A quantification limit is written only when the substitution's remark code is "10", and it
    // is then the computed value itself, formatted by db::formatDouble.
    case Meta::LQANA:
        return m_request.codeRem == QLatin1String("10") ? Text(QString::fromLatin1(db::formatDouble(m_request.value)))
                                                         : Text();
    case Meta::LDANA:
    case Meta::LSANA: return Text();
    case Meta::INCERTANA: return QStringLiteral("1");
    }
    // Reached only for a field outside the listed cases: an empty text, not NULL.
    return QString();
}

Text MetadataMerge::merged(Meta field)
{
    const auto v = GetMetaData(field);
    // Source values go through the copy rules; defaults are used as given, so a default of Text()
    // stays NULL.
    return v ? copiedText(field, *v) : SetDefaultMetaData(field);
}

Text MetadataMerge::GetMetaDataS(Meta field)
{
    // The four family getters all share merged; the asserts only check, in debug builds, that the
    // caller used the getter of the field's family.
    Q_ASSERT(familyOf(field) == Family::S);
    return merged(field);
}

Text MetadataMerge::GetMetaDataD(Meta field)
{
    Q_ASSERT(familyOf(field) == Family::D);
    return merged(field);
}

Text MetadataMerge::GetMetaDataI(Meta field)
{
    Q_ASSERT(familyOf(field) == Family::I);
    return merged(field);
}

Text MetadataMerge::GetMetaDataF(Meta field)
{
    Q_ASSERT(familyOf(field) == Family::F);
    return merged(field);
}

std::optional<ComputedRow> plantRow(const InsertRequest& request)
{
    ComputedRow row;
    row.ptm = request.ptm;
    // The written day is cut to midnight, while request.day is kept as the sources hold it for the
    // lookups below.
    row.day = startOfDay(request.day);
    row.finalite = request.finalite;
    row.param = request.param;
    row.value = request.value;
    row.fraction = request.fraction;

    // At an "A7" point a single source is read in any raw-water fraction.
    const bool a7 = request.location == QLatin1String("A7");
    const auto copyFraction = [&](const QString& f) {
        // At "A7", any fraction of rank below 3 qualifies and the first one met is used; elsewhere
        // only the request's fraction qualifies.
        return a7 ? fractionRank(f) < 3 : f == request.fraction;
    };
    const DayRows* d = request.sources->day(request.finalite, request.day);
    // Returns the point's first qualifying row in ofParam order; later rows of the same point are
    // ignored.
    const auto firstRowAt = [&](int ptm) -> const SourceRow* {
        if (!d)
            return nullptr;
        for (int i : d->ofParam(request.param)) {
            const SourceRow& r = d->rows[size_t(i)];
            if (r.ptm == ptm && copyFraction(r.fraction))
                return &r;
        }
        return nullptr;
    };

    const SourceRow* source = nullptr;
    bool merge = false;
    // A single source point must have its own row, otherwise no row is made.
    if (request.sourcePoints.size() == 1) {
        source = firstRowAt(*request.sourcePoints.begin());
        if (!source)
            return std::nullopt;
    } else {
        // Counts the distinct points that have a row. If exactly one has rows, its first row is
        // copied as for a single source. Zero or several points lead to a merge, which for zero
        // points yields only defaults.
        std::set<int> withRow;
        if (d)
            for (int i : d->ofParam(request.param)) {
                const SourceRow& r = d->rows[size_t(i)];
                if (request.sourcePoints.count(r.ptm) > 0 && copyFraction(r.fraction))
                    withRow.insert(r.ptm);
            }
        if (withRow.size() == 1)
            source = firstRowAt(*withRow.begin());
        else
            merge = true;
    }

    if (source) {
        copyMetadata(request.sources->meta(source->meta), row);
        // A NULL remark code of the source becomes a null QString, which the empty check below
        // rejects.
        row.codeRem = source->codeRem.isNull() ? QString() : source->codeRem;
    } else if (merge) {
        MetadataMerge m(request);
        for (int i = 0; i < kMetaCount; ++i) {
            const Meta field = Meta(i);
            switch (familyOf(field)) {
            case Family::S: row[field] = m.GetMetaDataS(field); break;
            case Family::D: row[field] = m.GetMetaDataD(field); break;
            case Family::I: row[field] = m.GetMetaDataI(field); break;
            case Family::F: row[field] = m.GetMetaDataF(field); break;
            }
        }
        // The remark code stays the substitution's.
        row.codeRem = request.codeRem;
    }
    // An empty remark code, whether from the source or the substitution, means no row is written.
    if (row.codeRem.isEmpty())
        return std::nullopt;
    finishSampling(row, request.location);
    return row;
}

} // namespace quendal::formulas
