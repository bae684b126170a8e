/*
 * Turns the parsed samples and analyses into T_MESURES_STEP rows and writes them within the
 * caller's transaction. rowValues builds one row in kColumns order. MeasureWriter sends new rows
 * straight to the table through a BatchWriter, and sends updates through a temporary scratch table
 * joined on the five key columns. Savepoints make a row the database refuses cost only that row,
 * which is reported through the Rejected callback. finish() must be called last: it flushes the
 * inserts, then the updates still pending. Samplers resolves a sample's sampler to an organisation
 * code and creates an L_INTERVENANT row when the code is unknown.
 */
#include "exchange/edilabo/core/ResultsWriteBack.h"

#include "platform/db/BatchWriter.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace quendal::edilabo {

namespace {

// The insert's columns; an update sets all but the five key columns.
const QStringList kColumns = {
    QStringLiteral("CODE_PTM"),      QStringLiteral("DATE_MESURE"),  QStringLiteral("FINALITE"),
    QStringLiteral("CODE_PARAM"),    QStringLiteral("VALEUR"),       QStringLiteral("CODE_REM"),
    QStringLiteral("CODE_U"),        QStringLiteral("F_ANALYSEE"),   QStringLiteral("METHODE"),
    QStringLiteral("QUALIF"),        QStringLiteral("STATUT"),       QStringLiteral("ACCREANA"),
    QStringLiteral("COMANA"),        QStringLiteral("DHANALYSE"),    QStringLiteral("INSITUANALYSE"),
    QStringLiteral("LABORATOIRE"),   QStringLiteral("LDANA"),        QStringLiteral("LQANA"),
    QStringLiteral("LSANA"),         QStringLiteral("PRODUCTEUR"),   QStringLiteral("SUPPORT"),
    QStringLiteral("DUREEPRLVT"),    QStringLiteral("PRELEVEUR"),    QStringLiteral("CONFORMPRLVT"),
    QStringLiteral("ACCREPRLVT"),    QStringLiteral("DHRECHANT"),    QStringLiteral("DHPRLVT"),
    QStringLiteral("AGREANA"),       QStringLiteral("INCERTANA"),
};
// These five columns identify a measurement: they are left out of the update's SET and form the
// join with the scratch table, in the same order as measurementKey's fields.
const QStringList kKeyColumns = {QStringLiteral("CODE_PTM"), QStringLiteral("DATE_MESURE"), QStringLiteral("FINALITE"),
                                 QStringLiteral("CODE_PARAM"), QStringLiteral("F_ANALYSEE")};

// The scratch table of the rows to update, numbered; its texts are not
// bounded, so that a value too long for the measurement fails the update
// of its own row.
const QString kScratch = QStringLiteral("edilabo_maj_mesures");
// The scratch columns are N followed by kColumns' names; ON COMMIT DROP removes the table when the
// transaction ends, whether it commits or rolls back.
const char* const kScratchColumns =
    "N integer, CODE_PTM integer, DATE_MESURE timestamp, FINALITE text, CODE_PARAM text, VALEUR double precision, "
    "CODE_REM text, CODE_U text, F_ANALYSEE text, METHODE text, QUALIF text, STATUT text, ACCREANA text, COMANA text, "
    "DHANALYSE timestamp, INSITUANALYSE text, LABORATOIRE integer, LDANA double precision, LQANA double precision, "
    "LSANA double precision, PRODUCTEUR integer, SUPPORT text, DUREEPRLVT text, PRELEVEUR integer, CONFORMPRLVT text, "
    "ACCREPRLVT text, DHRECHANT timestamp, DHPRLVT timestamp, AGREANA text, INCERTANA double precision";

// A limit: read when its text holds more than blanks and control
// characters, else 0.
double limit(const QString& text)
{
    // Characters up to U+0020 are trimmed from both ends; a text such as " \t" leaves from == to
    // and gives 0.0 without calling XML_To_Float.
    qsizetype from = 0, to = text.size();
    while (from < to && text[from].unicode() <= 0x20)
        ++from;
    while (to > from && text[to - 1].unicode() <= 0x20)
        --to;
    return from == to ? 0.0 : XML_To_Float(text);
}

// A date read with its time of day; the sampling day when the date does
// not read.
QDateTime dateAndTime(const QString& date, const QString& time, const QDateTime& sampling)
{
    // When the date does not read, the time text is ignored and the sampling date-time is returned
    // whole.
    const std::optional<QDate> day = XML_To_Date(date);
    if (!day)
        return sampling;
    return db::naiveDateTime(*day, XML_To_Time(time));
}

} // namespace

