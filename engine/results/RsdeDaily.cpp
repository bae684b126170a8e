/*
 * Builds the daily micropollutant table T_RSDE_J from raw-water campaign analyses. Each plant's
 * analyses are read in plant, day and substance order and walked into one DayRow per day and
 * substance. A row holds the inlet (A3) and outlet (A4) sides with that day's flows, and
 * RsdeDaySide::retain derives each side's retained values when its group closes. The plant's rows
 * of the period are then deleted and rewritten in one rebuild. While an RsdeDaysHandedOverScope is
 * open, each plant rewritten without refusal is also kept in memory through g_written, with the
 * period, for the annual step. One plant is read in one pass; several or all are counted first and
 * then read one at a time.
 */
#include "engine/results/RsdeDaily.h"

#include "engine/results/CalcLog.h"
#include "engine/results/StepSupport.h"

#include "platform/db/BatchWriter.h"
#include "platform/db/Query.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace quendal::results {

bool RsdeDaySide::belowQuantification() const
{
    // A side is below the quantification limit when its remark code is 2 or 10, or when the limit
    // exceeds the measured value; e.g. concentration 0.03 with lq 0.05 is below even with another
    // remark code.
    return codeRem == QLatin1String("2") || codeRem == QLatin1String("10") || lq > concentration;
}

void RsdeDaySide::retain(double coefFlux)
{
    // Below the limit, the retained value is half the limit and the maximum and family values
    // count as zero; e.g. lq 0.1 gives cr 0.05, crMax 0, crf 0. Otherwise all three take the
    // measured concentration.
    if (belowQuantification()) {
        cr = lq / 2;
        crMax = 0;
        crf = 0;
    } else {
        cr = crMax = crf = concentration;
    }
    // Flux is the retained concentration times the day's flow divided by the unit's coefficient;
    // e.g. cr 2, debit 500, coefFlux 1000 gives 1. A zero coefficient gives zero fluxes instead of
    // a division by zero.
    if (coefFlux != 0) {
        flux = cr * debit / coefFlux;
        fluxf = crf * debit / coefFlux;
    } else {
        flux = fluxf = 0;
    }
}

