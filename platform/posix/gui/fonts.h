// Font faces and sizes for the toolkit.
#pragma once

#include <FL/Enumerations.H>

namespace zuvgui {

// The size of the standard dialog font (8.25 points at 15 twips a pixel).
inline constexpr Fl_Fontsize kStandardFontPixels = 11;

// The toolkit's font for a face name: the default sans face for an empty name, otherwise
// the face that the system's font matching gives for that name.
Fl_Font FontNamed(const char* name);

// pixels, or the standard size for 0.
Fl_Fontsize FontSize(int pixels);

}  // namespace zuvgui