// rowValues returns its values in this same order, which both BatchWriters rely on.
const QStringList& measureColumns()
{
    return kColumns;
}

bool substanceUnit(const QString& CODE_U)
{
    // Matching is on exact text, so a code written with padding or leading zeros is not in the
    // list.
    static const QStringList units = {QStringLiteral("162"), QStringLiteral("302"), QStringLiteral("412"),
                                      QStringLiteral("281"), QStringLiteral("472"), QStringLiteral("431"),
                                      QStringLiteral("436"), QStringLiteral("435"), QStringLiteral("440"),
                                      QStringLiteral("305"), QStringLiteral("432")};
    return units.contains(CODE_U);
}

QString measurementKey(int CODE_PTM, const QDate& day, const QString& FINALITE, const QString& CODE_PARAM,
                       const QString& F_ANALYSEE)
{
    // The key holds only the day, so two rows of the same point, finality, parameter and fraction
    // taken at different times of one day share a key.
    const QChar sep(0x1F);
    return QString::number(CODE_PTM) + sep + day.toString(Qt::ISODate) + sep + FINALITE + sep + CODE_PARAM + sep
        + F_ANALYSEE;
}

QVariantList rowValues(const ResultsReferences& references, const Prelevement& sample, const Analyse& a,
                       const QVariant& PRELEVEUR)
{
    // CODE_PTM is 0 when CdLocalPrelevement does not read as an integer.
    const int CODE_PTM = readInteger(sample.CdLocalPrelevement).value_or(0);
    const std::optional<ResultsPoint> point = references.point(CODE_PTM, sample.CdStationPrelevement);
    // DATE_MESURE holds only the sampling day (a null date when DatePrel does not read); the
    // sampling time goes to DHPRLVT.
    const QDateTime DATE_MESURE = db::naiveDateTime(XML_To_Date(sample.DatePrel).value_or(QDate()));
    const ResultsParameter* parameter = references.parameter(a.CdParametre);

    double VALEUR = XML_To_Float(a.RsAna);
    QString CODE_U = a.CdUniteReference;
    double LDANA = limit(a.LdAna);
    double LQANA = limit(a.LqAna);
    double LSANA = limit(a.LsAna);
    // Only finality "11", a parameter with substances and a unit from the list trigger this: the
    // value and its three limits are multiplied by 1000 and the unit becomes "133", so RsAna 0.05
    // is stored as 50, while an absent limit stays 0.
    if (parameter && !parameter->SUBSTANCES.isEmpty() && sample.FinalitePrel == QLatin1String("11")
        && substanceUnit(CODE_U)) {
        VALEUR *= 1000;
        CODE_U = QStringLiteral("133");
        LDANA *= 1000;
        LQANA *= 1000;
        LSANA *= 1000;
    }
    // Only the first character is tested: "0", "1", "2" and "25" are kept as given, while an empty
    // text or "3" becomes "1".
    const QChar accre = a.AccreAna.isEmpty() ? QChar() : a.AccreAna.front();
    const QString ACCREANA = accre == QLatin1Char('0') || accre == QLatin1Char('1') || accre == QLatin1Char('2')
        ? a.AccreAna
        : QStringLiteral("1");
    // The analysis's own laboratory applies only under finality "11" with a non-zero
    // CdIntervenant; otherwise the sample's LABO_REP is used.
    const int LABORATOIRE =
        sample.FinalitePrel == QLatin1String("11") && a.CdIntervenant != 0 ? a.CdIntervenant : sample.LABO_REP;

    // Each value's position must match kColumns; QUALIF "4", STATUT "A" and PRODUCTEUR 0 are
    // written for every row.
    return {
        CODE_PTM,
        DATE_MESURE,
        sample.FinalitePrel,
        a.CdParametre,
        VALEUR,
        a.RqAna,
        CODE_U,
        a.CdFractionAnalysee,
        a.CdMethode,
        QStringLiteral("4"),
        QStringLiteral("A"),
        ACCREANA,
        a.CommentairesAna,
        dateAndTime(a.DateAnalyse, a.HeureAnalyse, DATE_MESURE),
        parameter ? parameter->INSITUANALYSE : QString(),
        LABORATOIRE,
        LDANA,
        LQANA,
        LSANA,
        0,
        references.support(point ? point->PMO_LOC_GLOBALE : QString()),
        sample.DureePrel,
        PRELEVEUR,
        sample.ConformitePrel,
        XML_To_Integer(sample.AccrePrel),
        dateAndTime(sample.DateReceptionEchantillon, sample.HeureReceptionEchantillon, DATE_MESURE),
        db::naiveDateTime(DATE_MESURE.date(), XML_To_Time(sample.HeurePrel)),
        a.AgreAna,
        XML_To_Float(a.IncertAna),
    };
}

