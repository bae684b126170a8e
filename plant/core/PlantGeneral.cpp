/*
 * Reads and writes a plant's general card: the drop-down lists, the plant's T_STEP row, its
 * discharge's T_REJET row, the card's year list and year range, the sensitive zone, and the marker
 * file in the plant's folder. loadPlantGeneral fills a PlantGeneral from both rows, resolves coded
 * fields through the CardLists, looks up commune and organisation names, and records in nullTexts
 * which text columns were NULL. savePlantGeneral writes the same structure back in one transaction
 * and uses nullTexts to turn an unchanged empty text back into NULL. The same labo34 value, from
 * hasOptionalLaboratories, has to be passed to both, so the optional laboratory columns are read
 * and written only together.
 */
#include "plant/core/PlantGeneral.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"
#include "shell/core/PlantMaintenance.h"
#include "toolkit/core/DefaultCommonLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

namespace quendal::plant {

namespace {

// The parameter name shared by every query keyed on the plant.
const QString kS_ID = QStringLiteral("S_ID");

// Each label and its code come from the same row, so labels[i] and codes[i] stay paired in the
// query's ORDER BY order; an empty result gives two empty lists.
CodedList readList(db::Connection& c, const QString& sql, const QString& labelField, const QString& codeField)
{
    CodedList list;
    db::Query q(c, sql);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        list.labels.append(q[labelField].toString());
        list.codes.append(q[codeField].toString());
    }
    return list;
}

// A NULL and an invalid date both read as no date, and only the date part of the stored date-time
// is kept.
std::optional<QDate> optionalDate(const db::Field& f)
{
    if (f.isNull())
        return std::nullopt;
    const QDate d = f.toDateTime().date();
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// NULL reads as nothing rather than 0, so a blank coordinate or flux stays blank when it is
// written back.
std::optional<double> optionalDouble(const db::Field& f)
{
    return f.isNull() ? std::nullopt : std::optional<double>(f.toDouble());
}

// This is the reverse of optionalDate: no date, or an invalid one, is bound as a typed NULL, and
// any other date goes through db::naiveDateTime.
QVariant dateParam(const std::optional<QDate>& d)
{
    return d && d->isValid() ? QVariant(db::naiveDateTime(*d)) : db::nullOf(db::FieldType::DateTime);
}

QVariant doubleParam(const std::optional<double>& v)
{
    return v ? QVariant(*v) : db::nullOf(db::FieldType::Double);
}

// An empty code means none in CodedList, so it is stored as NULL and not as an empty string.
QVariant codeParam(const QString& code)
{
    return code.isEmpty() ? db::nullOf(db::FieldType::Text) : QVariant(code);
}

// Booleans are stored as "O" or "N", the same texts the loaders compare with "O" when they read
// them back.
QVariant flag(bool on)
{
    return on ? QStringLiteral("O") : QStringLiteral("N");
}

} // namespace

// For example, with codes {"A","B"}: "B" gives "B", while "Z" or "" gives "A"; with no codes the
// result is empty. A stored code missing from the list is therefore replaced by the first one at
// the next save.
QString CodedList::resolve(const QString& stored) const
{
    if (codes.contains(stored))
        return stored;
    return codes.isEmpty() ? QString() : codes.first();
}

// These are three independent queries. An empty reference table gives an empty list, whose resolve
// yields an empty code that codeParam then writes as NULL.
CardLists loadCardLists(db::Connection& c)
{
    CardLists lists;
    lists.nature = readList(c, QStringLiteral("SELECT TYPE_NATURE,LIBELLE FROM L_NATURE_STEP ORDER BY TYPE_NATURE"),
                            QStringLiteral("LIBELLE"), QStringLiteral("TYPE_NATURE"));
    lists.typeCalcul = readList(c, QStringLiteral("SELECT CODE,LIBELLE FROM L_TYPE_CONF ORDER BY LIBELLE DESC"),
                                QStringLiteral("LIBELLE"), QStringLiteral("CODE"));
    lists.typeRejet = readList(c, QStringLiteral("SELECT TR_ID,TR_LIBELLE FROM L_TYPE_REJ ORDER BY TR_ID"),
                               QStringLiteral("TR_LIBELLE"), QStringLiteral("TR_ID"));
    return lists;
}

// The array follows the StakeholderRole order, so the role value is its index; a role out of
// range, such as RoleCount or -1, gives an empty name.
QString stakeholderColumn(int role)
{
    static const char* const columns[RoleCount] = {
        "S_CODE_INSTRUCT", "S_CODE_INTERVENANT_MO", "S_CODE_INTERVENANT_EX", "S_CODE_AGENCE", "S_CODE_SATESE",
        "S_CODE_LABO",     "S_CODE_LABO2",          "S_CODE_LABO3",          "S_CODE_LABO4",  "S_CODE_PRELEV",
    };
    return role >= 0 && role < RoleCount ? QString::fromLatin1(columns[role]) : QString();
}

// This relies on the enum order: RoleLabo through RoleSampler are five consecutive values (Labo,
// Labo2, Labo3, Labo4, Sampler).
bool stakeholderIsLaboratory(int role)
{
    return role >= RoleLabo && role <= RoleSampler;
}

// The name is upper-cased before the lookup, so "s_nom" gives 60; a column that is not listed
// gives 0.
int columnLength(const QString& column)
{
    static const QHash<QString, int> lengths{
        {QStringLiteral("S_NOM"), 60},        {QStringLiteral("S_LIEU_DIT"), 50},
        {QStringLiteral("S_NOM_AGGLO"), 60},  {QStringLiteral("S_CODE_AGGLO"), 12},
        {QStringLiteral("SY_LIBELLE"), 60},   {QStringLiteral("SY_SANDRE"), 12},
        {QStringLiteral("R_NOM"), 30},        {QStringLiteral("R_NZHYD"), 120},
        {QStringLiteral("S_C_INSEE"), 5},     {QStringLiteral("ZS_ID"), 14},
    };
    return lengths.value(column.toUpper(), 0);
}

// The catalogue is searched with lower-case names in the current schema only. The result is true
// only when both columns are found; a single one counts as neither.
bool hasOptionalLaboratories(db::Connection& c)
{
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.columns"
                                   " WHERE (table_schema = current_schema()) AND (table_name = 't_step')"
                                   " AND (column_name IN ('s_code_labo3','s_code_labo4'))"))
               .toInt()
        == 2;
}