namespace {

// One row of T_RSDE_J before writing: a plant's day and substance, with the unit's flux
// coefficient, the family, the unit label, the inlet side e and the outlet side s.
struct DayRow {
    QDateTime day;
    QString param;
    double coefFlux = 0;
    QString famille;
    QString unite;
    RsdeDaySide e, s;
};

// Column order of T_RSDE_J as written. writeRows streams the values in this same order, so a
// column added here needs its value at the same place there.
const QStringList kColumns{
    QStringLiteral("s_id"),       QStringLiteral("type_ouvrage"),    QStringLiteral("type_ouvrage_loc"),
    QStringLiteral("date_mesure"), QStringLiteral("code_param"),     QStringLiteral("coef_flux"),
    QStringLiteral("famille"),    QStringLiteral("unite"),           QStringLiteral("concentration_e"),
    QStringLiteral("concentration_s"), QStringLiteral("lqana_e"),    QStringLiteral("lqana_s"),
    QStringLiteral("debit_e"),    QStringLiteral("debit_s"),         QStringLiteral("cr_e"),
    QStringLiteral("cr_s"),       QStringLiteral("flux_e"),          QStringLiteral("flux_s"),
    QStringLiteral("crf_e"),      QStringLiteral("crf_s"),           QStringLiteral("fluxf_e"),
    QStringLiteral("fluxf_s"),    QStringLiteral("statut_e"),        QStringLiteral("statut_s"),
    QStringLiteral("cr_e_max"),   QStringLiteral("cr_s_max"),        QStringLiteral("code_rem_e"),
    QStringLiteral("code_rem_s")};

// Writes the rows; returns how many the server refused.
qint64 writeRows(db::Connection& c, CalcLogSection& log, const QString& plant, const std::vector<DayRow>& rows)
{
    db::BatchWriter w(c, QStringLiteral("t_rsde_j"), kColumns);
    // Indices 0, 3 and 4 select s_id, date_mesure and code_param in kColumns, the columns that
    // identify a refused row in the log.
    w.setRejectHandler(logRejects(log, QStringLiteral("T_RSDE_J"), {0, 3, 4}));
    for (const DayRow& r : rows) {
        // The fixed "STEP" and "3" fill type_ouvrage and type_ouvrage_loc, the same values that
        // the deletion and the reads of the period filter on.
        w << plant << "STEP" << "3" << r.day << r.param << r.coefFlux << r.famille << r.unite
          << r.e.concentration << r.s.concentration << r.e.lq << r.s.lq << r.e.debit << r.s.debit << r.e.cr
          << r.s.cr << r.e.flux << r.s.flux << r.e.crf << r.s.crf << r.e.fluxf << r.s.fluxf << r.e.statut
          << r.s.statut << r.e.crMax << r.s.crMax << r.e.codeRem << r.s.codeRem;
        w.endRow();
    }
    w.finish();
    return w.rejected();
}

// Record of the innermost open RsdeDaysHandedOverScope, or null when none is open; CalculRSDEJ and
// handOver touch it only when it is set.
RsdeDaysWritten* g_written = nullptr;

// Rows handed over at most, over all plants of a run.
constexpr size_t kMaxRowsHandedOver = 100000;

// True when the table keeps the texts as they stand (the server shortens a
// text that is too long by trailing spaces without refusing it).
bool fitsTable(const QString& plant, const DayRow& r)
{
    // The limits 12, 5, 25, 1 and 2 are the text lengths the table keeps. A longer text would be
    // stored shortened, so the copy in memory would differ from the table.
    return plant.size() <= 12 && r.param.size() <= 5 && r.famille.size() <= 25 && r.e.statut.size() <= 1
        && r.s.statut.size() <= 1 && r.e.codeRem.size() <= 2 && r.s.codeRem.size() <= 2;
}

// Keeps a plant's written rows for the annual step when a scope is open and
// they are exactly the table's rows of the period.
void handOver(const QString& plant, const std::vector<DayRow>& rows)
{
    // Nothing is handed over without an open scope, or when this plant's rows would take the run's
    // total past 100000; e.g. with 99000 already kept, a plant with 1500 rows is not kept.
    if (!g_written || g_written->rows + rows.size() > kMaxRowsHandedOver)
        return;
    // A single text that doesn't fit keeps the whole plant out, so a plant is either fully in
    // memory or has no entry.
    for (const DayRow& r : rows)
        if (!fitsTable(plant, r))
            return;
    std::vector<RsdeDayRecord> records;
    records.reserve(rows.size());
    for (const DayRow& r : rows) {
        RsdeDayRecord d;
        d.day = r.day;
        d.param = r.param;
        d.famille = r.famille;
        d.coefFlux = r.coefFlux;
        d.concentrationE = r.e.concentration;
        d.concentrationS = r.s.concentration;
        d.lqE = r.e.lq;
        d.lqS = r.s.lq;
        d.debitE = r.e.debit;
        d.debitS = r.s.debit;
        d.crE = r.e.cr;
        d.crS = r.s.cr;
        d.crEMax = r.e.crMax;
        d.crSMax = r.s.crMax;
        d.fluxE = r.e.flux;
        d.fluxS = r.s.flux;
        d.fluxfE = r.e.fluxf;
        d.fluxfS = r.s.fluxf;
        d.statutE = r.e.statut;
        d.statutS = r.s.statut;
        d.codeRemE = r.e.codeRem;
        d.codeRemS = r.s.codeRem;
        records.push_back(std::move(d));
    }
    // The count grows only for kept plants. The unit label is not part of the record.
    g_written->rows += records.size();
    g_written->byPlant[plant] = std::move(records);
}

} // namespace

// Scopes nest: the constructor saves the outer record and points g_written at its own, and the
// destructor restores the outer one.
RsdeDaysHandedOverScope::RsdeDaysHandedOverScope() : m_previous(g_written)
{
    g_written = &m_record;
}

RsdeDaysHandedOverScope::~RsdeDaysHandedOverScope()
{
    g_written = m_previous;
}

RsdeDaysWritten* rsdeDaysWritten()
{
    return g_written;
}

