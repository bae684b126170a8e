#pragma once

// The content of an fct_assain document: its head and Scenario, the blocks
// of the plants (OuvrageDepollution) and of their collection systems
// (SystemeCollecte) with their regulatory points, samples and analyses,
// characteristic values, events and comments, and the small blocks that
// name a commune or an organisation. Every line goes through the text
// writer; what the rules leave out goes to the export log.
//
// Every value reaches the database as a bound parameter. Organisations,
// units and rule descriptions are read once per document.

#include "exchange/sandre/core/ExportChoice.h"
#include "exchange/sandre/core/ExportRules.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace quendal::db {
class Connection;
class Query;
}

namespace quendal::sandre {

class ExportLog;
class XmlLineWriter;

// The format owner's namespace of a scenario version, and the W3C's schema
// instance namespace.
// The server part of the SANDRE scenarios' namespaces.
inline const QString kSandreNamespaceServer = QStringLiteral("http://xml.sandre.eaufrance.fr");
QString scenarioNamespace(int version);
inline const QString kSchemaInstanceNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

class FctAssainWriter {
public:
    FctAssainWriter(db::Connection& connection, const ExportChoice& choice, XmlLineWriter& writer, ExportLog& log);

    // The five head lines and the Scenario; then the end tag of the root.
    void XMLInit();
    void XMLEnd();

    void WriteXMLScenario();
    void WriteXMLEmetteur();
    void WriteXMLService(const QString& NomService);
    void WriteXMLContact(const QString& NomContact, const QString& MelContact);
    void WriteXMLCommune(const QString& Numero);
    // One organisation block named `element` ("MaitreDOuvrage", "Exploitant",
    // "Preleveur", "Laboratoire", "Producteur"), written only when the
    // organisation exists and can be named.
    void WriteXMLOrganisation(const QString& element, qint64 CodeIntervenant);

    void WriteXMLOuvrageDepollution(const QString& plant);
    // Nothing when the plant has no collection system or when its system was
    // already written in this document.
    void WriteXMLSystemeCollecte(const QString& plant);
    void WriteXMLPointMesure(const QString& CODE_OUVRAGE, const QString& TYPE_OUVRAGE, const QString& TYPE_OUVRAGE_LOC);
    void WriteXMLPrlvtEvt(qint64 CODE_PTM);
    void WriteXMLPrlvt(qint64 Code_Ptm, const QString& TYPE_OUVRAGE_LOC);
    void WriteXMLValeurCaracteristiqueRejet(const QString& S_Id, const QString& TYPE_OUVRAGE_AMONT);
    void WriteXMLEvenOuvrageAssainissement(const QString& CODE_OUVR, const QString& TYPE_OUVRAGE,
                                           const QString& TYPE_OUVRAGE_LOC);
    void WriteXMLCommentairesGlobaux(const QString& CODE_OUVRAGE, const QString& TYPE_OUVRAGE,
                                     const QString& TYPE_OUVRAGE_LOC);

    // Analyses written so far.
    qint64 analyses() const { return m_analyses; }

private:
    struct Organisation {
        OrganisationId id;
        QString name;
    };
    struct Unit {
        bool found = false;
        double factor = 1;
        QString code;
    };
    struct SampleRow;

    void writeIdentifier(const OrganisationId& id);
    const std::optional<Organisation>& organisation(qint64 code);
    const Unit& unitOf(const QString& parameter, const QString& column, const QString& storedUnit);
    const Unit& characteristicUnit(const QString& parameter);
    bool get1799(qint64 codePtm, const QDateTime& date, const QString& finalite);
    // One ValeurCaracteristiqueRejet.
    struct CharacteristicValue {
        QDate start, end;
        QString periode, parameter, support, typeAval, codeAval, value, unit, comment;
    };
    void writeCharacteristicElement(const CharacteristicValue& v);
    // A value of a sludge or by-product row, in its reference unit.
    void writeDestinationValue(const QString& work, const QDate& dateDebut, const QString& periode,
                               const QString& parameter, double value, const QString& support, const QString& typeAval,
                               const QString& codeAval, const QString& comment);
    // The events a query read (DATE_EV, TYPE_EV, COM_EV, FINALITE).
    void writeEvents(const db::Query& q, const QString& element, const QString& dateTag, const QString& typeTag,
                     const QString& descriptionTag);
    void openSample(const SampleRow& row);
    void writeAnalysis(const SampleRow& row, double factor, const QString& unit, QString& CodeErreur);
    // The finality condition of a work's events and comments.
    QString workFinality(const QString& TYPE_OUVRAGE_LOC) const;

    db::Connection& m_connection;
    const ExportChoice& m_choice;
    XmlLineWriter& m_writer;
    ExportLog& m_log;
    QStringList List_Syst;
    QHash<qint64, std::optional<Organisation>> m_organisations;
    QHash<QString, Unit> m_units;
    QHash<QString, Unit> m_characteristicUnits;
    qint64 m_analyses = 0;
};

} // namespace quendal::sandre
