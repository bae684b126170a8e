/*
 * Reads, validates and writes a non-physical measurement point of T_PT_MESURE, along with the
 * plain rules its card applies. load sets the work (the plant, or the collection system found
 * through T_STEP), reads the stored row, then the localisations and, for a collection system, the
 * size list. proposeCode and automaticCode suggest a code for a new point, check validates the
 * typed values, and save writes everything in its own transaction after claiming the code.
 * ChangeLocGlobale and TypeDOChange only adjust a Characterisation, and regulatoryDoCalcul
 * compares two snapshots.
 */
#include "entry/core/RegulatoryPoint.h"

#include "entry/core/NetworkPhysicalPoint.h"
#include "entry/core/PointCodes.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace quendal::entry {

namespace {

// Indexed by FormulaKind's values, so load and save read and write formulas[i] in the column at
// position i.
const char* const kFormulaColumns[FormulaCount] = {"PMO_CALC_DEBIT", "PMO_CALC_CON", "PMO_CALC_AUTRE",
                                                    "PMO_CALC_QUANT"};

QString yesNo(bool b)
{
    // "O" or "N", the same letter load tests for with == "O".
    return b ? QStringLiteral("O") : QStringLiteral("N");
}

QVariant formulaValue(const QString& formula)
{
    // An empty formula is written as NULL rather than as an empty string.
    return formula.isEmpty() ? QVariant() : QVariant(formula);
}

} // namespace

QChar formulaLetter(FormulaKind kind)
{
    switch (kind) {
    case FormulaKind::Debit: return QLatin1Char('D');
    case FormulaKind::Concentration: return QLatin1Char('C');
    case FormulaKind::Autre: return QLatin1Char('A');
    case FormulaKind::Quantite: return QLatin1Char('Q');
    }
    // Reached only for a value outside the enum.
    return QLatin1Char('A');
}

QString noPhysicalPointMessage(FormulaKind kind)
{
    switch (kind) {
    case FormulaKind::Debit: return QStringLiteral("Il n'y a aucun point physique de type débit.");
    case FormulaKind::Concentration:
        return QStringLiteral("Il n'y a aucun point physique de type concentration ou débit.");
    case FormulaKind::Quantite: return QStringLiteral("Il n'y a aucun point physique de type quantité.");
    case FormulaKind::Autre: return QStringLiteral("Il n'y a aucun point physique de type autre.");
    }
    return QString();
}

std::optional<QString> automaticCode(const QString& typed, const QString& localisation, const QString& categorie,
                                     const QStringList& codes)
{
    // A typed code yields a proposal only when its second character is L, R or M; any other, e.g.
    // "XY2", is kept and nothing is returned, while an empty one always gets a proposal.
    if (!typed.isEmpty()) {
        // A code of one character has no second one: it stays too.
        if (typed.size() < 2 || !QStringLiteral("LRM").contains(typed.at(1)))
            return std::nullopt;
    }
    // Example: localisation "M2" of category "R" gives the prefix "PM"; localisation "A1" of
    // category "R" gives "PR".
    const QString prefix = localisation.startsWith(QLatin1Char('M')) ? QStringLiteral("M") : categorie;
    return firstFreeCode(QStringLiteral("P") + prefix, codes);
}

void ChangeLocGlobale(Characterisation& s, const QString& localisation, bool aInit, bool vantorel, int sizeCount)
{
    // Only "A1" and "R1" are tested; any other code hides the group, DO120, the rainfall and
    // "Actif".
    const bool a1 = localisation == QLatin1String("A1");
    s.groupVisible = a1 || localisation == QLatin1String("R1");
    s.do120Visible = a1;
    s.pluvioEnabled = a1;
    s.actifVisible = a1 && !vantorel;
    if (!aInit)
        s.do120Checked = s.do120Visible;
    if (!s.groupVisible) {
        // With three sizes the index becomes 1, with one size 0 and with none -1; TypeDOChange
        // below then locks DO120 checked for every index but 0.
        s.sizeIndex = sizeCount > 1 ? 1 : sizeCount - 1;
        s.separatif = false;
    }
    if (!s.pluvioEnabled)
        s.pluvioChecked = false;
    // Runs last, so for a size other than the first it overrides the do120Checked set above.
    TypeDOChange(s);
}