// COALESCE turns a listed commune with a NULL name into an empty name. An invalid result from
// scalar is taken as no row, which means the commune is not listed.
std::optional<QString> communeName(db::Connection& c, const QString& insee)
{
    const QVariant v = c.scalar(QStringLiteral("SELECT COALESCE(NOMMIN, '') FROM L_COMMUNES WHERE (NUMERO = :NUMERO)"),
                                {{QStringLiteral("NUMERO"), insee}});
    if (!v.isValid())
        return std::nullopt;
    return db::toText(v);
}

// A negative code is the "none" of PlantGeneral::codes, so it is answered without a query.
QString organisationName(db::Connection& c, int code)
{
    if (code < 0)
        return QString();
    return db::toText(c.scalar(QStringLiteral("SELECT NOM FROM L_INTERVENANT WHERE (CODE_INTERVENANT = :CODE)"),
                               {{QStringLiteral("CODE"), code}}));
}

PlantGeneral loadPlantGeneral(db::Connection& c, const QString& step, const CardLists& lists, bool labo34)
{
    PlantGeneral g;
    g.S_ID = step;
    // Every role starts as none, so a role that is not read (a missing row, or Labo3/Labo4 without
    // labo34) keeps -1.
    g.codes.fill(-1);

    db::Query plant(c, QStringLiteral("SELECT * FROM T_STEP WHERE (S_ID = :S_ID)"));
    plant.bind(kS_ID, step);
    plant.open();
    // Every later read of the plant's row is guarded by this flag: the dates, coordinates, codes
    // and flags keep their defaults when the row is missing.
    g.plantFound = !plant.isEmpty();
    // A missing row reads as if every column were NULL.
    const auto text = [&](db::Dataset& ds, bool found, const char* column) {
        const QString name = QString::fromLatin1(column);
        if (!found || ds[name].isNull()) {
            g.nullTexts.insert(name);
            return QString();
        }
        return ds[name].toString();
    };
    const bool p = g.plantFound;
    g.S_NOM = text(plant, p, "S_NOM");
    g.SY_SANDRE = text(plant, p, "SY_SANDRE");
    g.SY_LIBELLE = text(plant, p, "SY_LIBELLE");
    g.S_CODE_AGGLO = text(plant, p, "S_CODE_AGGLO");
    g.S_NOM_AGGLO = text(plant, p, "S_NOM_AGGLO");
    g.S_LIEU_DIT = text(plant, p, "S_LIEU_DIT");
    g.S_COMMENTAIRE = text(plant, p, "S_COMMENTAIRE");
    if (p) {
        g.S_DATE_M_E_S = optionalDate(plant[QStringLiteral("S_DATE_M_E_S")]);
        g.S_DATE_M_H_S = optionalDate(plant[QStringLiteral("S_DATE_M_H_S")]);
        g.S_X = optionalDouble(plant[QStringLiteral("S_X")]);
        g.S_Y = optionalDouble(plant[QStringLiteral("S_Y")]);
        for (int role = 0; role < RoleCount; ++role) {
            // The optional laboratory columns are read only when labo34 says they exist; otherwise
            // those two roles stay at -1.
            if ((role == RoleLabo3 || role == RoleLabo4) && !labo34)
                continue;
            const db::Field f = plant[stakeholderColumn(role)];
            g.codes[role] = f.isNull() ? -1 : f.toInt();
        }
        g.S_A2 = plant[QStringLiteral("S_A2")].toString() == QLatin1String("O");
        g.S_CALC_VAL = plant[QStringLiteral("S_CALC_VAL")].toString() == QLatin1String("O");
    }
    // A missing row or a NULL code is looked up as "00000". If the lookup then finds no commune,
    // the code and name fall back to "00000" and "Inconnue", so a code that is not in L_COMMUNES
    // is replaced at the next save.
    const QString insee = p && !plant[QStringLiteral("S_C_INSEE")].isNull()
                              ? plant[QStringLiteral("S_C_INSEE")].toString()
                              : QStringLiteral("00000");
    if (const auto name = communeName(c, insee)) {
        g.S_C_INSEE = insee;
        g.communeName = *name;
    } else {
        g.S_C_INSEE = QStringLiteral("00000");
        g.communeName = QStringLiteral("Inconnue");
    }
    // Without a row, resolve receives an empty string and so yields the list's first code.
    g.S_NATURE = lists.nature.resolve(p ? plant[QStringLiteral("S_NATURE")].toString() : QString());
    g.S_CALC_CONF = lists.typeCalcul.resolve(p ? plant[QStringLiteral("S_CALC_CONF")].toString() : QString());
    // Names are looked up for every role; roles at -1 get an empty name without a query.
    for (int role = 0; role < RoleCount; ++role)
        g.names[role] = organisationName(c, g.codes[role]);

    db::Query discharge(c, QStringLiteral("SELECT * FROM T_REJET WHERE (S_ID = :S_ID)"));
    discharge.bind(kS_ID, step);
    discharge.open();
    // The discharge follows the same pattern as the plant, with its own found flag feeding the
    // text lambda.
    const bool r = g.dischargeFound = !discharge.isEmpty();
    g.R_NOM = text(discharge, r, "R_NOM");
    g.R_NZHYD = text(discharge, r, "R_NZHYD");
    g.R_CPRM = text(discharge, r, "R_CPRM");
    g.ZS_ID = text(discharge, r, "ZS_ID");
    // R_TYPE is resolved even without a row, so it also falls back to the first listed discharge
    // type.
    g.R_TYPE = lists.typeRejet.resolve(r ? discharge[QStringLiteral("R_TYPE")].toString() : QString());
    if (r) {
        g.R_X = optionalDouble(discharge[QStringLiteral("R_X")]);
        g.R_Y = optionalDouble(discharge[QStringLiteral("R_Y")]);
        g.R_1500 = discharge[QStringLiteral("R_1500")].toString() == QLatin1String("O");
        const int classe = discharge[QStringLiteral("CLASSE")].toInt();
        // A NULL or out-of-range class reads as 0 (unknown). For example, 7 gives 0 and 3 gives 3.
        g.CLASSE = !discharge[QStringLiteral("CLASSE")].isNull() && classe >= 0 && classe <= 5 ? classe : 0;
        g.FLUX = optionalDouble(discharge[QStringLiteral("FLUX")]);
    }
    return g;
}

