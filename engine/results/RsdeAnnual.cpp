/*
 * Rebuilds the yearly RSDE rows of T_RSDE_A for a set of plants over a span of years. CalculRSDEA
 * collects the plants that have daily rows or existing annual rows in those years. For each plant,
 * a PlantAssessment loads the plant's reference data and its T_RSDE_J daily rows, together with
 * any rows the daily step of the same run has handed over. It sorts them by substance and day and
 * walks them in groups of one substance and one year. Each group yields one row, built column by
 * column from figures over the 400 days ending on the group's last day, family totals, and
 * significance flags. Substances is one cache shared by all plants of the run. Each plant's rows
 * are computed first and then passed to rebuildPlant together with the delete of its old rows.
 */
#include "engine/results/RsdeAnnual.h"

#include "engine/results/CalcLog.h"
#include "engine/results/RsdeDaily.h"
#include "engine/results/RsdeSignificance.h"
#include "engine/results/StepSupport.h"

#include "platform/db/BatchWriter.h"
#include "platform/db/Query.h"
#include "platform/db/Value.h"

#include <QDate>
#include <QHash>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace quendal::results {

namespace {

// The look-back length in days. For example, a group ending on 2023-12-15 looks at rows from
// 2022-11-10. Daily rows are read from this many days before the first year, so that the first
// year's windows are complete.
constexpr qint64 kWindowDays = 400;

// A substance's reference values (L_PARAM_AS, or L_PARAM_DOM overseas).
struct Substance {
    double lqEsSans = 0;
    QString famille, subEntree, subSortie, cFamilleNqe, cFamilleGerep;
    double nqeMaI = 0, nqeCmaI = 0, nqeMaIF = 0, nqeCmaIF = 0;
    double nqeMaA = 0, nqeCmaA = 0, nqeMaAF = 0, nqeCmaAF = 0;
    double fluxGerep = 0, fluxGerepF = 0;
};

// Reads only the standard columns, which L_PARAM_AS and L_PARAM_DOM share, so an overseas row can
// overwrite them. The family and entry/exit codes come from L_PARAM_AS alone.
void readStandards(const db::Query& q, Substance& s)
{
    s.lqEsSans = q["LQ_ES_SANS"].toDouble();
    s.nqeMaI = q["NQE_MA_I"].toDouble();
    s.nqeCmaI = q["NQE_CMA_I"].toDouble();
    s.nqeMaIF = q["NQE_MA_I_F"].toDouble();
    s.nqeCmaIF = q["NQE_CMA_I_F"].toDouble();
    s.nqeMaA = q["NQE_MA_A"].toDouble();
    s.nqeCmaA = q["NQE_CMA_A"].toDouble();
    s.nqeMaAF = q["NQE_MA_A_F"].toDouble();
    s.nqeCmaAF = q["NQE_CMA_A_F"].toDouble();
    s.fluxGerep = q["FLUX_GEREP"].toDouble();
    s.fluxGerepF = q["FLUX_GEREP_F"].toDouble();
}

// The substances met in the run, read once each.
class Substances {
public:
    explicit Substances(db::Connection& c) : m_c(c) {}

