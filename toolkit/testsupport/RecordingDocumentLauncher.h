#pragma once

#include "toolkit/core/DocumentLauncher.h"

#include <QStringList>

namespace quendal {

// A launcher that records what it was asked and does nothing else; it can
// be told to fail (tests). Its print job runs the shell, which ends at once
// (with `failure` as its error when set).
class RecordingDocumentLauncher final : public DocumentLauncher {
public:
    bool open(const QString& path, QString* error) override;
    office::OfficeJob printJob(const QString& path) override;

    QStringList opened;
    QStringList printed;
    // When not empty, every call fails with this reason.
    QString failure;
};

} // namespace quendal
