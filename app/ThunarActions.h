#pragma once
#include <QString>

namespace zanfo {

// Xfce Thunar keeps its custom actions in the user's uca.xml: these add
// "Protect with Zanfo…" (any files and folders) and "Open with Zanfo…"
// (.xxx and .age files) there, named in three languages, or take them away,
// leaving the user's other actions as they are. A file that is not Thunar's
// XML is left alone. Each returns an empty text, or what went wrong.
QString InstallThunarActions(const QString& ucaXml);
QString RemoveThunarActions(const QString& ucaXml);

// The user's uca.xml: $XDG_CONFIG_HOME/Thunar/uca.xml (~/.config by default).
QString UserThunarActions();

}  // namespace zanfo
