/*
 * Holds the order form's state. load fills it from the database once, with every row ticked as in
 * the point's last order and set to raw water. The form's handlers then change ticks and fractions
 * by tab index (page) and row index, which must lie within points and within that point's
 * parameters. tabs hands the result to the order file.
 */
#include "exchange/edilabo/core/OrderSelection.h"

#include "platform/db/Query.h"

namespace quendal::edilabo {

OrderSelection OrderSelection::load(db::Connection& c, const QString& plant)
{
    OrderSelection s;
    s.plant = plant;
    s.plantName = c.scalar(QStringLiteral("SELECT S_NOM FROM T_STEP WHERE (S_ID = :S_ID) ORDER BY S_TYPE"),
                           {{QStringLiteral("S_ID"), plant}})
                      .toString();

    // One row per point: DISTINCT folds the join's one row per laboratory parameter, so only
    // points with at least one such parameter appear.
    db::Query points(c, QStringLiteral(
                            "SELECT DISTINCT A.CODE_PTM,A.PMO_LIBELLE,B.CODE,B.FILE,B.F_ANALYSEE FROM T_PT_MESURE A,"
                            "L_TYPE_LOCPT B,J_PMO_PARAM C,L_PARAM_AS D WHERE (A.PMO_LOC_GLOBALE = B.CODE) AND "
                            "(A.CODE_PTM = C.CODE_PTM) AND (C.CODE_PARAM = D.CODE) AND (D.INSITUANALYSE = '2') AND "
                            "(A.CODE_OUVRAGE = :S_ID) AND (A.TYPE_OUVRAGE = 'STEP') AND (A.TYPE_OUVRAGE_LOC = '3') AND "
                            "(B.CATEGORIE = 'P') ORDER BY B.CODE,A.PMO_LIBELLE,A.CODE_PTM"));
    points.bind(QStringLiteral("S_ID"), plant);
    points.open();
    // Points past the fiftieth in this order are left out.
    for (int row = 0; row < points.rowCount() && row < MAX_PAGE; ++row) {
        OrderPoint point;
        point.CODE_PTM = points.value(row, 0).toInt();
        point.PMO_LIBELLE = points.value(row, 1).toString();
        // The location's unit set chooses the unit column for each parameter, and its analysed
        // fraction is shared by all of the point's rows.
        const QString FILE = points.value(row, 3).toString();
        const QString fraction = points.value(row, 4).toString();
        // The unit of each parameter for the location's unit set: the
        // column comes from a fixed list, the codes are bound.
        db::Query parameters(
            c, QStringLiteral("SELECT A.CODE_PARAM,B.LIB_LONG,A.ETAT,U.CODE_UNITE,U.LIBELLE FROM J_PMO_PARAM A "
                              "JOIN L_PARAM_AS B ON (A.CODE_PARAM = B.CODE) LEFT JOIN LATERAL (SELECT X.CODE_UNITE,"
                              "X.LIBELLE FROM L_UNITES X,L_J_PARAM_UNITE Y WHERE (X.CODE_UNITE = Y.%1) AND "
                              "(Y.CODE = A.CODE_PARAM) ORDER BY Y.CODE_UNITE_S LIMIT 1) U ON TRUE "
                              "WHERE (B.INSITUANALYSE = '2') AND (A.CODE_PTM = :CODE_PTM) ORDER BY A.CODE_PARAM")
                   .arg(unitColumnOfFile(FILE)));
        parameters.bind(QStringLiteral("CODE_PTM"), point.CODE_PTM);
        parameters.open();
        for (int p = 0; p < parameters.rowCount() && p < MAX_PARAM; ++p) {
            OrderParameter parameter;
            parameter.code = parameters.value(p, 0).toString();
            // A parameter without a unit gets an empty unit code and empty brackets in its
            // caption.
            parameter.caption = QStringLiteral("%1 - %2 (%3)")
                                    .arg(parameter.code, parameters.value(p, 1).toString(),
                                         parameters.value(p, 4).toString());
            // Raw water chosen at opening.
            parameter.item = {parameter.code, parameters.value(p, 3).toString(), fractionFor(fraction, false)};
            // Only ETAT "O" counts as ordered last time; any other value, null included, leaves
            // the row unticked.
            parameter.lastOrder = parameters.value(p, 2).toString() == QLatin1String("O");
            parameter.ticked = parameter.lastOrder;
            point.parameters.append(parameter);
        }
        s.points.append(point);
    }
    return s;
}

void OrderSelection::setTicked(int page, int row, bool ticked)
{
    points[page].parameters[row].ticked = ticked;
}

// Rows outside BOD5 and COD are forced to raw water. The fraction is recomputed from the current
// one, so choosing filtered turns "23" into "3" and choosing raw turns it back.
void OrderSelection::setFiltered(int page, int row, bool filtered)
{
    OrderParameter& p = points[page].parameters[row];
    if (!fractionChoice(p.code))
        filtered = false;
    p.filtered = filtered;
    p.item.fraction = fractionFor(p.item.fraction, filtered);
}

void OrderSelection::rawWater(int page)
{
    for (int row = 0; row < points[page].parameters.size(); ++row)
        setFiltered(page, row, false);
}

void OrderSelection::tickAll(int page)
{
    for (OrderParameter& p : points[page].parameters)
        p.ticked = true;
    // Each button also resets every row of the tab to raw water, dropping any filtered choice.
    rawWater(page);
}

void OrderSelection::tickNone(int page)
{
    for (OrderParameter& p : points[page].parameters)
        p.ticked = false;
    rawWater(page);
}

void OrderSelection::sameAsLast(int page)
{
    for (OrderParameter& p : points[page].parameters)
        p.ticked = p.lastOrder;
    rawWater(page);
}

QStringList OrderSelection::tickedItems(int page) const
{
    QStringList items;
    for (const OrderParameter& p : points[page].parameters)
        if (p.ticked)
            items << itemText(p.item);
    return items;
}

QList<OrderTab> OrderSelection::tabs() const
{
    QList<OrderTab> tabs;
    // A point with nothing ticked still gives a tab, with an empty item list.
    for (int page = 0; page < points.size(); ++page)
        tabs.append({points[page].CODE_PTM, tickedItems(page)});
    return tabs;
}

} // namespace quendal::edilabo
