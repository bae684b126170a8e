/*
 * Writes a laboratory order file and its zip. ExportXML builds an Order and calls run, which reads
 * the sender and the laboratory, names the file, then within one transaction locks T_GROUPE. For
 * each tab it resets the point's parameter flags, sets those of the chosen items and finds or
 * creates a group for them. It then writes the XML and the zip. The transaction is committed only
 * after both files are in place, so a file error thrown before then leaves the flags and new
 * groups uncommitted. The order number comes from the clock, or is drawn at random from 1 to
 * 10000.
 */
#include "exchange/edilabo/core/OrderFile.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/system/SaveFile.h"
#include "platform/ui/Prompts.h"
#include "platform/zip/Zip.h"
#include "toolkit/core/DefaultCommonLibrary.h"
#include "toolkit/core/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

namespace quendal::edilabo {

using sandre::Date_To_XML;
using sandre::escapeXmlValue;
using sandre::XmlLineWriter;

// A SANDRE code wins over a SIRET. For example, CODE_SAND " " and CODE_SIRET "123" give scheme
// SIRET and code "123". With both blank, scheme and code stay empty. The name is trimmed in every
// case.
OrderIdentity identityOf(const QString& CODE_SAND, const QString& CODE_SIRET, const QString& NOM)
{
    OrderIdentity id;
    if (!CODE_SAND.trimmed().isEmpty()) {
        id.scheme = QStringLiteral("SANDRE");
        id.code = CODE_SAND.trimmed();
    } else if (!CODE_SIRET.trimmed().isEmpty()) {
        id.scheme = QStringLiteral("SIRET");
        id.code = CODE_SIRET.trimmed();
    }
    id.name = NOM.trimmed();
    return id;
}

QString finalityOfType(int aType)
{
    // Type 0 gives "AS"; any other type gives "R".
    return aType == 0 ? QStringLiteral("AS") : QStringLiteral("R");
}

QString orderFileName(const QString& MNEMONIQUE, const QDate& today, const QString& step, int number)
{
    // Example: mnemonic "LAB", step "S1" and number 42 give "Commande_LAB_<yyyyMMdd>_S1_42.xml".
    // The mnemonic is cut to 30 characters before its special characters are replaced. A blank
    // mnemonic drops both the part and its underscore.
    QString name = QStringLiteral("Commande_");
    if (!MNEMONIQUE.trimmed().isEmpty())
        name += ReplaceSpecialInFilename(MNEMONIQUE.left(30)) + QLatin1Char('_');
    return name + today.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('_') + ReplaceSpecialInFilename(step)
        + QLatin1Char('_') + QString::number(number) + QStringLiteral(".xml");
}

namespace {

// An attribute's value: the content escapes and the double quote.
QString attributeValue(const QString& value)
{
    // The double quote is replaced after the content escaping, so the ampersand it adds is not
    // escaped a second time.
    return escapeXmlValue(value).replace(QLatin1Char('"'), QStringLiteral("&quot;"));
}

class Order {
public:
    Order(db::Connection& c, const OrderRequest& request, const OrderClock& clock)
        : c(c)
        , r(request)
        , today(clock.today)
        , number(clock.orderNumber > 0 ? clock.orderNumber : int(QRandomGenerator::global()->bounded(1, 10001)))
    {
    }

    OrderResult run(const QString& aDir, const XmlLineWriter::Progress& progress);

private:
    void GetSignature();
    void GetLaboratoire();
    // The groups and the flags, tab by tab; true when a tab is ordered.
    bool groupsAndFlags();
    int groupOf(const QString& text);
    void writeDocument(XmlLineWriter& w);

    void identifierLine(XmlLineWriter& w, const QString& tag, const QString& scheme, const QString& code);
    void organisation(XmlLineWriter& w, const QString& tag, const OrderIdentity& id);
    void WriteXMLScenario(XmlLineWriter& w);
    void WriteXMLIntervenant(XmlLineWriter& w);
    void WriteXMLStationPrelevement(XmlLineWriter& w, bool WRITE_S_NOM);
    void WriteXMLLocalPrelevement(XmlLineWriter& w, int PTM, bool WRITE_PMO_LIBELLE);
    void WriteXMLGroupeParametres(XmlLineWriter& w, int aGRP);
    void WriteXMLDemande(XmlLineWriter& w);
    void WriteXMLPrelevement(XmlLineWriter& w, int PTM, int GRP);

    // The connection and the request are held by reference, so an Order must not outlive them;
    // ExportXML keeps it within one call.
    db::Connection& c;
    const OrderRequest& r;
    QDate today;
    int number;

