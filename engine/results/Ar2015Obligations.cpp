/*
 * Fills a plant's T_OBLIG_L rows for one year from the 2015 order's reference tables.
 * ImportNormeFromAR2007 reads the plant's history row, refuses any other order, works out the size
 * and takes the order's bracket from L_DIRECTIVES. It then hands each parameter to one Import
 * object inside a single transaction: updateValues for the five main parameters, updateValues2 for
 * the eight count-only ones. Import looks up the national sample count in L_NB_ECHANT, inserts a
 * missing row or tightens an existing one, and queues one message per replacement. write() moves
 * those messages to the told list only when its savepoint is released, and the caller shows them
 * after the commit.
 */
#include "engine/results/Ar2015Obligations.h"

#include "engine/results/NationalObligations.h"
#include "engine/results/WeeklyMeans.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"
#include "platform/ui/Prompts.h"
#include "toolkit/core/FrenchFormat.h"

#include <optional>
#include <utility>

namespace quendal::results {

namespace {

// The "yes" flag of the history columns, compared with S_SENS_N and S_SENS_P to choose the
// sensitive sample counts.
const QString kOui = QStringLiteral("O");

// A text compared with the order's selection columns: NULL reads as empty.
QString text(const db::Field& f)
{
    // An empty text rather than NULL is bound so that an unset sensitivity can still compare equal
    // in L_DIRECTIVES' selection columns, since NULL equals nothing in SQL.
    const QString s = f.toString();
    return s.isNull() ? QStringLiteral("") : s;
}

// A national value that could not be read is written as a NULL of the column's type, so the column
// is left empty rather than set to 0.
QVariant optionalValue(const std::optional<double>& v)
{
    return v ? QVariant(*v) : db::nullOf(db::FieldType::Double);
}

// The five parameters judged on yields and concentrations, with the columns
// of their national values (no redhibitory concentration for nitrogen and
// phosphorus).
struct MainParam {
    const char* code;
    const char* yield;
    const char* maxConc;
    // Null for nitrogen and phosphorus: nationalText turns it into an empty text, so their
    // C_REDHIB_S never gets a national value.
    const char* redhib;
};

// The array order sets the order of the writes and of the messages later told to the user.
constexpr MainParam kMainParams[] = {
    {"1313", "AR_R_DBO", "AR_C_DBO", "AR_RD_DBO"},
    {"1314", "AR_R_DCO", "AR_C_DCO", "AR_RD_DCO"},
    {"1305", "AR_R_MES", "AR_C_MES", "AR_RD_MES"},
    {"1551", "AR_R_N", "AR_C_N", nullptr},
    {"1350", "AR_R_P", "AR_C_P", nullptr},
};

// The parameters whose yearly sample count alone is taken.
constexpr const char* kCountParams[] = {"1301", "1302", "1307", "1319", "1335", "1339", "1340", "1799"};

// Holds the plant, year, size and sensitivities shared by every parameter, plus two message lists.
// m_pending gathers the replacements of the row being prepared, and m_told gathers those whose
// write succeeded. One instance serves one import, and told() is read after all thirteen calls.
class Import {
public:
    Import(db::Connection& c, const QString& plant, int year, int capacity, const QString& sensN,
           const QString& sensP)
        : m_c(c), m_plant(plant), m_year(year), m_capacity(capacity), m_sensN(sensN), m_sensP(sensP)
    {
    }

