#pragma once

// The check of an exchange file (fct_assain, or the laboratory results
// scenario) before it is handed on: online with the format owner's parser
// service, or locally with the schema and rule sheets kept in the XSD and
// EDILABO folders; and the reading of a file's scenario version.
//
// The check talks to the user through the platform prompts and the displays
// of ValidationDisplays.h; it reads the database (the workstation's own
// organisation, L_REGLES_METIER), the INI file (section "DEBUG" key
// "IMPORT", section "PARSEUR" key "HTTP") and the globals DoSandre.

#include "exchange/sandre/core/ValidationDisplays.h"

#include <QString>

namespace quendal::sandre {

// --- scenario ------------------------------------------------------------

// The root element a scenario's files have: "FctAssain" for "FCT_ASSAIN",
// "LABO_DEST" for "LABO_DEST", nothing for any other scenario.
QString scenarioRoot(const QString& aType);

// The version of the file's scenario: the text of VersionScenario in
// Scenario under the scenario's root; "3" for "FCT_ASSAIN" and "1" for
// any other scenario when none is found. Never fails and shows nothing.
QString GetXmlScenario(const QString& aFilename, const QString& aType);

// --- why a file was refused ------------------------------------------------

// Why the last check of a file (TestXMLFile, TestLocalXMLFile) refused it,
// in French, to be said where the file's run ends ("les fichiers de
// contrôle sont absents du dossier ..."); empty after a check that accepted
// its file. The checks run on the windows' thread, one at a time.
QString& checkRefusal();

// --- local check ---------------------------------------------------------

// The control files of a scenario: "FCT_ASSAIN" in the XSD folder, any
// other in the EDILABO folder, each folder with its own
// "regles_referentiel.xsl".
struct ControlFiles {
    QString xsd;
    QString xsl1;
    QString xsl2;
};
ControlFiles controlFiles(const QString& aType);

// Checks `XML_FILENAME` (not zipped) against its scenario's schema and rule
// sheets. `Parent` is the wait window, closed when a rule report follows.
// True when the file conforms, or, after a rule report, when forcing is
// granted: by the user ("Forcer l'importation") when Verbose, when no line
// blocks otherwise. Silent unless Verbose, save the beep of a file of the
// wrong scenario. `aShownName`: the file as its messages and its rule
// report name it (a copy's original); when empty, the file's own name in
// the messages and its full path in the report.
bool TestLocalXMLFile(const QString& XML_FILENAME, ValidationWait& Parent, const QString& aType, bool Verbose,
                      const QString& aShownName = {});

// --- online check --------------------------------------------------------

// The address of the parser service: INI section "PARSEUR" key "HTTP", by
// default kParseurSandre.
inline const QString kParseurSandre = QStringLiteral("http://www.sandre.eaufrance.fr/PS/parseurSANDRE");
QString GetHttpParseurSANDRE();

// The seconds between two reads of the acknowledgement, and the time-outs
// of each exchange with the service.
inline constexpr int kAcknowledgementWaitMs = 3000;
inline constexpr int kConnectTimeoutMs = 30000;
inline constexpr int kTransferTimeoutMs = 120000;

// Checks an exchange file: online (DoSandre) by posting the zipped file
// `aFileName` and reading the acknowledgement until the service's verdict,
// then opening the certificate; locally on `aXMLFileName` when DoSandre is
// false, or after the user's Yes when the service cannot be reached or the
// wait was stopped. `aType` is "FCT_ASSAIN" or "LABO_DEST"; `aVersion` is
// not used. `Forced` in: a file that fails the local check may be forced
// through when the INI file allows it (section "DEBUG", key "IMPORT" at
// "TRUE"); out: whether it was, written only when forcing was available and
// the local check failed. `aShownName`: the file as the messages name it
// (TestLocalXMLFile); when empty, the name of `aXMLFileName`. True when the
// file is accepted.
//
// Raises (xml::XmlError, net::NetError, db::DbError) when the file to send
// cannot be read, or an acknowledgement cannot be fetched or read; the wait
// window is released first.
bool TestXMLFile(const QString& aFileName, const QString& aXMLFileName, const QString& aType,
                 const QString& aVersion, bool Verbose, bool& Forced, const QString& aShownName = {});

// Makes the export check each exported document with TestXMLFile
// ("FCT_ASSAIN", verbose, not forced) when every exported file is to be
// checked.
void installExportFileCheck();

} // namespace quendal::sandre
