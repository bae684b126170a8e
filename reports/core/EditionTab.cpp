/*
 * Holds the reports tab's logic that needs no widgets. The three extra parameters of a plant are
 * read from T_AUTRE_PARAM with labels from L_PARAM_AS. They are offered in a picker whose query
 * leaves out the codes the other slots hold, and SaveAutreParams writes them back in one
 * transaction. Reference documents come from L_DOCUMENTS and resolve to files of the PDF folder.
 * The plant's reports folder is created on demand, and reportButtons gives the fixed table of the
 * tab's buttons.
 */
#include "reports/core/EditionTab.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Prompts.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/PlantMaintenance.h"
#include "shell/core/Services.h"

#include <QDir>
#include <QFileInfo>

namespace quendal::reports {

ExtraParams readExtraParams(const QString& step)
{
    ExtraParams extra;
    db::Connection& c = dataConnection();
    // Only the row with TYPE_OUVRAGE_LOC '3' is read; without one, all three slots stay free with
    // empty code and label.
    db::Query q(c, QStringLiteral("SELECT PARAM1,PARAM2,PARAM3 FROM T_AUTRE_PARAM WHERE (S_ID = :S_ID) AND (TYPE_OUVRAGE_LOC = '3')"));
    q.bind(QStringLiteral("S_ID"), step);
    q.open();
    if (q.isEmpty())
        return extra;
    q.first();
    // PARAM1 to PARAM3 go to slots 0 to 2, in that order.
    for (int i = 0; i < 3; ++i)
        extra[size_t(i)].code = q[QStringLiteral("PARAM%1").arg(i + 1)].toString();
    // A blank slot gets no label query; a code missing from L_PARAM_AS keeps an empty label.
    for (ExtraParam& p : extra) {
        if (p.code.trimmed().isEmpty())
            continue;
        db::Query label(c, QStringLiteral("SELECT LIB_LONG FROM L_PARAM_AS WHERE (CODE = :CODE)"));
        label.bind(QStringLiteral("CODE"), p.code);
        label.open();
        if (!label.isEmpty()) {
            label.first();
            p.label = label[QStringLiteral("LIB_LONG")].toString();
        }
    }
    return extra;
}

PickerQuery extraParamPickerQuery(const ExtraParams& extra, int slot)
{
    PickerQuery q;
    q.sql = QStringLiteral(
        "SELECT LIB_LONG,CODE,NOM,TYPE_ALGO,TYPE_ECRAN_SAISIE,FREQUENT,FREQUENTB,TYPE_PARAM FROM L_PARAM_AS"
        " WHERE (TYPE_PARAM = 'C') AND (LISTE_OBLIG = 'O') AND (STATUT <> 'Gelé')"
        " AND CODE NOT IN ('1305','1314','1313','1551','1319','1335','1350')");
    // Each other filled slot adds a bound exclusion. For slot 1 with slots 0 and 2 filled,
    // conditions on AUTRE1 and AUTRE3 are added, while slot 1's own code stays pickable.
    for (int other = 0; other < 3; ++other) {
        if (other == slot || extra[size_t(other)].code.trimmed().isEmpty())
            continue;
        const QString name = QStringLiteral("AUTRE%1").arg(other + 1);
        q.sql += QStringLiteral(" AND (CODE <> :%1)").arg(name);
        q.params.insert(name, extra[size_t(other)].code);
    }
    // The ordering is appended after every exclusion so that the WHERE conditions all come before
    // it.
    q.sql += QStringLiteral(" ORDER BY FREQUENT,FREQUENTB,NOM");
    return q;
}

bool SaveAutreParams(const QString& step, const ExtraParams& extra, bool rights)
{
    // Without rights nothing is written, yet true tells the caller to go on with the report.
    if (!rights)
        return true;
    db::Connection& c = dataConnection();
    try {
        db::Transaction tx(c);
        // Every row of the plant is deleted, whatever its TYPE_OUVRAGE_LOC, so a committed save
        // leaves only the row inserted next.
        c.exec(QStringLiteral("DELETE FROM T_AUTRE_PARAM WHERE (S_ID = :S_ID)"), {{QStringLiteral("S_ID"), step}});
        c.exec(QStringLiteral("INSERT INTO T_AUTRE_PARAM (PARAM1,PARAM2,PARAM3,S_ID) VALUES (:PARAM1,:PARAM2,:PARAM3,:S_ID)"),
               {{QStringLiteral("PARAM1"), extra[0].code},
                {QStringLiteral("PARAM2"), extra[1].code},
                {QStringLiteral("PARAM3"), extra[2].code},
                {QStringLiteral("S_ID"), step}});
        tx.commit();
        return true;
    } catch (const db::DbError& e) {
        // Told once the transaction is over, the former rows kept.
        ui::prompts().beep();
        ui::error(QStringLiteral("Les autres paramètres pour les bilans n'ont pas pu être enregistrés : %1").arg(e.message()));
        return false;
    }
}

QList<ReferenceDocument> referenceDocuments()
{
    db::Query q(dataConnection(), QStringLiteral("SELECT CODE_DOCUMENT,LIBELLE FROM L_DOCUMENTS"));
    q.open();
    QList<ReferenceDocument> out;
    // One entry per row, in the order read; an empty table gives an empty list.
    for (q.first(); !q.eof(); q.next())
        out.append({q[QStringLiteral("CODE_DOCUMENT")].toString(), q[QStringLiteral("LIBELLE")].toString()});
    return out;
}

std::optional<QString> referenceDocumentPath(const QString& code)
{
    db::Query q(dataConnection(), QStringLiteral("SELECT CODE_DOCUMENT,TYPE FROM L_DOCUMENTS WHERE (CODE_DOCUMENT = :CODE_DOCUMENT)"));
    q.bind(QStringLiteral("CODE_DOCUMENT"), code);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    q.first();
    // Code "GUIDE" with type "pdf" names the file "GUIDE.pdf".
    const QString name = q[QStringLiteral("CODE_DOCUMENT")].toString() + QLatin1Char('.') + q[QStringLiteral("TYPE")].toString();
    // A name from the database stays a file of the PDF folder.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.startsWith(QLatin1Char('.')))
        return std::nullopt;
    // GetPdfPath's text is joined to the name with no separator added here.
    const QString path = GetPdfPath() + name;
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return path;
}

std::optional<QString> plantReportsFolder(const QString& step)
{
    const std::optional<QString> folder = plantFolder(step);
    // mkpath also succeeds for a folder that is already there; no folder name or a failed creation
    // gives nothing.
    if (!folder || !QDir().mkpath(*folder))
        return std::nullopt;
    return folder;
}

const std::array<ReportButton, ReportCount>& reportButtons()
{
    using K = DocumentKind;
    // Built once, on the first call. The fields are report, object name, caption, kind,
    // savesParams and sludgeMenu. Only the four buttons from "Bilan mensuel" to "Bilan conformité"
    // save the extra parameters first, and only the two sludge buttons set sludgeMenu.
    static const std::array<ReportButton, ReportCount> buttons = {{
        {Report::EditionBoues, "BoutonEditionBoue", QStringLiteral("Edition des boues"), K::Text, false, true},
        {Report::BilanBoues, "BoutonBilanBoue", QStringLiteral("Bilan annuel sur les boues"), K::Text, false, true},
        {Report::BilanMensuel, "BoutonBilanMensuel", QStringLiteral("Bilan mensuel"), K::Spreadsheet, true, false},
        {Report::BilanAnnuel, "BoutonBilanAnnuel", QStringLiteral("Bilan annuel"), K::Spreadsheet, true, false},
        {Report::BilanInterAnnuel, "BoutonBilanInterAnnuel", QStringLiteral("Bilan inter-annuel"), K::Spreadsheet, true, false},
        {Report::BilanConformite, "BoutonBilanConformite", QStringLiteral("Bilan conformité"), K::Spreadsheet, true, false},
        {Report::Contacts, "BoutonT1", QStringLiteral("Contacts"), K::Spreadsheet, false, false},
        {Report::SyntheseDonnees, "BoutonSynthese", QStringLiteral("Synthèse des données"), K::Text, false, false},
        {Report::BilanFluxAnnuel, "BoutonBilanFluxAnnuel", QStringLiteral("Bilan flux-annuel"), K::Spreadsheet, false, false},
        {Report::BilanConformiteRes, "BoutonBilanConformiteRes", QStringLiteral("Bilan conformité syst. collecte"), K::Text, false, false},
    }};
    return buttons;
}

} // namespace quendal::reports
