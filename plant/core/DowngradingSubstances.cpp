#include "plant/core/DowngradingSubstances.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace quendal::plant {

namespace {

const QString kColumns = QStringLiteral(
    "SELECT CODE,LIB_LONG,SUBENTREE,SUBSORTIE,FAMILLE,SUBSTANCES,SUBDOM,S971,S972,S973,S974 FROM L_PARAM_AS");

QList<Substance> readSubstances(db::Connection& c, const QString& sql)
{
    QList<Substance> list;
    db::Query q(c, sql);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        Substance s;
        s.code = q[QStringLiteral("CODE")].toString();
        s.name = q[QStringLiteral("LIB_LONG")].toString();
        s.family = q[QStringLiteral("FAMILLE")].toString();
        s.inlet = q[QStringLiteral("SUBENTREE")].toString();
        s.outlet = q[QStringLiteral("SUBSORTIE")].toString();
        s.substances = q[QStringLiteral("SUBSTANCES")].toString();
        for (int i = 0; i < 4; ++i)
            s.overseas[i] = q[QStringLiteral("S97%1").arg(i + 1)].toString();
        list.append(s);
    }
    return list;
}

bool isPseudoCode(const QString& code)
{
    return code == QLatin1String(kPbdeCode) || code == QLatin1String(kHeptachlorCode);
}

} // namespace

const QStringList& substanceFamilies()
{
    static const QStringList families{
        QStringLiteral("Alkylphénols 1"), QStringLiteral("Alkylphénols 2"), QStringLiteral("Autres"),
        QStringLiteral("BTEX 1"),         QStringLiteral("Chlorobenzènes"), QStringLiteral("Chlorophénols"),
        QStringLiteral("COHV"),           QStringLiteral("Métaux"),         QStringLiteral("Organoétains"),
        QStringLiteral("PBDE"),           QStringLiteral("PBDE 1"),         QStringLiteral("PCB"),
        QStringLiteral("Pesticides"),     QStringLiteral("Pesticides 1"),
    };
    return families;
}

void DowngradingSubstances::load(db::Connection& c, const QString& step)
{
    m_step = step;
    m_loaded.clear();
    m_chosen.clear();
    pbde = heptachlor = false;
    db::Query rows(c, QStringLiteral("SELECT CODE_PARAM FROM L_J_PARAM_REJET WHERE (S_ID = :S_ID)"));
    rows.bind(QStringLiteral("S_ID"), step);
    rows.open();
    for (rows.first(); !rows.eof(); rows.next()) {
        const QString code = rows[QStringLiteral("CODE_PARAM")].toString();
        m_loaded.insert(code);
        if (code == QLatin1String(kPbdeCode))
            pbde = true;
        else if (code == QLatin1String(kHeptachlorCode))
            heptachlor = true;
        else
            m_chosen.insert(code);
    }
    m_department = db::toText(c.scalar(QStringLiteral("SELECT DEP FROM T_STEP A,L_COMMUNES B WHERE"
                                                      " (A.S_C_INSEE = B.NUMERO) AND (A.S_ID = :S_ID)"),
                                       {{QStringLiteral("S_ID"), step}}));
    const QString listed = overseas() ? QStringLiteral("((SUBSTANCES <> '') OR (SUBDOM <> ''))")
                                      : QStringLiteral("(SUBSTANCES <> '')");
    m_candidates = readSubstances(c, kColumns
                                         + QStringLiteral(" WHERE (FAMILLE <> 'HAP') AND (FAMILLE <> 'HAP 1') AND %1"
                                                          " AND (STATUT <> 'Gelé') ORDER BY LIB_LONG,CODE")
                                               .arg(listed));
    m_dictionary = readSubstances(c, kColumns + QStringLiteral(" ORDER BY LIB_LONG,CODE"));
}

