#include "platform/posix/gui/fonts.h"

#include <FL/Fl.H>

#include <deque>
#include <string>

namespace zuvgui {
namespace {

// The toolkit keeps a pointer to each registered name, so the names live here for good.
struct RegisteredFace {
  std::string name;
  Fl_Font font;
};
std::deque<RegisteredFace>& RegisteredFaces() {
  static std::deque<RegisteredFace> faces;
  return faces;
}

// Faces that forms name but this system seldom has, with an installed face of similar
// widths; without the stand-in, font matching would give the wider default sans face, and
// texts would no longer fit their fields. A missing stand-in falls back the same way.
struct StandIn {
  const char* face;
  const char* standIn;
};
constexpr StandIn kStandIns[] = {{"MS Sans Serif", "DejaVu Sans Condensed"}};

std::string FaceToAskFor(const std::string& name) {
  for (const StandIn& s : kStandIns)
    if (name == s.face) return s.standIn;
  return name;
}

}  // namespace

Fl_Font FontNamed(const char* name) {
  if (!name || !*name) return FL_HELVETICA;
  const std::string face = FaceToAskFor(name);
  auto& faces = RegisteredFaces();
  for (const RegisteredFace& registered : faces)
    if (registered.name == face) return registered.font;
  const Fl_Font font = FL_FREE_FONT + static_cast<Fl_Font>(faces.size());
  faces.push_back({face, font});
  Fl::set_font(font, faces.back().name.c_str());
  return font;
}

Fl_Fontsize FontSize(int pixels) { return pixels > 0 ? pixels : kStandardFontPixels; }

}  // namespace zuvgui
