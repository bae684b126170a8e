#pragma once

#include "toolkit/core/DocumentLauncher.h"

#include <QStringList>

namespace quendal {

// A launcher that records what it was asked and does nothing else; it can
// be told to fail (tests).
class RecordingDocumentLauncher final : public DocumentLauncher {
public:
    bool open(const QString& path, QString* error) override;
    bool print(const QString& path, QString* error) override;

    QStringList opened;
    QStringList printed;
    // When not empty, every call fails with this reason.
    QString failure;
};

} // namespace quendal
