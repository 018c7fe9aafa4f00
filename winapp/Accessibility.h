#pragma once
#include <windows.h>

#include <string>

namespace zanfo::win {

// What assistive technology is told of a standard control beyond what the
// system tells (Dynamic Annotation): a name, a role (ROLE_SYSTEM_*, 0 to keep
// the control's own) and a description. Where the system offers no
// annotation, nothing changes. States are not annotated: an annotated state
// is fixed, and the control's own (focused, checked) would be lost.
void Annotate(HWND control, const std::string& name, long role = 0, const std::string& description = {});

// The key that presses a control ("Ctrl+N"), told with its name.
void AnnotateShortcut(HWND control, const std::string& key);

// Tells assistive technology that a control's description changed (the
// password box's verdict), so a screen reader says it.
void AnnounceDescription(HWND control, const std::string& description);

}  // namespace zanfo::win
