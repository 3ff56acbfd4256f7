// Where Kromby keeps what it remembers between runs.
#pragma once

#include <QSettings>

namespace kui {

// One file for every version: the application's name carries the version (it is the message
// boxes' title), so it cannot name the settings.
inline QSettings KrombySettings() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("kromby"),
                     QStringLiteral("kromby"));
}

}  // namespace kui