// The exact year is tried first. Without it, the same query object is reopened on the descending
// list, with its parameters cleared so the ANNEE binding does not linger, and its first row is
// taken. For example, with rows for 2019 and 2021 and a request for 2020, 2021's capacity is
// returned.
std::optional<qint64> currentCapacity(db::Connection& c, const QString& step, int year)
{
    db::Query q(c, QStringLiteral("SELECT S_CAP_EH FROM T_HIST_STEP WHERE (S_ID = :S_ID) AND (ANNEE_VALIDITE = :ANNEE)"));
    q.bind(kS_ID, step).bind(QStringLiteral("ANNEE"), year);
    q.open();
    if (q.isEmpty()) {
        q.setSql(QStringLiteral("SELECT S_CAP_EH FROM T_HIST_STEP WHERE (S_ID = :S_ID) ORDER BY ANNEE_VALIDITE DESC"));
        q.clearParams();
        q.bind(kS_ID, step);
        q.open();
        if (q.isEmpty())
            return std::nullopt;
    }
    q.first();
    return q[QStringLiteral("S_CAP_EH")].toLongLong();
}

void savePlantGeneral(db::Connection& c, const PlantGeneral& g, bool labo34, int currentYear)
{
    // An empty value becomes NULL only when the column was NULL when it was read. An empty value
    // read as '' stays '', and a value that was filled in and then cleared is written as ''.
    const auto text = [&g](const char* column, const QString& value) -> QVariant {
        if (value.isEmpty() && g.nullTexts.contains(QString::fromLatin1(column)))
            return db::nullOf(db::FieldType::Text);
        return value;
    };
    // -1, or any negative code, is written as a NULL integer.
    const auto code = [&g](int role) -> QVariant {
        return g.codes[role] < 0 ? db::nullOf(db::FieldType::Integer) : QVariant(g.codes[role]);
    };

    // The commit at the end is reached only when the capacity read and all the updates succeed;
    // any exception thrown by exec skips it.
    db::Transaction tx(c);
    // The capacity is copied from T_HIST_STEP inside the transaction rather than taken from the
    // form; it is NULL when the plant has no yearly rows.
    const auto capacity = currentCapacity(c, g.S_ID, currentYear);
    db::Params plant{
        {QStringLiteral("S_ID"), g.S_ID},
        {QStringLiteral("S_TYPE"), QStringLiteral("STEP")},
        {QStringLiteral("S_NOM"), text("S_NOM", g.S_NOM)},
        {QStringLiteral("S_C_INSEE"), g.S_C_INSEE},
        {QStringLiteral("S_X"), doubleParam(g.S_X)},
        {QStringLiteral("S_Y"), doubleParam(g.S_Y)},
        {QStringLiteral("S_DATE_M_E_S"), dateParam(g.S_DATE_M_E_S)},
        {QStringLiteral("S_DATE_M_H_S"), dateParam(g.S_DATE_M_H_S)},
        {QStringLiteral("S_COMMENTAIRE"), text("S_COMMENTAIRE", g.S_COMMENTAIRE)},
        {QStringLiteral("S_LIEU_DIT"), text("S_LIEU_DIT", g.S_LIEU_DIT)},
        {QStringLiteral("S_CODE_INTERVENANT_MO"), code(RoleOwner)},
        {QStringLiteral("S_CODE_INTERVENANT_EX"), code(RoleOperator)},
        {QStringLiteral("S_CAP_EH"), capacity ? QVariant(*capacity) : db::nullOf(db::FieldType::Integer)},
        {QStringLiteral("S_NATURE"), codeParam(g.S_NATURE)},
        {QStringLiteral("S_CODE_INSTRUCT"), code(RoleService)},
        {QStringLiteral("S_NOM_AGGLO"), text("S_NOM_AGGLO", g.S_NOM_AGGLO)},
        {QStringLiteral("S_CODE_AGENCE"), code(RoleAgency)},
        {QStringLiteral("S_CODE_SATESE"), code(RoleSatese)},
        {QStringLiteral("S_CODE_AGGLO"), text("S_CODE_AGGLO", g.S_CODE_AGGLO)},
        {QStringLiteral("S_CODE_LABO"), code(RoleLabo)},
        {QStringLiteral("S_CODE_LABO2"), code(RoleLabo2)},
        {QStringLiteral("SY_LIBELLE"), text("SY_LIBELLE", g.SY_LIBELLE)},
        {QStringLiteral("SY_SANDRE"), text("SY_SANDRE", g.SY_SANDRE)},
        {QStringLiteral("S_CALC_CONF"), codeParam(g.S_CALC_CONF)},
        {QStringLiteral("S_CALC_VAL"), flag(g.S_CALC_VAL)},
        {QStringLiteral("S_A2"), flag(g.S_A2)},
        {QStringLiteral("S_CODE_PRELEV"), code(RoleSampler)},
    };
    // This is an UPDATE only, restricted to S_TYPE 'STEP': a missing row, or one of another type,
    // is left untouched and nothing is inserted.
    c.exec(QStringLiteral(
               "UPDATE T_STEP SET S_NOM = :S_NOM,S_C_INSEE = :S_C_INSEE,S_X = :S_X,S_Y = :S_Y,"
               "S_DATE_M_E_S = :S_DATE_M_E_S,S_DATE_M_H_S = :S_DATE_M_H_S,S_COMMENTAIRE = :S_COMMENTAIRE,"
               "S_LIEU_DIT = :S_LIEU_DIT,S_CODE_INTERVENANT_MO = :S_CODE_INTERVENANT_MO,"
               "S_CODE_INTERVENANT_EX = :S_CODE_INTERVENANT_EX,S_CAP_EH = :S_CAP_EH,S_NATURE = :S_NATURE,"
               "S_CODE_INSTRUCT = :S_CODE_INSTRUCT,S_NOM_AGGLO = :S_NOM_AGGLO,S_CODE_AGENCE = :S_CODE_AGENCE,"
               "S_CODE_SATESE = :S_CODE_SATESE,S_CODE_AGGLO = :S_CODE_AGGLO,S_CODE_LABO = :S_CODE_LABO,"
               "S_CODE_LABO2 = :S_CODE_LABO2,SY_LIBELLE = :SY_LIBELLE,SY_SANDRE = :SY_SANDRE,"
               "S_CALC_CONF = :S_CALC_CONF,S_CALC_VAL = :S_CALC_VAL,S_A2 = :S_A2,S_CODE_PRELEV = :S_CODE_PRELEV"
               " WHERE (S_ID = :S_ID) AND (S_TYPE = :S_TYPE)"),
           plant);
    // This is a separate statement so that a database without S_CODE_LABO3 and S_CODE_LABO4 never
    // receives them.
    if (labo34)
        c.exec(QStringLiteral("UPDATE T_STEP SET S_CODE_LABO3 = :S_CODE_LABO3,S_CODE_LABO4 = :S_CODE_LABO4"
                              " WHERE (S_ID = :S_ID) AND (S_TYPE = :S_TYPE)"),
               {{QStringLiteral("S_ID"), g.S_ID},
                {QStringLiteral("S_TYPE"), QStringLiteral("STEP")},
                {QStringLiteral("S_CODE_LABO3"), code(RoleLabo3)},
                {QStringLiteral("S_CODE_LABO4"), code(RoleLabo4)}});
    // R_PROJ is set to NULL on every save, and CLASSE is written as it stands in the structure (0
    // to 5 after loading).
    c.exec(QStringLiteral("UPDATE T_REJET SET R_NOM = :R_NOM,R_X = :R_X,R_Y = :R_Y,R_PROJ = :R_PROJ,R_1500 = :R_1500,"
                          "R_TYPE = :R_TYPE,R_CPRM = :R_CPRM,R_NZHYD = :R_NZHYD,ZS_ID = :ZS_ID,CLASSE = :CLASSE,"
                          "FLUX = :FLUX WHERE (S_ID = :S_ID)"),
           {{QStringLiteral("S_ID"), g.S_ID},
            {QStringLiteral("R_NOM"), text("R_NOM", g.R_NOM)},
            {QStringLiteral("R_X"), doubleParam(g.R_X)},
            {QStringLiteral("R_Y"), doubleParam(g.R_Y)},
            {QStringLiteral("R_PROJ"), db::nullOf(db::FieldType::Text)},
            {QStringLiteral("R_1500"), flag(g.R_1500)},
            {QStringLiteral("R_TYPE"), codeParam(g.R_TYPE)},
            {QStringLiteral("R_CPRM"), text("R_CPRM", g.R_CPRM)},
            {QStringLiteral("R_NZHYD"), text("R_NZHYD", g.R_NZHYD)},
            {QStringLiteral("ZS_ID"), text("ZS_ID", g.ZS_ID)},
            {QStringLiteral("CLASSE"), g.CLASSE},
            {QStringLiteral("FLUX"), doubleParam(g.FLUX)}});
    tx.commit();
}