namespace {

// Raw-water campaign analyses with a value, not excluded, at the inlet and
// outlet of the plants; the parameter, its unit and the plant's commune
// must be known.
const QString kCampaignRows = QStringLiteral(
    " FROM T_MESURES_STEP A,T_PT_MESURE B,L_PARAM_AS C,L_UNITES D,L_COMMUNES E,T_STEP F "
    "WHERE (A.CODE_PTM = B.CODE_PTM) AND (A.CODE_PARAM = C.CODE) AND (A.CODE_U = D.CODE_UNITE) "
    "AND (B.CODE_OUVRAGE = F.S_ID) AND (F.S_C_INSEE = E.NUMERO) AND (B.TYPE_OUVRAGE = 'STEP') "
    "AND (B.TYPE_OUVRAGE_LOC = '3') AND (B.PMO_LOC_GLOBALE IN ('A3','A4')) AND (A.FINALITE = '11') "
    "AND (A.CODE_REM NOT IN ('0','5')) AND (A.F_ANALYSEE = '23') AND (A.QUALIF <> '2') "
    "AND (A.DATE_MESURE BETWEEN :DEBUT AND :FIN)");

// A query over the period, for some plants (all of them when none is given:
// `plantFilter` is then left out of the text), opened.
std::unique_ptr<db::Query> openOverPeriod(db::Connection& connection, QString sql, const QString& plantFilter,
                                          const CodeList& plants, const QDateTime& debut, const QDateTime& fin)
{
    // %PLANTS% marks where plantFilter goes. With an empty list it is replaced by nothing and
    // :STEPS is not bound, so the query covers all plants.
    sql.replace(QStringLiteral("%PLANTS%"), plants.isEmpty() ? QString() : plantFilter);
    auto q = std::make_unique<db::Query>(connection, sql);
    q->bind(QStringLiteral("DEBUT"), debut);
    q->bind(QStringLiteral("FIN"), fin);
    if (!plants.isEmpty())
        q->bind(QStringLiteral("STEPS"), codesParam(plants));
    q->open();
    return q;
}

// Filter for a list of plants, bound as one array parameter through codesParam.
const QString kPlantsOfPoints = QStringLiteral(" AND (B.CODE_OUVRAGE = ANY(:STEPS))");

// The campaign analyses of some plants (all of them when none is given), in
// the order of the walk: within a group the inlet comes first (its unit is
// the group's), then the points in code order (the last one of a side is
// kept).
std::unique_ptr<db::Query> campaignRows(db::Connection& connection, const CodeList& plants, const QDateTime& debut,
                                        const QDateTime& fin)
{
    // Sorting by location puts A3 before A4 within a plant, day and substance, so the group's
    // coefficient, family and unit come from its first row, the inlet when there is one.
    // A.CODE_PTM orders several points of one side, and a later point overwrites an earlier one.
    return openOverPeriod(connection,
                          QStringLiteral("SELECT C.SUBSTANCES,C.SUBDOM,E.DEP,A.STATUT,B.CODE_OUVRAGE,A.DATE_MESURE,"
                                         "A.CODE_PARAM,D.COEF_FLUX,D.LIBELLE,C.FAMILLE,B.PMO_LOC_GLOBALE,A.VALEUR,"
                                         "A.LQANA,A.CODE_REM")
                              + kCampaignRows
                              + QStringLiteral("%PLANTS% ORDER BY B.CODE_OUVRAGE,A.DATE_MESURE,A.CODE_PARAM,"
                                               "B.PMO_LOC_GLOBALE,A.CODE_PTM"),
                          kPlantsOfPoints, plants, debut, fin);
}

// Walks the analyses, one group per plant, day and substance, into the days
// of each plant; the plants with a day join `found`.
void walkRows(db::Query& src, const DailyFlows& flows, StepProgress& progress,
              std::map<QString, std::vector<DayRow>>& byPlant, std::set<QString>& found)
{
    // rows points into byPlant; std::map keeps element addresses on insertion, so the pointer
    // stays valid while other plants are added.
    std::vector<DayRow>* rows = nullptr;
    QString groupPlant;
    bool open = false;
    // closeGroup derives both sides of the last row once all its analyses are read. It does
    // nothing before the first group or when called twice in a row.
    auto closeGroup = [&] {
        if (!open)
            return;
        DayRow& r = rows->back();
        r.e.retain(r.coefFlux);
        r.s.retain(r.coefFlux);
        open = false;
    };
    const int cDep = src.fieldIndex(QStringLiteral("DEP"));
    const int cSubdom = src.fieldIndex(QStringLiteral("SUBDOM"));
    const int cSubstances = src.fieldIndex(QStringLiteral("SUBSTANCES"));
    const int cPlant = src.fieldIndex(QStringLiteral("CODE_OUVRAGE"));
    const int cDay = src.fieldIndex(QStringLiteral("DATE_MESURE"));
    const int cParam = src.fieldIndex(QStringLiteral("CODE_PARAM"));
    const int cCoef = src.fieldIndex(QStringLiteral("COEF_FLUX"));
    const int cFamille = src.fieldIndex(QStringLiteral("FAMILLE"));
    const int cUnite = src.fieldIndex(QStringLiteral("LIBELLE"));
    const int cLocation = src.fieldIndex(QStringLiteral("PMO_LOC_GLOBALE"));
    const int cValeur = src.fieldIndex(QStringLiteral("VALEUR"));
    const int cLq = src.fieldIndex(QStringLiteral("LQANA"));
    const int cStatut = src.fieldIndex(QStringLiteral("STATUT"));
    const int cRem = src.fieldIndex(QStringLiteral("CODE_REM"));
    const QString a3 = QStringLiteral("A3");
    const QString a4 = QStringLiteral("A4");
    for (src.first(); !src.eof(); src.next()) {
        progress.step();
        const QString dep = src.field(cDep).toString();
        // In an overseas department an analysis is kept when the parameter has SUBDOM or
        // SUBSTANCES set; elsewhere SUBSTANCES must be set. Skipped rows still advance the
        // progress.
        const bool kept = isOverseas(dep)
            ? !src.field(cSubdom).toString().isEmpty() || !src.field(cSubstances).toString().isEmpty()
            : !src.field(cSubstances).toString().isEmpty();
        if (!kept)
            continue;
        const QString plant = src.field(cPlant).toString();
        const QDateTime day = src.field(cDay).toDateTime();
        const QString param = src.field(cParam).toString();
        // A new group starts on the first kept row or when the plant, day or substance changes.
        // Because open is checked first, rows is always set before back() is read.
        if (!open || plant != groupPlant || day != rows->back().day || param != rows->back().param) {
            closeGroup();
            // A plant's vector is looked up once, on its first group; the order by plant keeps
            // each plant's groups together.
            if (plant != groupPlant || !rows) {
                rows = &byPlant[plant];
                groupPlant = plant;
                found.insert(plant);
            }
            DayRow r;
            r.day = day;
            r.param = param;
            r.coefFlux = src.field(cCoef).toDouble();
            r.famille = src.field(cFamille).toString();
            r.unite = src.field(cUnite).toString();
            // The inlet and outlet take the day's flow at A3 and A4 from DailyFlows, whichever
            // sides the group's analyses later fill.
            r.e.debit = flows.at(plant, a3, day);
            r.s.debit = flows.at(plant, a4, day);
            rows->push_back(std::move(r));
            open = true;
        }
        // A row whose location is not A3 fills the outlet; the query lets through only A3 and A4.
        RsdeDaySide& side = src.field(cLocation).toString() == a3 ? rows->back().e : rows->back().s;
        side.concentration = src.field(cValeur).toDouble();
        side.lq = src.field(cLq).toDouble();
        side.statut = src.field(cStatut).toString();
        side.codeRem = src.field(cRem).toString();
    }
    // The last group is closed here, since no change of key follows it.
    closeGroup();
}

} // namespace