bool DowngradingSubstances::overseas() const
{
    return m_department == QLatin1String("971") || m_department == QLatin1String("972")
        || m_department == QLatin1String("973") || m_department == QLatin1String("974");
}

bool DowngradingSubstances::known(const QString& code) const
{
    for (const Substance& s : m_dictionary)
        if (s.code == code)
            return true;
    return false;
}

QList<Substance> DowngradingSubstances::available() const
{
    QList<Substance> list;
    for (const Substance& s : m_candidates)
        if (!m_chosen.contains(s.code))
            list.append(s);
    return list;
}

QList<Substance> DowngradingSubstances::chosen() const
{
    QList<Substance> list;
    for (const Substance& s : m_dictionary)
        if (m_chosen.contains(s.code) && !isPseudoCode(s.code))
            list.append(s);
    return list;
}

int DowngradingSubstances::add(const QStringList& codes)
{
    int n = 0;
    for (const QString& code : codes)
        if (!code.isEmpty() && !isPseudoCode(code) && !m_chosen.contains(code)) {
            m_chosen.insert(code);
            ++n;
        }
    return n;
}

int DowngradingSubstances::remove(const QStringList& codes)
{
    int n = 0;
    for (const QString& code : codes)
        if (m_chosen.remove(code))
            ++n;
    return n;
}

int DowngradingSubstances::addAll()
{
    QStringList codes;
    for (const Substance& s : available())
        codes.append(s.code);
    return add(codes);
}

int DowngradingSubstances::removeAll()
{
    // The codes shown; those unknown to the dictionary stay.
    QStringList codes;
    for (const Substance& s : chosen())
        codes.append(s.code);
    return remove(codes);
}

int DowngradingSubstances::preset(bool inletColumn)
{
    removeAll();
    const int overseasColumn = overseas() ? m_department.right(1).toInt() - 1 : -1;
    QStringList codes;
    for (const Substance& s : available()) {
        const QString& c = inletColumn ? s.inlet : s.outlet;
        if (!c.startsWith(QLatin1Char('O')))
            continue;
        const bool listed = overseasColumn >= 0 ? s.overseas[overseasColumn] == QLatin1String("O")
                                                : !s.substances.isEmpty();
        if (listed)
            codes.append(s.code);
    }
    return add(codes);
}

int DowngradingSubstances::presetInlet()
{
    return preset(true);
}

int DowngradingSubstances::presetOutlet()
{
    return preset(false);
}

int DowngradingSubstances::addFamily(const QString& family)
{
    QStringList codes;
    for (const Substance& s : available())
        if (s.family == family)
            codes.append(s.code);
    return add(codes);
}

QStringList DowngradingSubstances::savedCodes() const
{
    QStringList codes;
    for (const Substance& s : chosen())
        codes.append(s.code);
    QStringList unknown;
    for (const QString& code : m_chosen)
        if (!known(code))
            unknown.append(code);
    unknown.sort();
    codes += unknown;
    if (pbde)
        codes.append(QString::fromLatin1(kPbdeCode));
    if (heptachlor)
        codes.append(QString::fromLatin1(kHeptachlorCode));
    return codes;
}

bool DowngradingSubstances::isModified() const
{
    const QStringList codes = savedCodes();
    return QSet<QString>(codes.begin(), codes.end()) != m_loaded;
}

void DowngradingSubstances::save(db::Connection& c) const
{
    db::Transaction tx(c);
    c.exec(QStringLiteral("DELETE FROM L_J_PARAM_REJET WHERE (S_ID = :S_ID)"), {{QStringLiteral("S_ID"), m_step}});
    for (const QString& code : savedCodes())
        c.exec(QStringLiteral("INSERT INTO L_J_PARAM_REJET (S_ID,CODE_PARAM) VALUES (:S_ID,:CODE_PARAM)"),
               {{QStringLiteral("S_ID"), m_step}, {QStringLiteral("CODE_PARAM"), code}});
    tx.commit();
}

} // namespace quendal::plant
