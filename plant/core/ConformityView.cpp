/*
 * Reads one year of a plant's conformity tab, formats it, and writes the administration's decision
 * back. readConformityYear runs three independent queries keyed by S_ID and ANNEE: the T_CONFORM_A
 * decision row, the T_HIST_STEP surveillance and dry-weather figures, and the T_CONF_RES_A
 * collection-system row. Each query fills its own part of a ConformityYear and leaves that part at
 * its defaults when no row comes back. describeNetwork and describeDryWeather turn raw values into
 * texts paired with a Shade. The SQL builders return grid queries whose parameters the caller
 * binds. decisionToWrite decides whether a save is needed, and writeAdministrationDecision updates
 * or inserts inside a transaction.
 */
#include "plant/core/ConformityView.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "toolkit/core/FrenchFormat.h"

namespace quendal::plant {

namespace {

// A NULL column stays empty rather than becoming 0, so the display can tell a missing figure from
// a zero.
std::optional<double> optionalDouble(const db::Field& f)
{
    return f.isNull() ? std::nullopt : std::optional<double>(f.toDouble());
}

std::optional<int> optionalInt(const db::Field& f)
{
    return f.isNull() ? std::nullopt : std::optional<int>(f.toInt());
}

// " - Calcul sur 1 Année", " - Calcul sur 3 Années"; nothing outside 1 to 9.
QString yearsSuffix(const std::optional<int>& years)
{
    if (!years || *years < 1 || *years > 9)
        return QString();
    return (*years == 1 ? QStringLiteral(" - Calcul sur %1 Année") : QStringLiteral(" - Calcul sur %1 Années"))
        .arg(*years);
}

// A blank or whitespace-only decision code reads as "I", so the edited decision never starts
// empty.
QString decisionCode(const db::Field& f)
{
    const QString code = f.toString().trimmed();
    return code.isEmpty() ? QStringLiteral("I") : code;
}

} // namespace

// "S" shades as Window, "O" and "5" as Conform, and every other code, including an empty one, as
// NotConform.
Shade shadeOfNetworkCriterion(const QString& code)
{
    if (code == QLatin1String("S"))
        return Shade::Window;
    if (code == QLatin1String("O") || code == QLatin1String("5"))
        return Shade::Conform;
    return Shade::NotConform;
}

void describeNetwork(const NetworkConformityRow& row, ConformityYear& year)
{
    year.networkFound = true;
    // The shade is set from the code even when the value is NULL, so an empty cell can still be
    // coloured.
    const auto share = [](const std::optional<double>& value, const std::optional<int>& years, const QString& code) {
        ShadedText t;
        if (value)
            t.text = formatNumber(*value, 2) + QStringLiteral(" %") + yearsSuffix(years);
        t.shade = shadeOfNetworkCriterion(code);
        return t;
    };
    year.volume = share(row.VALEUR_5V, row.ANNEE_5V, row.CONFORM_5V);
    year.flux = share(row.VALEUR_5F, row.ANNEE_5F, row.CONFORM_5F);

    // The non-conformity count is preferred, and the point count is used only when it is NULL.
    // When both are NULL the text is empty but the shade still follows CONFORM_20J.
    const std::optional<int> count = row.NB_NC_20J ? row.NB_NC_20J : row.NB_PT_20J;
    year.days20.text = count ? formatNumber(*count, 0) + yearsSuffix(row.ANNEE_20J) : QString();
    year.days20.shade = shadeOfNetworkCriterion(row.CONFORM_20J);

    // unknownToo decides whether "I" reads "Inconnue" or falls through to "Non". The shade ignores
    // it, so "I" is NotConform either way.
    const auto verdict = [](const QString& code, bool unknownToo) {
        ShadedText t;
        if (code == QLatin1String("S"))
            t.text = QStringLiteral("Sans objet");
        else if (unknownToo && code == QLatin1String("I"))
            t.text = QStringLiteral("Inconnue");
        else if (code == QLatin1String("O"))
            t.text = QStringLiteral("Oui");
        else
            t.text = QStringLiteral("Non");
        t.shade = code == QLatin1String("S") ? Shade::Window
                                             : (code == QLatin1String("O") ? Shade::Conform : Shade::NotConform);
        return t;
    };
    // Only the separate-network verdict shows "Inconnue". The global one shows "Non" for "I".
    year.separate = verdict(row.CONFORM_1S, true);
    year.global = verdict(row.CONFORM_G, false);
}

void describeDryWeather(double S_REJ_SEC, double A_POL_P, ConformityYear& year)
{
    // share stays 0 when there is no population, so only the 2000 threshold can mark the year.
    double share = 0;
    year.dryWeather.text = formatNumber(S_REJ_SEC, 2) + QStringLiteral(" EH");
    // Cleared so that a ConformityYear passed in again does not keep an earlier share when A_POL_P
    // is 0.
    year.dryShare.text.clear();
    if (A_POL_P > 0) {
        share = S_REJ_SEC * 100 / A_POL_P;
        year.dryShare.text = formatNumber(share, 2) + QStringLiteral(" %");
    }
    // With S_REJ_SEC 1500 and A_POL_P 100000, share is 1.5, which is above 1, so the year is
    // NotConform. With S_REJ_SEC 2000 the year is NotConform whatever the share, and with 900 and
    // 100000 (0.9) it is Conform.
    year.dryWeather.shade = S_REJ_SEC >= 2000 || share > 1 ? Shade::NotConform : Shade::Conform;
    year.dryShare.shade = year.dryWeather.shade;
}

ConformityYear readConformityYear(db::Connection& c, const QString& step, int year)
{
    ConformityYear y;
    const db::Params key{{QStringLiteral("S_ID"), step}, {QStringLiteral("ANNEE"), year}};

    // The decision and the computed verdicts.
    {
        db::Query q(c, QStringLiteral(
                           "SELECT A.CONFORM,A.CONFORM_EU,A.CONFORM_ADM,A.CONFORM_ADM_EU,A.COMMENTAIRE,"
                           "B.LIB_LIBELLE AS LIB_CONFORM,C.LIB_LIBELLE AS LIB_CONFORM_EU FROM (T_CONFORM_A A "
                           "LEFT JOIN L_LIB_SPE B ON (A.CONFORM = B.LIB_ID)) LEFT JOIN L_LIB_SPE C "
                           "ON (A.CONFORM_EU = C.LIB_ID) WHERE (A.CODE_OUVR = :S_ID) AND (A.ANNEE = :ANNEE) "
                           "AND (A.TYPE_OUVRAGE_LOC = '3') AND (A.TYPE_OUVRAGE = 'STEP')"));
        q.bind(key);
        q.open();
        if (!q.isEmpty()) {
            q.first();
            y.decisionFound = true;
            // Only the administration codes are normalised. The computed CONFORM and CONFORM_EU
            // keep their raw values.
            y.decision.CONFORM_ADM = decisionCode(q[QStringLiteral("CONFORM_ADM")]);
            y.decision.CONFORM_ADM_EU = decisionCode(q[QStringLiteral("CONFORM_ADM_EU")]);
            y.decision.COMMENTAIRE = q[QStringLiteral("COMMENTAIRE")].toString();
            y.CONFORM = q[QStringLiteral("CONFORM")].toString();
            y.CONFORM_EU = q[QStringLiteral("CONFORM_EU")].toString();
            // The L_LIB_SPE label is shown when the LEFT JOIN found one; otherwise the raw code is
            // shown.
            y.conformText = q[QStringLiteral("LIB_CONFORM")].isNull() ? y.CONFORM
                                                                      : q[QStringLiteral("LIB_CONFORM")].toString();
            y.conformEuText = q[QStringLiteral("LIB_CONFORM_EU")].isNull()
                ? y.CONFORM_EU
                : q[QStringLiteral("LIB_CONFORM_EU")].toString();
        }
    }

    // Surveillance and dry weather.
    {
        db::Query q(c, QStringLiteral("SELECT PMO_PSURV,S_J2,S_REJ_SEC,A_POL_P FROM T_HIST_STEP "
                                      "WHERE (S_ID = :S_ID) AND (ANNEE_VALIDITE = :ANNEE)"));
        q.bind(key);
        q.open();
        // Without a history row both fields read "Aucun" and the dry-weather cells keep their
        // defaults.
        if (q.isEmpty()) {
            y.surveillance = y.rainWindow = QStringLiteral("Aucun");
        } else {
            q.first();
            y.surveillance = formatNumber(q[QStringLiteral("PMO_PSURV")].toDouble(), 2) + QStringLiteral(" %");
            // S_J2 "O" gives "J - 1", and any other value, including NULL, gives "J - 2".
            y.rainWindow = q[QStringLiteral("S_J2")].toString() == QLatin1String("O") ? QStringLiteral("J - 1")
                                                                                      : QStringLiteral("J - 2");
            describeDryWeather(q[QStringLiteral("S_REJ_SEC")].toDouble(), q[QStringLiteral("A_POL_P")].toDouble(), y);
        }
    }

    // The collection system's conformity.
    {
        db::Query q(c, QStringLiteral("SELECT VALEUR_5V,ANNEE_5V,CONFORM_5V,VALEUR_5F,ANNEE_5F,CONFORM_5F,"
                                      "NB_NC_20J,NB_PT_20J,ANNEE_20J,CONFORM_20J,CONFORM_1S,CONFORM_G "
                                      "FROM T_CONF_RES_A WHERE (S_ID = :S_ID) AND (ANNEE = :ANNEE)"));
        q.bind(key);
        q.open();
        // Without a row networkFound stays false and the network cells keep their defaults.
        if (!q.isEmpty()) {
            q.first();
            NetworkConformityRow row;
            row.VALEUR_5V = optionalDouble(q[QStringLiteral("VALEUR_5V")]);
            row.VALEUR_5F = optionalDouble(q[QStringLiteral("VALEUR_5F")]);
            row.ANNEE_5V = optionalInt(q[QStringLiteral("ANNEE_5V")]);
            row.ANNEE_5F = optionalInt(q[QStringLiteral("ANNEE_5F")]);
            row.ANNEE_20J = optionalInt(q[QStringLiteral("ANNEE_20J")]);
            row.NB_NC_20J = optionalInt(q[QStringLiteral("NB_NC_20J")]);
            row.NB_PT_20J = optionalInt(q[QStringLiteral("NB_PT_20J")]);
            row.CONFORM_5V = q[QStringLiteral("CONFORM_5V")].toString();
            row.CONFORM_5F = q[QStringLiteral("CONFORM_5F")].toString();
            row.CONFORM_20J = q[QStringLiteral("CONFORM_20J")].toString();
            row.CONFORM_1S = q[QStringLiteral("CONFORM_1S")].toString();
            row.CONFORM_G = q[QStringLiteral("CONFORM_G")].toString();
            describeNetwork(row, y);
        }
    }
    return y;
}

QString localConformitySql()
{
    // The caller binds :S_ID and :ANNEE. Rows with a NULL CONF are left out, and the label falls
    // back to the code when L_LIB_SPE has none.
    return QStringLiteral(
        "SELECT A.ANNEE,A.CODE_PARAM,B.LIB_LONG,COALESCE(C.LIB_LIBELLE,A.CONF) AS LIB_LIBELLE,A.CONF "
        "FROM (T_RESULT_A A INNER JOIN L_PARAM_AS B ON (A.CODE_PARAM = B.CODE)) "
        "LEFT JOIN L_LIB_SPE C ON (A.CONF = C.LIB_ID) WHERE (B.LISTE_OBLIG = 'O') AND (A.FINALITE1 = 'O') "
        "AND (A.CONF IS NOT NULL) AND (A.CODE_OUVR = :S_ID) AND (A.ANNEE = :ANNEE) ORDER BY B.FREQUENT,B.LIB_COURT");
}

// The history join is a LEFT JOIN. When the year has no T_HIST_STEP row, H.DO_MES is NULL, the OR
// fails, and 1305 is dropped. FINALITE1 sorts last, so the rows of one parameter sit together.
QString nationalConformitySql()
{
    // Suspended solids only when the year's settings ask for them.
    return QStringLiteral(
        "SELECT A.CODE_PARAM,B.LIB_LONG,COALESCE(C.LIB_LIBELLE,A.CONF_EU) AS LIB_LIBELLE,A.CONF_EU "
        "FROM ((T_RESULT_A A INNER JOIN L_PARAM_AS B ON (A.CODE_PARAM = B.CODE)) LEFT JOIN T_HIST_STEP H "
        "ON ((A.CODE_OUVR = H.S_ID) AND (A.ANNEE = H.ANNEE_VALIDITE))) LEFT JOIN L_LIB_SPE C "
        "ON (A.CONF_EU = C.LIB_ID) WHERE (B.LISTE_EU = 'O') AND (A.CONF_EU IS NOT NULL) "
        "AND (A.CODE_OUVR = :S_ID) AND (A.ANNEE = :ANNEE) AND ((A.CODE_PARAM <> '1305') OR (H.DO_MES = 'O')) "
        "ORDER BY B.FREQUENT,B.LIB_COURT,A.FINALITE1");
}

QString interannualConformitySql()
{
    // Only :S_ID is bound, and every year is returned, newest first. Each of the four label
    // columns falls back to its raw code.
    return QStringLiteral(
        "SELECT A.ANNEE,A.CONFORM,A.CONFORM_EU,A.CONFORM_ADM,A.CONFORM_ADM_EU,"
        "COALESCE(B.LIB_LIBELLE,A.CONFORM) AS CLC,COALESCE(C.LIB_LIBELLE,A.CONFORM_EU) AS CNC,"
        "COALESCE(D.LIB_LIBELLE,A.CONFORM_ADM) AS CLS,COALESCE(E.LIB_LIBELLE,A.CONFORM_ADM_EU) AS CNS "
        "FROM (((T_CONFORM_A A LEFT JOIN L_LIB_SPE B ON (A.CONFORM = B.LIB_ID)) LEFT JOIN L_LIB_SPE C "
        "ON (A.CONFORM_EU = C.LIB_ID)) LEFT JOIN L_LIB_SPE D ON (A.CONFORM_ADM = D.LIB_ID)) LEFT JOIN L_LIB_SPE E "
        "ON (A.CONFORM_ADM_EU = E.LIB_ID) WHERE (A.CODE_OUVR = :S_ID) AND (A.TYPE_OUVRAGE_LOC = '3') "
        "AND (A.TYPE_OUVRAGE = 'STEP') ORDER BY A.ANNEE DESC");
}

std::optional<AdministrationDecision> decisionToWrite(bool editable, int loadedYear,
                                                      const AdministrationDecision& loaded,
                                                      const AdministrationDecision& shown)
{
    // A negative loadedYear means no year is loaded. A read-only tab or an unchanged decision also
    // writes nothing.
    if (!editable || loadedYear < 0 || shown == loaded)
        return std::nullopt;
    return shown;
}

void writeAdministrationDecision(db::Connection& c, const QString& step, int year,
                                 const AdministrationDecision& decision)
{
    const db::Params p{{QStringLiteral("CONFORM_ADM"), decision.CONFORM_ADM},
                       {QStringLiteral("CONFORM_ADM_EU"), decision.CONFORM_ADM_EU},
                       {QStringLiteral("COMMENTAIRE"), decision.COMMENTAIRE},
                       {QStringLiteral("CODE_OUVR"), step},
                       {QStringLiteral("ANNEE"), year}};
    // The row of the year, made when the computation has not made it yet.
    db::Transaction t(c);
    // The returned count of updated rows tells whether the year's row already exists.
    const qint64 updated = c.exec(
        QStringLiteral("UPDATE T_CONFORM_A SET CONFORM_ADM = :CONFORM_ADM,CONFORM_ADM_EU = :CONFORM_ADM_EU,"
                       "COMMENTAIRE = :COMMENTAIRE WHERE (CODE_OUVR = :CODE_OUVR) AND (TYPE_OUVRAGE_LOC = '3') "
                       "AND (TYPE_OUVRAGE = 'STEP') AND (ANNEE = :ANNEE)"),
        p);
    // The insert writes the same '3' and 'STEP' literals that the update matches, so the next save
    // updates this row instead of inserting another.
    if (updated == 0)
        c.exec(QStringLiteral("INSERT INTO T_CONFORM_A (CONFORM_ADM,CONFORM_ADM_EU,COMMENTAIRE,CODE_OUVR,"
                              "TYPE_OUVRAGE_LOC,TYPE_OUVRAGE,ANNEE) VALUES (:CONFORM_ADM,:CONFORM_ADM_EU,:COMMENTAIRE,"
                              ":CODE_OUVR,'3','STEP',:ANNEE)"),
               p);
    // The update and any insert are committed together.
    t.commit();
}

} // namespace quendal::plant