    const Substance& get(const QString& code, bool overseas)
    {
        // The "D" or "M" prefix keeps separate cache entries for overseas and mainland use of the
        // same code, because their standards can differ.
        const QString key = (overseas ? QStringLiteral("D") : QStringLiteral("M")) + code;
        auto it = m_cache.find(key);
        if (it != m_cache.end())
            return *it;
        Substance s;
        db::Query q(m_c, QStringLiteral(
            "SELECT LQ_ES_SANS,FAMILLE,SUBENTREE,SUBSORTIE,C_FAMILLE_NQE,C_FAMILLE_GEREP,NQE_MA_I,NQE_CMA_I,"
            "NQE_MA_I_F,NQE_CMA_I_F,NQE_MA_A,NQE_CMA_A,NQE_MA_A_F,NQE_CMA_A_F,FLUX_GEREP,FLUX_GEREP_F "
            "FROM L_PARAM_AS WHERE (CODE = :CODE)"));
        q.bind(QStringLiteral("CODE"), code);
        q.open();
        q.first();
        // A code missing from L_PARAM_AS keeps empty strings and zero standards. The entry is
        // still cached, so the table is not queried again for that code.
        if (!q.eof()) {
            s.famille = q["FAMILLE"].toString();
            s.subEntree = q["SUBENTREE"].toString();
            s.subSortie = q["SUBSORTIE"].toString();
            s.cFamilleNqe = q["C_FAMILLE_NQE"].toString();
            s.cFamilleGerep = q["C_FAMILLE_GEREP"].toString();
            readStandards(q, s);
        }
        if (overseas) {
            // The overseas list replaces the standards of the substances it holds.
            db::Query dom(m_c, QStringLiteral(
                "SELECT LQ_ES_SANS,NQE_MA_I,NQE_CMA_I,NQE_MA_I_F,NQE_CMA_I_F,NQE_MA_A,NQE_CMA_A,NQE_MA_A_F,"
                "NQE_CMA_A_F,FLUX_GEREP,FLUX_GEREP_F FROM L_PARAM_DOM WHERE (CODE = :CODE)"));
            dom.bind(QStringLiteral("CODE"), code);
            dom.open();
            dom.first();
            if (!dom.eof())
                readStandards(dom, s);
        }
        return *m_cache.insert(key, s);
    }

private:
    db::Connection& m_c;
    QHash<QString, Substance> m_cache;
};

// Builds a row column by column, so that each value stands beside its name.
class RowBuilder {
public:
    // Column names are recorded only while the first row is built, lowercased. Every later row
    // must add the same columns in the same order, because each value is matched to its column by
    // position.
    void add(const char* column, const QVariant& value)
    {
        if (m_first)
            m_columns.append(QString::fromLatin1(column).toLower());
        m_values.append(value);
    }
    void endRow()
    {
        // The finished row's values move into the list and the value buffer starts empty. From
        // this point no further column names are recorded.
        m_rows.push_back(std::move(m_values));
        m_values = {};
        m_first = false;
    }
    const QStringList& columns() const { return m_columns; }
    const std::vector<QVariantList>& rows() const { return m_rows; }

private:
    bool m_first = true;
    QStringList m_columns;
    QVariantList m_values;
    std::vector<QVariantList> m_rows;
};

QString flag(bool b)
{
    return b ? QStringLiteral("O") : QStringLiteral("N");
}

QString remark(bool quantified)
{
    // A quantified result gets remark code "1"; anything else gets "2".
    return quantified ? QStringLiteral("1") : QStringLiteral("2");
}

bool isPbde(const QString& famille)
{
    // Both PBDE families count, so they can also be assessed together in writeGroup.
    return famille == QLatin1String("PBDE") || famille == QLatin1String("PBDE 1");
}

using Window = std::vector<const RsdeDayRecord*>;

// One plant's assessment over the years of the run.
class PlantAssessment {
public:
    PlantAssessment(db::Connection& c, Substances& substances, StepProgress& progress, const QString& plant,
                    int firstYear, int lastYear)
        : m_c(c), m_substances(substances), m_progress(progress), m_plant(plant), m_firstYear(firstYear),
          m_lastYear(lastYear)
    {
    }

    // Computes the plant's rows into `out`.
    void compute(RowBuilder& out)
    {
        readReferences();
        readDailyRows();
        // The reference data must be read before the flows and the groups, because writeGroup
        // reads m_dep, m_rType, m_classe and m_qmna5. The A4 flows are read from January 1 of the
        // year before the first year up to the last instant of the last year, so the twelve-month
        // volumes ending early in the first year can be summed.
        m_flows.read(m_c, {m_plant}, {QStringLiteral("A4")},
                     db::naiveDateTime(QDate(m_firstYear - 1, 1, 1)),
                     db::naiveDateTime(QDate(m_lastYear, 12, 31), QTime(23, 59, 59, 999)));

        // Walk the plant's rows of the years, one group per substance and year.
        size_t i = 0;
        // A group is a run of consecutive walked rows with the same substance and year, and it
        // starts at a walked row. Unwalked rows inside the run are skipped but do not end it. A
        // different substance, or a walked row of another year, ends it.
        while (i < m_rows.size()) {
            const RsdeDayRecord& first = m_rows[i];
            if (!isWalked(i)) {
                ++i;
                continue;
            }
            const int year = first.day.date().year();
            QDateTime last = first.day;
            size_t j = i;
            for (; j < m_rows.size() && m_rows[j].param == first.param; ++j) {
                if (!isWalked(j))
                    continue;
                if (m_rows[j].day.date().year() != year)
                    break;
                // Progress advances once for each walked row, not for each group.
                m_progress.step();
                if (m_rows[j].day > last)
                    last = m_rows[j].day;
            }
            writeGroup(out, first.param, year, first.coefFlux, last);
            // Setting i to j is correct because j stops at the first row that belongs to no group
            // member, either a new substance or a new year.
            i = j;
        }
    }

private:
    bool isWalked(size_t i) const { return m_walked[i]; }

    void readReferences()
    {
        db::Params p{{QStringLiteral("S_ID"), m_plant}};
        // DEP comes from the commune of the plant's INSEE code. It decides whether overseas
        // standards apply.
        m_dep = m_c.scalar(QStringLiteral("SELECT DEP FROM T_STEP A,L_COMMUNES B "
                                          "WHERE (A.S_C_INSEE = B.NUMERO) AND (A.S_ID = :S_ID)"),
                           p)
                    .toString();
        db::Query hist(m_c, QStringLiteral("SELECT ANNEE_VALIDITE,S_CAP_EH FROM T_HIST_STEP WHERE (S_ID = :S_ID)"));
        hist.bind(p);
        hist.open();
        for (hist.first(); !hist.eof(); hist.next())
            m_capacity.insert(hist["ANNEE_VALIDITE"].toInt(), hist["S_CAP_EH"].toDouble());
        db::Query rejet(m_c, QStringLiteral("SELECT R_TYPE,CLASSE,FLUX FROM T_REJET WHERE (S_ID = :S_ID)"));
        rejet.bind(p);
        rejet.open();
        rejet.first();
        // Only the first T_REJET row is used. Without one, R_TYPE stays empty, CLASSE 0 and QMNA5
        // 0, so apart from cadmium the standards stay 0.
        if (!rejet.eof()) {
            m_rType = rejet["R_TYPE"].toString();
            m_classe = rejet["CLASSE"].toInt();
            m_qmna5 = rejet["FLUX"].toDouble();
        }
        db::Query declared(m_c, QStringLiteral("SELECT CODE_PARAM FROM L_J_PARAM_REJET WHERE (S_ID = :S_ID)"));
        declared.bind(p);
        declared.open();
        for (declared.first(); !declared.eof(); declared.next())
            m_declared.insert(declared["CODE_PARAM"].toString());
    }

