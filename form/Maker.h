#pragma once
#include <string>

namespace zanfo {

// The maker's web domain: the window caption, the output folder, the About link
// and the version record all say it, from this one place.
inline const std::string MakerDomain = "tarvi.example";

// The web address the About link opens, without its scheme.
inline const std::string MakerAddress = "www.tarvi.example";

}  // namespace zanfo
