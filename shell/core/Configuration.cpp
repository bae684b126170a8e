/*
 * Reads and writes the installation's configuration through dataConnection(): an organisation's
 * address from L_INTERVENANT, and the own organisation ('S') and the default laboratory ('L') from
 * T_CONFIGURATION. Each save replaces every row of its kind with one new row, inside a transaction
 * committed only after both statements. applyLaboratoryToEveryPlant copies one laboratory code
 * onto every plant.
 */
#include "shell/core/Configuration.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "shell/core/ModuleDonnees.h"

namespace quendal {

namespace {

// Deleting every row of the kind before the insert leaves exactly one row of that kind. The
// callers hold the transaction, so the delete and the insert are committed together.
void replaceRow(db::Connection& c, const QString& kind, int code, const QString& signature)
{
    c.exec(QStringLiteral("DELETE FROM T_CONFIGURATION WHERE (TYPE_CONFIG = :TYPE_CONFIG)"),
           {{QStringLiteral("TYPE_CONFIG"), kind}});
    c.exec(QStringLiteral("INSERT INTO T_CONFIGURATION (SIGNATURE,CODE_INTERVENANT,TYPE_CONFIG)"
                          " VALUES (:SIGNATURE,:CODE_INTERVENANT,:TYPE_CONFIG)"),
           {{QStringLiteral("SIGNATURE"), signature},
            {QStringLiteral("CODE_INTERVENANT"), code},
            {QStringLiteral("TYPE_CONFIG"), kind}});
}

} // namespace

std::optional<Organisation> readOrganisation(int code)
{
    db::Query q(dataConnection(), QStringLiteral("SELECT BOITE_L_P,IMMEUBLE,VILLE,RUE,LIEU_DIT,CODE_POSTAL,NOM"
                                             " FROM L_INTERVENANT WHERE (CODE_INTERVENANT = :CODE)"));
    q.bind(QStringLiteral("CODE"), code);
    q.open();
    // An unknown code yields no organisation rather than empty fields.
    if (q.isEmpty())
        return std::nullopt;
    Organisation o;
    o.code = code;
    o.nom = q[QStringLiteral("NOM")].toString();
    o.boitePostale = q[QStringLiteral("BOITE_L_P")].toString();
    o.immeuble = q[QStringLiteral("IMMEUBLE")].toString();
    o.rue = q[QStringLiteral("RUE")].toString();
    o.lieuDit = q[QStringLiteral("LIEU_DIT")].toString();
    o.codePostal = q[QStringLiteral("CODE_POSTAL")].toString();
    o.ville = q[QStringLiteral("VILLE")].toString();
    return o;
}

std::optional<OwnOrganisation> readOwnOrganisation()
{
    // Should several 'S' rows exist, the one with the lowest code is read and the others are
    // ignored.
    db::Query q(dataConnection(), QStringLiteral("SELECT SIGNATURE,CODE_INTERVENANT FROM T_CONFIGURATION"
                                             " WHERE (TYPE_CONFIG = 'S') ORDER BY CODE_INTERVENANT"));
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    return OwnOrganisation{q[QStringLiteral("CODE_INTERVENANT")].toInt(), q[QStringLiteral("SIGNATURE")].toString()};
}

std::optional<int> readDefaultLaboratory()
{
    const QVariant code = dataConnection().scalar(QStringLiteral(
        "SELECT CODE_INTERVENANT FROM T_CONFIGURATION WHERE (TYPE_CONFIG = 'L') ORDER BY CODE_INTERVENANT"));
    // A null result is taken as no default laboratory.
    if (code.isNull())
        return std::nullopt;
    return int(code.toLongLong());
}

void saveOwnOrganisation(int code, const QString& signature)
{
    db::Connection& c = dataConnection();
    db::Transaction tx(c);
    replaceRow(c, QStringLiteral("S"), code, signature);
    tx.commit();
}

void saveDefaultLaboratory(int code)
{
    db::Connection& c = dataConnection();
    db::Transaction tx(c);
    replaceRow(c, QStringLiteral("L"), code, QString());
    tx.commit();
}

void applyLaboratoryToEveryPlant(int code)
{
    db::Connection& c = dataConnection();
    db::Transaction tx(c);
    // No WHERE clause: every plant's laboratory is overwritten, including plants that had their
    // own.
    c.exec(QStringLiteral("UPDATE T_STEP SET S_CODE_LABO = :CODE"), {{QStringLiteral("CODE"), code}});
    tx.commit();
}

} // namespace quendal
