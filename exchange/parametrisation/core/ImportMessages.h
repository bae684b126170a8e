#pragma once

// How the parametrisation import tells what happened. In a folder run
// (unattended) every message is one line of "Import.log" beside the imported
// file, written at once; otherwise the workstation beeps and the message is
// shown in a warning box. While the file's transaction is open no box is
// shown: the messages wait and are shown once it has ended.

#include <QString>
#include <QStringList>

namespace quendal::parametrisation {

// Appends `aMsg` as one line (ended by CR LF, in UTF-8) to "Import.log" in
// the folder of `aFilename`, creating the file when needed. Raises
// FileError when the log cannot be written.
void WriteLog(const QString& aFilename, const QString& aMsg);

class ImportMessages {
public:
    ImportMessages(const QString& fileName, bool multiStep) : m_fileName(fileName), m_multiStep(multiStep) {}

    // Delivers a message: logged at once in a folder run (raises FileError
    // when the log cannot be written), else shown, or kept while held.
    void report(const QString& message);

    // Holds the boxes while a transaction is open; release() shows them.
    void hold() { m_holding = true; }
    void release();

private:
    void show(const QString& message);

    QString m_fileName;
    bool m_multiStep;
    bool m_holding = false;
    QStringList m_waiting;
};

} // namespace quendal::parametrisation
