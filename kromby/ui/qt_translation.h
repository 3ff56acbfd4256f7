// Qt's own texts (file dialogs, message box buttons) in the programs' language.
#pragma once

#include <QString>

namespace kui {

// Loads Qt's translation for `locale` (as "zh_CN") from Qt's translations folder and installs
// it in the running application, which keeps it. Returns false, changing nothing, when the file
// is not there.
bool InstallQtTranslation(const QString& locale);

}  // namespace kui
