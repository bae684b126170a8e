/*
 * Reads single values from reference tables on the data module's connection. The two unit lookups
 * share unitLookup: it maps the caller's column name, through a fixed list, to the coefficient
 * column of its set. It then joins L_UNITES with the chosen table on that column and gives the
 * label, the code or the formatted coefficient. The other lookups bind one code into a query of
 * one column through firstValue.
 */
#include "shell/core/Lookups.h"

#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "shell/core/ModuleDonnees.h"

#include <QLocale>

namespace quendal {

namespace {

// The unit columns a caller may name, with the coefficient of their set.
const char* coefficientOf(const QString& field, bool vlc)
{
    // Matching is case-insensitive, so "code_unite_sb" gives COEF_B over L_J_PARAM_UNITE but COEF
    // over L_J_PARAM_UNITE_VLC, where every column maps to COEF.
    static const struct {
        const char* column;
        const char* coef;
    } columns[] = {
        {"CODE_UNITE_S", "COEF"},    {"CODE_UNITE_T", "COEF"},    {"CODE_UNITE_SB", "COEF_B"},
        {"CODE_UNITE_TB", "COEF_B"}, {"CODE_UNITE_SM", "COEF_M"}, {"CODE_UNITE_TM", "COEF_M"},
    };
    for (const auto& c : columns)
        if (field.compare(QLatin1String(c.column), Qt::CaseInsensitive) == 0)
            return vlc ? "COEF" : c.coef;
    return nullptr;
}

QString unitLookup(const QString& table, const QString& aParam, const QString& aField, const QString& R)
{
    const bool vlc = table == QLatin1String("L_J_PARAM_UNITE_VLC");
    const char* coef = coefficientOf(aField, vlc);
    // Any name outside the six is refused here, before it reaches the SQL text.
    if (!coef)
        throw db::DbError(QStringLiteral("La colonne %1 n'existe pas dans %2.").arg(aField, table));
    // The column name is one of the six above; the parameter is bound. Of a
    // parameter's rows (one per source unit) the first by source unit wins.
    const QString column = db::quoteIdentifier(aField.toLower());
    db::Query q(dataConnection(),
                QStringLiteral("SELECT A.CODE_UNITE, A.LIBELLE, B.%1 AS COEF_LU FROM L_UNITES A, %2 B"
                               " WHERE (A.CODE_UNITE = B.%3) AND (B.CODE = :CODE) ORDER BY B.CODE_UNITE_S")
                    .arg(QString::fromLatin1(coef), table, column));
    q.bind(QStringLiteral("CODE"), aParam);
    q.open();
    // When no row is found the result is empty, whatever R asks for.
    if (q.isEmpty())
        return QString();
    // R is compared with case, and any value other than "L" or "C" asks for the coefficient.
    if (R == QLatin1String("L"))
        return q[QStringLiteral("LIBELLE")].toString();
    if (R == QLatin1String("C"))
        return q[QStringLiteral("CODE_UNITE")].toString();
    // A null coefficient gives an empty text, not "0".
    if (q[QStringLiteral("COEF_LU")].isNull())
        return QString();
    return formatCoefficient(q[QStringLiteral("COEF_LU")].toDouble());
}

QString firstValue(const QString& sql, const QString& code)
{
    return dataConnection().scalar(sql, {{QStringLiteral("CODE"), code}}).toString();
}

} // namespace

QString formatCoefficient(double value)
{
    QLocale fr(QLocale::French, QLocale::France);
    fr.setNumberOptions(QLocale::OmitGroupSeparator);
    // Up to 15 significant digits in 'g' form, so 0.5 gives "0,5" and 1000 gives "1000".
    return fr.toString(value, 'g', 15);
}

QString GetUnite(const QString& aParam, const QString& aField, const QString& R)
{
    return unitLookup(QStringLiteral("L_J_PARAM_UNITE"), aParam, aField, R);
}

QString GetUniteVLC(const QString& aParam, const QString& aField, const QString& R)
{
    return unitLookup(QStringLiteral("L_J_PARAM_UNITE_VLC"), aParam, aField, R);
}

QString GetUniteFlux(const QString& aUnite)
{
    if (aUnite.isEmpty())
        return QStringLiteral("?");
    const QChar c = aUnite[0];
    // Only the first character is read: a lowercase m or the micro sign gives Kg/j. An uppercase M
    // falls through to "?".
    if (c == QLatin1Char('m') || c == QChar(0x00B5))
        return QStringLiteral("Kg/j");
    if (c == QLatin1Char('N') || c == QLatin1Char('n'))
        return QStringLiteral("n/j");
    return QStringLiteral("?");
}

QString GetFractionAnalyse(const QString& CodeLoc)
{
    return firstValue(QStringLiteral("SELECT F_ANALYSEE FROM L_TYPE_LOCPT WHERE (CODE = :CODE)"), CodeLoc);
}

QString GetSupport(const QString& CodeLoc)
{
    return firstValue(QStringLiteral("SELECT SUPPORT FROM L_TYPE_LOCPT WHERE (CODE = :CODE)"), CodeLoc);
}

QString GetInSitu(const QString& aParam)
{
    return firstValue(QStringLiteral("SELECT INSITUANALYSE FROM L_PARAM_AS WHERE (CODE = :CODE)"), aParam);
}

QString GetDep(const QString& aCode)
{
    // A code that is only blanks gives an empty text without a query.
    if (aCode.trimmed().isEmpty())
        return QString();
    return firstValue(QStringLiteral("SELECT DEP FROM L_COMMUNES WHERE (NUMERO = :CODE)"), aCode);
}

} // namespace quendal
