#include "platform/win32/form_dialog.h"

#include <utility>

namespace platform {
namespace {

// The predefined window classes, as a dialog template names them.
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kEditClass = 0x0081;
constexpr WORD kStaticClass = 0x0082;

constexpr WORD kDefaultFontPoints = 8;
constexpr wchar_t kDefaultFontFace[] = L"MS Shell Dlg";

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// Where the form's first button is in its list; the size of the list when it has none.
std::size_t FirstButton(const FormDescription& form) {
  std::size_t index = 0;
  while (index < form.items.size() && form.items[index].kind != FormItemKind::Button) ++index;
  return index;
}

// Words of a template under construction; DWORDs and shorts as their little-endian words.
class TemplateWriter {
 public:
  void Word(WORD value) { words_.push_back(value); }
  void Dword(DWORD value) {
    Word(LOWORD(value));
    Word(HIWORD(value));
  }
  void Coordinate(short value) { Word(static_cast<WORD>(value)); }
  void Text(const wchar_t* text) {
    for (; *text; ++text) Word(static_cast<WORD>(*text));
    Word(0);
  }
  void Ordinal(WORD value) {
    Word(0xFFFF);
    Word(value);
  }
  void AlignToDword() {
    if (words_.size() % 2 != 0) Word(0);
  }
  std::vector<WORD> Take() { return std::move(words_); }

 private:
  std::vector<WORD> words_;
};

struct ControlKind {
  WORD windowClass;
  DWORD style;
};

ControlKind KindOf(const FormItem& item, bool defaultButton) {
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  // A label's text is shown as it is: "&" is no mnemonic marker.
  const DWORD alignment = static_cast<DWORD>(item.centred ? SS_CENTER : SS_LEFT) | SS_NOPREFIX;
  switch (item.kind) {
    case FormItemKind::Label: return {kStaticClass, kChild | WS_GROUP | alignment};
    case FormItemKind::Link: return {kStaticClass, kChild | WS_GROUP | alignment | SS_NOTIFY};
    case FormItemKind::TextBox:
      return {kEditClass,
              kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_LEFT | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN};
    case FormItemKind::Button:
      return {kButtonClass, kChild | WS_TABSTOP | static_cast<DWORD>(defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON)};
  }
  return {kStaticClass, kChild | alignment};
}

// DLGTEMPLATEEX up to its font: version 1, no help id, no menu, the standard dialog class,
// an empty caption.
void WriteHeader(TemplateWriter& out, std::size_t itemCount) {
  out.Word(1);
  out.Word(0xFFFF);
  out.Dword(0);  // help id
  out.Dword(0);  // extended style
  out.Dword(kDialogStyle);
  out.Word(static_cast<WORD>(itemCount));
  for (int i = 0; i < 4; ++i) out.Coordinate(0);  // x, y, cx, cy
  out.Word(0);                                    // menu
  out.Word(0);                                    // window class
  out.Text(L"");                                  // caption
  out.Word(kDefaultFontPoints);
  out.Word(FW_NORMAL);
  out.Word(MAKEWORD(FALSE, DEFAULT_CHARSET));  // italic, character set
  out.Text(kDefaultFontFace);
}

// DLGITEMTEMPLATEEX with an empty text and no creation data.
void WriteItem(TemplateWriter& out, const ControlKind& kind, int id) {
  out.AlignToDword();
  out.Dword(0);  // help id
  out.Dword(0);  // extended style
  out.Dword(kind.style);
  for (int i = 0; i < 4; ++i) out.Coordinate(0);
  out.Dword(static_cast<DWORD>(id));
  out.Ordinal(kind.windowClass);
  out.Text(L"");
  out.Word(0);
}

}  // namespace

int FormControlId(const FormDescription& form, std::size_t index) {
  return index == FirstButton(form) ? IDOK : kFirstFormItemId + static_cast<int>(index);
}

int FormControlId(const FormDescription& form, const std::string& name) {
  for (std::size_t index = 0; index < form.items.size(); ++index) {
    if (form.items[index].name == name) return FormControlId(form, index);
  }
  return 0;
}

std::vector<WORD> FormDialogTemplate(const FormDescription& form) {
  TemplateWriter out;
  WriteHeader(out, form.items.size());
  const std::size_t defaultButton = FirstButton(form);
  for (std::size_t index = 0; index < form.items.size(); ++index) {
    WriteItem(out, KindOf(form.items[index], index == defaultButton), FormControlId(form, index));
  }
  return out.Take();
}

}  // namespace platform
