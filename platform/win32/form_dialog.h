// How a FormDescription becomes a dialog on Windows: the control id of each item and the
// in-memory dialog template that holds one control for each item, in the items' order.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/modal_form.h"

namespace platform {

// Items are numbered by their place in the list: the item at index i is control 1001 + i,
// except the form's first button, which is IDOK, so that Enter presses it.
inline constexpr int kFirstFormItemId = 1001;

// The control id of form.items[index].
int FormControlId(const FormDescription& form, std::size_t index);

// The control id of the item called name; 0 when the form has no such item.
int FormControlId(const FormDescription& form, const std::string& name);

// A DLGTEMPLATEEX (DWORD-aligned, for DialogBoxIndirectParam) for form: a modal frame
// with a caption and a close box, and one control for each item with its style (centred
// or left-aligned static, a static that notifies clicks for a link, a multi-line edit
// box, a push button, the first one the default). Items without a font of their own get
// the standard dialog font (MS Shell Dlg, 8 points). Texts, fonts and every position are
// left to the dialog procedure, which sets them from form in exact pixels.
std::vector<WORD> FormDialogTemplate(const FormDescription& form);

}  // namespace platform