    // One of the five main parameters; false only when its write failed.
    bool updateValues(const QString& valueR, const QString& valueC, const QString& valueRD, const QString& param)
    {
        // Among the main parameters only 1551 and 1350 can be sensitive here: 1551 follows the
        // nitrogen flag and 1350 the phosphorus flag. 1305, 1313 and 1314 always take the counts
        // of the rows outside sensitive areas.
        const bool sensitive =
            (QStringList{QStringLiteral("1551"), QStringLiteral("1319"), QStringLiteral("1335"),
                         QStringLiteral("1339"), QStringLiteral("1340")}
                 .contains(param)
             && m_sensN == kOui)
            || (param == QLatin1String("1350") && m_sensP == kOui);
        // Total nitrogen is sampled as Kjeldahl nitrogen.
        const std::optional<int> national =
            nationalCount(param == QLatin1String("1551") ? QStringLiteral("1319") : param, sensitive);
        // TYPE_ALGO is taken from L_PARAM_AS on both insert and update, so the judging method
        // stored always follows the reference table.
        const auto [typeAlgo, label] = paramLabels(param);
        const std::optional<double> r = directiveValue(valueR);
        const std::optional<double> c = directiveValue(valueC);
        const std::optional<double> rd = directiveValue(valueRD);

        db::Query stored(m_c, QStringLiteral("SELECT NB_MES_AN,R_ELIM_MIN,C_MAX_S,C_REDHIB_S FROM T_OBLIG_L "
                                             "WHERE (CODE_STEP = :CODE_STEP) AND (ANNEE_VALIDITE = :ANNEE_VALIDITE) "
                                             "AND (CODE_PARAM = :CODE_PARAM)"));
        stored.bind(key(param));
        stored.open();
        stored.first();
        // No obligation row yet: one is created from the national values alone, and a parameter
        // without a national count gets 0 samples.
        if (stored.eof()) {
            db::Params p = key(param);
            p.insert(QStringLiteral("NB_MES_AN"), national.value_or(0));
            p.insert(QStringLiteral("TYPE_ALGO"), typeAlgo);
            p.insert(QStringLiteral("R_ELIM_MIN"), optionalValue(r));
            p.insert(QStringLiteral("C_MAX_S"), optionalValue(c));
            p.insert(QStringLiteral("C_REDHIB_S"), optionalValue(rd));
            return write(QStringLiteral("INSERT INTO T_OBLIG_L (CODE_STEP,ANNEE_VALIDITE,CODE_PARAM,NB_MES_AN,TYPE_ALGO,"
                                        "R_ELIM_MIN,C_MAX_S,C_REDHIB_S) VALUES (:CODE_STEP,:ANNEE_VALIDITE,:CODE_PARAM,"
                                        ":NB_MES_AN,:TYPE_ALGO,:R_ELIM_MIN,:C_MAX_S,:C_REDHIB_S)"),
                         p);
        }

        // A stored value is kept unless the national one is more demanding.
        QVariant nbMesAn = stored["NB_MES_AN"].value();
        QVariant rElimMin = stored["R_ELIM_MIN"].value();
        QVariant cMaxS = stored["C_MAX_S"].value();
        QVariant cRedhibS = stored["C_REDHIB_S"].value();
        // Example: a stored count of 24 with a national count of 12 writes 12 and queues
        // "Remplacement du nombre d'échantillon [24 par 12]"; a stored 12 against a national 24 is
        // kept.
        const int storedCount = int(db::toInteger(nbMesAn));
        if (national && storedCount > *national) {
            announceCount(storedCount, *national, param, label);
            nbMesAn = *national;
        }
        const double storedR = db::toDouble(rElimMin);
        // The yield is a minimum, so only a higher national one replaces it: stored 70 and
        // national "80" gives 80, while stored 90 keeps 90.
        if (r && *r > storedR) {
            announce(QStringLiteral("Remplacement du rendement d'élimination minimum [%1 par %2] pour le paramètre [%3 - %4]"),
                     storedR, valueR, param, label);
            rElimMin = *r;
        }
        const double storedC = db::toDouble(cMaxS);
        // Concentrations are maxima, so only a lower national value replaces the stored one:
        // stored 35 and national "25" writes 25. The redhibitory concentration below follows the
        // same rule.
        if (c && *c < storedC) {
            announce(QStringLiteral("Remplacement de la concentration maximum [%1 par %2] pour le paramètre [%3 - %4]"),
                     storedC, valueC, param, label);
            cMaxS = *c;
        }
        const double storedRD = db::toDouble(cRedhibS);
        if (rd && *rd < storedRD) {
            announce(QStringLiteral("Remplacement de la concentration rédhibitoire [%1 par %2] pour le paramètre [%3 - %4]"),
                     storedRD, valueRD, param, label);
            cRedhibS = *rd;
        }
        // The update rewrites all five columns even when nothing was replaced. Stored values are
        // carried over with their NULLs kept typed, and the messages queued for this row go out
        // with this write.
        db::Params p = key(param);
        p.insert(QStringLiteral("NB_MES_AN"), nullable(nbMesAn, db::FieldType::Integer));
        p.insert(QStringLiteral("TYPE_ALGO"), typeAlgo);
        p.insert(QStringLiteral("R_ELIM_MIN"), nullable(rElimMin, db::FieldType::Double));
        p.insert(QStringLiteral("C_MAX_S"), nullable(cMaxS, db::FieldType::Double));
        p.insert(QStringLiteral("C_REDHIB_S"), nullable(cRedhibS, db::FieldType::Double));
        return write(QStringLiteral("UPDATE T_OBLIG_L SET NB_MES_AN = :NB_MES_AN,TYPE_ALGO = :TYPE_ALGO,"
                                    "R_ELIM_MIN = :R_ELIM_MIN,C_MAX_S = :C_MAX_S,C_REDHIB_S = :C_REDHIB_S "
                                    "WHERE (CODE_STEP = :CODE_STEP) AND (ANNEE_VALIDITE = :ANNEE_VALIDITE) "
                                    "AND (CODE_PARAM = :CODE_PARAM)"),
                     p);
    }