void TypeDOChange(Characterisation& s)
{
    // Example: sizeIndex 1 gives do120Enabled false and do120Checked true; sizeIndex 0 enables the
    // box and leaves its check as it was.
    if (s.sizeIndex != 0) {
        s.do120Enabled = false;
        s.do120Checked = true;
    } else {
        s.do120Enabled = true;
    }
}

bool regulatoryDoCalcul(const RegulatorySnapshot& before, const RegulatorySnapshot& after, bool network)
{
    // std::array compares element by element, so a change to any one formula triggers the
    // calculation for a plant as well as for a collection system.
    if (before.formulas != after.formulas || before.localisation != after.localisation)
        return true;
    // Compared only for a collection system; for a plant these fields play no part.
    return network
        && (before.taille != after.taille || before.typeDo != after.typeDo || before.actif != after.actif);
}

QString RegulatoryPoint::refusalMessage(Refusal refusal)
{
    switch (refusal) {
    case Refusal::None: return QString();
    case Refusal::NoCode: return QStringLiteral("Veuillez saisir un code pour le point de mesure");
    case Refusal::CodeExists: return QString::fromUtf8(kPointCodeTaken);
    case Refusal::NoLabel: return QStringLiteral("Veuillez saisir un libellé pour le point de mesure");
    case Refusal::NoLocalisation: return NetworkPhysicalPoint::noLocalisationMessage();
    }
    return QString();
}