// Each part yields an ANNEE column. UNION merges duplicates across sources, and the outer query
// drops NULLs and sorts newest first, so a year found in both results and T_HIST_STEP appears
// once, after "Toutes".
QStringList plantYears(db::Connection& c, const QString& step, bool vantorel)
{
    QStringList parts{
        QStringLiteral("SELECT DISTINCT ANNEE FROM T_RESULT_A A,L_PARAM_AS B WHERE (A.CODE_PARAM = B.CODE)"
                       " AND (B.LISTE_OBLIG = 'O') AND (CODE_OUVR = :S_ID)"),
        QStringLiteral("SELECT DISTINCT ANNEE FROM (T_RESULT_A A INNER JOIN L_PARAM_AS B ON (A.CODE_PARAM = B.CODE))"
                       " LEFT JOIN T_HIST_STEP C ON ((A.CODE_OUVR = C.S_ID) AND (A.ANNEE = C.ANNEE_VALIDITE))"
                       " WHERE (B.LISTE_EU = 'O') AND (A.CODE_OUVR = :S_ID) AND ((A.CODE_PARAM <> '1305')"
                       " OR ((A.CODE_PARAM = '1305') AND (C.DO_MES = 'O')))"),
        QStringLiteral("SELECT DISTINCT ANNEE FROM T_RESULT_A WHERE (CODE_OUVR = :S_ID)"
                       " AND (CODE_PARAM IN ('1305','1313','1314','1319','1350','1551'))"),
        QStringLiteral("SELECT DISTINCT ANNEE_VALIDITE AS ANNEE FROM T_OBLIG_L WHERE (CODE_STEP = :S_ID)"),
        QStringLiteral("SELECT DISTINCT ANNEE_VALIDITE AS ANNEE FROM T_HIST_STEP WHERE (S_ID = :S_ID)"),
    };
    // The measurement years, extracted from the measurement date as integers, are added only when
    // vantorel is false.
    if (!vantorel)
        parts.append(QStringLiteral(
            "SELECT DISTINCT CAST(EXTRACT(YEAR FROM A.DATE_MESURE) AS integer) AS ANNEE FROM T_MESURES_STEP A,"
            "T_PT_MESURE B WHERE (A.CODE_PTM = B.CODE_PTM) AND (A.FINALITE = '9') AND (B.CODE_OUVRAGE = :S_ID)"
            " AND (B.TYPE_OUVRAGE = 'STEP') AND (B.TYPE_OUVRAGE_LOC = '3')"));
    // Every part uses the same :S_ID, so a single binding serves them all.
    db::Query q(c, QStringLiteral("SELECT DISTINCT ANNEE FROM (") + parts.join(QStringLiteral(" UNION "))
                       + QStringLiteral(") A WHERE (ANNEE IS NOT NULL) ORDER BY ANNEE DESC"));
    q.bind(kS_ID, step);
    q.open();
    QStringList years{QStringLiteral("Toutes")};
    for (q.first(); !q.eof(); q.next())
        years.append(QString::number(q[QStringLiteral("ANNEE")].toLongLong()));
    return years;
}