    // One of the parameters whose sample count alone is taken, whatever the
    // plant's sensitivity; false only when its write failed.
    bool updateValues2(const QString& param)
    {
        const QString label = paramLabels(param).second;
        const std::optional<int> national = nationalCount(param, false);
        // COALESCE turns a stored NULL count into 0, so a null result here stands only for a
        // missing row.
        const QVariant stored = m_c.scalar(QStringLiteral("SELECT COALESCE(NB_MES_AN,0) FROM T_OBLIG_L "
                                                          "WHERE (CODE_STEP = :CODE_STEP) "
                                                          "AND (ANNEE_VALIDITE = :ANNEE_VALIDITE) "
                                                          "AND (CODE_PARAM = :CODE_PARAM)"),
                                           key(param));
        db::Params p = key(param);
        if (stored.isNull()) {
            p.insert(QStringLiteral("NB_MES_AN"), national.value_or(0));
            return write(QStringLiteral("INSERT INTO T_OBLIG_L (CODE_STEP,ANNEE_VALIDITE,CODE_PARAM,NB_MES_AN) "
                                        "VALUES (:CODE_STEP,:ANNEE_VALIDITE,:CODE_PARAM,:NB_MES_AN)"),
                         p);
        }
        const int storedCount = int(db::toInteger(stored));
        // Nothing to tighten: no write and no message, and the call still counts as a success.
        if (!national || storedCount <= *national)
            return true;
        announceCount(storedCount, *national, param, label);
        p.insert(QStringLiteral("NB_MES_AN"), *national);
        return write(QStringLiteral("UPDATE T_OBLIG_L SET NB_MES_AN = :NB_MES_AN WHERE (CODE_STEP = :CODE_STEP) "
                                    "AND (ANNEE_VALIDITE = :ANNEE_VALIDITE) AND (CODE_PARAM = :CODE_PARAM)"),
                     p);
    }

private:
    // The three columns that key a T_OBLIG_L row; every read and write of T_OBLIG_L in this class
    // binds them.
    db::Params key(const QString& param) const
    {
        return db::Params{{QStringLiteral("CODE_STEP"), m_plant},
                          {QStringLiteral("ANNEE_VALIDITE"), m_year},
                          {QStringLiteral("CODE_PARAM"), param}};
    }

    // Keeps a NULL read from the stored row as a NULL of the column's type when it is bound again.
    static QVariant nullable(const QVariant& v, db::FieldType type)
    {
        return v.isNull() ? db::nullOf(type) : v;
    }

