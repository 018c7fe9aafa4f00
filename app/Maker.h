#pragma once
#include <QString>

#include "Version.h"
#include "form/Form.h"
#include "form/Maker.h"

namespace zanfo {

// Where New File proposes protected files (form::SystemPlaces), as the window shows it.
inline QString DefaultOutputFolder() { return QString::fromStdString(form::SystemPlaces().defaultOutputFolder); }

}  // namespace zanfo