// MIN and MAX return one row even when there are no years, with NULL values; that NULL, like a
// minimum of 0, is reported as nothing.
std::optional<std::pair<int, int>> plantYearRange(db::Connection& c, const QString& step)
{
    db::Query q(c, QStringLiteral("SELECT MIN(ANNEE_VALIDITE) AS ANNEE_MIN,MAX(ANNEE_VALIDITE) AS ANNEE_MAX FROM ("
                                  "SELECT DISTINCT ANNEE_VALIDITE FROM T_HIST_STEP WHERE (S_ID = :S_ID)"
                                  " UNION SELECT DISTINCT ANNEE_VALIDITE FROM T_OBLIG_E WHERE (CODE_STEP = :S_ID)"
                                  " UNION SELECT DISTINCT ANNEE_VALIDITE FROM T_OBLIG_E_M WHERE (CODE_STEP = :S_ID)"
                                  ") A"));
    q.bind(kS_ID, step);
    q.open();
    if (q.isEmpty() || q[QStringLiteral("ANNEE_MIN")].isNull() || q[QStringLiteral("ANNEE_MIN")].toInt() == 0)
        return std::nullopt;
    return std::make_pair(q[QStringLiteral("ANNEE_MIN")].toInt(), q[QStringLiteral("ANNEE_MAX")].toInt());
}