void CalculRSDEJ(db::Connection& connection, const CodeList& plants, const QDateTime& debut, const QDateTime& fin)
{
    CalcLogSection log(CalcSection::RsdeJournaliers, periodLine(debut, fin));
    const QStringList locations{QStringLiteral("A3"), QStringLiteral("A4")};

    // Plants with old rows in the period: they are rebuilt too (emptied).
    std::set<QString> found;
    {
        // For a list of plants, each one's first row is enough.
        const QString rowsOfPeriod = QStringLiteral("(DATE_MESURE BETWEEN :DEBUT AND :FIN) AND (TYPE_OUVRAGE_LOC = '3') "
                                                    "AND (TYPE_OUVRAGE = 'STEP')");
        // With no list, this finds every plant that has rows of the period in T_RSDE_J; with a
        // list, only the listed plants that have at least one such row. Neither text holds
        // %PLANTS%, so the filter argument is empty.
        const auto q = openOverPeriod(connection,
                                      plants.isEmpty()
                                          ? QStringLiteral("SELECT DISTINCT S_ID FROM T_RSDE_J WHERE ") + rowsOfPeriod
                                          : QStringLiteral("SELECT DISTINCT S.CODE AS S_ID FROM UNNEST(CAST(:STEPS AS "
                                                           "text[])) S(CODE) WHERE EXISTS (SELECT 1 FROM T_RSDE_J J "
                                                           "WHERE (J.S_ID = S.CODE) AND ")
                                              + rowsOfPeriod + QStringLiteral(")"),
                                      QString(), plants, debut, fin);
        for (q->first(); !q->eof(); q->next())
            found.insert((*q)["S_ID"].toString());
    }

    // The record is reset to this period before any plant is rebuilt, so it holds only this run's
    // plants.
    if (g_written) {
        g_written->debut = debut;
        g_written->fin = fin;
        g_written->byPlant.clear();
        g_written->rows = 0;
    }
    // Each plant's rows of the period are deleted and its new rows written through rebuildPlant.
    // The rows are handed over only when rebuildPlant returns true and the server refused none.
    const auto rebuild = [&](const QString& plant, const std::vector<DayRow>& plantRows) {
        qint64 refused = 0;
        const bool cleared = rebuildPlant(
            connection, log, QStringLiteral("T_RSDE_J"), plant,
            [&] {
                connection.exec(QStringLiteral("DELETE FROM T_RSDE_J WHERE (DATE_MESURE BETWEEN :DEBUT AND :FIN) "
                                               "AND (TYPE_OUVRAGE_LOC = '3') AND (TYPE_OUVRAGE = 'STEP') "
                                               "AND (S_ID = :S_ID)"),
                                {{QStringLiteral("DEBUT"), debut},
                                 {QStringLiteral("FIN"), fin},
                                 {QStringLiteral("S_ID"), plant}});
            },
            [&] { refused = writeRows(connection, log, plant, plantRows); });
        if (cleared && refused == 0)
            handOver(plant, plantRows);
    };
    // Empty rows for a plant that has old rows but no kept analysis: its rebuild only deletes.
    const std::vector<DayRow> none;

    if (plants.size() == 1) {
        // One plant: its analyses are read and walked at once.
        const auto src = campaignRows(connection, plants, debut, fin);
        DailyFlows flows;
        flows.read(connection, plants, locations, debut, fin);
        StepProgress progress(QStringLiteral(" "), src->rowCount(), QStringLiteral("Calcul : RSDE Journaliers"));
        std::map<QString, std::vector<DayRow>> byPlant;
        walkRows(*src, flows, progress, byPlant, found);
        // Plants that have old rows but no kept analysis get the empty rows, so their period is
        // emptied.
        for (const QString& plant : plantsToRebuild(found, plants)) {
            const auto it = byPlant.find(plant);
            rebuild(plant, it == byPlant.end() ? none : it->second);
        }
        progress.end();
        log.close();
        return;
    }

    // Several plants, or all: counted first, then read, walked and rebuilt
    // one after the other, so that one plant's analyses at a time are held.
    std::map<QString, int> counts;
    {
        // Analyses are counted per plant before the kept filter of walkRows. The total sets the
        // progress range, and the counts tell which plants have analyses to read.
        const auto q = openOverPeriod(connection,
                                      QStringLiteral("SELECT B.CODE_OUVRAGE,COUNT(*) AS N") + kCampaignRows
                                          + QStringLiteral("%PLANTS% GROUP BY B.CODE_OUVRAGE"),
                                      kPlantsOfPoints, plants, debut, fin);
        for (q->first(); !q->eof(); q->next())
            counts[(*q)["CODE_OUVRAGE"].toString()] = (*q)["N"].toInt();
    }
    int total = 0;
    // The candidates are the plants with old rows or with analyses.
    std::set<QString> candidates = found;
    for (const auto& [plant, n] : counts) {
        total += n;
        candidates.insert(plant);
    }
    StepProgress progress(QStringLiteral(" "), total, QStringLiteral("Calcul : RSDE Journaliers"));
    for (const QString& plant : plantsToRebuild(candidates, plants)) {
        std::map<QString, std::vector<DayRow>> byPlant;
        // Only plants with analyses are read, and their flows too are read for that plant alone.
        if (counts.count(plant)) {
            const auto src = campaignRows(connection, {plant}, debut, fin);
            DailyFlows flows;
            flows.read(connection, {plant}, locations, debut, fin);
            walkRows(*src, flows, progress, byPlant, found);
        }
        // A plant with analyses but none kept and no old rows has nothing to delete or write, so
        // it is skipped; e.g. outside overseas departments, a plant whose parameters all lack
        // SUBSTANCES.
        if (!found.count(plant))
            continue;
        const auto it = byPlant.find(plant);
        rebuild(plant, it == byPlant.end() ? none : it->second);
    }
    // The progress is ended and the log section closed, as on the single-plant path.
    progress.end();
    log.close();
}

} // namespace quendal::results