    // The plant's daily rows from 400 days before the first year to the end
    // of the last, by substance and day.
    void readDailyRows()
    {
        // The range starts 400 days before January 1 of the first year and stops before January 1
        // after the last year.
        const QDateTime d0 = db::naiveDateTime(QDate(m_firstYear, 1, 1)).addDays(-kWindowDays);
        const QDateTime d1 = db::naiveDateTime(QDate(m_lastYear + 1, 1, 1));
        // The rows the daily step of the same run has just written for the
        // plant are taken as it wrote them; only the others are read.
        const RsdeDaysWritten* written = rsdeDaysWritten();
        const std::vector<RsdeDayRecord>* handed = nullptr;
        // When rows were handed over for this plant, the query leaves out the plant's own-type
        // rows of the handed period. Each such row therefore comes only from the handed list, as
        // the daily step wrote it.
        if (written) {
            const auto it = written->byPlant.find(m_plant);
            if (it != written->byPlant.end())
                handed = &it->second;
        }
        db::Query q(m_c, QStringLiteral(
            "SELECT TYPE_OUVRAGE,TYPE_OUVRAGE_LOC,DATE_MESURE,CODE_PARAM,FAMILLE,COEF_FLUX,CONCENTRATION_E,"
            "CONCENTRATION_S,LQANA_E,LQANA_S,DEBIT_E,DEBIT_S,CR_E,CR_S,CR_E_MAX,CR_S_MAX,FLUX_E,FLUX_S,FLUXF_E,"
            "FLUXF_S,STATUT_E,STATUT_S,CODE_REM_E,CODE_REM_S FROM T_RSDE_J "
            "WHERE (S_ID = :S_ID) AND (DATE_MESURE >= :D0) AND (DATE_MESURE < :D1)")
            + (handed ? QStringLiteral(" AND NOT ((DATE_MESURE BETWEEN :DEBUT AND :FIN) AND (TYPE_OUVRAGE_LOC = '3') "
                                       "AND (TYPE_OUVRAGE = 'STEP'))")
                      : QString()));
        q.bind(QStringLiteral("S_ID"), m_plant);
        q.bind(QStringLiteral("D0"), d0);
        q.bind(QStringLiteral("D1"), d1);
        if (handed) {
            q.bind(QStringLiteral("DEBUT"), written->debut);
            q.bind(QStringLiteral("FIN"), written->fin);
        }
        q.open();
        // Columns by index: the rows are many, their fields read once each.
        const int cDateMesure = q.fieldIndex(QStringLiteral("DATE_MESURE"));
        const int cCodeParam = q.fieldIndex(QStringLiteral("CODE_PARAM"));
        const int cFamille = q.fieldIndex(QStringLiteral("FAMILLE"));
        const int cCoefFlux = q.fieldIndex(QStringLiteral("COEF_FLUX"));
        const int cConcentrationE = q.fieldIndex(QStringLiteral("CONCENTRATION_E"));
        const int cConcentrationS = q.fieldIndex(QStringLiteral("CONCENTRATION_S"));
        const int cLqanaE = q.fieldIndex(QStringLiteral("LQANA_E"));
        const int cLqanaS = q.fieldIndex(QStringLiteral("LQANA_S"));
        const int cDebitE = q.fieldIndex(QStringLiteral("DEBIT_E"));
        const int cDebitS = q.fieldIndex(QStringLiteral("DEBIT_S"));
        const int cCrE = q.fieldIndex(QStringLiteral("CR_E"));
        const int cCrS = q.fieldIndex(QStringLiteral("CR_S"));
        const int cCrEMax = q.fieldIndex(QStringLiteral("CR_E_MAX"));
        const int cCrSMax = q.fieldIndex(QStringLiteral("CR_S_MAX"));
        const int cFluxE = q.fieldIndex(QStringLiteral("FLUX_E"));
        const int cFluxS = q.fieldIndex(QStringLiteral("FLUX_S"));
        const int cFluxfE = q.fieldIndex(QStringLiteral("FLUXF_E"));
        const int cFluxfS = q.fieldIndex(QStringLiteral("FLUXF_S"));
        const int cStatutE = q.fieldIndex(QStringLiteral("STATUT_E"));
        const int cStatutS = q.fieldIndex(QStringLiteral("STATUT_S"));
        const int cCodeRemE = q.fieldIndex(QStringLiteral("CODE_REM_E"));
        const int cCodeRemS = q.fieldIndex(QStringLiteral("CODE_REM_S"));
        const int cTypeOuvrage = q.fieldIndex(QStringLiteral("TYPE_OUVRAGE"));
        const int cTypeOuvrageLoc = q.fieldIndex(QStringLiteral("TYPE_OUVRAGE_LOC"));
        // Both vectors are reserved for the query rows plus every handed row, even though handed
        // rows outside the range are dropped later.
        const size_t expected = size_t(q.rowCount()) + (handed ? handed->size() : 0);
        m_rows.reserve(expected);
        m_walked.reserve(expected);
        for (q.first(); !q.eof(); q.next()) {
            RsdeDayRecord r;
            r.day = q.field(cDateMesure).toDateTime();
            r.param = q.field(cCodeParam).toString();
            r.famille = q.field(cFamille).toString();
            r.coefFlux = q.field(cCoefFlux).toDouble();
            r.concentrationE = q.field(cConcentrationE).toDouble();
            r.concentrationS = q.field(cConcentrationS).toDouble();
            r.lqE = q.field(cLqanaE).toDouble();
            r.lqS = q.field(cLqanaS).toDouble();
            r.debitE = q.field(cDebitE).toDouble();
            r.debitS = q.field(cDebitS).toDouble();
            r.crE = q.field(cCrE).toDouble();
            r.crS = q.field(cCrS).toDouble();
            r.crEMax = q.field(cCrEMax).toDouble();
            r.crSMax = q.field(cCrSMax).toDouble();
            r.fluxE = q.field(cFluxE).toDouble();
            r.fluxS = q.field(cFluxS).toDouble();
            r.fluxfE = q.field(cFluxfE).toDouble();
            r.fluxfS = q.field(cFluxfS).toDouble();
            r.statutE = q.field(cStatutE).toString();
            r.statutS = q.field(cStatutS).toString();
            r.codeRemE = q.field(cCodeRemE).toString();
            r.codeRemS = q.field(cCodeRemS).toString();
            const int year = r.day.date().year();
            // Only rows of type STEP and location "3" that fall inside the years are walked. The
            // other rows read (other types, or the 400 days before) never start or join a group,
            // but the windows and family lookups still see them.
            m_walked.push_back(q.field(cTypeOuvrage).toString() == QLatin1String("STEP")
                               && q.field(cTypeOuvrageLoc).toString() == QLatin1String("3") && year >= m_firstYear
                               && year <= m_lastYear);
            m_rows.push_back(std::move(r));
        }
        if (handed) {
            for (const RsdeDayRecord& r : *handed) {
                // Handed rows outside the read range are dropped. The ones kept are walked by
                // their year alone, with no type check.
                if (r.day < d0 || r.day >= d1)
                    continue;
                const int year = r.day.date().year();
                m_walked.push_back(year >= m_firstYear && year <= m_lastYear);
                m_rows.push_back(r);
            }
        }
        // By substance and day, in the program's own order (the server's
        // collation does not decide where the windows are looked for).
        std::vector<size_t> order(m_rows.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // A stable sort on indices, by substance then day. Rows with the same substance and day
        // keep their read order: query rows first, then handed rows. The group walk, the binary
        // search in substanceWindow and the ascending family lists all depend on this order.
        std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
            const RsdeDayRecord& x = m_rows[a];
            const RsdeDayRecord& y = m_rows[b];
            return x.param < y.param || (x.param == y.param && x.day < y.day);
        });
        std::vector<RsdeDayRecord> rows;
        std::vector<bool> walked;
        rows.reserve(m_rows.size());
        walked.reserve(m_rows.size());
        // Rows and walked flags are rearranged through the same index order, so each flag stays
        // with its row.
        for (size_t i : order) {
            rows.push_back(std::move(m_rows[i]));
            walked.push_back(m_walked[i]);
        }
        m_rows = std::move(rows);
        m_walked = std::move(walked);
        // The family index is built after the sort, so each family's index list ascends, in the
        // rows' order.
        for (size_t i = 0; i < m_rows.size(); ++i)
            m_byFamily[m_rows[i].famille].push_back(i);
    }