// With no zone row, only the caption "Hors Zone Sensible" is set; with a row whose ZS_NOM_C is
// NULL, the caption keeps that same default text.
ZoneInfo readZone(db::Connection& c, const QString& zsId)
{
    ZoneInfo z;
    db::Query q(c, QStringLiteral("SELECT * FROM L_ZS WHERE (ZS_ID = :ZS_ID)"));
    q.bind(QStringLiteral("ZS_ID"), zsId);
    q.open();
    if (q.isEmpty()) {
        z.caption = QStringLiteral("Hors Zone Sensible");
        return z;
    }
    if (!q[QStringLiteral("ZS_NOM_C")].isNull())
        z.caption = q[QStringLiteral("ZS_NOM_C")].toString();
    z.longName = q[QStringLiteral("ZS_NOM_L")].toString();
    z.dateN = optionalDate(q[QStringLiteral("ZS_AR_N")]);
    z.dateP = optionalDate(q[QStringLiteral("ZS_AR_P")]);
    z.criteria = q[QStringLiteral("ZS_CRITERES")].toString();
    return z;
}

QString markerFileName(const QString& name)
{
    // The name is upper-cased before ReplaceSpecialInFilename, so two names that differ only in
    // case give the same marker.
    return QStringLiteral("$NOM-") + ReplaceSpecialInFilename(name.toUpper());
}

