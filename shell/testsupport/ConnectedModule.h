#pragma once

#include "shell/core/ModuleDonnees.h"

namespace quendal::testsupport {

// The program's data module for a test: installed as FicheModuleDonnees while
// the test runs, and taken away with the process-wide state when the object
// dies, so that no test sees another's module or settings.
class ConnectedModule : public TFicheModuleDonnees {
public:
    ConnectedModule() = default;
    ~ConnectedModule();
    ConnectedModule(const ConnectedModule&) = delete;
    ConnectedModule& operator=(const ConnectedModule&) = delete;

    // Opens the connection on `params` and installs the module.
    void connect(const db::ConnectionParams& params);
    // Installs the module without connecting it (tests of the connection).
    void install();
};

} // namespace quendal::testsupport
