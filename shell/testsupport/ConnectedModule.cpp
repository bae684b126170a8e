/*
 * Makes the object the program's data module while it lives; its destructor uninstalls it and
 * resets the process-wide globals to defaults.
 */
#include "shell/testsupport/ConnectedModule.h"

#include "shell/core/Globals.h"

namespace quendal::testsupport {

ConnectedModule::~ConnectedModule()
{
    // Clears the pointer only when this object is the one installed.
    if (FicheModuleDonnees == this)
        FicheModuleDonnees = nullptr;
    globals() = Globals{};
}

void ConnectedModule::connect(const db::ConnectionParams& params)
{
    Connection.setParams(params);
    Connection.open();
    install();
}

void ConnectedModule::install()
{
    FicheModuleDonnees = this;
}

} // namespace quendal::testsupport
