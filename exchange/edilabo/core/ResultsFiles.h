#pragma once

// What the results window does with the file the user chose, around the
// import: the type of the file (".xml" or ".zip", in any case), its working
// copy (the SANDRE import's: an XML copy under a sanitised name and its
// archive, in a folder of their own in the temporary folder, removed
// afterwards whatever happens), the results file found in an archive, the
// scenario version read and the check of the file (online or local, the
// exchange files' check), then the import of the working copy.

#include <QString>

#include <functional>

namespace quendal::edilabo {

// The check of a results file: the archive, the XML copy, the name of the
// file the user chose (which the check's messages give), the scenario
// version, verbose, and the force flag the check may set. True when the
// file may be imported. The default is the exchange files' check
// (TestXMLFile, scenario "LABO_DEST").
using ResultsFileCheck = std::function<bool(const QString& zip, const QString& xml, const QString& shown,
                                            const QString& version, bool verbose, bool& forced)>;
ResultsFileCheck& resultsFileCheck();

// Replaces the check for a scope (tests).
class ResultsFileCheckScope {
public:
    explicit ResultsFileCheckScope(ResultsFileCheck check);
    ~ResultsFileCheckScope();
    ResultsFileCheckScope(const ResultsFileCheckScope&) = delete;
    ResultsFileCheckScope& operator=(const ResultsFileCheckScope&) = delete;

private:
    ResultsFileCheck m_previous;
};

// Copies, checks and, when the check passes, imports the file `path`
// through `importer` (the XML copy, the chosen file). A file of another
// type, a copy that fails, an archive holding a forbidden path or lacking
// the results file are told in a warning (after a beep) and nothing is
// imported. An empty results file (not checked), or a file the check
// refuses or cannot check, is told in a warning with its reason, also
// written as a block of its own in the file's results log ("Fichier non
// importé : <reason>.", ResultsLog), which the warning names.
// False when nothing was imported.
bool importResultsFile(const QString& path, const std::function<void(const QString& xml, const QString& chosen)>& importer);

} // namespace quendal::edilabo