// The steps run in order: find the folder, create it, remove the old markers, write the new one.
// The first failure returns its message, and any marker removed before it stays removed.
std::optional<QString> writePlantMarker(const QString& step, const QString& name)
{
    const auto folder = plantFolder(step);
    if (!folder)
        return QStringLiteral("Le code de la station ne permet pas de lui créer un dossier dans le dossier des états.");
    QDir dir(*folder);
    if (!dir.exists() && !QDir().mkpath(*folder))
        return QStringLiteral("Impossible de créer le dossier de la station %1.").arg(*folder);
    // Every file starting with "$NOM", including hidden and system files, is made writable for its
    // owner and then deleted, so read-only markers also go. Failures to delete are not reported.
    for (const QString& old : dir.entryList({QStringLiteral("$NOM*")}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = dir.filePath(old);
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
        QFile::remove(path);
    }
    // The marker is committed empty: its name is its content. QSaveFile writes it under a
    // temporary name and renames it on commit.
    QSaveFile marker(dir.filePath(markerFileName(name)));
    if (!marker.open(QIODevice::WriteOnly) || !marker.commit())
        return QStringLiteral("Impossible d'écrire le fichier repère de la station dans le dossier %1 (%2).")
            .arg(*folder, marker.errorString());
    return std::nullopt;
}

} // namespace quendal::plant
