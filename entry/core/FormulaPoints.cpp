#include "entry/core/FormulaPoints.h"

#include "platform/db/Query.h"

namespace quendal::entry {

QStringList plantFormulaTypes(QChar type)
{
    switch (type.toUpper().unicode()) {
    case 'D': return {QStringLiteral("D")};
    case 'C': return {QStringLiteral("D"), QStringLiteral("C")};
    case 'Q': return {QStringLiteral("Q")};
    default: return {QStringLiteral("A")};
    }
}

QStringList admittedSupports(const QString& localisation, const QString& support)
{
    if (localisation == QLatin1String("A7"))
        return {QStringLiteral("3"), QStringLiteral("34"), QStringLiteral("36")};
    return {support};
}

QList<FormulaPointRow> formulaPoints(db::Connection& c, const FormulaWork& work, const QStringList& types,
                                     const QString& localisation)
{
    QString file;
    QString support;
    {
        db::Query q(c, QStringLiteral("SELECT FILE,SUPPORT FROM L_TYPE_LOCPT WHERE (CODE = :CODE)"));
        q.bind(QStringLiteral("CODE"), localisation);
        q.open();
        if (!q.isEmpty()) {
            q.first();
            file = q[QStringLiteral("FILE")].toString();
            support = q[QStringLiteral("SUPPORT")].toString();
        }
    }
    db::Query q(c, QStringLiteral(
                       "SELECT DISTINCT A.CODE_PTM,A.PMO_CODE,A.PMO_LIBELLE,C.TYPE_PARAM,D.LIBELLE FROM T_PT_MESURE A,"
                       "J_PMO_PARAM B,L_PARAM_AS C,L_TYPE_PARAMETRE3 D,L_TYPE_LOCPT E WHERE (A.CODE_PTM = B.CODE_PTM)"
                       " AND (B.CODE_PARAM = C.CODE) AND (C.TYPE_PARAM = D.CODE_TYPE) AND (A.CODE_OUVRAGE = :WORK)"
                       " AND (C.TYPE_PARAM = ANY(:TYPES)) AND (A.TYPE_OUVRAGE = :TYPE_OUVRAGE)"
                       " AND (A.TYPE_OUVRAGE_LOC = :TYPE_OUVRAGE_LOC) AND (A.PMO_LOC_GLOBALE = E.CODE)"
                       " AND (E.FILE = :FILE) AND (E.SUPPORT = ANY(:SUPPORTS)) ORDER BY A.PMO_CODE,C.TYPE_PARAM"));
    q.bind({{QStringLiteral("WORK"), work.code},
            {QStringLiteral("TYPES"), types},
            {QStringLiteral("TYPE_OUVRAGE"), work.typeOuvrage},
            {QStringLiteral("TYPE_OUVRAGE_LOC"), work.typeOuvrageLoc},
            {QStringLiteral("FILE"), file},
            {QStringLiteral("SUPPORTS"), admittedSupports(localisation, support)}});
    q.open();
    QList<FormulaPointRow> rows;
    for (q.first(); !q.eof(); q.next())
        rows.append({q[QStringLiteral("CODE_PTM")].toInt(), q[QStringLiteral("PMO_CODE")].toString(),
                     q[QStringLiteral("PMO_LIBELLE")].toString(), q[QStringLiteral("TYPE_PARAM")].toString(),
                     q[QStringLiteral("LIBELLE")].toString()});
    return rows;
}

QList<QPair<QString, QString>> valueTypes(db::Connection& c)
{
    db::Query q(c, QStringLiteral("SELECT CODE_TYPE,LIBELLE FROM L_TYPE_PARAMETRE3 ORDER BY CODE_TYPE"));
    q.open();
    QList<QPair<QString, QString>> types;
    for (q.first(); !q.eof(); q.next())
        types.append({q[QStringLiteral("CODE_TYPE")].toString(), q[QStringLiteral("LIBELLE")].toString()});
    return types;
}

FormulaLabels plantFormulaLabels(db::Connection& c, const QString& step, QChar type, const QString& localisation)
{
    FormulaLabels labels;
    labels.rows = formulaPoints(c, FormulaWork::plant(step), plantFormulaTypes(type), localisation);
    labels.valueTypes = valueTypes(c);
    return labels;
}

} // namespace quendal::entry