    // The national yearly count of the size's bracket (bounds included), of
    // the rows outside sensitive areas or of the sensitive ones; nothing
    // without a row.
    std::optional<int> nationalCount(const QString& param, bool sensitive)
    {
        // Sensitive rows are those whose SENSIBILITE is not "-". Bounds are inclusive here, unlike
        // in L_DIRECTIVES. Where brackets overlap, for example a size of 10000 matching both
        // 2000–10000 and 10000–50000, the ordering takes the one with the lower CAP_EH_MIN.
        const QVariant v = m_c.scalar(
            QStringLiteral("SELECT NB_ECHANT FROM L_NB_ECHANT WHERE (PARAM = :PARAM) AND (CAP_EH_MIN <= :TAILLE) "
                           "AND (:TAILLE <= CAP_EH_MAX) AND (SENSIBILITE %1 '-') "
                           "ORDER BY CAP_EH_MIN,CAP_EH_MAX,SENSIBILITE LIMIT 1")
                .arg(sensitive ? QStringLiteral("<>") : QStringLiteral("=")),
            {{QStringLiteral("PARAM"), param}, {QStringLiteral("TAILLE"), m_capacity}});
        if (v.isNull())
            return std::nullopt;
        return int(db::toInteger(v));
    }

    // TYPE_ALGO (NULL when the parameter is unknown) and LIB_COURT.
    std::pair<QVariant, QString> paramLabels(const QString& param)
    {
        // An unknown code yields a NULL method and an empty label, so its messages show "[code -
        // ]".
        db::Query q(m_c, QStringLiteral("SELECT TYPE_ALGO,LIB_COURT FROM L_PARAM_AS WHERE (CODE = :CODE)"));
        q.bind(QStringLiteral("CODE"), param);
        q.open();
        q.first();
        if (q.eof())
            return {db::nullOf(db::FieldType::Text), QString()};
        const QVariant algo = q["TYPE_ALGO"].isNull() ? db::nullOf(db::FieldType::Text)
                                                      : QVariant(q["TYPE_ALGO"].toString());
        return {algo, q["LIB_COURT"].toString()};
    }

public:
    // The replacements written, to be told once the transaction is over.
    const QStringList& told() const { return m_told; }

private:
    // Queued rather than shown: the message is told only if the row's write succeeds.
    void announceCount(int stored, int national, const QString& param, const QString& label)
    {
        m_pending.append(QStringLiteral("Remplacement du nombre d'échantillon [%1 par %2] pour le paramètre [%3 - %4]")
                             .arg(stored)
                             .arg(national)
                             .arg(param, label));
    }

    // The stored value as a number, the national one as the text of the order.
    void announce(const QString& pattern, double stored, const QString& national, const QString& param,
                  const QString& label)
    {
        m_pending.append(pattern.arg(formatFloat(stored, QString()), national, param, label));
    }

    // The replacements announced for the row are told when it is written.
    bool write(const QString& sql, const db::Params& params)
    {
        // Taking the pending list first empties it whatever happens, so the messages of a failed
        // write are dropped and never reach the next parameter's row.
        const QStringList pending = std::exchange(m_pending, {});
        // The savepoint confines a failing statement: rolling back to it leaves the outer
        // transaction, and the writes already done, usable.
        db::Savepoint sp(m_c);
        try {
            m_c.exec(sql, params);
            sp.release();
            m_told += pending;
            return true;
        } catch (const db::DbError&) {
            sp.rollback();
            return false;
        }
    }