    // The substance's rows from `last` - 400 days to `last`, in date order.
    Window substanceWindow(const QString& param, const QDateTime& last) const
    {
        const QDateTime from = last.addDays(-kWindowDays);
        // A binary search finds the substance's first row on or after the window start. The scan
        // then runs up to and including the last day.
        auto lo = std::lower_bound(m_rows.begin(), m_rows.end(), std::make_pair(param, from),
                                   [](const RsdeDayRecord& r, const std::pair<QString, QDateTime>& k) {
                                       return r.param < k.first || (r.param == k.first && r.day < k.second);
                                   });
        Window w;
        for (; lo != m_rows.end() && lo->param == param && lo->day <= last; ++lo)
            w.push_back(&*lo);
        return w;
    }

    // The rows of some families, in the rows' order.
    std::vector<size_t> familyRows(QStringList familles) const
    {
        // Duplicate family names are removed so no row is counted twice. Lists of several families
        // are sorted again to restore the rows' order; a single family's list is already in order.
        familles.removeDuplicates();
        std::vector<size_t> rows;
        for (const QString& famille : std::as_const(familles)) {
            const auto it = m_byFamily.constFind(famille);
            if (it != m_byFamily.constEnd())
                rows.insert(rows.end(), it->begin(), it->end());
        }
        if (familles.size() > 1)
            std::sort(rows.begin(), rows.end());
        return rows;
    }

