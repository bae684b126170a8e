/*
 * Loads three reference tables into hashes and answers lookups by code. load clears all three
 * first, so calling it again replaces the data instead of merging it. Units are keyed by the
 * parameter and the unit column joined into one string. Each key keeps the unit of the first row
 * met, following the query's order by source unit. setUnit writes a key directly, replacing any
 * value.
 */
#include "engine/formulas/ReferenceLists.h"

#include "platform/db/Query.h"

namespace quendal::formulas {

namespace {

QString unitKey(const QString& param, UnitColumn column)
{
    // The newline keeps the code apart from the column number. For example, "1551" with Sludge
    // gives "1551\n1".
    return param + QLatin1Char('\n') + QString::number(int(column));
}

} // namespace

UnitColumn unitColumnOfFile(const QString& file)
{
    // Matching is exact, so an empty or unknown family falls to Other.
    if (file == QLatin1String("E") || file == QLatin1String("R"))
        return UnitColumn::Water;
    if (file == QLatin1String("B"))
        return UnitColumn::Sludge;
    return UnitColumn::Other;
}

void ReferenceLists::load(db::Connection& connection)
{
    m_locations.clear();
    m_params.clear();
    m_units.clear();
    {
        db::Query q(connection, QStringLiteral("SELECT CODE,CATEGORIE,FILE,F_ANALYSEE,SUPPORT FROM L_TYPE_LOCPT"));
        q.open();
        for (int r = 0; r < q.rowCount(); ++r)
            m_locations.insert(db::toText(q.value(r, 0)), Location{db::toText(q.value(r, 1)), db::toText(q.value(r, 2)),
                                                                  db::toText(q.value(r, 3)), db::toText(q.value(r, 4))});
    }
    {
        db::Query q(connection, QStringLiteral("SELECT CODE,TYPE_PARAM,INSITUANALYSE FROM L_PARAM_AS"));
        q.open();
        for (int r = 0; r < q.rowCount(); ++r)
            m_params.insert(db::toText(q.value(r, 0)), Param{db::toText(q.value(r, 1)), db::toText(q.value(r, 2))});
    }
    {
        // The first row of each parameter by source unit, for each column.
        db::Query q(connection, QStringLiteral(
                                    "SELECT B.CODE,B.CODE_UNITE_T,B.CODE_UNITE_TB,B.CODE_UNITE_TM,"
                                    "(SELECT COUNT(*) FROM L_UNITES U WHERE U.CODE_UNITE = B.CODE_UNITE_T) AS KT,"
                                    "(SELECT COUNT(*) FROM L_UNITES U WHERE U.CODE_UNITE = B.CODE_UNITE_TB) AS KB,"
                                    "(SELECT COUNT(*) FROM L_UNITES U WHERE U.CODE_UNITE = B.CODE_UNITE_TM) AS KM "
                                    "FROM L_J_PARAM_UNITE B ORDER BY B.CODE,B.CODE_UNITE_S"));
        q.open();
        for (int r = 0; r < q.rowCount(); ++r) {
            const QString param = db::toText(q.value(r, 0));
            const UnitColumn columns[] = {UnitColumn::Water, UnitColumn::Sludge, UnitColumn::Other};
            // Column c reads its unit at query column 1 + c and its count at 4 + c. The array must
            // list Water, Sludge and Other in the same order as the selected T, TB and TM columns.
            for (int c = 0; c < 3; ++c) {
                // A unit without its row in L_UNITES does not count (the
                // lookup joins both tables).
                if (db::toInteger(q.value(r, 4 + c)) == 0)
                    continue;
                const QString key = unitKey(param, columns[c]);
                // Rows arrive ordered by CODE_UNITE_S within each parameter, so this test keeps
                // the unit of the lowest source unit and ignores the later rows.
                if (!m_units.contains(key))
                    m_units.insert(key, db::toText(q.value(r, 1 + c)));
            }
        }
    }
}

QString ReferenceLists::unit(const QString& param, UnitColumn column) const
{
    // A missing key gives an empty QString.
    return m_units.value(unitKey(param, column));
}

void ReferenceLists::setUnit(const QString& param, UnitColumn column, const QString& unit)
{
    // Unlike load, this replaces a unit that is already stored.
    m_units.insert(unitKey(param, column), unit);
}

} // namespace quendal::formulas