    db::Connection& m_c;
    QString m_plant;
    int m_year;
    int m_capacity;
    QString m_sensN, m_sensP;
    QStringList m_pending;
    QStringList m_told;
};

} // namespace

bool ImportNormeFromAR2007(db::Connection& connection, const QString& aStep, int ToYear)
{
    // With no history row for the year, all of these stay empty or 0, so the order check below
    // warns.
    QString arNat, sensN, sensP, sensM;
    int polP = 0, capEh = 0;
    {
        db::Query q(connection, QStringLiteral("SELECT S_AR_NAT,A_POL_P,S_CAP_EH,S_SENS_N,S_SENS_P,S_SENS_M "
                                               "FROM T_HIST_STEP WHERE (S_ID = :S_ID) AND (ANNEE_VALIDITE = :ANNEE)"));
        q.bind(QStringLiteral("S_ID"), aStep);
        q.bind(QStringLiteral("ANNEE"), ToYear);
        q.open();
        q.first();
        if (!q.eof()) {
            arNat = text(q["S_AR_NAT"]);
            polP = q["A_POL_P"].toInt();
            capEh = q["S_CAP_EH"].toInt();
            sensN = text(q["S_SENS_N"]);
            sensP = text(q["S_SENS_P"]);
            sensM = text(q["S_SENS_M"]);
        }
    }
    if (arNat != QLatin1String("9") && arNat != QLatin1String("10")) {
        ui::prompts().beep();
        ui::prompts().message(ui::MessageKind::Warning,
                              QStringLiteral("l'arrêté 2015 n'est pas sélectionné pour l'année %1").arg(ToYear));
        return false;
    }

    // From 2017 the size follows the largest weekly load of two years before
    // when it is larger; the stored capacity is left as it is.
    int capacity = capEh;
    if (ToYear >= 2017)
        capacity = obligationSize(capEh, Moyenne_Hebdo_Flux(connection, ToYear - 2, 1, aStep).maximum);

    // The national values of the order's bracket (bounds excluded).
    QHash<QString, QString> national;
    {
        // Here every bound is strict: a size or pollution value equal to a bound matches no row,
        // and :POL is tested against both the PPA and the PE ranges. When several rows match, the
        // lowest NUMERO wins. Without a row, every national text stays empty.
        db::Query q(connection, QStringLiteral(
            "SELECT * FROM L_DIRECTIVES WHERE (AR_CODE = :AR_CODE) AND (AR_N = :AR_N) AND (AR_P = :AR_P) "
            "AND (AR_M = :AR_M) AND (AR_PPA_MIN < :POL) AND (:POL < AR_PPA_MAX) AND (AR_PE_MIN < :POL) "
            "AND (:POL < AR_PE_MAX) AND (AR_CAPN_MIN < :TAILLE) AND (:TAILLE < AR_CAPN_MAX) ORDER BY NUMERO LIMIT 1"));
        q.bind(QStringLiteral("AR_CODE"), arNat);
        q.bind(QStringLiteral("AR_N"), sensN);
        q.bind(QStringLiteral("AR_P"), sensP);
        q.bind(QStringLiteral("AR_M"), sensM);
        q.bind(QStringLiteral("POL"), polP);
        q.bind(QStringLiteral("TAILLE"), capacity);
        q.open();
        q.first();
        // Only the yield, concentration and redhibitory columns of the five main parameters are
        // kept, as text; the null redhibitory entries are skipped.
        if (!q.eof())
            for (const MainParam& m : kMainParams)
                for (const char* column : {m.yield, m.maxConc, m.redhib})
                    if (column)
                        national.insert(QString::fromLatin1(column), q[QString::fromLatin1(column)].toString());
    }
    // A missing column, or the redhibitory column of nitrogen and phosphorus, gives an empty text.
    auto nationalText = [&](const char* column) {
        return column ? national.value(QString::fromLatin1(column)) : QString();
    };

    Import import(connection, aStep, ToYear, capacity, sensN, sensP);
    db::Transaction transaction(connection);
    bool written = false;
    // The call comes before || so each parameter is still written after an earlier success;
    // written ends true if any of the thirteen writes succeeded.
    for (const MainParam& m : kMainParams)
        written = import.updateValues(nationalText(m.yield), nationalText(m.maxConc), nationalText(m.redhib),
                                      QString::fromLatin1(m.code))
            || written;
    for (const char* code : kCountParams)
        written = import.updateValues2(QString::fromLatin1(code)) || written;
    // Committed even when some writes failed, since each failure was already rolled back to its
    // own savepoint.
    transaction.commit();
    // Told once committed: no box while the rows are held.
    for (const QString& text : import.told())
        ui::prompts().message(ui::MessageKind::Information, text);
    return written;
}

} // namespace quendal::results