    // The rows of some families from `last` - 400 days to `last`.
    Window familyWindow(const QStringList& familles, const QDateTime& last) const
    {
        const QDateTime from = last.addDays(-kWindowDays);
        Window w;
        for (size_t i : familyRows(familles)) {
            const RsdeDayRecord& r = m_rows[i];
            if (r.day >= from && r.day <= last)
                w.push_back(&r);
        }
        return w;
    }

    // First and last day of the year with a row of the families.
    std::optional<std::pair<QDateTime, QDateTime>> familyDays(const QStringList& familles, int year)
    {
        // The key joins the families with newlines and adds the year after a tab, for example
        // "PBDE\nPBDE 1\t2022". A year with no row is cached as nothing. The span takes in every
        // row of the families, walked or not.
        const QString key = familles.join(QLatin1Char('\n')) + QLatin1Char('\t') + QString::number(year);
        const auto cached = m_familyDays.find(key);
        if (cached != m_familyDays.end())
            return cached->second;
        std::optional<std::pair<QDateTime, QDateTime>> span;
        for (size_t i : familyRows(familles)) {
            const RsdeDayRecord& r = m_rows[i];
            if (r.day.date().year() != year)
                continue;
            if (!span)
                span = std::make_pair(r.day, r.day);
            span->first = std::min(span->first, r.day);
            span->second = std::max(span->second, r.day);
        }
        m_familyDays.emplace(key, span);
        return span;
    }

    // Outlet volume of the twelve months ending on `last`.
    double outletVolume(const QDateTime& last)
    {
        // Volumes are cached by the timeKey of the end instant. The family step and the PBDE step
        // often ask again for the same end, and each repeat avoids another sum.
        const qint64 key = timeKey(last);
        const auto it = m_volumes.find(key);
        if (it != m_volumes.end())
            return it->second;
        const double v = m_flows.sumDays(m_plant, QStringLiteral("A4"), volumeStartDay(last), last);
        m_volumes.emplace(key, v);
        return v;
    }

    const FamilyTotals& familyTotalsOf(const QStringList& familles, const QDateTime& last, const QString& maxOnly)
    {
        // The key holds the families and the end instant but not maxOnly. writeGroup always uses
        // the same maxOnly for a given family list, so a cached entry matches the request.
        const QString key = familles.join(QLatin1Char('\n')) + QLatin1Char('\t') + QString::number(timeKey(last));
        auto it = m_families.find(key);
        if (it == m_families.end()) {
            const Window w = familyWindow(familles, last);
            it = m_families.emplace(key, familyTotals(w, maxOnly)).first;
        }
        return it->second;
    }