void RegulatoryPoint::load(db::Connection& c, const QString& step, int codePtm, bool network, bool vantorel)
{
    m_codePtm = codePtm;
    // For a collection system the work's code is the SY_SANDRE of the plant's T_STEP row.
    if (network)
        m_work = FormulaWork::network(db::toText(c.scalar(QStringLiteral("SELECT SY_SANDRE FROM T_STEP WHERE (S_ID = :S_ID)"),
                                                          {{QStringLiteral("S_ID"), step}})));
    else
        m_work = FormulaWork::plant(step);
    // Every field is reset before reading, so a new point, or a key whose row is not on this work,
    // keeps these defaults.
    code.clear();
    label.clear();
    comment.clear();
    formulas = {};
    m_storedLocalisation.clear();
    m_storedTaille.clear();
    taille = QStringLiteral("B");
    typeDo = QStringLiteral("U");
    pluvioA3 = do120 = false;
    // The main edition does not show "Actif": a new point is active there.
    actif = vantorel;

    if (codePtm != 0) {
        db::Query q(c, QStringLiteral("SELECT PMO_CODE,PMO_LIBELLE,PMO_CALC_DEBIT,PMO_CALC_CON,PMO_CALC_AUTRE,"
                                      "PMO_CALC_QUANT,PMO_LOC_GLOBALE,PMO_COMMENTAIRE,PMO_TAILLE,PMO_TYPE_DO,"
                                      "PMO_PLUVIO_A3,PMO_ACTIF,PMO_120 FROM T_PT_MESURE WHERE (CODE_PTM = :CODE_PTM)"
                                      " AND (CODE_OUVRAGE = :WORK) AND (TYPE_OUVRAGE = :TYPE_OUVRAGE)"
                                      " AND (TYPE_OUVRAGE_LOC = :TYPE_OUVRAGE_LOC)"));
        q.bind({{QStringLiteral("CODE_PTM"), codePtm},
                {QStringLiteral("WORK"), m_work.code},
                {QStringLiteral("TYPE_OUVRAGE"), m_work.typeOuvrage},
                {QStringLiteral("TYPE_OUVRAGE_LOC"), m_work.typeOuvrageLoc}});
        q.open();
        if (!q.isEmpty()) {
            q.first();
            code = q[QStringLiteral("PMO_CODE")].toString();
            label = q[QStringLiteral("PMO_LIBELLE")].toString();
            comment = q[QStringLiteral("PMO_COMMENTAIRE")].toString();
            for (int i = 0; i < FormulaCount; ++i)
                formulas[size_t(i)] = q[QString::fromLatin1(kFormulaColumns[i])].toString();
            m_storedLocalisation = q[QStringLiteral("PMO_LOC_GLOBALE")].toString();
            // For a plant the characterisation keeps the defaults and m_storedTaille stays empty.
            if (network) {
                m_storedTaille = q[QStringLiteral("PMO_TAILLE")].toString();
                taille = m_storedTaille;
                typeDo = q[QStringLiteral("PMO_TYPE_DO")].toString();
                pluvioA3 = q[QStringLiteral("PMO_PLUVIO_A3")].toString() == QLatin1String("O");
                actif = q[QStringLiteral("PMO_ACTIF")].toString() == QLatin1String("O");
                do120 = q[QStringLiteral("PMO_120")].toString() == QLatin1String("O");
            }
        }
    }

    m_localisations.clear();
    {
        // Read after the stored row, because localisationParams binds m_storedLocalisation as :OWN
        // so that the point's own localisation stays in the list.
        db::Query q(c, localisationSql());
        q.bind(localisationParams());
        q.open();
        for (q.first(); !q.eof(); q.next())
            m_localisations.append({q[QStringLiteral("CODE")].toString(), q[QStringLiteral("LIBELLE")].toString(),
                                    q[QStringLiteral("CATEGORIE")].toString()});
    }

    m_sizes.clear();
    if (network) {
        // By code: the second entry, which a point outside the overflows
        // takes, is "B".
        db::Query q(c, QStringLiteral("SELECT CODE,LIBELLE FROM L_TYPE_DO ORDER BY CODE"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            m_sizes.append({q[QStringLiteral("CODE")].toString(), q[QStringLiteral("LIBELLE")].toString()});
    }
}

int RegulatoryPoint::localisationIndex(const QString& code) const
{
    // Linear search; -1 when the code is not listed, e.g. an empty code.
    for (int i = 0; i < m_localisations.size(); ++i)
        if (m_localisations[i].code == code)
            return i;
    return -1;
}

int RegulatoryPoint::sizeIndex(const QString& code) const
{
    for (int i = 0; i < m_sizes.size(); ++i)
        if (m_sizes[i].first == code)
            return i;
    return -1;
}

// AND binds tighter than OR, so CODE = :OWN brings the point's own localisation back whatever its
// kind or category. The rest of the code counts as a number only when it is all digits, so "A2"
// sorts before "A10"; a non-numeric rest gives NULL, which PostgreSQL puts after the numbers in
// ascending order, and CODE breaks ties.
QString RegulatoryPoint::localisationSql() const
{
    // The non-physical localisations of the work's kind (or of both kinds),
    // less those used once per work that another point of the work has,
    // plus the point's own; by letter, then by the number after it.
    return QStringLiteral(
        "SELECT CODE,LIBELLE,CATEGORIE,DEFINITION FROM L_TYPE_LOCPT WHERE ((TYPE_OUVRAGE = :KIND)"
        " OR (TYPE_OUVRAGE = 9)) AND (CATEGORIE <> 'P') AND CODE NOT IN (SELECT C.CODE FROM T_PT_MESURE A,"
        "L_TYPE_LOCPT C WHERE (A.CODE_OUVRAGE = :WORK) AND (A.TYPE_OUVRAGE = :TYPE_OUVRAGE)"
        " AND (A.TYPE_OUVRAGE_LOC = :TYPE_OUVRAGE_LOC) AND (A.PMO_LOC_GLOBALE = C.CODE) AND (C.UNICITE = 'O'))"
        " OR (CODE = :OWN) ORDER BY SUBSTRING(CODE,1,1),"
        "CAST(SUBSTRING(SUBSTRING(CODE,2) FROM '^[0-9]+$') AS DECIMAL),CODE");
}

db::Params RegulatoryPoint::localisationParams() const
{
    // KIND is 2 for a collection system and 3 for a plant; OWN is NULL for a new point, and CODE =
    // NULL matches no row.
    return {{QStringLiteral("KIND"), m_work.isNetwork() ? 2 : 3},
            {QStringLiteral("WORK"), m_work.code},
            {QStringLiteral("TYPE_OUVRAGE"), m_work.typeOuvrage},
            {QStringLiteral("TYPE_OUVRAGE_LOC"), m_work.typeOuvrageLoc},
            {QStringLiteral("OWN"), m_storedLocalisation.isEmpty() ? QVariant() : QVariant(m_storedLocalisation)}};
}

std::optional<QString> RegulatoryPoint::proposeCode(db::Connection& c, const QString& typed, int index) const
{
    // Nothing for a stored point or an index outside the list, e.g. -1 from localisationIndex.
    if (m_codePtm != 0 || index < 0 || index >= m_localisations.size())
        return std::nullopt;
    const RegulatoryLocalisation& loc = m_localisations[index];
    QStringList codes;
    // Gathers the codes of every point of the work whose localisation has the same category as the
    // selected one.
    db::Query q(c, QStringLiteral("SELECT A.PMO_CODE FROM T_PT_MESURE A,L_TYPE_LOCPT B WHERE"
                                  " (A.PMO_LOC_GLOBALE = B.CODE) AND (A.CODE_OUVRAGE = :WORK)"
                                  " AND (B.CATEGORIE = :CATEGORIE) AND (A.TYPE_OUVRAGE = :TYPE_OUVRAGE)"
                                  " AND (A.TYPE_OUVRAGE_LOC = :TYPE_OUVRAGE_LOC) ORDER BY A.PMO_CODE"));
    q.bind({{QStringLiteral("WORK"), m_work.code},
            {QStringLiteral("CATEGORIE"), loc.categorie},
            {QStringLiteral("TYPE_OUVRAGE"), m_work.typeOuvrage},
            {QStringLiteral("TYPE_OUVRAGE_LOC"), m_work.typeOuvrageLoc}});
    q.open();
    for (q.first(); !q.eof(); q.next())
        codes.append(q[QStringLiteral("PMO_CODE")].toString());
    return automaticCode(typed, loc.code, loc.categorie, codes);
}

bool RegulatoryPoint::PMOCodeExist(db::Connection& c, const QString& typedCode) const
{
    // Always in capitals here, as save writes the code.
    return pointCodeTaken(c, m_work, m_codePtm, typedCode.toUpper());
}

RegulatoryPoint::Refusal RegulatoryPoint::check(db::Connection& c, const QString& typedCode,
                                                const QString& typedLabel, const QString& localisation) const
{
    if (typedCode.isEmpty())
        return Refusal::NoCode;
    if (PMOCodeExist(c, typedCode))
        return Refusal::CodeExists;
    if (typedLabel.isEmpty())
        return Refusal::NoLabel;
    // An empty selection passes when the point already has a stored localisation, which save then
    // keeps.
    if (localisation.isEmpty() && m_storedLocalisation.isEmpty())
        return Refusal::NoLocalisation;
    return Refusal::None;
}

int RegulatoryPoint::save(db::Connection& c, const Row& row)
{
    const bool network = m_work.isNetwork();
    // A plant always writes "B"; a collection system takes the typed size, else the stored one,
    // else "B".
    QString size = QStringLiteral("B");
    if (network) {
        size = row.taille.isEmpty() ? m_storedTaille : row.taille;
        if (size.isEmpty())
            size = QStringLiteral("B");
    }
    db::Params params{
        {QStringLiteral("PMO_CODE"), row.code.toUpper()},
        {QStringLiteral("PMO_LIBELLE"), row.label},
        {QStringLiteral("CODE_OUVRAGE"), m_work.code},
        {QStringLiteral("TYPE_OUVRAGE"), m_work.typeOuvrage},
        {QStringLiteral("TYPE_OUVRAGE_LOC"), m_work.typeOuvrageLoc},
        {QStringLiteral("PMO_COMMENTAIRE"), row.comment},
        {QStringLiteral("PMO_LOC_GLOBALE"), row.localisation.isEmpty() ? m_storedLocalisation : row.localisation},
        {QStringLiteral("PMO_TAILLE"), size},
    };
    for (int i = 0; i < FormulaCount; ++i)
        params.insert(QString::fromLatin1(kFormulaColumns[i]), formulaValue(row.formulas[size_t(i)]));
    QString columns = QStringLiteral("PMO_CODE,PMO_LIBELLE,CODE_OUVRAGE,TYPE_OUVRAGE,TYPE_OUVRAGE_LOC,PMO_COMMENTAIRE,"
                                     "PMO_LOC_GLOBALE,PMO_CALC_DEBIT,PMO_CALC_CON,PMO_CALC_AUTRE,PMO_CALC_QUANT,"
                                     "PMO_TAILLE");
    if (network) {
        // Any network type other than "S" is written as "U".
        params.insert(QStringLiteral("PMO_TYPE_DO"), row.typeDo == QLatin1String("S") ? QStringLiteral("S")
                                                                                       : QStringLiteral("U"));
        params.insert(QStringLiteral("PMO_PLUVIO_A3"), yesNo(row.pluvioA3));
        params.insert(QStringLiteral("PMO_ACTIF"), yesNo(row.actif));
        params.insert(QStringLiteral("PMO_120"), yesNo(row.do120));
        columns += QStringLiteral(",PMO_TYPE_DO,PMO_PLUVIO_A3,PMO_ACTIF,PMO_120");
    }
    // Each column name is also a parameter key, so this one list yields both the SET clauses and
    // the VALUES placeholders, e.g. "PMO_CODE = :PMO_CODE" and ":PMO_CODE,:PMO_LIBELLE"; the first
    // placeholder's ':' comes from the VALUES template.
    const QStringList names = columns.split(QLatin1Char(','));
    // The code checked again, under the work's lock, where it is written.
    db::Transaction tx(c);
    claimPointCode(c, m_work, m_codePtm, row.code.toUpper());
    int saved = m_codePtm;
    if (m_codePtm != 0) {
        QStringList sets;
        for (const QString& name : names)
            sets.append(QStringLiteral("%1 = :%1").arg(name));
        params.insert(QStringLiteral("CODE_PTM"), m_codePtm);
        c.execOne(QStringLiteral("UPDATE T_PT_MESURE SET %1 WHERE (CODE_PTM = :CODE_PTM)").arg(sets.join(QLatin1Char(','))),
                  params);
    } else {
        saved = int(db::toInteger(c.scalar(QStringLiteral("INSERT INTO T_PT_MESURE (%1) VALUES (:%2) RETURNING CODE_PTM")
                                               .arg(columns, names.join(QStringLiteral(",:"))),
                                           params)));
    }
    tx.commit();
    // The members change only after the commit, so a failure leaves the object as load left it.
    m_codePtm = saved;
    // Taken from params, so an empty row.localisation keeps the stored one.
    m_storedLocalisation = params.value(QStringLiteral("PMO_LOC_GLOBALE")).toString();
    if (network)
        m_storedTaille = size;
    return m_codePtm;
}

QString RegulatoryPoint::ConvertFormule(db::Connection& c, const QString& stored) const
{
    // An empty formula returns empty without querying the work's labels.
    if (stored.isEmpty())
        return QString();
    return displayFormula(stored, workFormulaLabels(c, m_work));
}

} // namespace quendal::entry
