/*
 * Loads a plant's downgrading substances into a ParameterSelection working set, lets the caller
 * move codes between the available and chosen sides, and writes the result back. load must run
 * first: it records the step, the rows as read and the department, and splits the stored codes
 * into the two pseudo-code booleans and the chosen set. Every move goes through m_selection. After
 * each bulk move the pseudo-codes are removed again, so they live only in pbde and heptachlor.
 * savedCodes rebuilds the full code list, and both isModified and save use it.
 */
#include "plant/core/DowngradingSubstances.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace quendal::plant {

namespace {

// The shared column list. readSubstances reads every column except SUBDOM, which only serves the
// overseas filter in load.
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
        // Columns S971 to S974 fill overseas[0] to overseas[3].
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

void DowngradingSubstances::load(db::Connection& c, const QString& step)
{
    m_step = step;
    m_loaded.clear();
    QSet<QString> chosen;
    // Reset before reading so that loading another plant does not keep the previous boxes.
    pbde = heptachlor = false;
    db::Query rows(c, QStringLiteral("SELECT CODE_PARAM FROM L_J_PARAM_REJET WHERE (S_ID = :S_ID)"));
    rows.bind(QStringLiteral("S_ID"), step);
    rows.open();
    for (rows.first(); !rows.eof(); rows.next()) {
        const QString code = rows[QStringLiteral("CODE_PARAM")].toString();
        m_loaded.insert(code);
        // The pseudo-codes only tick their box and never enter the chosen set; any other stored
        // code, known or not, is chosen.
        if (code == QLatin1String(kPbdeCode))
            pbde = true;
        else if (code == QLatin1String(kHeptachlorCode))
            heptachlor = true;
        else
            chosen.insert(code);
    }
    // The department decides the overseas filter below, so it must be read before the candidate
    // query is built.
    m_department = db::toText(c.scalar(QStringLiteral("SELECT DEP FROM T_STEP A,L_COMMUNES B WHERE"
                                                      " (A.S_C_INSEE = B.NUMERO) AND (A.S_ID = :S_ID)"),
                                       {{QStringLiteral("S_ID"), step}}));
    const QString listed = overseas() ? QStringLiteral("((SUBSTANCES <> '') OR (SUBDOM <> ''))")
                                      : QStringLiteral("(SUBSTANCES <> '')");
    // The unfiltered query gives every substance. The filtered one drops the HAP families, frozen
    // substances and unlisted ones, where listed means SUBSTANCES, or in an overseas department
    // SUBSTANCES or SUBDOM.
    m_selection.setRows(readSubstances(c, kColumns + QStringLiteral(" ORDER BY LIB_LONG,CODE")),
                        readSubstances(c, kColumns
                                              + QStringLiteral(" WHERE (FAMILLE <> 'HAP') AND (FAMILLE <> 'HAP 1') AND %1"
                                                               " AND (STATUT <> 'Gelé') ORDER BY LIB_LONG,CODE")
                                                    .arg(listed)));
    // Unknown stored codes are passed along with the rest; savedCodes later finds them through
    // known().
    m_selection.setChosen(chosen);
}

bool DowngradingSubstances::overseas() const
{
    return isOverseasDepartment(m_department);
}

QList<Substance> DowngradingSubstances::available() const
{
    return m_selection.available();
}

QList<Substance> DowngradingSubstances::chosen() const
{
    QList<Substance> list;
    // Filtered here too, so a pseudo-code never appears in the chosen list even if the selection
    // holds it.
    for (const Substance& s : m_selection.chosen())
        if (!isPseudoCode(s.code))
            list.append(s);
    return list;
}

int DowngradingSubstances::add(const QStringList& codes)
{
    QStringList substances;
    // Pseudo-codes are dropped before the move, so the returned count covers substances only.
    for (const QString& code : codes)
        if (!isPseudoCode(code))
            substances.append(code);
    return m_selection.add(substances);
}

int DowngradingSubstances::remove(const QStringList& codes)
{
    return m_selection.remove(codes);
}

int DowngradingSubstances::dropPseudoCodes()
{
    // Returns how many of the two codes left the chosen side; the bulk moves subtract this from
    // their own count.
    return m_selection.remove({QString::fromLatin1(kPbdeCode), QString::fromLatin1(kHeptachlorCode)});
}

int DowngradingSubstances::addAll()
{
    const int n = m_selection.addAll();
    // Subtracting keeps the count to real substances: 12 added, one of them 9998, gives 11.
    return n - dropPseudoCodes();
}

int DowngradingSubstances::removeAll()
{
    // The codes shown; those unknown to the dictionary stay.
    return m_selection.removeAll();
}

int DowngradingSubstances::preset(bool inletColumn)
{
    // Clearing first makes the preset replace the chosen list rather than extend it; the removal
    // count is not reported.
    m_selection.removeAll();
    const int n = m_selection.addCampaign(m_department, inletColumn);
    return n - dropPseudoCodes();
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
    const int n = m_selection.addFamily(family);
    return n - dropPseudoCodes();
}

QStringList DowngradingSubstances::savedCodes() const
{
    QStringList codes;
    for (const Substance& s : chosen())
        codes.append(s.code);
    QStringList unknown;
    for (const QString& code : m_selection.chosenCodes())
        if (!m_selection.known(code))
            unknown.append(code);
    // Sorting keeps the written order of unknown codes the same from one call to the next.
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
    // Compared as sets, so neither a reordering nor a duplicated code counts as a change.
    return QSet<QString>(codes.begin(), codes.end()) != m_loaded;
}

void DowngradingSubstances::save(db::Connection& c) const
{
    // The delete and the inserts share one transaction, so a failing insert leaves the plant's old
    // rows in place.
    db::Transaction tx(c);
    // Rows are replaced wholesale rather than diffed against m_loaded.
    c.exec(QStringLiteral("DELETE FROM L_J_PARAM_REJET WHERE (S_ID = :S_ID)"), {{QStringLiteral("S_ID"), m_step}});
    for (const QString& code : savedCodes())
        c.exec(QStringLiteral("INSERT INTO L_J_PARAM_REJET (S_ID,CODE_PARAM) VALUES (:S_ID,:CODE_PARAM)"),
               {{QStringLiteral("S_ID"), m_step}, {QStringLiteral("CODE_PARAM"), code}});
    tx.commit();
}

} // namespace quendal::plant
