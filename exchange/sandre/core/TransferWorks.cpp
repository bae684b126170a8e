// The first transfers of an import: the organisations (the emitter, and
// those the works and measurements name), the plants and the measurement
// points.

#include "exchange/sandre/core/ImportTransfers.h"
#include "exchange/sandre/core/TransferSupport.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QDate>
#include <QSet>

namespace quendal::sandre {

namespace {

// The TYPE_CODE value that selects CODE_SIRET. Any other type uses CODE_SAND, and its cache keys
// carry "SA" instead.
const QString kSiret = QStringLiteral("SI");

// %1 takes the refused row count, always 1 here, and %2 the server's message.
QString batchInsertError()
{
    return QStringLiteral("Erreur lors du batch insert %1 [%2]");
}

} // namespace

// ------------------------------------------------------------ organisations

Organisations::Organisations(ImportRun& run)
    : m_run(run)
{
}

// Flagged before reading, so GetIntervenant loads only once even when the staging table is empty.
void Organisations::load()
{
    m_loaded = true;
    db::Query q(m_run.connection(), QStringLiteral("SELECT NUMERO_ORG,S_ID,NOM,TYPE_CODE FROM P_INTERVENANT"));
    q.open();
    // Staged organisations are keyed by work S_ID, then code, the same order GetIntervenant uses,
    // and hold their name and code type.
    for (q.first(); !q.eof(); q.next())
        m_staged.insert(joinKey({q[QStringLiteral("S_ID")].toString(), q[QStringLiteral("NUMERO_ORG")].toString()}),
                        {q[QStringLiteral("NOM")].toString(), q[QStringLiteral("TYPE_CODE")].toString()});
}

int Organisations::find(const QString& code, bool siret)
{
    // SIRET and SANDRE codes are cached apart, so one text used as both never mixes.
    const QString key = joinKey({siret ? kSiret : QStringLiteral("SA"), code});
    const auto it = m_found.constFind(key);
    if (it != m_found.cend())
        return it.value();
    // MIN picks the lowest key when several organisations share the code, and gives NULL when none
    // does.
    const QVariant found = m_run.connection().scalar(
        siret ? QStringLiteral("SELECT MIN(CODE_INTERVENANT) FROM L_INTERVENANT WHERE (CODE_SIRET = :CODE)")
              : QStringLiteral("SELECT MIN(CODE_INTERVENANT) FROM L_INTERVENANT WHERE (CODE_SAND = :CODE)"),
        {{QStringLiteral("CODE"), code}});
    const int result = found.isNull() ? -1 : found.toInt();
    // Only hits are cached, so a miss is asked of the database again next time.
    if (result != -1)
        m_found.insert(key, result);
    return result;
}

int Organisations::GetIntervenant(const QString& CODE_OUVRAGE, const QString& TypeIntervenant)
{
    if (!m_loaded)
        load();
    // An organisation is known only when staged for this very work. The same code under another
    // work is resolved again, through find's cache.
    const QString key = joinKey({CODE_OUVRAGE, TypeIntervenant});
    const auto done = m_resolved.constFind(key);
    // Results are cached per work and code, -1 included, so a refused insert is not retried for
    // that pair.
    if (done != m_resolved.cend())
        return done.value();

    int result = -1;
    const auto staged = m_staged.constFind(key);
    // An empty code, or one not staged for this work, gives -1 without any query.
    if (staged != m_staged.cend() && !TypeIntervenant.isEmpty()) {
        // The staged code type picks both the search column and the insert column.
        const bool siret = staged->TYPE_CODE == kSiret;
        result = find(TypeIntervenant, siret);
        // When the code is missing from L_INTERVENANT, it is inserted with its staged name.
        if (result == -1) {
            db::Connection& c = m_run.connection();
            QString error;
            const bool added = db::trySavepoint(
                c,
                [&] {
                    result = c.scalar(siret ? QStringLiteral("INSERT INTO L_INTERVENANT (CODE_SIRET,NOM) VALUES "
                                                             "(:CODE,:NOM) RETURNING CODE_INTERVENANT")
                                            : QStringLiteral("INSERT INTO L_INTERVENANT (CODE_SAND,NOM) VALUES "
                                                             "(:CODE,:NOM) RETURNING CODE_INTERVENANT"),
                                      {{QStringLiteral("CODE"), TypeIntervenant}, {QStringLiteral("NOM"), staged->NOM}})
                                 .toInt();
                },
                &error);
            if (added) {
                // Also cached by code, so another work naming the same code finds it without a
                // query.
                m_found.insert(joinKey({siret ? kSiret : QStringLiteral("SA"), TypeIntervenant}), result);
            } else {
                // result is set back to -1 whatever the failed callback left in it.
                result = -1;
                m_run.refusedRow(QStringLiteral("Erreur ajout intervenant [%1]").arg(error));
            }
        }
    }
    m_resolved.insert(key, result);
    return result;
}

// ------------------------------------------------------------------ emitter

void Import_EMT(ImportRun& run)
{
    db::Connection& c = run.connection();
    db::Transaction tx(c);
    const QString name = QStringLiteral("Emetteur");
    TransferProgress progress(run, name);
    run.WriteLog(QStringLiteral("<%1>").arg(name));

    int Nb = 0;
    // Only the emitter row is read. q reads its first row, and any further staged emitter is
    // ignored.
    db::Query q(c, QStringLiteral("SELECT * FROM P_INTERVENANT WHERE (S_ID = 'EMT')"));
    q.open();
    // A file stages one emitter; one without code names no organisation.
    if (!q.isEmpty() && !q[QStringLiteral("NUMERO_ORG")].toString().trimmed().isEmpty()) {
        const QString code = q[QStringLiteral("NUMERO_ORG")].toString();
        const bool siret = q[QStringLiteral("TYPE_CODE")].toString() == kSiret;
        // An emitter already stored under its code is left untouched, and Nb stays 0.
        const bool exists =
            !c.scalar(siret ? QStringLiteral("SELECT CODE_INTERVENANT FROM L_INTERVENANT WHERE (CODE_SIRET = :CODE)")
                            : QStringLiteral("SELECT CODE_INTERVENANT FROM L_INTERVENANT WHERE (CODE_SAND = :CODE)"),
                      {{QStringLiteral("CODE"), code}})
                 .isNull();
        if (!exists) {
            db::Params row;
            // These staged columns are copied into the insert under the same names.
            for (const char* column : {"NOM", "BOITE_L_P", "IMMEUBLE", "RUE", "LIEU_DIT", "VILLE", "CONTACT", "EMAIL",
                                       "MNEMONIQUE", "SERVICE"}) {
                const QString field = QString::fromLatin1(column);
                row.insert(field, q[field].value());
            }
            // The code fills the column its type selects; the other column gets a text-typed null.
            row.insert(QStringLiteral("CODE_SIRET"), siret ? QVariant(code) : db::nullOf(db::FieldType::Text));
            row.insert(QStringLiteral("CODE_SAND"), siret ? db::nullOf(db::FieldType::Text) : QVariant(code));
            row.insert(QStringLiteral("CODE_POSTAL"), q[QStringLiteral("CODE_POSTAL")].toString().left(9));
            // Creation and update dates both get today at midnight.
            const QDateTime today(QDate::currentDate(), QTime(0, 0));
            row.insert(QStringLiteral("DATE_CREAT"), today);
            row.insert(QStringLiteral("DATE_MAJ"), today);
            QString error;
            // A refused insert is logged as one row, and the transfer still commits.
            if (db::trySavepoint(
                    c,
                    [&] {
                        c.exec(QStringLiteral(
                                   "INSERT INTO L_INTERVENANT (CODE_SIRET,CODE_SAND,NOM,BOITE_L_P,IMMEUBLE,RUE,LIEU_DIT,"
                                   "VILLE,CONTACT,CODE_POSTAL,EMAIL,MNEMONIQUE,SERVICE,DATE_CREAT,DATE_MAJ) VALUES "
                                   "(:CODE_SIRET,:CODE_SAND,:NOM,:BOITE_L_P,:IMMEUBLE,:RUE,:LIEU_DIT,:VILLE,:CONTACT,"
                                   ":CODE_POSTAL,:EMAIL,:MNEMONIQUE,:SERVICE,:DATE_CREAT,:DATE_MAJ)"),
                               row);
                    },
                    &error))
                ++Nb;
            else
                run.refusedRow(batchInsertError().arg(1).arg(error));
        }
    }

    run.rowsWritten += Nb;
    run.WriteLog(QStringLiteral("Intervenant ajouté à la base : %1").arg(Nb));
    run.WriteLog(QStringLiteral("Fin de l'importation <%1>").arg(name));
    run.WriteLog(QString());
    tx.commit();
}

// ------------------------------------------------------------------- works

namespace {

// Creates each staged plant of P_ODP_SCL (types '3' and '4') that is missing from T_STEP, with its
// owner, operator and agency keys and its T_REJET and T_AUTRE_PARAM rows. Plants already stored
// are left as they are.
void importPlants(ImportRun& run, Organisations& organisations)
{
    db::Connection& c = run.connection();
    const QString name = QStringLiteral("OuvrageDepollution");
    TransferProgress progress(run, name);

    db::Query q(c, QStringLiteral("SELECT * FROM P_ODP_SCL WHERE (TYPE_OUVR_1 = '3') AND (TYPE_OUVR_2 = '4') ORDER BY S_ID"));
    q.open();
    progress.setMaximum(q.rowCount());
    run.WriteLog(QStringLiteral("<%1> contenue(s) dans le fichier et non ignorée(s) : %2").arg(name).arg(q.rowCount()));

    int Nb = 0;
    int position = 0;
    for (q.first(); !q.eof(); q.next()) {
        progress.step(position++);
        const QString S_ID = q[QStringLiteral("S_ID")].toString();
        // Existence is tested per row by S_ID, so a plant created earlier in this loop makes a
        // later duplicate skip.
        if (!c.scalar(QStringLiteral("SELECT S_ID FROM T_STEP WHERE (S_ID = :S_ID) LIMIT 1"), {{QStringLiteral("S_ID"), S_ID}})
                 .isNull())
            continue;

        // Binds this plant's S_ID, so owner and operator resolve only among organisations staged
        // for this work.
        const OrganisationResolver resolve = [&](const QString& code) {
            return organisations.GetIntervenant(S_ID, code);
        };
        const QString CODE_MO = q[QStringLiteral("CODE_MO")].toString();
        const QString CODE_EX = q[QStringLiteral("CODE_EX")].toString();
        const QString S_C_INSEE = q[QStringLiteral("S_C_INSEE")].toString();
        // The owner comes first because operatorCode reuses it when both codes are equal.
        const QVariant owner = ownerCode(CODE_MO, resolve);
        const QVariant exploitant = operatorCode(CODE_EX, CODE_MO, owner, resolve);
        const QVariant agency = agencyCode(S_C_INSEE, [&] {
            // The L_AGENCES row whose AG_ID is the commune's BASSIN leads to the organisation with
            // that agency's CODE_SAND. MIN keeps the lowest key, and NULL becomes -1, then a null
            // value.
            const QVariant found = c.scalar(
                QStringLiteral("SELECT MIN(C.CODE_INTERVENANT) FROM L_COMMUNES A,L_AGENCES B,L_INTERVENANT C "
                               "WHERE (A.BASSIN = B.AG_ID) AND (B.CODE_SAND = C.CODE_SAND) AND (A.NUMERO = :NUMERO)"),
                {{QStringLiteral("NUMERO"), S_C_INSEE}});
            return found.isNull() ? -1 : found.toInt();
        });
        // A null key is bound as an integer-typed null rather than an untyped one.
        const auto integer = [](const QVariant& v) { return v.isNull() ? db::nullOf(db::FieldType::Integer) : v; };

        // The plant and its two companion rows stand or fall together: a
        // refused plant leaves no discharge row behind.
        QString error;
        const bool created = db::trySavepoint(
            c,
            [&] {
                // The fixed values 'STEP', 'V', 'N' and 'N' fill S_TYPE, S_CALC_CONF, S_CALC_VAL
                // and S_A2 of every new plant.
                c.exec(QStringLiteral("INSERT INTO T_STEP (S_ID,S_TYPE,S_NOM,S_C_INSEE,S_CODE_INTERVENANT_EX,S_CODE_AGENCE,"
                                      "S_CODE_INTERVENANT_MO,S_CALC_CONF,S_CALC_VAL,S_A2) VALUES (:S_ID,'STEP',:S_NOM,"
                                      ":S_C_INSEE,:EX,:AGENCE,:MO,'V','N','N')"),
                       {{QStringLiteral("S_ID"), S_ID},
                        {QStringLiteral("S_NOM"), q[QStringLiteral("S_NOM")].value()},
                        {QStringLiteral("S_C_INSEE"), q[QStringLiteral("S_C_INSEE")].value()},
                        {QStringLiteral("EX"), integer(exploitant)},
                        {QStringLiteral("AGENCE"), integer(agency)},
                        {QStringLiteral("MO"), integer(owner)}});
                // Each companion row has its own inner savepoint. Its refusal is logged with the
                // S_ID, while the plant stays created and counted.
                QString failure;
                if (!db::trySavepoint(
                        c,
                        [&] {
                            c.exec(QStringLiteral("INSERT INTO T_REJET (S_ID,ZS_ID,CLASSE,FLUX) VALUES "
                                                  "(:S_ID,'FR_HZS_00000',0,0)"),
                                   {{QStringLiteral("S_ID"), S_ID}});
                        },
                        &failure))
                    run.refusedRow(QStringLiteral("Erreur ajout rejet [%1] [%2]").arg(S_ID, failure));
                if (!db::trySavepoint(
                        c,
                        [&] {
                            c.exec(QStringLiteral("INSERT INTO T_AUTRE_PARAM (S_ID,TYPE_OUVRAGE_LOC) VALUES (:S_ID,'3')"),
                                   {{QStringLiteral("S_ID"), S_ID}});
                        },
                        &failure))
                    run.refusedRow(QStringLiteral("Erreur ajout autres paramètres [%1] [%2]").arg(S_ID, failure));
            },
            &error);
        // Nb counts plants only, not their companion rows.
        if (created)
            ++Nb;
        else
            run.refusedRow(batchInsertError().arg(1).arg(error));
    }

    run.rowsWritten += Nb;
    run.WriteLog(QStringLiteral("STEP ajoutées à la base : %1").arg(Nb));
    run.WriteLog(QStringLiteral("Fin de l'importation des <%1>").arg(name));
    run.WriteLog(QString());
}

// Creates nothing. Each staged collection system (types '2' and '3') that no T_STEP row names in
// SY_SANDRE gets a log line, and all such lines form one deferred warning.
void reportCollectionSystems(ImportRun& run)
{
    db::Connection& c = run.connection();
    const QString name = QStringLiteral("SystemeCollecte");
    TransferProgress progress(run, name);

    db::Query q(c, QStringLiteral("SELECT * FROM P_ODP_SCL WHERE (TYPE_OUVR_1 = '2') AND (TYPE_OUVR_2 = '3') ORDER BY S_ID"));
    q.open();
    progress.setMaximum(q.rowCount());
    run.WriteLog(QStringLiteral("<%1> contenue(s) dans le fichier et non ignorée(s) : %2").arg(name).arg(q.rowCount()));
    QStringList report;
    int position = 0;
    for (q.first(); !q.eof(); q.next()) {
        progress.step(position++);
        const QString S_ID = q[QStringLiteral("S_ID")].toString();
        if (!c.scalar(QStringLiteral("SELECT SY_SANDRE FROM T_STEP WHERE (SY_SANDRE = :S_ID) LIMIT 1"),
                      {{QStringLiteral("S_ID"), S_ID}})
                 .isNull())
            continue;
        const QString line = QStringLiteral("Le système de collecte %1 - %2 doit être créé dans l'application avant de "
                                            "pouvoir être importé.")
                                 .arg(S_ID, q[QStringLiteral("S_NOM")].toString());
        report << line;
        run.WriteLog(line);
    }
    // One warning holds every line, and none is raised when every system is known.
    if (!report.isEmpty())
        run.warnLater(report.join(QLatin1Char('\n')));
    run.WriteLog(QStringLiteral("Fin de l'importation des <%1>").arg(name));
    run.WriteLog(QString());
}

} // namespace

// Plants and the collection report share one transaction, committed after both.
void Import_ODP(ImportRun& run, Organisations& organisations)
{
    db::Transaction tx(run.connection());
    importPlants(run, organisations);
    reportCollectionSystems(run);
    tx.commit();
}

// ------------------------------------------------------------------ points

void PointIndex::load(ImportRun& run)
{
    // Cleared first, so load may be called again to refresh the index.
    m_points.clear();
    db::Query q(run.connection(),
                QStringLiteral("SELECT CODE_PTM,PMO_CODE,CODE_OUVRAGE,TYPE_OUVRAGE_LOC FROM T_PT_MESURE ORDER BY CODE_PTM"));
    q.open();
    for (int row = 0; row < q.rowCount(); ++row) {
        const QString key = joinKey({q.value(row, 1), q.value(row, 2), q.value(row, 3)});
        // Rows come in CODE_PTM order, so a duplicate key keeps the lowest point code.
        if (!m_points.contains(key))
            m_points.insert(key, q.value(row, 0).toInt());
    }
}

// The three parts must come in the order load keys them: PMO_CODE, CODE_OUVRAGE, TYPE_OUVRAGE_LOC.
int PointIndex::find(const QString& PMO_CODE, const QString& CODE_OUVRAGE, const QString& TYPE_OUVRAGE_LOC) const
{
    return m_points.value(joinKey({PMO_CODE, CODE_OUVRAGE, TYPE_OUVRAGE_LOC}), -1);
}

void Import_PMO(ImportRun& run)
{
    db::Connection& c = run.connection();
    db::Transaction tx(c);
    const QString name = QStringLiteral("PointMesure");
    TransferProgress progress(run, name);

    // Loaded once before the loop and never extended, so two staged rows with the same key both
    // reach the batch.
    PointIndex stored;
    stored.load(run);
    db::Query q(c, QStringLiteral("SELECT * FROM P_PT_MESURE ORDER BY TYPE_OUVRAGE_LOC DESC,CODE_OUVRAGE,PMO_CODE"));
    q.open();
    progress.setMaximum(q.rowCount());
    run.WriteLog(QStringLiteral("<%1> contenue(s) dans le fichier et non ignorée(s) : %2").arg(name).arg(q.rowCount()));

    LoggedBatch batch(run, QStringLiteral("T_PT_MESURE"),
                      {QStringLiteral("PMO_CODE"), QStringLiteral("CODE_OUVRAGE"), QStringLiteral("TYPE_OUVRAGE_LOC"),
                       QStringLiteral("TYPE_OUVRAGE"), QStringLiteral("PMO_LIBELLE"), QStringLiteral("PMO_COMMENTAIRE"),
                       QStringLiteral("PMO_LOC_GLOBALE"), QStringLiteral("PMO_TAILLE"), QStringLiteral("PMO_TYPE_DO")},
                      batchInsertError());
    // The lines of the new "A1" points, kept until their rows are written.
    QList<QPair<qint64, QString>> a1;
    QSet<qint64> refused;
    batch.onRefused = [&refused](qint64 row) { refused.insert(row); };
    qint64 added = 0;
    int position = 0;
    for (q.first(); !q.eof(); q.next()) {
        progress.step(position++);
        const QString PMO_CODE = q[QStringLiteral("PMO_CODE")].toString();
        const QString CODE_OUVRAGE = q[QStringLiteral("CODE_OUVRAGE")].toString();
        const QString TYPE_OUVRAGE_LOC = q[QStringLiteral("TYPE_OUVRAGE_LOC")].toString();
        if (stored.find(PMO_CODE, CODE_OUVRAGE, TYPE_OUVRAGE_LOC) != -1)
            continue;
        // TYPE_OUVRAGE follows the location: "3" gives STEP and any other value COLL. PMO_TAILLE
        // and PMO_TYPE_DO take fixed values.
        batch.add({PMO_CODE, CODE_OUVRAGE, TYPE_OUVRAGE_LOC,
                   TYPE_OUVRAGE_LOC == QLatin1String("3") ? QStringLiteral("STEP") : QStringLiteral("COLL"),
                   q[QStringLiteral("PMO_LIBELLE")].value(), q[QStringLiteral("PMO_COMMENTAIRE")].value(),
                   q[QStringLiteral("PMO_LOC_GLOBALE")].value(), QStringLiteral("B"), QStringLiteral("U")});
        // added counts the rows given to the batch, so it equals this row's 1-based number, the
        // number onRefused reports.
        ++added;
        if (q[QStringLiteral("PMO_LOC_GLOBALE")].toString() == QLatin1String("A1"))
            a1.append({added, QStringLiteral("Point A1 : %1 - %2 - Station : %3")
                                  .arg(PMO_CODE, q[QStringLiteral("PMO_LIBELLE")].toString(), CODE_OUVRAGE)});
    }
    // finish comes before the A1 lines are read, so refused now holds every refused row.
    const qint64 Nb = batch.finish();

    run.rowsWritten += Nb;
    run.WriteLog(QStringLiteral("Points de mesure ajoutés à la base : %1").arg(Nb));
    int shown = 0;
    for (const auto& [row, line] : a1) {
        // At most 100 A1 lines are written. Refused points are skipped without using up that
        // limit.
        if (refused.contains(row) || shown == 100)
            continue;
        run.WriteLog(line);
        ++shown;
    }
    run.WriteLog(QStringLiteral("Fin de l'importation des <%1>").arg(name));
    run.WriteLog(QString());
    tx.commit();
}

} // namespace quendal::sandre
