/*
 * Rewrites the four formula columns of every measurement point of the given works, from the
 * database form to the file form or back. A first query gathers, per work, the physical points a
 * formula may name, as number and code pairs. A second query reads every point's formulas and
 * rewrites each one through its own work's pairs, keeping only the rows where some column changes
 * or was NULL. Those rows are written by a TableWriter keyed on CODE_PTM, and the first refusal
 * raises DbError naming its point.
 */
#include "exchange/parametrisation/core/Formulas.h"

#include "entry/core/FormulaExchange.h"
#include "exchange/parametrisation/core/TableWriter.h"
#include "platform/db/Query.h"

#include <QHash>

namespace quendal::parametrisation {

namespace {

// The formula columns in one fixed order: the second query reads them at positions 4 to 7, and the
// write spec lists them after the key in the same order.
const char* const kFormulas[] = {"PMO_CALC_DEBIT", "PMO_CALC_CON", "PMO_CALC_AUTRE", "PMO_CALC_QUANT"};

// The 0x1F separator keeps the parts apart, so ("A","BC","D") and ("AB","C","D") give different
// keys.
QString workKey(const QVariant& code, const QVariant& type, const QVariant& location)
{
    return code.toString() + QChar(0x1F) + type.toString() + QChar(0x1F) + location.toString();
}

} // namespace

void ChangePMO_PTM(db::Connection& connection, FormulaForm to, const QList<Work>& works)
{
    // With no works there is nothing to rewrite, and neither query runs.
    if (works.isEmpty())
        return;
    // Three parallel arrays, one entry per work, in the order given; unnest zips entry i of each
    // back into the tuple of works[i].
    QStringList codes, types, locations;
    for (const Work& w : works) {
        codes.append(w.code);
        types.append(w.type);
        locations.append(w.location);
    }
    // The filter is shared by both queries; each query must have bindWorks applied before it is
    // opened.
    const QString worksOf = QStringLiteral(
        "(A.CODE_OUVRAGE,A.TYPE_OUVRAGE,A.TYPE_OUVRAGE_LOC) IN (SELECT * FROM unnest(:C::text[],:T::text[],:L::text[]))");
    const auto bindWorks = [&](db::Query& q) {
        q.bind(QStringLiteral("C"), codes);
        q.bind(QStringLiteral("T"), types);
        q.bind(QStringLiteral("L"), locations);
    };

    // The physical points of each work, by code. A point without a code, or
    // whose code holds a bracket, cannot be named in a formula.
    QHash<QString, QList<entry::ExchangePoint>> physical;
    {
        // Only points whose global location has category 'P' in L_TYPE_LOCPT are physical, and so
        // only they can be named in a formula.
        db::Query q(connection, QStringLiteral("SELECT A.CODE_OUVRAGE,A.TYPE_OUVRAGE,A.TYPE_OUVRAGE_LOC,A.PMO_CODE,A.CODE_PTM"
                                               " FROM T_PT_MESURE A,L_TYPE_LOCPT B WHERE (A.PMO_LOC_GLOBALE = B.CODE)"
                                               " AND (B.CATEGORIE = 'P') AND %1 ORDER BY A.PMO_CODE,A.CODE_PTM")
                                    .arg(worksOf));
        bindWorks(q);
        q.open();
        for (int r = 0; r < q.rowCount(); ++r) {
            const QString code = q.value(r, 3).toString();
            if (code.isEmpty() || code.contains(QLatin1Char('[')) || code.contains(QLatin1Char(']')))
                continue;
            // operator[] creates the work's list on first use; each entry pairs the point's
            // number, CODE_PTM, with its code.
            physical[workKey(q.value(r, 0), q.value(r, 1), q.value(r, 2))].append(
                {int(q.value(r, 4).toLongLong()), code});
        }
    }

    // Every point of the works; those whose formulas change are written.
    WriteSpec spec{QStringLiteral("T_PT_MESURE"), {{QStringLiteral("CODE_PTM"), ValueKind::Integer, Use::Key}}};
    // The key comes first, then the four formulas, so a row's values are its CODE_PTM followed by
    // its four rewritten formulas.
    for (const char* f : kFormulas)
        spec.columns.append({QString::fromLatin1(f), ValueKind::Text, Use::Value});
    QList<PreparedRow> changed;
    {
        db::Query q(connection, QStringLiteral("SELECT A.CODE_OUVRAGE,A.TYPE_OUVRAGE,A.TYPE_OUVRAGE_LOC,A.CODE_PTM,"
                                               "A.PMO_CALC_DEBIT,A.PMO_CALC_CON,A.PMO_CALC_AUTRE,A.PMO_CALC_QUANT"
                                               " FROM T_PT_MESURE A WHERE %1 ORDER BY A.CODE_PTM")
                                    .arg(worksOf));
        bindWorks(q);
        q.open();
        for (int r = 0; r < q.rowCount(); ++r) {
            // operator[] yields an empty list for a work with no physical point, and that work's
            // formulas are then rewritten through an empty map.
            const QList<entry::ExchangePoint>& map = physical[workKey(q.value(r, 0), q.value(r, 1), q.value(r, 2))];
            // The row's order is its index in changed; at the throw below, a refusal's order is
            // used to find its row again.
            PreparedRow row{int(changed.size()), {q.value(r, 3)}};
            bool differs = false;
            for (int i = 0; i < 4; ++i) {
                const QString stored = q.value(r, 4 + i).toString();
                QString rewritten = to == FormulaForm::Database ? entry::exchangeToStored(stored, map)
                                                                : entry::storedToExchange(stored, map);
                if (rewritten.isNull())
                    rewritten = QLatin1String(""); // blank or NULL: stored as the empty text
                // A NULL column is rewritten as the empty text, so the row is written even when
                // the text itself is unchanged. For example, a stored "[12].[D]" rewritten to
                // "[PP1].[D]" is written, while a non-null "" that stays "" is not.
                differs = differs || q.isNull(r, 4 + i) || rewritten != stored;
                row.values.append(rewritten);
            }
            if (differs)
                changed.append(row);
        }
    }
    TableWriter writer(connection, spec);
    // All changed rows go to the database in one update, and only the first refusal is reported.
    const QList<Refusal> refusals = writer.update(pointersTo(changed));
    // values[0] is the refused point's CODE_PTM, which the message names.
    if (!refusals.isEmpty())
        throw db::DbError(QStringLiteral("réécriture des formules du point %1 : %2")
                              .arg(changed[refusals.first().order].values[0].toString(), refusals.first().message));
}

} // namespace quendal::parametrisation
