#pragma once

// Qt's own texts in French: the standard buttons, the file dialogs and the
// context menus of text fields ("Annuler", "Regarder dans", "Copier") come
// from Qt's French catalogue, installed beside Qt (Debian package
// qt6-translations-l10n).

class QCoreApplication;

namespace quendal {

// Loads Qt's French catalogue into the application, with the few texts it
// lacks (the kinds of folders and drives in the file dialogs). False when
// the catalogue is not installed: Qt's texts then stay in English.
bool installQtFrenchTranslations(QCoreApplication& application);

} // namespace quendal
