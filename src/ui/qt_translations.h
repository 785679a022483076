// Qt's own texts (the standard buttons of message boxes, the file dialogs, the context menus of
// text fields) in Russian, as the rest of the interface is.
#pragma once

#include <QTranslator>
#include <memory>

namespace vantrel::ui {

// Qt's Russian catalogue from the platform's translations folder, installed on the running
// application; nothing (Qt's texts stay English) when the platform has none.
std::unique_ptr<QTranslator> InstallQtTranslations();

}  // namespace vantrel::ui