// ------------------------------------------------------------------ rows

MeasureWriter::MeasureWriter(db::Connection& connection, Rejected rejected)
    : m_connection(connection)
    , m_rejected(std::move(rejected))
{
    // The reject handler treats rowNumber as 1-based and names the refused row by its first four
    // values; false marks it as an insert.
    m_inserts = std::make_unique<db::BatchWriter>(m_connection, QStringLiteral("T_MESURES_STEP"), kColumns);
    m_inserts->setRejectHandler([this](const db::RejectedRow& row) {
        m_rejected(m_insertRows.value(int(row.rowNumber - 1)), row.message, false);
    });

    // A stored row that already holds the values is left as it is (no new
    // row version): the same results imported again write nothing.
    QStringList sets, joins, stored, read;
    // Builds the SET list and the two tuples compared, from every non-key column.
    for (const QString& column : kColumns) {
        if (kKeyColumns.contains(column))
            continue;
        sets << QStringLiteral("%1 = U.%1").arg(column);
        stored << QStringLiteral("T.") + column;
        read << QStringLiteral("U.") + column;
    }
    for (const QString& column : kKeyColumns)
        joins << QStringLiteral("(T.%1 = U.%1)").arg(column);
    // IS DISTINCT FROM counts two nulls as equal, so a stored null facing an incoming null does
    // not force the update, as a plain <> would.
    m_updateSql = QStringLiteral("UPDATE T_MESURES_STEP T SET %1 FROM %2 U WHERE %3 AND ((%4) IS DISTINCT FROM (%5))")
                      .arg(sets.join(QLatin1Char(',')), kScratch, joins.join(QStringLiteral(" AND ")),
                           stored.join(QLatin1Char(',')), read.join(QLatin1Char(',')));
}

MeasureWriter::~MeasureWriter() = default;

void MeasureWriter::readStoredKeys(const QList<int>& points, const QList<QDate>& days)
{
    QStringList dayTexts;
    for (const QDate& day : days)
        dayTexts << day.toString(Qt::ISODate);
    // The days travel as ISO texts cast to timestamp[], so only stored DATE_MESURE values falling
    // exactly at the start of each day match.
    db::Query q(m_connection, QStringLiteral("SELECT CODE_PTM,DATE_MESURE,FINALITE,CODE_PARAM,F_ANALYSEE FROM "
                                             "T_MESURES_STEP WHERE (CODE_PTM = ANY(:POINTS)) AND "
                                             "(DATE_MESURE = ANY(CAST(:DAYS AS timestamp[])))"));
    q.bind(QStringLiteral("POINTS"), QVariant::fromValue(points));
    q.bind(QStringLiteral("DAYS"), dayTexts);
    q.open();
    m_stored.reserve(q.rowCount());
    for (int row = 0; row < q.rowCount(); ++row)
        m_stored.insert(measurementKey(q.value(row, 0).toInt(), db::toDateTime(q.value(row, 1)).date(),
                                       q.value(row, 2).toString(), q.value(row, 3).toString(),
                                       q.value(row, 4).toString()));
}

void MeasureWriter::insert(const QVariantList& values)
{
    // The index of this list is the insert's row number minus one, which is how the reject handler
    // finds the row.
    m_insertRows.append(values.mid(0, 4)); // what a refusal names
    m_inserts->addRow(values);
}

