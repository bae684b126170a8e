#pragma once

// Installs the windows of the check of exchange files in its displays: the
// wait window "XML", the rule report "XML - Règles métier", the error window
// "XML - Erreur" (the program calls it once at start-up).

namespace quendal::sandre {

void installValidationWindows();

} // namespace quendal::sandre
