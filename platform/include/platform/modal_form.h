// A small fixed form shown modally: labels, links, a multi-line text box and buttons.
// Positions and sizes are in twips (15 twips a pixel).
#pragma once

#include <string>
#include <vector>

namespace platform {

enum class FormItemKind { Label, Link, TextBox, Button };

// Text colours by role; each platform picks the actual colour.
enum class FormColour {
  Default,            // the toolkit's text colour
  DesktopBackground,  // Windows: system colour 1; elsewhere a fixed dark blue
};

struct FormItem {
  FormItemKind kind = FormItemKind::Label;
  std::string name;  // "Label1", "Command1", ...
  int left = 0, top = 0, width = 0, height = 0;
  std::string text;
  std::string fontName;     // empty: the toolkit's default
  double fontPoints = 0.0;  // 0: the toolkit's default
  bool underline = false;
  bool centred = false;
  FormColour colour = FormColour::Default;
  std::string target;  // Link: what a click opens (a web address, "mailto:...")
};

struct FormDescription {
  std::string caption;
  int clientWidth = 0, clientHeight = 0;
  std::vector<FormItem> items;
  std::string workingFolder;  // the folder a launched program starts in
};

// Shows the form centred on the screen, modally; returns when a button or the close box
// closes it. A click on a link opens its target with the system's program for it and
// leaves the form open. Every call builds the window anew from form. Where no display is
// available, the form's texts go to standard error and the call returns at once.
void ShowModalForm(const FormDescription& form);

// Hands target to the program the system has for it (browser, mail program), started in
// folder; does not wait for it. Failures are ignored.
void OpenWithSystemProgram(const std::string& target, const std::string& folder);

}  // namespace platform