    void writeGroup(RowBuilder& out, const QString& param, int year, double coefFlux, const QDateTime& last)
    {
        // The overseas standards are chosen from the plant's department.
        const Substance& sub = m_substances.get(param, isOverseas(m_dep));
        const double capacity = m_capacity.value(year, 0);
        const bool familyNqe = sub.cFamilleNqe == QLatin1String("O");
        const bool familyGerep = sub.cFamilleGerep == QLatin1String("O");

        // Standards.
        Standards nqe, nqeF;
        // Cadmium ("1388") takes its standards from the hardness class and R_TYPE. R_TYPE "2" uses
        // the _I columns, and "3" or "4" use the _A columns. Any other R_TYPE leaves both
        // standards 0. Family standards are filled only when the substance is assessed by family
        // for NQE.
        if (param == QLatin1String("1388")) {
            nqe = cadmiumStandards(m_classe, m_rType);
        } else if (m_rType == QLatin1String("2")) {
            nqe = {sub.nqeMaI, sub.nqeCmaI};
            if (familyNqe)
                nqeF = {sub.nqeMaIF, sub.nqeCmaIF};
        } else if (m_rType == QLatin1String("3") || m_rType == QLatin1String("4")) {
            nqe = {sub.nqeMaA, sub.nqeCmaA};
            if (familyNqe)
                nqeF = {sub.nqeMaAF, sub.nqeCmaAF};
        }
        const double fluxGerepF = familyGerep ? sub.fluxGerepF : 0;
        // The daily flux is the MA standard × QMNA5 / 1,000,000. For example, 0.1 and 500,000 give
        // 0.05.
        const double fjta = nqe.ma * m_qmna5 / 1000000;
        const double fjtaF = nqeF.ma * m_qmna5 / 1000000;

        // The substance over its window.
        const Window window = substanceWindow(param, last);
        const WindowFigures w = windowFigures(window, last, sub.lqEsSans);
        const double volume = outletVolume(last);
        const int days = daysInYear(year);
        const double cmpE = weightedMean(w.quantE, w.totalFluxE, w.totalDebitE, coefFlux);
        const double cmpS = weightedMean(w.quantS, w.totalFluxS, w.totalDebitS, coefFlux);
        // The annual flux is the mean × the volume / 1,000,000, and the daily flux divides that by
        // the year's days. For example, mean 2 and volume 3,000,000 give 6, then 6 / 365. An
        // unquantified side gives 0.
        const double fmaE = w.quantE ? cmpE * volume / 1000000 : 0;
        const double fmaS = w.quantS ? cmpS * volume / 1000000 : 0;
        const double fmjE = w.quantE ? fmaE / days : 0;
        const double fmjS = w.quantS ? fmaS / days : 0;

        // Its family.
        QDateTime maxF = last, minF = last;
        FamilyTotals fam;
        bool quantEF = true, quantSF = true;
        double volumeF = 0, cmpfE = 0, cmpfS = 0, fmafE = 0, fmafS = 0, fmjfE = 0, fmjfS = 0;
        if (familyNqe || familyGerep) {
            const QStringList own{sub.famille};
            // The family window ends on the family's last day in the year. That day can differ
            // from the substance's last day, so it may need its own volume.
            if (const auto span = familyDays(own, year)) {
                minF = span->first;
                maxF = span->second;
            }
            fam = familyTotalsOf(own, maxF, {});
            quantEF = fam.quantE;
            quantSF = fam.quantS;
            std::optional<FamilyTotals> combined;
            double combinedVolume = 0;
            // For a PBDE family, quantification and maxima come from both PBDE families together.
            // Annual fluxes use the combined mean and the volume ending on the combined last day,
            // while the family means and daily fluxes keep the totals of the substance's own
            // family.
            if (isPbde(sub.famille)) {
                // The two PBDE families are also assessed together.
                const QStringList both{QStringLiteral("PBDE"), QStringLiteral("PBDE 1")};
                const auto span = familyDays(both, year);
                const QDateTime combinedLast = span ? span->second : last;
                combined = familyTotalsOf(both, combinedLast, QStringLiteral("PBDE 1"));
                quantEF = combined->quantE;
                quantSF = combined->quantS;
                fam.cmaxE = combined->cmaxE;
                fam.cmaxS = combined->cmaxS;
                combinedVolume = outletVolume(combinedLast);
            }
            cmpfE = weightedMean(quantEF, fam.totalFluxE, fam.totalDebitE, coefFlux);
            cmpfS = weightedMean(quantSF, fam.totalFluxS, fam.totalDebitS, coefFlux);
            // The group's volume is reused when the family ends on the same day.
            volumeF = maxF == last ? volume : outletVolume(maxF);
            fmafE = quantEF ? cmpfE * volumeF / 1000000 : 0;
            fmafS = quantSF ? cmpfS * volumeF / 1000000 : 0;
            fmjfE = quantEF ? fmafE / days : 0;
            fmjfS = quantSF ? fmafS / days : 0;
            if (combined) {
                if (quantEF)
                    fmafE = weightedMean(true, combined->totalFluxE, combined->totalDebitE, coefFlux)
                        * combinedVolume / 1000000;
                if (quantSF)
                    fmafS = weightedMean(true, combined->totalFluxS, combined->totalDebitS, coefFlux)
                        * combinedVolume / 1000000;
            }
        }

        // Declared substance, criteria and verdict.
        bool declared = m_declared.contains(param);
        // A PBDE or "Pesticides 1" substance that is not declared itself counts as declared
        // through its family code.
        if (!declared && sub.famille == QLatin1String("PBDE"))
            declared = m_declared.contains(QStringLiteral("9998"));
        if (!declared && sub.famille == QLatin1String("Pesticides 1"))
            declared = m_declared.contains(QStringLiteral("9999"));

        SignificanceInput in;
        in.famille = sub.famille;
        in.subEntree = sub.subEntree;
        in.subSortie = sub.subSortie;
        in.rType = m_rType;
        in.capacity = capacity;
        in.nqeMa = nqe.ma;
        in.nqeMaF = nqeF.ma;
        in.nqeCma = nqe.cma;
        in.nqeCmaF = nqeF.cma;
        in.fluxGerep = sub.fluxGerep;
        in.fluxGerepF = fluxGerepF;
        in.fjta = fjta;
        in.fjtaF = fjtaF;
        in.quantE = w.quantE;
        in.quantS = w.quantS;
        in.quantEF = quantEF;
        in.quantSF = quantSF;
        // The above-LQ flags passed in are the same quantification flags of the window.
        in.suplqE = w.quantE;
        in.suplqS = w.quantS;
        in.cmpE = cmpE;
        in.cmpS = cmpS;
        in.cmaxE = w.cmaxE;
        in.cmaxS = w.cmaxS;
        in.fmaE = fmaE;
        in.fmaS = fmaS;
        in.fmjS = fmjS;
        in.cmpfE = cmpfE;
        in.cmpfS = cmpfS;
        in.cmaxfE = fam.cmaxE;
        in.cmaxfS = fam.cmaxS;
        in.fmafE = fmafE;
        in.fmafS = fmafS;
        in.fmjfS = fmjfS;
        in.declared = declared;
        const SignificanceFlags f = significance(in);

        // The order of these add calls fixes the columns of T_RSDE_A that are written, and the
        // reject positions given in CalculRSDEA. Every group must add the same columns in the same
        // order.
        out.add("S_ID", m_plant);
        out.add("TYPE_OUVRAGE", QStringLiteral("STEP"));
        out.add("TYPE_OUVRAGE_LOC", QStringLiteral("3"));
        out.add("CODE_PARAM", param);
        out.add("R_TYPE", m_rType);
        out.add("SUBENTREE", sub.subEntree);
        out.add("SUBSORTIE", sub.subSortie);
        out.add("FAMILLE", sub.famille);
        out.add("ANNEE", year);
        out.add("S_CAP_EH", capacity);
        out.add("DURETEE", m_classe);
        out.add("NB_VAL_E", w.nbValE);
        out.add("NB_VAL_S", w.nbValS);
        out.add("NQE_MA", nqe.ma);
        out.add("NQE_MA_F", nqeF.ma);
        out.add("NQE_CMA", nqe.cma);
        out.add("NQE_CMA_F", nqeF.cma);
        out.add("FLUX_GEREP", sub.fluxGerep);
        out.add("FLUX_GEREP_F", fluxGerepF);
        out.add("QMNA5", m_qmna5);
        out.add("FJTA", fjta);
        out.add("FJTA_F", fjtaF);
        out.add("CMAX_E", w.cmaxE);
        out.add("CMAX_S", w.cmaxS);
        out.add("TOTAL_FLUX_E", w.totalFluxE);
        out.add("TOTAL_FLUX_S", w.totalFluxS);
        out.add("TOTAL_DEBIT_S", w.totalDebitS);
        out.add("SUPLQ_E", flag(w.quantE));
        out.add("SUPLQ_S", flag(w.quantS));
        out.add("MAX_DATE_MESURE", last);
        out.add("MAX_DATE_MESURE_F", maxF);
        out.add("DEBIT_TOTAL_A4", volume);
        out.add("DEBIT_TOTAL_A4_F", volumeF);
        out.add("CMP_E", cmpE);
        out.add("CMP_S", cmpS);
        out.add("FMA_E", fmaE);
        out.add("FMA_S", fmaS);
        out.add("FMJ_E", fmjE);
        out.add("FMJ_S", fmjS);
        out.add("CMPF_E", cmpfE);
        out.add("CMPF_S", cmpfS);
        out.add("FMAF_E", fmafE);
        out.add("FMAF_S", fmafS);
        out.add("FMJF_E", fmjfE);
        out.add("FMJF_S", fmjfS);
        out.add("S_CMP_E", f.sCmpE);
        out.add("S_CMP_S", f.sCmpS);
        out.add("S_CMAX_E", f.sCmaxE);
        out.add("S_CMAX_S", f.sCmaxS);
        out.add("S_FMJ_S", f.sFmjS);
        out.add("S_GEREP", f.sGerep);
        out.add("S_SUB", f.sSub);
        out.add("P_DS_LISTE", flag(declared));
        out.add("S_CMPF_E", f.sCmpfE);
        out.add("S_CMPF_S", f.sCmpfS);
        out.add("S_CMAXF_E", f.sCmaxfE);
        out.add("S_CMAXF_S", f.sCmaxfS);
        out.add("S_FMJF_S", f.sFmjfS);
        out.add("S_GEREPF", f.sGerepf);
        out.add("SIGNIFICATIVITE_G", f.significativite);
        out.add("CAUSE", f.cause);
        // CFGEREPF is always written as a null of type double.
        out.add("CFGEREPF", db::nullOf(db::FieldType::Double));
        out.add("CMAXF_E", fam.cmaxE);
        out.add("CMAXF_S", fam.cmaxS);
        out.add("TOTAL_DEBIT_F_S", fam.totalDebitS);
        out.add("TOTAL_FLUX_F_E", fam.totalFluxE);
        out.add("TOTAL_FLUX_F_S", fam.totalFluxS);
        // The campaign spacing is worked out over the substance's 400-day window.
        out.add("ECART_DATE", campaignSpacing(window));
        out.add("MIN_DEBIT_E", w.minDebitE);
        out.add("MAX_DEBIT_E", w.maxDebitE);
        out.add("MIN_DEBIT_S", w.minDebitS);
        out.add("MAX_DEBIT_S", w.maxDebitS);
        out.add("NB_STATUT_E", w.nbStatutE);
        out.add("NB_STATUT_S", w.nbStatutS);
        out.add("S_GEREP_E", f.sGerepE);
        out.add("S_GEREPF_E", f.sGerepfE);
        out.add("MIN_DATE_MESURE", w.minDate);
        out.add("MIN_DATE_MESURE_F", minF);
        out.add("SUPLQATT_E", flag(w.lqAboveRequiredE));
        out.add("SUPLQATT_S", flag(w.lqAboveRequiredS));
        out.add("CODE_REM_E", remark(w.quantE));
        out.add("CODE_REM_S", remark(w.quantS));
        out.add("CODE_REM_EF", remark(quantEF));
        out.add("CODE_REM_SF", remark(quantSF));
        out.add("TOTAL_DEBIT_E", w.totalDebitE);
        out.add("TOTAL_DEBIT_F_E", fam.totalDebitE);
        out.endRow();
    }

