/*
 * Reads what the order wizard needs: the plant and laboratory lists for its choices, and three
 * checks that orderRefusal runs in turn, returning the message of the first one that fails.
 */
#include "exchange/edilabo/core/OrderWizard.h"

#include "platform/db/Query.h"

namespace quendal::edilabo {

namespace {

// A SANDRE code or a SIRET number, blanks aside, on the first row.
bool named(db::Query& q)
{
    // Opens the query itself, so its parameters must be bound before the call. Only the first row
    // counts, and a code made of blanks counts as missing.
    q.open();
    if (q.isEmpty())
        return false;
    return !q.value(0, 0).toString().trimmed().isEmpty() || !q.value(0, 1).toString().trimmed().isEmpty();
}

} // namespace

QList<WizardEntry> wizardPlants(db::Connection& c)
{
    db::Query q(c, QStringLiteral("SELECT S_ID,S_NOM FROM T_STEP ORDER BY S_NOM,S_ID"));
    q.open();
    QList<WizardEntry> plants;
    for (int row = 0; row < q.rowCount(); ++row)
        plants.append({q.value(row, 0).toString(), q.value(row, 1).toString()});
    return plants;
}

QList<WizardEntry> wizardLaboratories(db::Connection& c, const QString& plant)
{
    // A laboratory reference that is empty or has no organisation row drops out through the join;
    // UNION merges the two references when they name the same laboratory.
    db::Query q(c, QStringLiteral(
                       "SELECT B.CODE_INTERVENANT,B.NOM FROM T_STEP A,L_INTERVENANT B WHERE (A.S_CODE_LABO = "
                       "B.CODE_INTERVENANT) AND (A.S_ID = :S_ID) UNION SELECT B.CODE_INTERVENANT,B.NOM FROM T_STEP A,"
                       "L_INTERVENANT B WHERE (A.S_CODE_LABO2 = B.CODE_INTERVENANT) AND (A.S_ID = :S_ID) "
                       "ORDER BY NOM,CODE_INTERVENANT"));
    q.bind(QStringLiteral("S_ID"), plant);
    q.open();
    QList<WizardEntry> laboratories;
    QStringList seen;
    // Keeps the first row of each code, so no code is listed twice.
    for (int row = 0; row < q.rowCount(); ++row) {
        const QString code = q.value(row, 0).toString();
        if (seen.contains(code))
            continue;
        seen << code;
        laboratories.append({code, q.value(row, 1).toString()});
    }
    return laboratories;
}

bool GetSignature(db::Connection& c)
{
    // When there are several signature rows, the one with the lowest organisation code is checked.
    db::Query q(c, QStringLiteral("SELECT B.CODE_SAND,B.CODE_SIRET,B.NOM FROM T_CONFIGURATION A,L_INTERVENANT B WHERE "
                                  "(A.CODE_INTERVENANT = B.CODE_INTERVENANT) AND (A.TYPE_CONFIG = 'S') "
                                  "ORDER BY A.CODE_INTERVENANT"));
    return named(q);
}

bool GetLaboratoire(db::Connection& c, int laboratory)
{
    db::Query q(c, QStringLiteral("SELECT CODE_SAND,CODE_SIRET FROM L_INTERVENANT WHERE (CODE_INTERVENANT = :CODE)"));
    q.bind(QStringLiteral("CODE"), laboratory);
    return named(q);
}

bool GetPMO(db::Connection& c, const QString& plant)
{
    // Uses the same joins and conditions as the point query of OrderSelection::load, so it passes
    // exactly when the order form would show at least one tab.
    return c.scalar(QStringLiteral("SELECT COUNT(*) AS NB FROM T_PT_MESURE A,L_TYPE_LOCPT B,J_PMO_PARAM C,L_PARAM_AS D "
                                   "WHERE (A.PMO_LOC_GLOBALE = B.CODE) AND (A.CODE_PTM = C.CODE_PTM) AND "
                                   "(C.CODE_PARAM = D.CODE) AND (D.INSITUANALYSE = '2') AND (A.CODE_OUVRAGE = :S_ID) "
                                   "AND (A.TYPE_OUVRAGE = 'STEP') AND (A.TYPE_OUVRAGE_LOC = '3') AND (B.CATEGORIE = 'P')"),
                    {{QStringLiteral("S_ID"), plant}})
               .toLongLong()
        != 0;
}

std::optional<QString> orderRefusal(db::Connection& c, const QString& plant, int laboratory)
{
    // The checks run in this order and stop at the first failure: signature, then laboratory, then
    // points.
    if (!GetSignature(c))
        return QStringLiteral("La signature du poste de travail n'est pas définie (ou bien n'a pas de code SANDRE ou "
                              "SIRET) !");
    if (!GetLaboratoire(c, laboratory))
        return QStringLiteral("Les codes SANDRE ou SIRET de ce laboratoire ne sont pas définis correctement !");
    if (!GetPMO(c, plant))
        return QStringLiteral("Il n'y a aucun paramétre à mesurer en laboratoire dans les points physique de cette "
                              "station d'épuration !");
    return std::nullopt;
}

} // namespace quendal::edilabo
