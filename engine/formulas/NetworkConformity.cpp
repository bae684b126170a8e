#include "engine/formulas/NetworkConformity.h"

#include "engine/formulas/OverflowScratch.h"

#include "engine/results/CalcLog.h"
#include "engine/results/StepSupport.h"

#include "platform/db/BatchWriter.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"

#include <QDate>

#include <memory>
#include <vector>

namespace quendal::formulas {

namespace {

const QString kOui = QStringLiteral("O");
const QString kNon = QStringLiteral("N");
const QString kSans = QStringLiteral("S");

double number(const db::Field& f)
{
    return f.isNull() ? 0 : f.toDouble();
}

} // namespace

QString globalVerdict(const QString& v5, const QString& f5, const QString& j20, const QString& s1)
{
    if (v5 == kSans && f5 == kSans && j20 == kSans && s1 == kSans)
        return kSans;
    if (v5 == kOui && f5 == kOui && j20 == kOui && s1 == kOui)
        return kOui;
    return kNon;
}

void judgeShare(double a1, double a2, double a3, QString& verdict, double& value)
{
    if (a3 == 0)
        return;
    const double total = a1 + a2 + a3;
    if (total == 0) {
        verdict = kNon;
        return;
    }
    value = a1 * 100 / total;
    verdict = value <= 5 ? kOui : kNon;
}

std::optional<NetworkConformity> judgeNetworkYear(db::Connection& connection, const QString& S_ID,
                                                  const QString& SY_SANDRE, int year, const QString& NOM_POSTE,
                                                  QStringList* errors)
{
    const QString name = scratchName(NOM_POSTE);
    const db::Params p{{QStringLiteral("S_ID"), S_ID},
                       {QStringLiteral("A1"), year - 4},
                       {QStringLiteral("A2"), year},
                       {QStringLiteral("NOM_POSTE"), name}};
    // The window's settings, one row a year.
    std::vector<std::pair<QString, double>> settings; // monitoring mode, share monitored less the objective
    {
        db::Query q(connection,
                    QStringLiteral("SELECT PMO_SURVEILLANCE,COALESCE(PMO_PSURV - PMO_OBJ,0) AS DELTA FROM T_HIST_STEP "
                                   "WHERE (S_ID = :S_ID) AND (ANNEE_VALIDITE BETWEEN :A1 AND :A2) "
                                   "ORDER BY ANNEE_VALIDITE"));
        q.bind(p);
        q.open();
        for (q.first(); !q.eof(); q.next())
            settings.emplace_back(q["PMO_SURVEILLANCE"].toString(), number(q["DELTA"]));
    }
    if (settings.size() != 5 || SY_SANDRE.trimmed().isEmpty())
        return std::nullopt;

    NetworkConformity r;
    // The monitoring objective missed in one year.
    for (const auto& [mode, delta] : settings) {
        if (delta >= 0)
            continue;
        if (mode == QLatin1String("V"))
            r.CONFORM_5V = kNon;
        else if (mode == QLatin1String("F"))
            r.CONFORM_5F = kNon;
    }

    db::Transaction transaction(connection);
    lockScratchTables(connection, name);
    Fill_P_DO(connection, year, SY_SANDRE, S_ID, name, errors);

    // The points overflowing on at least 20 counted days in every year.
    {
        db::Query q(connection, QStringLiteral("SELECT CODE_DO,BOOL_AND(COALESCE(NB_VOL,0) >= 20) AS OK FROM P_DO_AN "
                                               "WHERE (NOM_POSTE = :NOM_POSTE) GROUP BY CODE_DO"));
        q.bind(p);
        q.open();
        int points = 0;
        for (q.first(); !q.eof(); q.next()) {
            ++points;
            if (q["OK"].toBool())
                ++r.NB_PT_20J;
        }
        r.CONFORM_20J = r.NB_PT_20J == points ? kOui : kNon;
    }

    if (r.CONFORM_5V != kNon || r.CONFORM_5F != kNon) {
        // Every day of the year counted at every point.
        const qint64 incomplete =
            connection
                .scalar(QStringLiteral("SELECT COUNT(*) FROM P_DO_AN WHERE (NOM_POSTE = :NOM_POSTE) AND (ANNEE = :A2) "
                                       "AND (COALESCE(NB_VOL,0) <> :DAYS)"),
                        {{QStringLiteral("NOM_POSTE"), name},
                         {QStringLiteral("A2"), year},
                         {QStringLiteral("DAYS"), results::daysInYear(year)}})
                .toLongLong();
        if (incomplete > 0)
            r.CONFORM_5V = r.CONFORM_5F = kNon;
    }
    if (r.CONFORM_5V != kNon || r.CONFORM_5F != kNon) {
        db::Query q(connection, QStringLiteral("SELECT ANNEE,NB_VOL FROM P_DO_AN WHERE (NOM_POSTE = :NOM_POSTE) "
                                               "AND (ANNEE > :A2) AND (COALESCE(NB_VOL,0) <> 0)"));
        q.bind(p);
        q.open();
        for (q.first(); !q.eof(); q.next())
            if (number(q["NB_VOL"]) != results::daysInYear(q["ANNEE"].toInt()))
                r.CONFORM_5V = r.CONFORM_5F = kNon;
    }
    if (r.CONFORM_5V != kNon || r.CONFORM_5F != kNon) {
        ComblementDO(connection, year, name, errors);
        db::Query q(connection, QStringLiteral("SELECT SUM(VOL_DO) AS SA1,SUM(VOL_A2) AS SA2,SUM(VOL_A3) AS SA3,"
                                               "SUM(FLUX_DO) AS FA1,SUM(FLUX_A2) AS FA2,SUM(FLUX_A3) AS FA3,"
                                               "COUNT(*) FILTER (WHERE FLUX_A3 <> 0.0) AS NA3 FROM P_DO "
                                               "WHERE (NOM_POSTE = :NOM_POSTE)"));
        q.bind(p);
        q.open();
        q.first();
        if (r.CONFORM_5V != kNon)
            judgeShare(number(q["SA1"]), number(q["SA2"]), number(q["SA3"]), r.CONFORM_5V, r.VALEUR_5V);
        if (r.CONFORM_5F != kNon) {
            // The inflow flux of the days measured, spread over the window.
            const qint64 na3 = q["NA3"].toLongLong();
            const double days = double(QDate(year - 4, 1, 1).daysTo(QDate(year, 12, 31)));
            const double fa3 = na3 != 0 ? number(q["FA3"]) / double(na3) * days : 0;
            judgeShare(number(q["FA1"]), number(q["FA2"]), fa3, r.CONFORM_5F, r.VALEUR_5F);
        }
    }

    // The separate-network points of the year.
    Fill_P_DOS(connection, year, SY_SANDRE, name, errors);
    {
        db::Query q(connection,
                    QStringLiteral("SELECT CODE_DO,COUNT(*) FILTER (WHERE (VOL_DO IS NOT NULL) OR (TPS_DO IS NOT NULL) "
                                   "OR (EVT = 'O')) AS NB,COUNT(*) FILTER (WHERE (VOL_DO > 0.0) OR (TPS_DO > 0.0)) AS NBD "
                                   "FROM P_DO WHERE (NOM_POSTE = :NOM_POSTE) GROUP BY CODE_DO"));
        q.bind(p);
        q.open();
        bool complete = q.rowCount() > 0;
        qint64 overflows = 0;
        for (q.first(); !q.eof(); q.next()) {
            complete = complete && q["NB"].toLongLong() == results::daysInYear(year);
            overflows += q["NBD"].toLongLong();
        }
        r.CONFORM_1S = overflows > 0 ? kNon : (complete ? kOui : kSans);
    }
    r.CONFORM_G = globalVerdict(r.CONFORM_5V, r.CONFORM_5F, r.CONFORM_20J, r.CONFORM_1S);
    transaction.commit();
    return r;
}

void CalculTCONFRESA(db::Connection& connection, const results::CodeList& aStep, int FromYear, int ToYear,
                     bool _Log, const QString& NOM_POSTE)
{
    const QString name = scratchName(NOM_POSTE);
    db::Params selection;
    if (!aStep.isEmpty())
        selection.insert(QStringLiteral("STEPS"), results::codesParam(aStep));

    // Without both years, those of the overflow measurements.
    bool anyYear = true;
    if (FromYear == 0 || ToYear == 0) {
        db::Query q(connection,
                    QStringLiteral("SELECT MIN(A.DATE_MESURE) AS MINDATE,MAX(A.DATE_MESURE) AS MAXDATE "
                                   "FROM T_MESURES_STEP A,T_PT_MESURE B WHERE (A.CODE_PTM = B.CODE_PTM) "
                                   "AND (A.CODE_PARAM IN ('1552','1313')) AND (A.QUALIF <> '2') "
                                   "AND (A.CODE_REM NOT IN ('0','5')) AND (A.FINALITE IN ('1','2','9','11')) "
                                   "AND (B.PMO_LOC_GLOBALE = 'A1') AND (B.PMO_TAILLE <> 'A') "
                                   "AND (B.TYPE_OUVRAGE <> 'STEP') AND (B.TYPE_OUVRAGE_LOC = '2')")
                        + (aStep.isEmpty() ? QString()
                                           : QStringLiteral(" AND (B.CODE_OUVRAGE IN (SELECT SY_SANDRE FROM T_STEP "
                                                            "WHERE S_ID = ANY(:STEPS)))")));
        q.bind(selection);
        q.open();
        q.first();
        anyYear = !q["MINDATE"].isNull();
        FromYear = anyYear ? q["MINDATE"].toDateTime().date().year() : 0;
        ToYear = anyYear ? q["MAXDATE"].toDateTime().date().year() : -1;
    }

    std::unique_ptr<results::CalcLogSection> log;
    if (_Log)
        log = std::make_unique<results::CalcLogSection>(
            results::CalcSection::ConformiteReseau,
            anyYear ? results::periodLine(db::naiveDateTime(QDate(FromYear, 1, 1)),
                                          db::naiveDateTime(QDate(ToYear, 12, 31)))
                    : QString());
    const auto logLine = [&log](const QString& line) {
        if (log)
            log->add(line);
    };

    struct Plant {
        QString code, system, label;
    };
    std::vector<Plant> plants;
    {
        db::Query q(connection, QStringLiteral("SELECT SY_SANDRE,S_ID,S_NOM FROM T_STEP")
                                    + (aStep.isEmpty() ? QString() : QStringLiteral(" WHERE (S_ID = ANY(:STEPS))"))
                                    + QStringLiteral(" ORDER BY S_ID"));
        q.bind(selection);
        q.open();
        for (q.first(); !q.eof(); q.next())
            plants.push_back(Plant{q["S_ID"].toString(), q["SY_SANDRE"].toString(), q["S_NOM"].toString()});
    }

    const int years = std::max(0, ToYear - FromYear + 1);
    results::StepProgress progress(QStringLiteral("Calcul : Conformité annuelle sur le réseau"),
                                   years * int(plants.size()), QString());
    for (int year = FromYear; year <= ToYear; ++year) {
        for (const Plant& plant : plants) {
            progress.setText(QStringLiteral("%1 (%2)").arg(plant.label).arg(year));
            const QStringList key{plant.code, QString::number(year)};
            db::Transaction transaction(connection);
            QString error;
            const bool cleared = db::trySavepoint(
                connection,
                [&] {
                    connection.exec(QStringLiteral("DELETE FROM T_CONF_RES_A WHERE (S_ID = :S_ID) AND (ANNEE = :ANNEE)"),
                                    {{QStringLiteral("S_ID"), plant.code}, {QStringLiteral("ANNEE"), year}});
                },
                &error);
            if (!cleared) {
                // The former row stays.
                logLine(results::errorLine(QStringLiteral("Erreur lors de la suppression dans T_CONF_RES_A"), key,
                                           error));
                transaction.rollback();
                progress.step();
                continue;
            }
            QStringList errors;
            const std::optional<NetworkConformity> r =
                judgeNetworkYear(connection, plant.code, plant.system, year, name, &errors);
            for (const QString& e : std::as_const(errors))
                logLine(results::errorLine(QStringLiteral("Erreur dans les tables de travail"), key, e));
            if (r) {
                db::BatchWriter w(connection, QStringLiteral("t_conf_res_a"),
                                  {QStringLiteral("s_id"), QStringLiteral("annee"), QStringLiteral("conform_5v"),
                                   QStringLiteral("conform_5f"), QStringLiteral("conform_20j"),
                                   QStringLiteral("valeur_5v"), QStringLiteral("valeur_5f"),
                                   QStringLiteral("nb_pt_20j"), QStringLiteral("conform_1s"),
                                   QStringLiteral("conform_g")});
                w.setRejectHandler([&](const db::RejectedRow& row) {
                    logLine(results::errorLine(QStringLiteral("Erreur lors de l'insertion dans T_CONF_RES_A"), key,
                                               row.message));
                });
                w << plant.code << year << r->CONFORM_5V << r->CONFORM_5F << r->CONFORM_20J << r->VALEUR_5V
                  << r->VALEUR_5F << r->NB_PT_20J << r->CONFORM_1S << r->CONFORM_G;
                w.endRow();
                w.finish();
            }
            transaction.commit();
            progress.step();
        }
    }
    progress.end();
    if (log)
        log->close();
}

} // namespace quendal::formulas
