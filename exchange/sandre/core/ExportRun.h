#pragma once

// The export run behind the window's "Lancer": the refusals, in their order,
// then the documents of the chosen plants and of their collection systems,
// each saved as an .xml file (UTF-8 with byte-order mark, CR LF) with its
// .zip beside it and its export log, then "Exportation correctement
// terminée." and the log opened.
//
// It talks to the user through the platform prompts; it reads the database
// and the file-mode switch (INI section "DEBUG", key "EXPORT": "1" writes one
// document per selected plant). A failure raises (DbError, FileError,
// ZipError) and leaves the files of the document being written as they
// were; documents already saved stay.

#include "exchange/sandre/core/ExportChecks.h"
#include "exchange/sandre/core/ExportChoice.h"
#include "exchange/sandre/core/XmlLineWriter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace quendal::db {
class Connection;
}

namespace quendal::sandre {

struct ExportRequest {
    QList<ExportPlant> plants; // the window's list, in its order
    QList<int> selected;       // indexes of the selected rows, in list order
    ExportChoice choice;
};

struct ExportHooks {
    // The status bar: the last thing written and the line counter.
    XmlLineWriter::Progress progress;
    // Told at most once per this many milliseconds.
    int progressIntervalMs = 100;
    // Once the refusals are past, before anything is written (the window
    // disables itself).
    std::function<void()> started;
    // Right before the closing message (the window hides itself).
    std::function<void()> finished;
};

// One document written.
struct ExportedDocument {
    QString xml;
    QString zip;
    QString log; // empty when the document had nothing to log
    qint64 analyses = 0;
    qint64 lines = 0;
};

struct ExportResult {
    bool done = false; // false: refused, nothing written
    bool onePerPlant = false;
    QList<ExportedDocument> documents;
};

// The check of an exported document (the archive, the document, the
// version "3" or "4"), run after a one-document run when every exported
// file is to be checked; not set while no validation is installed.
using ExportFileCheck = std::function<void(const QString& zip, const QString& xml, const QString& version)>;
ExportFileCheck& exportFileCheck();

// The run on the data module's connection.
ExportResult runExport(const ExportRequest& request, const ExportHooks& hooks = {});
ExportResult runExport(db::Connection& connection, const ExportRequest& request, const ExportHooks& hooks = {});

// The file mode of the INI file: "1" for one document per selected plant,
// "0" (also for any other value) for one document.
QString exportFileMode();

} // namespace quendal::sandre