    db::Connection& m_c;
    Substances& m_substances;
    StepProgress& m_progress;
    QString m_plant;
    int m_firstYear, m_lastYear;

    QString m_dep;
    QHash<int, double> m_capacity;
    QString m_rType;
    int m_classe = 0;
    double m_qmna5 = 0;
    std::set<QString> m_declared;

    std::vector<RsdeDayRecord> m_rows;   // by substance and day
    std::vector<bool> m_walked;          // rows of the years, of the plant's own type
    QHash<QString, std::vector<size_t>> m_byFamily; // rows of each family, in order
    DailyFlows m_flows;
    std::map<qint64, double> m_volumes;
    std::map<QString, FamilyTotals> m_families;
    std::map<QString, std::optional<std::pair<QDateTime, QDateTime>>> m_familyDays;
};

} // namespace

void CalculRSDEA(db::Connection& connection, const CodeList& plants, int anneeDebut, int anneeFin)
{
    // Opens the log section for the years of the run. It is closed after every plant has been
    // processed.
    CalcLogSection log(CalcSection::RsdeAnnuels, yearsPeriodLine(anneeDebut, anneeFin));

    // The whole years, as a range of the indexed date.
    db::Params params = wholeYears(anneeDebut, anneeFin);
    QString plantFilter;
    // An empty plant list adds no filter, so every plant is considered.
    if (!plants.isEmpty()) {
        params.insert(QStringLiteral("STEPS"), codesParam(plants));
        plantFilter = QStringLiteral(" AND (S_ID = ANY(:STEPS))");
    }
    const QString dailyRows = QStringLiteral(
        " FROM T_RSDE_J WHERE (DATE_MESURE >= :FIRST) AND (DATE_MESURE < :END) "
        "AND (TYPE_OUVRAGE_LOC = '3') AND (TYPE_OUVRAGE = 'STEP')") + plantFilter;

    // The plants with daily rows in the years, and those with annual rows to delete.
    std::set<QString> found;
    {
        // The union also brings in plants that only have old annual rows in the years, so their
        // rows are deleted even when no new row is computed.
        db::Query q(connection, QStringLiteral("SELECT DISTINCT S_ID") + dailyRows
                                    + QStringLiteral(" UNION SELECT S_ID FROM T_RSDE_A WHERE (ANNEE BETWEEN :A1 AND :A2) "
                                                     "AND (TYPE_OUVRAGE_LOC = '3') AND (TYPE_OUVRAGE = 'STEP')")
                                    + plantFilter);
        q.bind(params);
        q.open();
        for (q.first(); !q.eof(); q.next())
            found.insert(q["S_ID"].toString());
    }
    // The daily row count of the years sets the length of the progress bar, which the walk
    // advances one walked row at a time.
    const int rowCount = connection.scalar(QStringLiteral("SELECT COUNT(*)") + dailyRows, params).toInt();

    StepProgress progress(QStringLiteral(" "), rowCount, QStringLiteral("Calcul : RSDE Annuels"));
    Substances substances(connection);
    for (const QString& plant : plantsToRebuild(found, plants)) {
        RowBuilder rows;
        // A plant's rows are computed completely before rebuildPlant deletes or writes anything
        // for it.
        PlantAssessment(connection, substances, progress, plant, anneeDebut, anneeFin).compute(rows);
        rebuildPlant(
            connection, log, QStringLiteral("T_RSDE_A"), plant,
            [&] {
                connection.exec(QStringLiteral("DELETE FROM T_RSDE_A WHERE (ANNEE BETWEEN :A1 AND :A2) "
                                               "AND (TYPE_OUVRAGE_LOC = '3') AND (TYPE_OUVRAGE = 'STEP') "
                                               "AND (S_ID = :S_ID)"),
                                {{QStringLiteral("A1"), anneeDebut},
                                 {QStringLiteral("A2"), anneeFin},
                                 {QStringLiteral("S_ID"), plant}});
            },
            [&] {
                // When none of the plant's groups produced a row, nothing is written.
                if (rows.rows().empty())
                    return;
                // The table name is lowercase, to match the column names RowBuilder has
                // lowercased.
                db::BatchWriter w(connection, QStringLiteral("t_rsde_a"), rows.columns());
                // 0, 8 and 3 are the positions of S_ID, ANNEE and CODE_PARAM among the added
                // columns. They must change whenever the add calls of writeGroup are reordered.
                w.setRejectHandler(logRejects(log, QStringLiteral("T_RSDE_A"), {0, 8, 3}));
                for (const QVariantList& row : rows.rows())
                    w.addRow(row);
                w.finish();
            });
    }
    // The progress display is closed once every plant has been processed.
    progress.end();
    log.close();
}

} // namespace quendal::results