    OrderIdentity sender;
    OrderIdentity laboratory;
    QString MNEMONIQUE;
    QString DATE_XML;
    QString DATE_XML_P;
    QString REF_CMDE;
    QString fileName;
    // The group of each ordered tab, by the tab's index.
    QMap<int, int> TAB_GRP;
    // Maps each group code to its text. Two tabs with the same text share one code and one entry.
    QMap<int, QString> groups;
};

void Order::GetSignature()
{
    // Only the first configured 'S' row, the one with the lowest CODE_INTERVENANT, is used. With
    // none, the sender stays empty.
    db::Query q(c, QStringLiteral("SELECT B.CODE_SAND,B.CODE_SIRET,B.NOM,A.CODE_INTERVENANT FROM T_CONFIGURATION A,"
                                  "L_INTERVENANT B WHERE (A.CODE_INTERVENANT = B.CODE_INTERVENANT) AND "
                                  "(A.TYPE_CONFIG = 'S') ORDER BY A.CODE_INTERVENANT"));
    q.open();
    if (!q.isEmpty())
        sender = identityOf(q.value(0, 0).toString(), q.value(0, 1).toString(), q.value(0, 2).toString());
}

void Order::GetLaboratoire()
{
    db::Query q(c, QStringLiteral("SELECT CODE_SAND,CODE_SIRET,NOM,MNEMONIQUE FROM L_INTERVENANT "
                                  "WHERE (CODE_INTERVENANT = :CODE)"));
    q.bind(QStringLiteral("CODE"), r.laboratory);
    q.open();
    // An unknown laboratory leaves its identity and MNEMONIQUE empty, so the file name has no
    // mnemonic part.
    if (q.isEmpty())
        return;
    laboratory = identityOf(q.value(0, 0).toString(), q.value(0, 1).toString(), q.value(0, 2).toString());
    MNEMONIQUE = q.value(0, 3).toString();
}

int Order::groupOf(const QString& text)
{
    // Reuses the lowest code already stored for the same text.
    const QVariant stored = c.scalar(
        QStringLiteral("SELECT CODE_GRP FROM T_GROUPE WHERE (VALEUR_GRP = :VALEUR_GRP) ORDER BY CODE_GRP LIMIT 1"),
        {{QStringLiteral("VALEUR_GRP"), text}});
    if (!stored.isNull())
        return stored.toInt();
    // A new code is the highest code plus one, or 1 on an empty table. The T_GROUPE lock taken in
    // groupsAndFlags is what keeps two writers from drawing the same code.
    const int code = c.scalar(QStringLiteral("SELECT COALESCE(MAX(CODE_GRP),0) + 1 AS NEW_CODE_GRP FROM T_GROUPE")).toInt();
    c.exec(QStringLiteral("INSERT INTO T_GROUPE (CODE_GRP,VALEUR_GRP) VALUES (:CODE_GRP,:VALEUR_GRP)"),
           {{QStringLiteral("CODE_GRP"), code}, {QStringLiteral("VALEUR_GRP"), text}});
    return code;
}

bool Order::groupsAndFlags()
{
    // Held until the order is committed: two workstations never draw the
    // same new code, and a group read here is still there at the end.
    c.exec(QStringLiteral("LOCK TABLE T_GROUPE IN SHARE ROW EXCLUSIVE MODE"));
    bool ordered = false;
    for (int tab = 0; tab < r.tabs.size(); ++tab) {
        const OrderTab& t = r.tabs[tab];
        const db::Params point{{QStringLiteral("CODE_PTM"), t.CODE_PTM}};
        // Every tab's point is reset to 'N', even a tab without items, so only the items of this
        // order end up 'O'.
        c.exec(QStringLiteral("UPDATE J_PMO_PARAM SET ETAT = 'N' WHERE (CODE_PTM = :CODE_PTM)"), point);
        if (t.items.isEmpty())
            continue;
        ordered = true;
        const QString text = groupText(t.items);
        const int code = groupOf(text);
        TAB_GRP.insert(tab, code);
        groups.insert(code, text);
        // Each item's CODE_PARAM is the parametre that parseItem gives for it.
        for (const QString& item : t.items)
            c.exec(QStringLiteral("UPDATE J_PMO_PARAM SET ETAT = 'O' WHERE (CODE_PTM = :CODE_PTM) AND "
                                  "(CODE_PARAM = :CODE_PARAM)"),
                   {{QStringLiteral("CODE_PTM"), t.CODE_PTM}, {QStringLiteral("CODE_PARAM"), parseItem(item).parametre}});
    }
    return ordered;
}

OrderResult Order::run(const QString& aDir, const XmlLineWriter::Progress& progress)
{
    GetSignature();
    GetLaboratoire();
    DATE_XML = Date_To_XML(r.date);
    DATE_XML_P = Date_To_XML(r.datePrel);
    // REF_CMDE is <sender code>_<number>_<DATE_XML>; with sender "S" and number 42 it starts
    // "S_42_".
    REF_CMDE = sender.code + QLatin1Char('_') + QString::number(number) + QLatin1Char('_') + DATE_XML;
    fileName = orderFileName(MNEMONIQUE, today, r.step, number);

    OrderResult result;
    db::Transaction tx(c);
    // With no tab holding items, the resets to 'N' are still committed and a warning is shown;
    // result.ordered stays false and no path is set.
    if (!groupsAndFlags()) {
        tx.commit();
        ui::prompts().beep();
        ui::prompts().message(ui::MessageKind::Warning, QStringLiteral("Aucun paramètre n'a été sélectionné !"));
        return result;
    }
    result.ordered = true;
    result.groups = groups;
    result.xml = QDir(aDir).filePath(fileName);
    // The zip sits in the same folder under the same base name: ".../Commande_X.xml" gives
    // ".../Commande_X.zip".
    result.zip = QFileInfo(result.xml).path() + QLatin1Char('/') + QFileInfo(result.xml).completeBaseName()
        + QStringLiteral(".zip");

    system::SaveFile file(result.xml);
    if (!file.open())
        throw FileError(QStringLiteral("Impossible d'écrire le fichier %1 : %2")
                            .arg(QDir::toNativeSeparators(result.xml), file.errorString()));
    XmlLineWriter w(&file);
    if (progress)
        w.setProgress(progress);
    // The UTF-8 byte order mark is written before the XML declaration.
    w.writeRaw(QByteArrayLiteral("\xEF\xBB\xBF"));
    writeDocument(w);
    // Flushed before zipping, so the temporary file holds the whole document when the archive
    // reads it.
    w.flush();
    zip::ZipWriter archive(result.zip);
    // The archive takes its content from the SaveFile's temporary file, stored under fileName, so
    // the zip is built before file.commit().
    archive.addFile(fileName, file.temporaryFileName());
    archive.commit();
    if (!file.commit())
        throw FileError(QStringLiteral("Impossible d'écrire le fichier %1 : %2")
                            .arg(QDir::toNativeSeparators(result.xml), file.errorString()));
    // The transaction is committed last, after both files are written.
    tx.commit();
    return result;
}

// ------------------------------------------------------------- document

void Order::writeDocument(XmlLineWriter& w)
{
    w.setIndent(0);
    w.WriteXMLLineSpecial(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    w.WriteXMLLineSpecial(QStringLiteral("<COM_LABO xmlns=\"%1\" xmlns:xsi=\"%2\">")
                              .arg(kComLaboNamespace, sandre::kSchemaInstanceNamespace));
    w.setIndent(1);
    WriteXMLScenario(w);
    WriteXMLIntervenant(w);
    WriteXMLStationPrelevement(w, true);
    // The groups in the text order of their codes ("10" before "2").
    QStringList GRP_USED;
    // The codes come in numeric order, are turned into text and are then sorted as text.
    for (const int code : groups.keys())
        GRP_USED << QString::number(code);
    std::sort(GRP_USED.begin(), GRP_USED.end());
    for (const QString& code : GRP_USED)
        WriteXMLGroupeParametres(w, code.toInt());
    WriteXMLDemande(w);
    w.WriteXMLEndTag(QStringLiteral("COM_LABO"));
}

void Order::identifierLine(XmlLineWriter& w, const QString& tag, const QString& scheme, const QString& code)
{
    w.WriteXMLLineSpecial(QStringLiteral("<%1 schemeAgencyID=\"%2\">%3</%1>")
                              .arg(tag, attributeValue(scheme), escapeXmlValue(code)));
}

void Order::organisation(XmlLineWriter& w, const QString& tag, const OrderIdentity& id)
{
    w.WriteXMLStartTag(tag);
    identifierLine(w, QStringLiteral("CdIntervenant"), id.scheme, id.code);
    w.WriteXMLEndTag(tag);
}

void Order::WriteXMLScenario(XmlLineWriter& w)
{
    w.WriteXMLStartTag(QStringLiteral("Scenario"));
    w.WriteXMLLine(QStringLiteral("CodeScenario"), QStringLiteral("COM_LABO"));
    w.WriteXMLLine(QStringLiteral("VersionScenario"), QStringLiteral("1"));
    w.WriteXMLLine(QStringLiteral("NomScenario"), QStringLiteral("Echanges informatisés entre Laboratoires et Commanditaires"));
    w.WriteXMLLine(QStringLiteral("DateCreationFichier"), Date_To_XML(today));
    w.WriteXMLLine(QStringLiteral("ReferenceFichierEnvoi"), fileName);
    organisation(w, QStringLiteral("Emetteur"), sender);
    organisation(w, QStringLiteral("Destinataire"), laboratory);
    w.WriteXMLEndTag(QStringLiteral("Scenario"));
}

void Order::WriteXMLIntervenant(XmlLineWriter& w)
{
    const auto one = [&](const OrderIdentity& id) {
        w.WriteXMLStartTag(QStringLiteral("Intervenant"));
        identifierLine(w, QStringLiteral("CdIntervenant"), id.scheme, id.code);
        w.WriteXMLLine(QStringLiteral("NomIntervenant"), id.name);
        w.WriteXMLEndTag(QStringLiteral("Intervenant"));
    };
    one(sender);
    // The laboratory is listed only when its code differs from the sender's; if both codes are
    // empty, only the sender is listed.
    if (laboratory.code != sender.code)
        one(laboratory);
}

void Order::WriteXMLStationPrelevement(XmlLineWriter& w, bool WRITE_S_NOM)
{
    w.WriteXMLStartTag(QStringLiteral("StationPrelevement"));
    // The station identifier always carries scheme "5".
    identifierLine(w, QStringLiteral("CdStationPrelevement"), QStringLiteral("5"), r.step);
    // The full form, written once under the root, lists each ordered tab's point with its label.
    // The short form inside each Prelevement gives only the code.
    if (WRITE_S_NOM) {
        w.WriteXMLLine(QStringLiteral("LbStationPrelevement"), r.stepName);
        for (int tab = 0; tab < r.tabs.size(); ++tab)
            if (TAB_GRP.contains(tab))
                WriteXMLLocalPrelevement(w, r.tabs[tab].CODE_PTM, true);
    }
    w.WriteXMLEndTag(QStringLiteral("StationPrelevement"));
}

void Order::WriteXMLLocalPrelevement(XmlLineWriter& w, int PTM, bool WRITE_PMO_LIBELLE)
{
    w.WriteXMLStartTag(QStringLiteral("LocalPrelevement"));
    identifierLine(w, QStringLiteral("CdLocalPrelevement"), QStringLiteral("10"), QString::number(PTM));
    if (WRITE_PMO_LIBELLE) {
        db::Query q(c, QStringLiteral("SELECT PMO_LIBELLE,PMO_CODE FROM T_PT_MESURE WHERE (CODE_PTM = :CODE_PTM)"));
        q.bind(QStringLiteral("CODE_PTM"), PTM);
        q.open();
        const QString label = q.isEmpty() ? QString() : q.value(0, 0).toString();
        const QString code = q.isEmpty() ? QString() : q.value(0, 1).toString();
        // The label is written as "<PMO_LIBELLE> (<PMO_CODE>)", for example "Entrée (P1)". An
        // unknown point gives " ()".
        w.WriteXMLLine(QStringLiteral("LbLocalPrelevement"), label + QStringLiteral(" (") + code + QLatin1Char(')'));
    }
    w.WriteXMLEndTag(QStringLiteral("LocalPrelevement"));
}

void Order::WriteXMLGroupeParametres(XmlLineWriter& w, int aGRP)
{
    w.WriteXMLStartTag(QStringLiteral("GroupeParametres"));
    w.WriteXMLLine(QStringLiteral("CdGroupeParametres"), QString::number(aGRP));
    w.WriteXMLLine(QStringLiteral("LbGroupeParametres"), groupLabel(sender.code, aGRP));
    // Each stored item of the group becomes one Analyse, always with InsituAna "2".
    for (const QString& text : groupItems(groups.value(aGRP))) {
        const OrderItem item = parseItem(text);
        w.WriteXMLStartTag(QStringLiteral("Analyse"));
        w.WriteXMLLine(QStringLiteral("InsituAna"), QStringLiteral("2"));
        w.WriteXMLBlock(QStringLiteral("Parametre"), QStringLiteral("CdParametre"), item.parametre);
        w.WriteXMLBlock(QStringLiteral("FractionAnalysee"), QStringLiteral("CdFractionAnalysee"), item.fraction);
        w.WriteXMLBlock(QStringLiteral("UniteReference"), QStringLiteral("CdUniteReference"), item.unite);
        w.WriteXMLEndTag(QStringLiteral("Analyse"));
    }
    w.WriteXMLEndTag(QStringLiteral("GroupeParametres"));
}

void Order::WriteXMLDemande(XmlLineWriter& w)
{
    w.WriteXMLStartTag(QStringLiteral("Demande"));
    w.WriteXMLLine(QStringLiteral("CdDemandeCommanditaire"), REF_CMDE);
    organisation(w, QStringLiteral("Commanditaire"), sender);
    organisation(w, QStringLiteral("Prestataire"), laboratory);
    w.WriteXMLLine(QStringLiteral("TypeDemande"), QStringLiteral("2"));
    w.WriteXMLLine(QStringLiteral("ContexteCodification"), QStringLiteral("1"));
    w.WriteXMLLine(QStringLiteral("DateDemande"), DATE_XML);
    organisation(w, QStringLiteral("DestinataireRsAna"), sender);
    // One Prelevement is written per ordered tab, in tab order, each naming its tab's group code.
    for (int tab = 0; tab < r.tabs.size(); ++tab)
        if (TAB_GRP.contains(tab))
            WriteXMLPrelevement(w, r.tabs[tab].CODE_PTM, TAB_GRP.value(tab));
    w.WriteXMLEndTag(QStringLiteral("Demande"));
}

void Order::WriteXMLPrelevement(XmlLineWriter& w, int PTM, int GRP)
{
    db::Query q(c, QStringLiteral("SELECT A.PMO_CODE,B.SUPPORT FROM T_PT_MESURE A,L_TYPE_LOCPT B WHERE "
                                  "(A.PMO_LOC_GLOBALE = B.CODE) AND (A.CODE_PTM = :CODE_PTM)"));
    q.bind(QStringLiteral("CODE_PTM"), PTM);
    q.open();
    const QString PMO_CODE = q.isEmpty() ? QString() : q.value(0, 0).toString();
    const QString SUPPORT = q.isEmpty() ? QString() : q.value(0, 1).toString();

    w.WriteXMLStartTag(QStringLiteral("Prelevement"));
    // The sample identifier's scheme is the sender code. Its value is
    // <sender>_<DATE_XML_P>_<step>_<PMO_CODE>, so two tabs on points with the same PMO_CODE share
    // one value.
    identifierLine(w, QStringLiteral("CdPrelevement"), sender.code,
                   sender.code + QLatin1Char('_') + DATE_XML_P + QLatin1Char('_') + r.step + QLatin1Char('_') + PMO_CODE);
    w.WriteXMLLine(QStringLiteral("DatePrel"), DATE_XML_P);
    w.WriteXMLLine(QStringLiteral("DelaiPrel"), QStringLiteral("0"));
    w.WriteXMLLine(QStringLiteral("FinalitePrel"), r.FINALITEP);
    WriteXMLStationPrelevement(w, false);
    WriteXMLLocalPrelevement(w, PTM, false);
    w.WriteXMLBlock(QStringLiteral("Support"), QStringLiteral("CdSupport"), SUPPORT);
    organisation(w, QStringLiteral("Preleveur"), sender);
    w.WriteXMLStartTag(QStringLiteral("Echantillon"));
    w.WriteXMLBlock(QStringLiteral("GroupeParametres"), QStringLiteral("CdGroupeParametres"), QString::number(GRP));
    organisation(w, QStringLiteral("Laboratoire"), laboratory);
    w.WriteXMLEndTag(QStringLiteral("Echantillon"));
    w.WriteXMLEndTag(QStringLiteral("Prelevement"));
}

} // namespace

OrderResult ExportXML(db::Connection& connection, const OrderRequest& request, const QString& aDir,
                      const OrderClock& clock, const XmlLineWriter::Progress& progress)
{
    // The message is shown only once run has returned, after the files and the commit; an
    // exception from run skips it.
    const OrderResult result = Order(connection, request, clock).run(aDir, progress);
    // Where the order went, once everything is in place.
    if (result.ordered)
        ui::prompts().message(ui::MessageKind::Information, orderWrittenMessage(result));
    return result;
}

QString orderWrittenMessage(const OrderResult& result)
{
    // Both paths are shown with the platform's native separators.
    return QStringLiteral("Commande correctement terminée.\nFichier de commande : %1\nArchive : %2")
        .arg(QDir::toNativeSeparators(result.xml), QDir::toNativeSeparators(result.zip));
}

} // namespace quendal::edilabo
