#pragma once

// The measurements a formula run reads, held in memory for the run of one
// work: the rows of the cited physical points over the period, by finality
// and day, each with its value, remark code and analysis metadata. A run
// reads them once and evaluates every formula, key and day from them.

#include "platform/db/Connection.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace quendal::formulas {

// The analysis and sampling metadata of a measurement, in the order of the
// columns of T_MESURES_STEP.
enum class Meta {
    CODE_U,
    METHODE,
    QUALIF,
    STATUT,
    ACCREANA,
    COMANA,
    DHANALYSE,
    INSITUANALYSE,
    LABORATOIRE,
    LDANA,
    LQANA,
    LSANA,
    PRODUCTEUR,
    SUPPORT,
    DHPRLVT,
    DUREEPRLVT,
    PRELEVEUR,
    CONFORMPRLVT,
    ACCREPRLVT,
    DHRECHANT,
    AGREANA,
    INCERTANA,
};
inline constexpr int kMetaCount = 22;

// Text (S), date-time (D), integer (I) and floating-point (F) fields.
enum class Family { S, D, I, F };
Family familyOf(Meta field);
QString columnOf(Meta field);

// A text as stored; nothing for NULL.
using Text = std::optional<QString>;

// The stored texts of the metadata of one row.
using MetaFields = std::array<Text, kMetaCount>;

// One stored measurement.
struct SourceRow {
    int ptm = 0;
    QString param;
    QString fraction;
    double value = 0;
    bool valueNull = false;
    QString codeRem;   // null for NULL
    int meta = -1;     // in SourceRows::meta()
};

// The rows of one finality and day, with their positions by parameter, in
// the order in which they are read: raw water ("23") first, then "161",
// "162" and the other fractions, and by point.
struct DayRows {
    QDateTime day;
    std::vector<SourceRow> rows;
    QHash<QString, std::vector<int>> byParam;

    const std::vector<int>& ofParam(const QString& param) const;
};

// The position of a fraction in the reading order.
int fractionRank(const QString& fraction);

// Metadata shared by the rows that hold the same.
class MetaPool {
public:
    // The index of the metadata whose stored form is `key`; `decode` gives
    // the fields the first time the key is met.
    int intern(const QString& key, const std::function<MetaFields()>& decode);
    int add(const MetaFields& fields);
    const MetaFields& at(int index) const { return m_meta[size_t(index)]; }
    void clear();

private:
    std::vector<MetaFields> m_meta;
    QHash<QString, int> m_index;
};

class SourceRows {
public:
    // Reads the rows of the points over the period, of the finalities.
    void load(db::Connection& connection, const std::vector<int>& points, const QStringList& finalites,
              const QDateTime& debut, const QDateTime& fin);

    // Rows built by hand (tests): add them, then index().
    int addMeta(const MetaFields& fields) { return m_pool.add(fields); }
    void add(const QString& finalite, const QDateTime& day, SourceRow row);
    void index();

    const DayRows* day(const QString& finalite, const QDateTime& day) const;
    // The days of a finality in date order; empty when none.
    const std::map<qint64, DayRows>& days(const QString& finalite) const;
    const MetaFields& meta(int index) const { return m_pool.at(index); }
    MetaPool& pool() { return m_pool; }

    void clear();

private:
    QHash<QString, std::map<qint64, DayRows>> m_days;
    MetaPool m_pool;
};

// A measurement as read, with its finality and day.
struct StoredRow {
    QString finalite;
    QDateTime day;
    SourceRow row;
};

// Reads measurements with their metadata: `from` is the text after "FROM",
// in which A is T_MESURES_STEP (with the conditions and the order). The
// metadata go to `pool`.
void readMeasures(db::Connection& connection, const QString& from, const db::Params& params, MetaPool& pool,
                  const std::function<void(StoredRow&&)>& row);

} // namespace quendal::formulas
