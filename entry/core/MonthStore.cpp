/*
 * Reads what the month grid needs from the database and writes its changes back. It offers the
 * physical points of a work, the years to choose from, the plant's name and organisations, and a
 * point's setup: its location, its file and the parameter columns of its grid. loadMonth resets a
 * MonthModel to the day defaults, loads the stored rows of one point, finality and month into it,
 * then marks that as loaded. saveMonths gathers the changed cells of several models, deletes their
 * stored rows and inserts the ones still stored in a single transaction. It marks the models
 * loaded only after the commit.
 */
#include "entry/core/MonthStore.h"

#include "platform/db/BatchWriter.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"
#include "shell/core/Lookups.h"

#include <QHash>

#include <algorithm>
#include <type_traits>
#include <vector>

namespace quendal::entry {

namespace {

QString name(const char* text)
{
    // Query parameter and column names are plain ASCII, read as Latin-1.
    return QString::fromLatin1(text);
}

} // namespace

QList<PointEntry> physicalPoints(db::Connection& c, const Work& work)
{
    // DISTINCT is needed because the join with J_PMO_PARAM yields one row per parameter; only
    // points with at least one parameter and a location of category 'P' are listed.
    db::Query q(c, QStringLiteral(
                       "SELECT DISTINCT A.CODE_PTM,A.PMO_LIBELLE,A.PMO_CODE FROM T_PT_MESURE A,L_TYPE_LOCPT B,"
                       "J_PMO_PARAM C WHERE (A.CODE_PTM = C.CODE_PTM) AND (A.PMO_LOC_GLOBALE = B.CODE) AND"
                       " (B.CATEGORIE = 'P') AND (A.CODE_OUVRAGE = :CODE) AND (A.TYPE_OUVRAGE = :TYPE) AND"
                       " (A.TYPE_OUVRAGE_LOC = :LOC) ORDER BY A.PMO_CODE"));
    q.bind(name("CODE"), work.code).bind(name("TYPE"), work.typeOuvrage).bind(name("LOC"), work.typeOuvrageLoc);
    q.open();
    QList<PointEntry> points;
    for (q.first(); !q.eof(); q.next())
        points.append({q[name("CODE_PTM")].toInt(), q[name("PMO_CODE")].toString(), q[name("PMO_LIBELLE")].toString()});
    return points;
}

QList<int> offeredYears(db::Connection& c, const Work& work, const QString& finalite, const QDate& today)
{
    db::Query q(c, QStringLiteral(
                       "SELECT MIN(DATE_MESURE) AS MIN_D,MAX(DATE_MESURE) AS MAX_D FROM T_MESURES_STEP A,"
                       "T_PT_MESURE B,L_TYPE_LOCPT C WHERE (A.CODE_PTM = B.CODE_PTM) AND"
                       " (B.PMO_LOC_GLOBALE = C.CODE) AND (C.CATEGORIE = 'P') AND (B.CODE_OUVRAGE = :CODE) AND"
                       " (B.TYPE_OUVRAGE = :TYPE) AND (B.TYPE_OUVRAGE_LOC = :LOC) AND (A.FINALITE = :FINALITE)"));
    q.bind(name("CODE"), work.code)
        .bind(name("TYPE"), work.typeOuvrage)
        .bind(name("LOC"), work.typeOuvrageLoc)
        .bind(name("FINALITE"), finalite);
    q.open();
    // Offers today's year ±5, widened to cover the stored measures ±5: today 2024 with measures
    // from 2015 to 2020 gives 2010 to 2029.
    int first = today.year() - 5;
    int last = today.year() + 5;
    // The aggregate returns one row even when nothing matches, with NULLs, so the minimum is
    // tested rather than the row count.
    if (!q.isEmpty() && !q[name("MIN_D")].isNull()) {
        first = std::min(first, q[name("MIN_D")].toDateTime().date().year() - 5);
        last = std::max(last, q[name("MAX_D")].toDateTime().date().year() + 5);
    }
    QList<int> years;
    for (int y = first; y <= last; ++y)
        years.append(y);
    return years;
}

QString plantName(db::Connection& c, const QString& step)
{
    return db::toText(
        c.scalar(QStringLiteral("SELECT S_NOM FROM T_STEP WHERE (S_ID = :S_ID)"), {{name("S_ID"), step}}));
}

PlantOrganisations plantOrganisations(db::Connection& c, const QString& step)
{
    db::Query q(c, QStringLiteral("SELECT S_CODE_LABO,S_CODE_LABO2,S_CODE_PRELEV,S_CODE_INTERVENANT_EX FROM T_STEP"
                                  " WHERE (S_ID = :S_ID)"));
    q.bind(name("S_ID"), step);
    q.open();
    PlantOrganisations o;
    // With no plant row every organisation keeps its default value.
    if (q.isEmpty())
        return o;
    // A blank column counts as 0.
    o.S_CODE_LABO = q[name("S_CODE_LABO")].toInt();
    o.S_CODE_LABO2 = q[name("S_CODE_LABO2")].toInt();
    o.S_CODE_PRELEV = q[name("S_CODE_PRELEV")].toInt();
    o.S_CODE_EXPL = q[name("S_CODE_INTERVENANT_EX")].toInt();
    return o;
}

QString orderColumn(const QString& location)
{
    // Only locations "2B" and "2Q" order their columns by FREQUENTB.
    return location == QLatin1String("2B") || location == QLatin1String("2Q") ? name("FREQUENTB")
                                                                               : name("FREQUENT");
}

QString unitColumn(const QString& file)
{
    // Files "E" and "R" take CODE_UNITE_T, "B" takes CODE_UNITE_TB, and any other file, empty
    // included, takes CODE_UNITE_TM.
    if (file == QLatin1String("E") || file == QLatin1String("R"))
        return name("CODE_UNITE_T");
    if (file == QLatin1String("B"))
        return name("CODE_UNITE_TB");
    return name("CODE_UNITE_TM");
}

QString flowParameter(const QString& file)
{
    // A file on the CODE_UNITE_TM column has flow parameter 1420; all others have 1552.
    return unitColumn(file) == QLatin1String("CODE_UNITE_TM") ? name("1420") : name("1552");
}

bool isSilentlyHidden(const QString& param, const QString& file)
{
    // Parameter 1946 is always hidden without a message; file "M" hides 1552 and every other file
    // hides 1420.
    if (param == QLatin1String("1946"))
        return true;
    if (file == QLatin1String("M"))
        return param == QLatin1String("1552");
    return param == QLatin1String("1420");
}

PointSetup readPointSetup(db::Connection& c, int codePtm)
{
    PointSetup p;
    p.codePtm = codePtm;
    {
        db::Query q(c, QStringLiteral("SELECT A.PMO_LIBELLE,A.PMO_LOC_GLOBALE,B.FILE FROM T_PT_MESURE A LEFT JOIN"
                                      " L_TYPE_LOCPT B ON (A.PMO_LOC_GLOBALE = B.CODE) WHERE (A.CODE_PTM = :P)"));
        q.bind(name("P"), codePtm);
        q.open();
        // An unknown point leaves label, location and file empty, so it falls on the CODE_UNITE_TM
        // column.
        if (!q.isEmpty()) {
            p.libelle = q[name("PMO_LIBELLE")].toString();
            p.location = q[name("PMO_LOC_GLOBALE")].toString();
            p.file = q[name("FILE")].toString();
        }
    }
    p.fraction = GetFractionAnalyse(p.location);
    p.support = GetSupport(p.location);
    const QString units = unitColumn(p.file);
    // The flow parameter of the other files has no column; nor has 1946.
    // The order column is one of two names, never data.
    const QString hiddenFlow = units == QLatin1String("CODE_UNITE_TM") ? name("1552") : name("1420");
    db::Query q(c, QStringLiteral("SELECT A.CODE_PARAM,B.LIB_COURT FROM J_PMO_PARAM A,L_PARAM_AS B WHERE"
                                  " (A.CODE_PARAM = B.CODE) AND (A.CODE_PARAM <> :FLOW) AND"
                                  " (A.CODE_PARAM <> '1946') AND (A.CODE_PTM = :P) ORDER BY B.%1,B.LIB_COURT")
                       .arg(orderColumn(p.location)));
    q.bind(name("FLOW"), hiddenFlow).bind(name("P"), codePtm);
    q.open();
    // Columns past the model's 150 are not read.
    for (q.first(); !q.eof() && p.columns.size() < MonthModel::MaxColumns; q.next()) {
        GridColumn col;
        col.code = q[name("CODE_PARAM")].toString();
        col.shortLabel = q[name("LIB_COURT")].toString();
        col.unitLabel = GetUnite(col.code, units, name("L"));
        col.defaults.codeU = GetUnite(col.code, units, name("C"));
        col.defaults.insitu = GetInSitu(col.code);
        p.columns.append(col);
    }
    return p;
}

QList<HiddenRow> loadMonth(db::Connection& c, MonthModel& model, const PointSetup& point, const QString& finalite,
                           const PlantOrganisations& organisations, int year, int month)
{
    // Resetting first puts every cell at its day's defaults, so days without a stored row load as
    // empty default cells.
    model.reset(year, month, PointDefaults::of(finalite, point.fraction, point.support, organisations));
    const QDate first(year, month, 1);
    const QDate last(year, month, first.daysInMonth());
    // FALSE sorts before TRUE, so rows of fraction "23" come after all the others and are loaded
    // into their cell last.
    db::Query q(c, QStringLiteral("SELECT %1 FROM T_MESURES_STEP WHERE (CODE_PTM = :P) AND (FINALITE = :F) AND"
                                  " (DATE_MESURE BETWEEN :DATE_DEBUT AND :DATE_FIN)"
                                  " ORDER BY (F_ANALYSEE = '23'),F_ANALYSEE")
                       .arg(storedColumns().join(QLatin1Char(','))));
    q.bind(name("P"), point.codePtm)
        .bind(name("F"), finalite)
        .bind(name("DATE_DEBUT"), db::naiveDateTime(first))
        .bind(name("DATE_FIN"), db::naiveDateTime(last));
    q.open();
    QList<HiddenRow> hidden;
    QHash<QString, QString> shortLabels;
    const int rows = q.rowCount();
    QVariantList values;
    for (int row = 0; row < rows; ++row) {
        values.clear();
        // The row's columns are copied in storedColumns() order, which the Col... indexes address.
        for (int i = 0; i < StoredColumnCount; ++i)
            values.append(q.value(row, i));
        const QString param = db::toText(values[ColCodeParam]);
        const int col = model.columnOf(param);
        // A parameter without a column is either dropped silently or reported once per stored row;
        // its short label is fetched once and cached.
        if (col < 0) {
            if (isSilentlyHidden(param, point.file))
                continue;
            if (!shortLabels.contains(param))
                shortLabels.insert(param, db::toText(c.scalar(QStringLiteral("SELECT LIB_COURT FROM L_PARAM_AS"
                                                                             " WHERE (CODE = :C)"),
                                                              {{name("C"), param}})));
            hidden.append({param, QStringLiteral("Le paramètre [%1 - %2] ne peut pas être affiché\ncar il n'a pas"
                                                 " été sélectionné pour le point physique : %3.")
                                      .arg(param, shortLabels.value(param), point.libelle)});
            continue;
        }
        const int day = db::toDateTime(values[ColDateMesure]).date().day();
        if (day < 1 || day > model.days())
            continue;
        // Starting from the cell's value means a row with a NULL value keeps what an earlier row
        // of the same cell loaded.
        std::optional<double> value = model.value(day, col);
        if (!values[ColValeur].isNull()) {
            const QString remark = db::toText(values[ColCodeRem]);
            // Remarks "0" and "5" load as no value even when a value is stored.
            if (remark == QLatin1String("0") || remark == QLatin1String("5"))
                value.reset();
            else
                value = db::toDouble(values[ColValeur]);
        }
        model.loadRow(day, col, value, values);
    }
    // What was just loaded becomes the baseline that later edits are compared with.
    model.markLoaded();
    return hidden;
}

SaveSummary saveMonths(db::Connection& c, const QList<MonthToSave>& months)
{
    SaveSummary summary;
    QList<int> ptms;
    QStringList dates;
    QStringList finalites;
    QStringList params;
    QStringList fractions;
    // Row points into the models' records and column codes; nothing edits the models before the
    // rows are written, so the pointers stay valid.
    struct Row {
        int codePtm;
        QDate day;
        const QString* param;
        const _T_MESURES_STEP* record;
        std::optional<double> value;
    };
    std::vector<Row> rows;
    // Each key adds one entry to five parallel lists, which the DELETE pairs up again by position.
    const auto key = [&](int ptm, const QDate& day, const _T_MESURES_STEP& r, const QString& param,
                         const QString& fraction) {
        ptms.append(ptm);
        dates.append(day.toString(Qt::ISODate));
        finalites.append(r.FINALITE);
        params.append(param);
        fractions.append(fraction);
    };
    for (const MonthToSave& m : months) {
        for (const auto& [day, col] : m.model->changedCells()) {
            const QDate date = m.model->dateOf(day);
            const _T_MESURES_STEP& r = m.model->record(day, col);
            const QString& param = m.model->column(col).code;
            // The row under the working fraction, and the one loaded under
            // another fraction.
            key(m.codePtm, date, r, param, r.F_ANALYSEE);
            // A fraction changed since loading also deletes the row stored under the old one:
            // loaded as "3" and changed to "23" deletes both keys, then writes the row under "23".
            if (r.OF_ANALYSEE != r.F_ANALYSEE)
                key(m.codePtm, date, r, param, r.OF_ANALYSEE);
            // A cell that is no longer stored only gets its delete.
            if (isStored(m.model->value(day, col), r))
                rows.push_back({m.codePtm, date, &param, &r, m.model->value(day, col)});
            // The count and the date span include cells that are only deleted.
            ++summary.cells;
            if (!summary.first || date < *summary.first)
                summary.first = date;
            if (!summary.last || date > *summary.last)
                summary.last = date;
        }
    }
    // With nothing changed there is no transaction and the models are not marked.
    if (summary.cells == 0)
        return summary;

    db::Transaction transaction(c);
    {
        db::Params p;
        p.insert(name("PTM"), QVariant::fromValue(ptms));
        p.insert(name("DATES"), QVariant(dates));
        p.insert(name("FIN"), QVariant(finalites));
        p.insert(name("PAR"), QVariant(params));
        p.insert(name("FRA"), QVariant(fractions));
        // The distinct points, in order of first appearance, narrow the DELETE along with the date
        // span.
        QList<int> points;
        for (int ptm : ptms)
            if (!points.contains(ptm))
                points.append(ptm);
        p.insert(name("POINTS"), QVariant::fromValue(points));
        p.insert(name("FIRST"), db::naiveDateTime(*summary.first));
        p.insert(name("LAST"), db::naiveDateTime(*summary.last));
        // The points and the span of days bound the rows the keys are
        // looked for in (through the table's indexes).
        c.exec(QStringLiteral(
                   "DELETE FROM T_MESURES_STEP WHERE (CODE_PTM = ANY(CAST(:POINTS AS integer[]))) AND"
                   " (DATE_MESURE BETWEEN :FIRST AND :LAST) AND"
                   " (CODE_PTM,DATE_MESURE,FINALITE,CODE_PARAM,F_ANALYSEE) IN"
                   " (SELECT * FROM UNNEST(CAST(:PTM AS integer[]),CAST(:DATES AS timestamp[]),"
                   "CAST(:FIN AS varchar[]),CAST(:PAR AS varchar[]),CAST(:FRA AS varchar[])))"),
               p);
    }
    // The batch writer takes the table's columns in lower case, in the same order putStoredRow
    // writes them.
    QStringList columns;
    for (const QString& column : storedColumns())
        columns.append(column.toLower());
    QString rejection;
    {
        db::BatchWriter writer(c, QStringLiteral("t_mesures_step"), columns);
        // Only the first rejection message is kept for the error thrown below.
        writer.setRejectHandler([&rejection](const db::RejectedRow& rejected) {
            if (rejection.isEmpty())
                rejection = rejected.message;
        });
        // An empty optional number or date is written as NULL; any other value goes through
        // unchanged.
        const auto put = [&writer](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::optional<double>> || std::is_same_v<T, std::optional<QDateTime>>) {
                if (v)
                    writer << *v;
                else
                    writer << nullptr;
            } else {
                writer << v;
            }
        };
        for (const Row& row : rows) {
            putStoredRow(row.codePtm, row.day, *row.param, *row.record, row.value, put);
            writer.endRow();
        }
        summary.rows = int(writer.finish());
        // A rejected row throws before the commit, so the models keep their changes and are not
        // marked loaded.
        if (writer.rejected() > 0)
            throw db::DbError(rejection);
    }
    transaction.commit();
    // After the commit each model takes its saved state as its new baseline, and each cell's
    // loaded fraction catches up with its working one.
    for (const MonthToSave& m : months)
        m.model->markLoaded();
    return summary;
}

} // namespace quendal::entry
