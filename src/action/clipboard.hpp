#pragma once
// The clipboard, reached through the first clipboard program that takes the
// text: clip.exe, xclip, xsel, wl-copy.

#include <stop_token>
#include <string>

namespace action {

enum class Clipboard {
  Copied,
  Failed,     // some program ran, none of them copied
  NoProgram,  // none of them could be started
  Stopped,    // `stop` ended the program running, and no other was tried
};

// `stop` ends the program running, and only it: a process it left keeping
// the selection is the user's.
Clipboard copy_to_clipboard(const std::string& text, std::stop_token stop = {});

}  // namespace action
