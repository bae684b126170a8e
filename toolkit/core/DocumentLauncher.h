#pragma once

// How a document made by the program is shown or printed: shown with the
// desktop's opener (xdg-open, which hands a spreadsheet to LibreOffice Calc),
// printed through LibreOffice without a window ("soffice --headless -p"),
// as a run of its own (platform/office/OfficeRun.h) that the window follows
// without waiting for it (toolkit/ui/OfficeRunWindow.h). The launcher is
// replaceable so that tests never open nor print anything.

#include "platform/office/OfficeRun.h"

#include <QString>
#include <QStringList>

namespace quendal {

class DocumentLauncher {
public:
    virtual ~DocumentLauncher() = default;
    // Shows the document (or the folder) to the user. False, with the
    // reason in French in `error`, when no program could open it.
    virtual bool open(const QString& path, QString* error) = 0;
    // The run that prints the document on the default printer, not started.
    virtual office::OfficeJob printJob(const QString& path) = 0;
};

// The launcher of the desktop: the opener `opener` (xdg-open) and the office
// suite `office` (LibreOffice's "soffice"), both looked up on the PATH.
// The opener is followed for a short while (kOpenerWaitMs): one that ends in
// failure within it (xdg-open's "no method available", or any exit code
// other than 0) has opened nothing; one still running then is taken to have
// handed the document over and is left to run.
class SystemDocumentLauncher final : public DocumentLauncher {
public:
    static constexpr int kOpenerWaitMs = 3000;

    explicit SystemDocumentLauncher(QString office = QStringLiteral("soffice"),
                                    QString opener = QStringLiteral("xdg-open"))
        : m_office(std::move(office))
        , m_opener(std::move(opener))
    {
    }
    bool open(const QString& path, QString* error) override;
    office::OfficeJob printJob(const QString& path) override;

private:
    QString m_office;
    QString m_opener;
};

// What the windows say when a folder could not be opened: the folder, so
// that the user can go there, and the reason.
QString folderNotOpenedMessage(const QString& folder, const QString& reason);

// The process-wide launcher (the system one until another is installed).
DocumentLauncher& documentLauncher();
// Installs `l` (not owned) and returns the one it replaces; nullptr restores
// the system launcher.
DocumentLauncher* installDocumentLauncher(DocumentLauncher* l);

// Installs a launcher for a scope.
class DocumentLauncherScope {
public:
    explicit DocumentLauncherScope(DocumentLauncher& l) : m_previous(installDocumentLauncher(&l)) {}
    ~DocumentLauncherScope() { installDocumentLauncher(m_previous); }
    DocumentLauncherScope(const DocumentLauncherScope&) = delete;
    DocumentLauncherScope& operator=(const DocumentLauncherScope&) = delete;

private:
    DocumentLauncher* m_previous;
};

} // namespace quendal
