#pragma once
#include <windows.h>

namespace zanfo::win {

// A picture of the program's resources (a PNG or a JPEG), as a 32-bit bitmap
// with its alpha, at its own size or at `width` × `height`; nullptr when the
// system cannot read it.
HBITMAP LoadPicture(int resource, int width = 0, int height = 0);

}  // namespace zanfo::win
