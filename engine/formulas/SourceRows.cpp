/*
 * Reads measurements with their analysis metadata and holds them by finality and day for formula
 * evaluation. readMeasures builds its query from kColumns, whose order must follow Meta. It
 * deduplicates each row's metadata through MetaPool, keyed by their row text, and shares repeated
 * short texts through an Interner. SourceRows::load fills the days through add and then calls
 * index. index sorts each day's rows by fraction rank, then fraction, then point, and records
 * their positions per parameter. Rows added by hand get no positions until index runs.
 */
#include "engine/formulas/SourceRows.h"

#include "platform/db/Query.h"

#include <QSet>

#include <algorithm>

namespace quendal::formulas {

namespace {

// The table is indexed by int(Meta), so its order must match the enum. It holds 22 entries, equal
// to kMetaCount.
const char* const kColumns[kMetaCount] = {
    "CODE_U",    "METHODE", "QUALIF",     "STATUT",       "ACCREANA",   "COMANA",    "DHANALYSE", "INSITUANALYSE",
    "LABORATOIRE", "LDANA", "LQANA",      "LSANA",        "PRODUCTEUR", "SUPPORT",   "DHPRLVT",   "DUREEPRLVT",
    "PRELEVEUR", "CONFORMPRLVT", "ACCREPRLVT", "DHRECHANT", "AGREANA", "INCERTANA",
};

// Shares equal texts between rows.
class Interner {
public:
    QString operator()(const QString& s)
    {
        // A null string is never stored, so it comes back null rather than as a shared empty text.
        if (s.isNull())
            return s;
        const auto it = m_set.constFind(s);
        if (it != m_set.constEnd())
            return *it;
        m_set.insert(s);
        return s;
    }

private:
    QSet<QString> m_set;
};

// A static empty vector, so ofParam can return a reference for a parameter that has no rows.
const std::vector<int> kNoRows;

} // namespace

Family familyOf(Meta field)
{
    switch (field) {
    case Meta::DHANALYSE:
    case Meta::DHPRLVT:
    case Meta::DHRECHANT: return Family::D;
    case Meta::LABORATOIRE:
    case Meta::PRODUCTEUR:
    case Meta::PRELEVEUR: return Family::I;
    case Meta::LDANA:
    case Meta::LQANA:
    case Meta::LSANA:
    case Meta::INCERTANA: return Family::F;
    // Every field not listed above is text, including DUREEPRLVT and INSITUANALYSE.
    default: return Family::S;
    }
}

QString columnOf(Meta field)
{
    return QString::fromLatin1(kColumns[int(field)]);
}

const std::vector<int>& DayRows::ofParam(const QString& param) const
{
    const auto it = byParam.constFind(param);
    return it == byParam.constEnd() ? kNoRows : *it;
}

int fractionRank(const QString& fraction)
{
    // For example, "23" ranks 0 and "999" ranks 3. Unknown fractions tie and are then ordered by
    // their text in index().
    if (fraction == QLatin1String("23"))
        return 0;
    if (fraction == QLatin1String("161"))
        return 1;
    if (fraction == QLatin1String("162"))
        return 2;
    return 3;
}

int MetaPool::intern(const QString& key, const std::function<MetaFields()>& decode)
{
    // decode runs only the first time a key is seen. Indices stay valid until clear, since entries
    // are only appended.
    const auto it = m_index.constFind(key);
    if (it != m_index.constEnd())
        return *it;
    m_meta.push_back(decode());
    const int index = int(m_meta.size()) - 1;
    m_index.insert(key, index);
    return index;
}

// This bypasses the key index, so two identical field sets get two entries.
int MetaPool::add(const MetaFields& fields)
{
    m_meta.push_back(fields);
    return int(m_meta.size()) - 1;
}

void MetaPool::clear()
{
    m_meta.clear();
    m_index.clear();
}

void readMeasures(db::Connection& connection, const QString& from, const db::Params& params, MetaPool& pool,
                  const std::function<void(StoredRow&&)>& row)
{
    QStringList fields;
    QStringList texts;
    for (const char* column : kColumns) {
        fields << QStringLiteral("A.") + QLatin1String(column);
        texts << QStringLiteral("A.%1::TEXT").arg(QLatin1String(column));
    }
    // The metadata of a row, as one text, tell rows that share them.
    const QString sql = QStringLiteral("SELECT A.CODE_PTM,A.DATE_MESURE,A.FINALITE,A.CODE_PARAM,A.F_ANALYSEE,A.VALEUR,"
                                       "A.CODE_REM,ROW(%1)::TEXT AS META,%2 FROM ")
                            .arg(fields.join(QLatin1Char(',')), texts.join(QLatin1Char(',')))
        + from;
    db::Query q(connection, sql);
    q.bind(params);
    q.open();
    Interner intern;
    // Columns 0 to 6 are the fixed fields and 7 is the META text, so the typed metadata start at
    // 8.
    constexpr int firstMeta = 8;
    const int count = q.rowCount();
    for (int r = 0; r < count; ++r) {
        StoredRow s;
        s.row.ptm = int(db::toInteger(q.value(r, 0)));
        s.day = db::toDateTime(q.value(r, 1));
        s.finalite = intern(db::toText(q.value(r, 2)));
        s.row.param = intern(db::toText(q.value(r, 3)));
        s.row.fraction = intern(db::toText(q.value(r, 4)));
        s.row.valueNull = q.isNull(r, 5);
        // A NULL value is stored as 0.0 with valueNull set, so readers must check valueNull before
        // using value.
        s.row.value = s.row.valueNull ? 0.0 : db::toDouble(q.value(r, 5));
        s.row.codeRem = q.isNull(r, 6) ? QString() : intern(db::toText(q.value(r, 6)));
        // The decode lambda reads the current row r. intern calls it only during this call, if at
        // all.
        s.row.meta = pool.intern(db::toText(q.value(r, 7)), [&q, r] {
            MetaFields m;
            for (int i = 0; i < kMetaCount; ++i)
                if (!q.isNull(r, firstMeta + i))
                    m[size_t(i)] = db::toText(q.value(r, firstMeta + i));
            return m;
        });
        row(std::move(s));
    }
}

void SourceRows::load(db::Connection& connection, const std::vector<int>& points, const QStringList& finalites,
                      const QDateTime& debut, const QDateTime& fin)
{
    clear();
    // With no points or no finalities, the store is left empty and no query is run.
    if (points.empty() || finalites.isEmpty())
        return;
    QList<qint64> ptms;
    for (int p : points)
        ptms.append(p);
    readMeasures(connection,
                 QStringLiteral("T_MESURES_STEP A WHERE (A.CODE_PTM = ANY(:PTMS)) AND (A.FINALITE = ANY(:FINS)) "
                                "AND (A.DATE_MESURE BETWEEN :DEBUT AND :FIN)"),
                 {{QStringLiteral("PTMS"), QVariant::fromValue(ptms)},
                  {QStringLiteral("FINS"), QVariant(finalites)},
                  {QStringLiteral("DEBUT"), debut},
                  {QStringLiteral("FIN"), fin}},
                 m_pool, [this](StoredRow&& s) { add(s.finalite, s.day, std::move(s.row)); });
    index();
}

void SourceRows::add(const QString& finalite, const QDateTime& day, SourceRow row)
{
    // Days are keyed by milliseconds since the epoch, so the map is in time order and rows of the
    // same instant share one DayRows. The day is taken from the first row added.
    DayRows& d = m_days[finalite][day.toMSecsSinceEpoch()];
    if (!d.day.isValid())
        d.day = day;
    d.rows.push_back(std::move(row));
}

void SourceRows::index()
{
    for (auto& byDay : m_days) {
        for (auto& [key, d] : byDay) {
            Q_UNUSED(key);
            d.byParam.clear();
            // Positions are sorted rather than rows, so the indices in byParam still point into
            // rows as stored.
            std::vector<int> order(d.rows.size());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = int(i);
            std::sort(order.begin(), order.end(), [&d](int a, int b) {
                const SourceRow& x = d.rows[size_t(a)];
                const SourceRow& y = d.rows[size_t(b)];
                const int rx = fractionRank(x.fraction);
                const int ry = fractionRank(y.fraction);
                if (rx != ry)
                    return rx < ry;
                if (x.fraction != y.fraction)
                    return x.fraction < y.fraction;
                return x.ptm < y.ptm;
            });
            for (int i : order)
                d.byParam[d.rows[size_t(i)].param].push_back(i);
        }
    }
}

const DayRows* SourceRows::day(const QString& finalite, const QDateTime& day) const
{
    const auto f = m_days.constFind(finalite);
    if (f == m_days.constEnd())
        return nullptr;
    const auto it = f->find(day.toMSecsSinceEpoch());
    // The pointer refers into the map and is invalidated by clear or load.
    return it == f->end() ? nullptr : &it->second;
}

const std::map<qint64, DayRows>& SourceRows::days(const QString& finalite) const
{
    // A static empty map, so a missing finality still returns a reference.
    static const std::map<qint64, DayRows> none;
    const auto f = m_days.constFind(finalite);
    return f == m_days.constEnd() ? none : *f;
}

void SourceRows::clear()
{
    m_days.clear();
    m_pool.clear();
}

} // namespace quendal::formulas