void MeasureWriter::update(const QVariantList& values)
{
    // The scratch table and its writer are created on the first update only, so a file that only
    // inserts never creates them.
    if (!m_updates) {
        m_connection.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (%2) ON COMMIT DROP")
                              .arg(kScratch, QLatin1String(kScratchColumns)));
        QStringList columns{QStringLiteral("N")};
        columns << kColumns;
        m_updates = std::make_unique<db::BatchWriter>(m_connection, kScratch, columns);
        m_updates->setRejectHandler([this](const db::RejectedRow& row) {
            // Row numbers run on across batches while N restarts at 1 after each applyUpdates; the
            // modulo brings them back, so with a batch size of B, row number B+3 gives n = 3.
            const int n = int(row.rowNumber - 1) % db::BatchWriter::DefaultBatchSize + 1;
            m_refusedInBatch.insert(n);
            m_rejected(m_updateRows.value(n - 1), row.message, true);
        });
    }
    m_updateRows.append(values.mid(0, 4));
    QVariantList row;
    row.reserve(values.size() + 1);
    // N is the row's 1-based position within the current batch, which the single-row retry filters
    // on.
    row << int(m_updateRows.size()) << values;
    m_updates->addRow(row);
    // Flushing a full batch keeps the scratch table and m_updateRows at most DefaultBatchSize
    // rows.
    if (m_updateRows.size() == db::BatchWriter::DefaultBatchSize)
        applyUpdates();
}

void MeasureWriter::applyUpdates()
{
    if (m_updateRows.isEmpty())
        return;
    m_updates->finish();
    // Every row of the batch has a stored key (read in this transaction, the
    // plants locked): each one the database takes counts as updated.
    if (db::trySavepoint(m_connection, [&] { m_connection.exec(m_updateSql); })) {
        // Rows the scratch writer refused never reached the scratch table, so they are subtracted
        // from the count.
        m_updated += int(m_updateRows.size() - m_refusedInBatch.size());
    } else {
        // One row at a time: a refused row costs only itself.
        for (int n = 1; n <= m_updateRows.size(); ++n) {
            if (m_refusedInBatch.contains(n))
                continue;
            QString error;
            if (db::trySavepoint(
                    m_connection,
                    [&] {
                        m_connection.exec(m_updateSql + QStringLiteral(" AND (U.N = :N)"), {{QStringLiteral("N"), n}});
                    },
                    &error))
                ++m_updated;
            else
                m_rejected(m_updateRows[n - 1], error, true);
        }
    }
    // Emptying the scratch table stops the next batch, whose N values restart at 1, from matching
    // old rows.
    m_connection.exec(QStringLiteral("DELETE FROM ") + kScratch);
    m_updateRows.clear();
    m_refusedInBatch.clear();
}

void MeasureWriter::finish()
{
    // Inserts are flushed before the pending updates, and m_inserted takes the count that the
    // insert writer's finish returns.
    m_inserted = int(m_inserts->finish());
    applyUpdates();
}

// -------------------------------------------------------------- samplers

Samplers::Samplers(db::Connection& connection, ResultsReferences& references,
                   std::function<void(const FileOrganisation&, const QString&, const QString&)> failed)
    : m_connection(connection)
    , m_references(references)
    , m_failed(std::move(failed))
{
}

QVariant Samplers::of(const Prelevement& sample)
{
    const FileOrganisation& o = sample.Preleveur;
    // A sample with no sampler code gets a null integer, and nothing is created.
    if (o.code.isEmpty())
        return db::nullOf(db::FieldType::Integer);
    // A code already known to the references, including one added earlier in this run, is returned
    // without touching the database.
    if (const int code = m_references.organisation(o))
        return code;
    const QString key = o.scheme + QChar(0x1F) + o.code;
    // An organisation whose insert has already failed returns null without another attempt, so
    // m_failed is called once per scheme and code.
    if (m_refused.contains(key))
        return db::nullOf(db::FieldType::Integer);
    // The SANDRE scheme fills CODE_SAND; every other scheme fills CODE_SIRET.
    const bool sandre = o.scheme == QLatin1String("SANDRE");
    QVariant code;
    QString error;
    if (db::trySavepoint(
            m_connection,
            [&] {
                code = m_connection.scalar(QStringLiteral("INSERT INTO L_INTERVENANT (%1,NOM) VALUES (:CODE,:NOM) "
                                                          "RETURNING CODE_INTERVENANT")
                                               .arg(sandre ? QStringLiteral("CODE_SAND") : QStringLiteral("CODE_SIRET")),
                                           {{QStringLiteral("CODE"), o.code}, {QStringLiteral("NOM"), sample.NPreleveur}});
            },
            &error)) {
        // Registering the new code lets later samples naming the same organisation resolve at the
        // earlier lookup.
        m_references.addOrganisation(o, code.toInt());
        return code.toInt();
    }
    // The savepoint has undone only the failed insert; the import's transaction goes on.
    m_refused.insert(key);
    m_failed(o, sample.NPreleveur, error);
    return db::nullOf(db::FieldType::Integer);
}

} // namespace quendal::edilabo
