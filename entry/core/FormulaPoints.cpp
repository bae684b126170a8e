/*
 * Reads what the formula editors and cards need from the database: the parameter types a formula
 * letter takes, the supports a localisation admits, the physical points a formula may cite and the
 * value-type labels. formulaLabels and plantFormulaLabels join the point rows with the value
 * types. HasPointPhysique applies the same kind of filter as formulaPoints but only asks whether
 * one row exists. Each point query first resolves the regulatory localisation to its FILE and
 * SUPPORT through L_TYPE_LOCPT, and the points must have that file and one of the supports derived
 * from it.
 */
#include "entry/core/FormulaPoints.h"

#include "platform/db/Query.h"

namespace quendal::entry {

QStringList plantFormulaTypes(QChar type)
{
    // The letter is upper-cased, so "c" gives D and C just as "C" does; any other letter, a blank
    // included, falls to "A".
    switch (type.toUpper().unicode()) {
    case 'D': return {QStringLiteral("D")};
    case 'C': return {QStringLiteral("D"), QStringLiteral("C")};
    case 'Q': return {QStringLiteral("Q")};
    default: return {QStringLiteral("A")};
    }
}

QStringList networkFormulaTypes(QChar type)
{
    switch (type.toUpper().unicode()) {
    case 'D':
    case 'C':
    // The letter is passed on unchanged because the plant function upper-cases it itself.
    case 'Q': return plantFormulaTypes(type);
    default: return {QStringLiteral("A"), QStringLiteral("G")};
    }
}

QStringList formulaTypes(const FormulaWork& work, QChar type)
{
    // A work counts as a collection system only by TYPE_OUVRAGE_LOC "2", whatever its
    // TYPE_OUVRAGE.
    return work.isNetwork() ? networkFormulaTypes(type) : plantFormulaTypes(type);
}

QStringList admittedSupports(const QString& localisation, const QString& support)
{
    // For A7 the localisation's own support is ignored and the fixed list replaces it.
    if (localisation == QLatin1String("A7"))
        return {QStringLiteral("3"), QStringLiteral("34"), QStringLiteral("36")};
    return {support};
}

QStringList presenceSupports(const QString& localisation, const QString& support)
{
    if (localisation == QLatin1String("A7"))
        return {QStringLiteral("34"), QStringLiteral("36")};
    return {support};
}

namespace {

// FILE and SUPPORT of a localisation (empty when it is not listed).
QPair<QString, QString> fileAndSupport(db::Connection& c, const QString& localisation)
{
    db::Query q(c, QStringLiteral("SELECT FILE,SUPPORT FROM L_TYPE_LOCPT WHERE (CODE = :CODE)"));
    q.bind(QStringLiteral("CODE"), localisation);
    q.open();
    // An unlisted localisation yields two empty strings, which the callers then bind as FILE and
    // as the single support.
    if (q.isEmpty())
        return {};
    q.first();
    return {q[QStringLiteral("FILE")].toString(), q[QStringLiteral("SUPPORT")].toString()};
}

} // namespace

QList<FormulaPointRow> formulaPoints(db::Connection& c, const FormulaWork& work, const QStringList& types,
                                     const QString& localisation)
{
    const auto [file, support] = fileAndSupport(c, localisation);
    // DISTINCT collapses a point with several parameters of one type through J_PMO_PARAM into one
    // row for that point and type. The join with L_TYPE_PARAMETRE3 drops parameters whose type
    // that table lacks.
    db::Query q(c, QStringLiteral(
                       "SELECT DISTINCT A.CODE_PTM,A.PMO_CODE,A.PMO_LIBELLE,C.TYPE_PARAM,D.LIBELLE FROM T_PT_MESURE A,"
                       "J_PMO_PARAM B,L_PARAM_AS C,L_TYPE_PARAMETRE3 D,L_TYPE_LOCPT E WHERE (A.CODE_PTM = B.CODE_PTM)"
                       " AND (B.CODE_PARAM = C.CODE) AND (C.TYPE_PARAM = D.CODE_TYPE) AND (A.CODE_OUVRAGE = :WORK)"
                       " AND (C.TYPE_PARAM = ANY(:TYPES)) AND (A.TYPE_OUVRAGE = :TYPE_OUVRAGE)"
                       " AND (A.TYPE_OUVRAGE_LOC = :TYPE_OUVRAGE_LOC) AND (A.PMO_LOC_GLOBALE = E.CODE)"
                       " AND (E.FILE = :FILE) AND (E.SUPPORT = ANY(:SUPPORTS)) ORDER BY A.PMO_CODE,C.TYPE_PARAM"));
    // TYPES and SUPPORTS are bound as lists and compared with ANY, so each may hold several codes.
    q.bind({{QStringLiteral("WORK"), work.code},
            {QStringLiteral("TYPES"), types},
            {QStringLiteral("TYPE_OUVRAGE"), work.typeOuvrage},
            {QStringLiteral("TYPE_OUVRAGE_LOC"), work.typeOuvrageLoc},
            {QStringLiteral("FILE"), file},
            {QStringLiteral("SUPPORTS"), admittedSupports(localisation, support)}});
    q.open();
    QList<FormulaPointRow> rows;
    // Rows keep the query's order. Because rowOf returns a point's first row, a point listed under
    // several types is found by its row of lowest TYPE_PARAM.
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
    return formulaLabels(c, FormulaWork::plant(step), type, localisation);
}

FormulaLabels formulaLabels(db::Connection& c, const FormulaWork& work, QChar type, const QString& localisation)
{
    FormulaLabels labels;
    // Rows and labels come from separate queries. A type letter with no label in valueTypes is
    // shown by its letter.
    labels.rows = formulaPoints(c, work, formulaTypes(work, type), localisation);
    labels.valueTypes = valueTypes(c);
    return labels;
}

bool HasPointPhysique(db::Connection& c, const FormulaWork& work, QChar type, const QString& localisation)
{
    const auto [file, support] = fileAndSupport(c, localisation);
    // Unlike formulaPoints, this uses presenceSupports. At A7, a work whose only points have
    // support "3" gets false here, although the editor would list those points. The LIMIT 1 scalar
    // is null exactly when no row matches.
    return !c.scalar(QStringLiteral("SELECT A.CODE_PTM FROM T_PT_MESURE A,J_PMO_PARAM B,L_PARAM_AS C,L_TYPE_LOCPT D"
                                    " WHERE (A.CODE_PTM = B.CODE_PTM) AND (B.CODE_PARAM = C.CODE)"
                                    " AND (A.CODE_OUVRAGE = :WORK) AND (A.TYPE_OUVRAGE = :TYPE_OUVRAGE)"
                                    " AND (A.TYPE_OUVRAGE_LOC = :TYPE_OUVRAGE_LOC) AND (C.TYPE_PARAM = ANY(:TYPES))"
                                    " AND (A.PMO_LOC_GLOBALE = D.CODE) AND (D.SUPPORT = ANY(:SUPPORTS))"
                                    " AND (D.FILE = :FILE) LIMIT 1"),
                     {{QStringLiteral("WORK"), work.code},
                      {QStringLiteral("TYPE_OUVRAGE"), work.typeOuvrage},
                      {QStringLiteral("TYPE_OUVRAGE_LOC"), work.typeOuvrageLoc},
                      {QStringLiteral("TYPES"), formulaTypes(work, type)},
                      {QStringLiteral("SUPPORTS"), presenceSupports(localisation, support)},
                      {QStringLiteral("FILE"), file}})
                .isNull();
}

FormulaLabels workFormulaLabels(db::Connection& c, const FormulaWork& work)
{
    FormulaLabels labels;
    // Only localisations of CATEGORIE 'P' count, with no parameter or file filter. The rows carry
    // no type because the display needs only the code and label.
    db::Query q(c, QStringLiteral("SELECT A.PMO_CODE,A.CODE_PTM,A.PMO_LIBELLE FROM T_PT_MESURE A,L_TYPE_LOCPT B"
                                  " WHERE (A.PMO_LOC_GLOBALE = B.CODE) AND (B.CATEGORIE = 'P')"
                                  " AND (A.CODE_OUVRAGE = :WORK) AND (A.TYPE_OUVRAGE = :TYPE_OUVRAGE)"
                                  " AND (A.TYPE_OUVRAGE_LOC = :TYPE_OUVRAGE_LOC) ORDER BY A.PMO_CODE"));
    q.bind({{QStringLiteral("WORK"), work.code},
            {QStringLiteral("TYPE_OUVRAGE"), work.typeOuvrage},
            {QStringLiteral("TYPE_OUVRAGE_LOC"), work.typeOuvrageLoc}});
    q.open();
    for (q.first(); !q.eof(); q.next())
        labels.rows.append({q[QStringLiteral("CODE_PTM")].toInt(), q[QStringLiteral("PMO_CODE")].toString(),
                            q[QStringLiteral("PMO_LIBELLE")].toString(), QString(), QString()});
    labels.valueTypes = valueTypes(c);
    return labels;
}

QString displayFormula(const QString& stored, const FormulaLabels& labels)
{
    // Only a fully empty text returns early; a text of blanks is tokenised and comes back
    // unchanged.
    if (stored.isEmpty())
        return QString();
    return FormulaTokens::fromStored(stored).display(labels);
}

} // namespace quendal::entry
